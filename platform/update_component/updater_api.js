// The update component's page interface: adds the read-only member "updater" to window.__ZEK__,
// and nothing where the core page interface is missing.
(() => {
  "use strict";
  const zek = window.__ZEK__;
  if (typeof zek !== "object" || zek === null || typeof zek.core?.invoke !== "function") return;
  const { invoke, Channel, Resource } = zek.core;

  // Native code takes request headers as a list of [name, value] pairs; pages may give them as
  // such a list, a Headers object or a plain object.
  function withHeaderPairs(options) {
    if (options === undefined || options === null) return {};
    const headers = options.headers;
    if (headers === undefined || headers === null || Array.isArray(headers)) return { ...options };
    const pairs = headers instanceof Headers ? Array.from(headers.entries()) : Object.entries(headers);
    return { ...options, headers: pairs };
  }

  function progressChannel(onEvent) {
    const channel = new Channel();
    if (typeof onEvent === "function") channel.onmessage = onEvent;
    return channel;
  }

  // A release that check found, held natively by its resource id.
  class Update extends Resource {
    #downloaded = null;

    constructor(found) {
      super(found.rid);
      this.currentVersion = found.currentVersion;
      this.version = found.version;
      this.date = found.date;
      this.body = found.body;
      this.rawJson = found.rawJson;
    }

    async download(onEvent, options) {
      const bytesRid = await invoke("plugin:updater|download", {
        onEvent: progressChannel(onEvent),
        rid: this.rid,
        ...withHeaderPairs(options),
      });
      if (this.#downloaded !== null) await this.#downloaded.close();
      this.#downloaded = new Resource(bytesRid);
    }

    async install(options) {
      if (this.#downloaded === null) throw new Error("Update.install called before Update.download");
      await invoke("plugin:updater|install", {
        updateRid: this.rid,
        bytesRid: this.#downloaded.rid,
        ...withHeaderPairs(options),
      });
      // Installing takes the downloaded bytes over.
      this.#downloaded = null;
    }

    async downloadAndInstall(onEvent, options) {
      await invoke("plugin:updater|download_and_install", {
        onEvent: progressChannel(onEvent),
        rid: this.rid,
        ...withHeaderPairs(options),
      });
    }

    async close() {
      if (this.#downloaded !== null) {
        const downloaded = this.#downloaded;
        this.#downloaded = null;
        await downloaded.close();
      }
      await super.close();
    }
  }
  Object.freeze(Update);
  Object.freeze(Update.prototype);

  async function check(options) {
    const found = await invoke("plugin:updater|check", withHeaderPairs(options));
    return found ? new Update(found) : null;
  }

  const updater = Object.freeze({ check: Object.freeze(check), Update });
  Object.defineProperty(zek, "updater", { value: updater, enumerable: true });
})();
