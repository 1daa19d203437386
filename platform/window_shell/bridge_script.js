// The page's half of the command bridge, first in every document of the main frame: the internal
// bridge object that the page interface calls. It holds no key and cannot reach native code by
// itself: it hands each call to the bridge's own half in the client's script world as an event on
// the window, and settles the call when the answer comes back the same way. The shell appends the
// call that hands in the web view's labels.
(function (windowLabel, webviewLabel) {
  'use strict';
  if (window.__ZEK_BRIDGE__) return;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const dispatch = EventTarget.prototype.dispatchEvent.bind(window);
  const listen = EventTarget.prototype.addEventListener.bind(window);
  const CallEvent = CustomEvent;

  let lastCall = 0;
  const pending = new Map();
  const callbacks = new Map();
  // The two halves start in either order: calls made before the other half listens wait for it.
  let waiting = [];

  // One event object carries every call, which spares the engine two objects a call; a call made
  // while it is being dispatched gets one of its own.
  const callEvent = new CallEvent('zek-bridge-call');
  function handOver(detail) {
    const event = callEvent.eventPhase === Event.NONE ? callEvent : new CallEvent('zek-bridge-call');
    event.initCustomEvent('zek-bridge-call', false, true, detail);
    return !dispatch(event);
  }

  listen('zek-bridge-ready', () => {
    waiting = waiting.filter((detail) => !handOver(detail));
  });

  // "ID,+JSON" resolves the call with the value, "ID,-JSON" rejects it with the text itself.
  listen('zek-bridge-answer', (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const comma = detail.indexOf(',');
    const id = +detail.slice(0, comma);
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    const value = parse(detail.slice(comma + 2));
    if (detail[comma + 1] === '+') call.resolve(value);
    else call.reject(value);
  });

  function base64(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  // The call as one JSON text. JSON.stringify leaves out a member whose value has no JSON form
  // (a function, say): such arguments travel as null.
  function callText(cmd, args) {
    if (args instanceof ArrayBuffer) return stringify({ bytes: base64(new Uint8Array(args)), cmd });
    if (ArrayBuffer.isView(args)) {
      return stringify({ bytes: base64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)), cmd });
    }
    const text = stringify({ args, cmd });
    return text.startsWith('{"args"') ? text : '{"args":null,' + text.slice(1);
  }

  const bridge = {
    invoke(cmd, args = {}, options) {
      return new Promise((resolve, reject) => {
        const text = callText(String(cmd), args);
        const id = ++lastCall;
        pending.set(id, { resolve, reject });
        const detail = id + ',' + text;
        if (!handOver(detail)) waiting.push(detail);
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

  Object.defineProperty(window, '__ZEK_BRIDGE__', { value: bridge, enumerable: false, writable: false, configurable: false });
})
