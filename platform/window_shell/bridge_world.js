// The bridge's own half, in a script world of the client's own and in the main frame alone. Only
// this world sees the message handler, so neither the page's scripts nor any frame can post to
// native code. It takes the calls that the page's half hands over as events on the window, adds
// this run's key, and hands each answer back the same way. The shell appends the call that hands
// in the key and the longest message native code reads; the key stays in this closure.
(function (key, maxLength) {
  'use strict';
  const handler = window.webkit.messageHandlers.zek;
  const head = '{"key":"' + key + '",';

  // A call is "ID,TEXT", where TEXT is the call's JSON object without the key.
  window.addEventListener('zek-bridge-call', (event) => {
    const detail = event.detail;
    const comma = typeof detail === 'string' ? detail.indexOf(',') : -1;
    if (comma < 0) return;
    event.preventDefault();
    const id = detail.slice(0, comma);
    const call = detail.slice(comma + 1);
    const length = head.length + call.length - 1;
    // A message too long to be a call goes to native code as its length alone, never as text.
    // Lone surrogates would end the engine's UTF-8 copy of the text early.
    const message = length > maxLength ? length : (head + call.slice(1)).toWellFormed();
    handler.postMessage(message).then((answer) => {
      // Only a text is an answer; a call that must get none never settles.
      if (typeof answer !== 'string') return;
      window.dispatchEvent(new CustomEvent('zek-bridge-answer', { detail: id + ',' + answer }));
    }, () => {});
  });
  window.dispatchEvent(new Event('zek-bridge-ready'));
})
