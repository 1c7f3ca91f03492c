// The pet page's saves while an update installs: once when the download starts, again when it
// installs and restarts, so that the user's states are on disk before the process is replaced.
function createUpdateProgressSaver({ save } = {}) {
  let armed = true;
  const run = () => {
    try {
      if (typeof save === 'function') save();
    } catch (error) {
      console.warn('updateProgressSaver: save failed', error);
    }
  };
  function onUpdateProgress(progress) {
    const stage = progress && progress.stage;
    if (stage === 'downloading') {
      if (!armed) return;
      armed = false;
      run();
    } else if (stage === 'installing' || stage === 'restarting') {
      run();
      armed = true;
    } else if (stage === 'error') {
      armed = true;
    }
  }
  return { onUpdateProgress };
}

export { createUpdateProgressSaver };
