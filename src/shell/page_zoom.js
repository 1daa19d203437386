// Keyboard page zoom, kept per origin in local storage: Ctrl or Meta with "=" / "+", "-" / "_"
// and "0". Runs at document creation, before the page's own scripts.
(function () {
  var storageKey = 'zek-desktop-zoom';

  // The stored factor, unbounded; 1 for anything that is not a positive number.
  function readZoom() {
    try {
      var stored = parseFloat(window.localStorage.getItem(storageKey));
      return stored > 0 ? stored : 1;
    } catch (e) {
      return 1;
    }
  }

  function applyZoom(zoom) {
    // Rounding comes before the bounds, so that 1.1 + 0.1 is kept as 1.2.
    zoom = Math.round(zoom * 100) / 100;
    if (zoom < 0.5) zoom = 0.5;
    if (zoom > 2) zoom = 2;
    var root = document.documentElement;
    if (!root) return;
    root.style.zoom = String(zoom);
    try {
      window.localStorage.setItem(storageKey, String(zoom));
    } catch (e) {
      // Without storage the zoom still shows; it just does not last.
    }
  }

  if (document.documentElement) {
    applyZoom(readZoom());
  } else {
    document.addEventListener('DOMContentLoaded', function () {
      applyZoom(readZoom());
    });
  }

  // Capture phase on the window: before the page's own listeners, which still get the event.
  window.addEventListener('keydown', function (event) {
    if (!event.ctrlKey && !event.metaKey) return;
    var key = event.key;
    if (key === '=' || key === '+') {
      event.preventDefault();
      applyZoom(readZoom() + 0.1);
    } else if (key === '-' || key === '_') {
      event.preventDefault();
      applyZoom(readZoom() - 0.1);
    } else if (key === '0') {
      event.preventDefault();
      applyZoom(1);
    }
  }, true);
})();
