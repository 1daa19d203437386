// Hides every scroll bar of the document; content still scrolls by wheel, keys, touch and script.
(function () {
  var css = '::-webkit-scrollbar{width:0 !important;height:0 !important}';

  function insertStyle() {
    var style = document.createElement('style');
    style.setAttribute('data-zek-desktop', '1');
    style.textContent = css;
    var parent = document.head || document.documentElement;
    if (parent) parent.appendChild(style);
  }

  if (document.head) {
    insertStyle();
  } else {
    document.addEventListener('DOMContentLoaded', insertStyle);
  }
})();
