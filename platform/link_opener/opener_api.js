// The link opener's page interface: adds the read-only member "opener" to window.__ZEK__, and
// nothing where the core page interface is missing.
(() => {
  "use strict";
  const zek = window.__ZEK__;
  if (typeof zek !== "object" || zek === null || typeof zek.core?.invoke !== "function") return;
  const invoke = zek.core.invoke;

  const opener = Object.freeze({
    openPath: (path, openWith) => invoke("plugin:opener|open_path", { path, with: openWith }),
    openUrl: (url, openWith) => invoke("plugin:opener|open_url", { url, with: openWith }),
    revealItemInDir: (paths) =>
      invoke("plugin:opener|reveal_item_in_dir", { paths: Array.isArray(paths) ? paths : [paths] }),
  });
  for (const member of Object.values(opener)) Object.freeze(member);
  Object.defineProperty(zek, "opener", { value: opener, enumerable: true });
})();
