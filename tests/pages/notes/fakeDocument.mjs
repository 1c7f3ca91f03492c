// A tiny document: elements and text nodes, written out as escaped HTML.
const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

class Node {
  constructor(tag) {
    this.tag = tag;
    this.children = [];
    this.className = '';
  }
  set textContent(text) {
    this.children = [Object.assign(new Node('#text'), { text: String(text) })];
  }
  appendChild(child) {
    if (child.tag === '#fragment') this.children.push(...child.children);
    else this.children.push(child);
    return child;
  }
  get outerHTML() {
    if (this.tag === '#text') return esc(this.text);
    const inner = this.children.map((c) => c.outerHTML).join('');
    if (this.tag === '#fragment') return inner;
    const cls = this.className ? ` class="${this.className}"` : '';
    return this.tag === 'br' ? '<br>' : `<${this.tag}${cls}>${inner}</${this.tag}>`;
  }
  elements() {
    return this.children.flatMap((c) => (c.tag.startsWith('#') ? [] : [c.tag, ...c.elements()]));
  }
}

export function createFakeDocument() {
  return {
    createElement: (tag) => new Node(tag),
    createDocumentFragment: () => new Node('#fragment'),
    createTextNode: (text) => Object.assign(new Node('#text'), { text: String(text) }),
  };
}
