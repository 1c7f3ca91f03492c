// The page interface the shell injects into every page before its own scripts run.
// The shell replaces the two markers: the window label (JSON) and the web channel client.
(function () {
  'use strict';
  const LABEL = /*@PAWVELLA_LABEL@*/ '';
  /*@PAWVELLA_WEBCHANNEL@*/

  const pending = new Map();  // call id -> { resolve, reject }
  const queued = [];          // calls made before the channel connected
  const handlers = new Map(); // handler id -> { event, handler }
  let nextCall = 1;
  let nextHandler = 1;
  let channel = null;

  function settle(id, ok, payload) {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (!ok) {
      call.reject(payload);
      return;
    }
    let value;
    try {
      value = JSON.parse(payload);
    } catch (err) {
      call.reject('the answer is not JSON: ' + err.message);
      return;
    }
    call.resolve(value);
  }

  function deliver(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch (err) {
      return;
    }
    // Make a copy, in case handlers unlisten while we iterate.
    for (const { event, handler } of Array.from(handlers.values())) {
      if (event !== message.event) continue;
      try {
        handler({ event: message.event, id: message.id, payload: message.payload, source: message.source });
      } catch (err) {
        console.error('pawvella shell: a listener of ' + event + ' threw', err);
      }
    }
  }

  function connect() {
    const transport = window.qt && window.qt.webChannelTransport;
    if (!transport) {
      setTimeout(connect, 5);
      return;
    }
    const client = new QWebChannel(transport, (webChannel) => {
      const object = webChannel.objects.pawvella;
      object.settled.connect(settle);
      object.delivered.connect(deliver);
      channel = object;
      for (const args of queued.splice(0)) channel.call(...args);
    });
    // The window's previous document may have called as it unloaded; those answers can come in once this
    // channel is up. They match no call and no object of this document, and are dropped without a word.
    const takeResponse = client.handleResponse;
    client.handleResponse = (message) => {
      if (message && typeof client.execCallbacks[message.id] === 'function') takeResponse(message);
    };
    const takeSignal = client.handleSignal;
    client.handleSignal = (message) => {
      if (message && client.objects[message.object]) takeSignal(message);
    };
  }

  function invoke(cmd, args = {}, options) {
    void options;
    return new Promise((resolve, reject) => {
      let text;
      try {
        text = JSON.stringify(args === undefined || args === null ? {} : args);
      } catch (err) {
        reject('the arguments are not JSON: ' + err.message);
        return;
      }
      if (typeof text !== 'string') text = '{}';
      const id = nextCall++;
      pending.set(id, { resolve, reject });
      const call = [id, String(cmd), text];
      if (channel) channel.call(...call);
      else queued.push(call);
    });
  }

  async function listen(event, handler) {
    const name = String(event);
    const id = nextHandler++;
    handlers.set(id, { event: name, handler });
    try {
      await invoke('plugin:event|listen', { event: name, handler: id });
    } catch (err) {
      handlers.delete(id);
      throw err;
    }
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      handlers.delete(id);
      invoke('plugin:event|unlisten', { event: name, eventId: id }).catch(() => {});
    };
  }

  const emit = (event, payload) =>
    invoke('plugin:event|emit', { event: String(event), payload: payload === undefined ? null : payload }).then(() => undefined);
  const emitTo = (target, event, payload) =>
    invoke('plugin:event|emit_to', { target: String(target), event: String(event), payload: payload === undefined ? null : payload })
      .then(() => undefined);

  const windowOp = (operation, args) => invoke('plugin:window|' + operation, args || {});
  const currentWindow = {
    label: LABEL,
    startDragging: () => windowOp('start_dragging'),
    show: () => windowOp('show'),
    hide: () => windowOp('hide'),
    close: () => windowOp('close'),
    setFocus: () => windowOp('set_focus'),
    setPosition: (position) => windowOp('set_position', position),
    setSize: (size) => windowOp('set_size', size),
    setIgnoreCursorEvents: (ignore) => windowOp('set_ignore_cursor_events', { ignore: Boolean(ignore) }),
  };
  const queries = {
    scaleFactor: 'scale_factor', innerPosition: 'inner_position', outerPosition: 'outer_position',
    innerSize: 'inner_size', outerSize: 'outer_size', isFullscreen: 'is_fullscreen', isMinimized: 'is_minimized',
    isMaximized: 'is_maximized', isFocused: 'is_focused', isDecorated: 'is_decorated', isResizable: 'is_resizable',
    isMaximizable: 'is_maximizable', isMinimizable: 'is_minimizable', isClosable: 'is_closable',
    isVisible: 'is_visible', isEnabled: 'is_enabled', title: 'title', currentMonitor: 'current_monitor',
    primaryMonitor: 'primary_monitor', availableMonitors: 'available_monitors', cursorPosition: 'cursor_position',
    theme: 'theme', isAlwaysOnTop: 'is_always_on_top',
  };
  for (const [method, operation] of Object.entries(queries)) currentWindow[method] = () => windowOp(operation);
  Object.freeze(currentWindow);

  const shell = Object.freeze({
    invoke,
    listen,
    emit,
    emitTo,
    getCurrentWindow: () => currentWindow,
    process: Object.freeze({
      exit: (code = 0) => invoke('plugin:process|exit', { code }),
      relaunch: () => invoke('plugin:process|restart', {}),
    }),
    updater: Object.freeze({
      check: () => invoke('plugin:updater|check', {}),
      download: () => invoke('plugin:updater|download', {}),
      install: () => invoke('plugin:updater|install', {}),
      downloadAndInstall: () => invoke('plugin:updater|download_and_install', {}),
    }),
  });
  Object.defineProperty(window, '__PAWVELLA_SHELL__', { value: shell, enumerable: false, configurable: false, writable: false });
  connect();
})();
