// The page side of the command bridge, first in every document. The shell appends the call that
// hands in this run's key and the web view's labels; the key stays in this closure.
(function (key, windowLabel, webviewLabel) {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zek;
  if (!handler || window.__ZEK_BRIDGE__) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;

  // Call ids carry a random token of this document, so an answer meant for a document that has
  // since been replaced never settles a call of the new one.
  const token = Array.from(crypto.getRandomValues(new Uint32Array(2)), (n) => n.toString(36)).join('');
  let lastCall = 0;
  const pending = new Map();
  const callbacks = new Map();

  function base64(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  function argumentsMember(args) {
    if (args instanceof ArrayBuffer) return ',"bytes":"' + base64(new Uint8Array(args)) + '"';
    if (ArrayBuffer.isView(args)) {
      return ',"bytes":"' + base64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)) + '"';
    }
    const text = stringify(args);
    return ',"args":' + (text === undefined ? 'null' : text);
  }

  const bridge = {
    invoke(cmd, args = {}, options) {
      return new Promise((resolve, reject) => {
        const id = token + '-' + (++lastCall);
        let member;
        try {
          member = argumentsMember(args);
        } catch (error) {
          reject(error);
          return;
        }
        pending.set(id, { resolve, reject });
        post('{"id":' + stringify(id) + ',"cmd":' + stringify(String(cmd)) + ',"key":"' + key + '"' + member + '}');
      });
    },
    transformCallback(fn, once = false) {
      let id;
      do {
        id = crypto.getRandomValues(new Uint32Array(1))[0];
      } while (callbacks.has(id));
      callbacks.set(id, { fn, once });
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    runCallback(id, data) {
      const callback = callbacks.get(id);
      if (!callback) return;
      if (callback.once) callbacks.delete(id);
      if (typeof callback.fn === 'function') callback.fn(data);
    },
    metadata: {
      currentWindow: { label: windowLabel },
      currentWebview: { windowLabel, label: webviewLabel },
    },
    pattern: { pattern: 'brownfield' },
    convertFileSrc(path, protocol = 'asset') {
      return protocol + '://localhost/' + encodeURIComponent(path);
    },
  };

  // How the shell settles a call: resolve with the value, or reject with the text itself.
  Object.defineProperty(bridge, '__answer', {
    value(id, resolved, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (resolved) call.resolve(value);
      else call.reject(value);
    },
  });

  Object.defineProperty(window, '__ZEK_BRIDGE__', { value: bridge, enumerable: false, writable: false, configurable: false });
})
