// The bridge's own half, in a script world of the client's own and in the main frame alone. Only
// this world sees the message handler, so neither the page's scripts nor any frame can post to
// native code. It takes the calls that the page's half hands over as events on the window, adds
// this run's key, and hands each answer back the same way. The shell appends the call that hands
// in the key and the longest message native code reads; the key stays in this closure.
(function (key, maxLength) {
  'use strict';
  const handler = window.webkit.messageHandlers.zek;
  const head = '{"key":"' + key + '",';
  const answerEvent = new CustomEvent('zek-bridge-answer');

  function handBack(detail) {
    const event = answerEvent.eventPhase === Event.NONE ? answerEvent : new CustomEvent('zek-bridge-answer');
    event.initCustomEvent('zek-bridge-answer', false, false, detail);
    window.dispatchEvent(event);
  }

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
    // Native code answers with a rejection whose message is "+JSON" or "-JSON"; a call that must
    // get no answer never settles, or settles with nothing.
    handler.postMessage(message).catch((error) => {
      const text = error && typeof error.message === 'string' ? error.message : '';
      if (text[0] === '+' || text[0] === '-') handBack(id + ',' + text);
    });
  });
  window.dispatchEvent(new Event('zek-bridge-ready'));
})
