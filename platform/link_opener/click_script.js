// Links that would open a new window (target "_blank", or a click with Ctrl or Shift held) to a
// web, mail or telephone address go to the link opener instead of the web engine.
(function () {
  'use strict';
  const protocols = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof Element && node.tagName === 'A');
    if (!link || !link.href) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(link.href);
    } catch (_) {
      return;
    }
    if (!protocols.includes(url.protocol)) return;
    event.preventDefault();
    window.__ZEK_BRIDGE__.invoke('plugin:opener|open_url', { url: link.href }).catch(() => {});
  });
})();
