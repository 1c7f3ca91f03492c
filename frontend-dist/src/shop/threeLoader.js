// three.js is not drawn with before the page's first frame: the shop loads it after that frame, once, and
// every WebGL view waits for it. Resolves with the THREE namespace; rejects when the script fails to load
// (a later call tries again).
const THREE_SRC = './vendor/three.min.js';
let loading = null;

function loadThree({ doc = globalThis.document, src = THREE_SRC } = {}) {
  if (globalThis.THREE) return Promise.resolve(globalThis.THREE);
  if (loading) return loading;
  loading = new Promise((resolve, reject) => {
    const script = doc.createElement('script');
    script.src = src;
    script.addEventListener('load', () => {
      if (globalThis.THREE) resolve(globalThis.THREE);
      else reject(new Error(`${src} loaded without defining THREE`));
    });
    script.addEventListener('error', () => {
      script.remove();
      reject(new Error(`${src} failed to load`));
    });
    doc.head.append(script);
  }).catch((err) => {
    loading = null;
    throw err;
  });
  return loading;
}

// The same, settling with null instead of failing: a view without three.js is drawn as without WebGL.
const threeOrNull = (options) => loadThree(options).catch(() => null);

export { loadThree, threeOrNull, THREE_SRC };
