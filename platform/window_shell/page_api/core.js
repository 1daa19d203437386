// The core page interface: creates window.__ZEK__, through which pages call the window shell.
// Every call goes through window.__ZEK_BRIDGE__, looked up at call time so that the mocks take
// effect. Nothing here guards anything: the native side checks every call.
(() => {
  "use strict";

  const bridge = () => {
    const found = window.__ZEK_BRIDGE__;
    if (typeof found !== "object" || found === null) throw new Error("window.__ZEK_BRIDGE__ is missing");
    return found;
  };

  async function invoke(cmd, args = {}, options) {
    return bridge().invoke(cmd, args, options);
  }

  function transformCallback(callback, once = false) {
    return bridge().transformCallback(callback, once);
  }

  function convertFileSrc(filePath, protocol = "asset") {
    return bridge().convertFileSrc(filePath, protocol);
  }

  function isZek() {
    return typeof window.__ZEK_BRIDGE__ === "object" && window.__ZEK_BRIDGE__ !== null;
  }

  // @FAMILY_WRAPPERS@

  // The helpers below replace a generated wrapper where positional arguments or a page callback
  // serve better; each still calls its one command.
  function replaceWrapper(family, name, wrapper) {
    if (!Object.hasOwn(familyWrappers[family], name)) throw new Error(`no wrapped command behind ${family}.${name}`);
    familyWrappers[family][name] = wrapper;
  }

  // An answer channel. Native code sends the pieces {index, message} and finally {index, end: true}
  // to the channel's callback; a piece may overtake an earlier one, so pieces are handed to
  // onmessage in index order, and pieces already delivered are dropped.
  class Channel {
    #id;
    #onmessage = () => {};
    #nextIndex = 0;
    #early = new Map();

    constructor(onmessage) {
      if (typeof onmessage === "function") this.#onmessage = onmessage;
      this.#id = transformCallback((piece) => this.#receive(piece));
    }

    get id() {
      return this.#id;
    }

    get onmessage() {
      return this.#onmessage;
    }

    set onmessage(handler) {
      this.#onmessage = handler;
    }

    #receive(piece) {
      if (typeof piece !== "object" || piece === null || !Number.isInteger(piece.index)) return;
      if (piece.index < this.#nextIndex) return;
      this.#early.set(piece.index, piece);
      for (let next = this.#early.get(this.#nextIndex); next !== undefined; next = this.#early.get(this.#nextIndex)) {
        this.#early.delete(this.#nextIndex);
        this.#nextIndex += 1;
        if (next.end) {
          this.#early.clear();
          bridge().unregisterCallback(this.#id);
          return;
        }
        this.#onmessage(next.message);
      }
    }

    // How the bridge's JSON form names the channel to native code.
    toJSON() {
      return "__CHANNEL__:" + this.#id;
    }
  }

  // A native object that the page holds by its resource id.
  class Resource {
    #rid;

    constructor(rid) {
      this.#rid = rid;
    }

    get rid() {
      return this.#rid;
    }

    async close() {
      return familyWrappers.resources.close({ rid: this.#rid });
    }
  }

  class PluginListener {
    constructor(plugin, event, channelId) {
      this.plugin = plugin;
      this.event = event;
      this.channelId = channelId;
    }

    async unregister() {
      return invoke(`plugin:${this.plugin}|remove_listener`, { event: this.event, channelId: this.channelId });
    }
  }

  async function addPluginListener(plugin, event, callback) {
    const handler = new Channel(callback);
    await invoke(`plugin:${plugin}|register_listener`, { event, handler });
    return new PluginListener(plugin, event, handler.id);
  }

  // The logical and physical forms of a pair of measures: physical = logical * scale factor,
  // rounded to whole device pixels. The JSON form names the unit, as native code needs it.
  function unitPair(measure, [first, second]) {
    const named = (kind, type) => Object.defineProperty(type, "name", { value: kind + measure });
    const Logical = named("Logical", class {
      constructor(a, b) {
        this[first] = a;
        this[second] = b;
      }
      toLogical() {
        return new Logical(this[first], this[second]);
      }
      toPhysical(scaleFactor) {
        return new Physical(Math.round(this[first] * scaleFactor), Math.round(this[second] * scaleFactor));
      }
      toJSON() {
        return { Logical: { [first]: this[first], [second]: this[second] } };
      }
    });
    const Physical = named("Physical", class {
      constructor(a, b) {
        this[first] = a;
        this[second] = b;
      }
      toLogical(scaleFactor) {
        return new Logical(this[first] / scaleFactor, this[second] / scaleFactor);
      }
      toPhysical() {
        return new Physical(this[first], this[second]);
      }
      toJSON() {
        return { Physical: { [first]: this[first], [second]: this[second] } };
      }
    });
    return [Logical, Physical];
  }

  const [LogicalSize, PhysicalSize] = unitPair("Size", ["width", "height"]);
  const [LogicalPosition, PhysicalPosition] = unitPair("Position", ["x", "y"]);

  // A size or a position in either unit, handing conversions and the JSON form to what it holds.
  function eitherUnit(name, field) {
    return Object.defineProperty(class {
      constructor(value) {
        this[field] = value;
      }
      toLogical(scaleFactor) {
        return this[field].toLogical(scaleFactor);
      }
      toPhysical(scaleFactor) {
        return this[field].toPhysical(scaleFactor);
      }
      toJSON() {
        return this[field].toJSON();
      }
    }, "name", { value: name });
  }

  const Size = eitherUnit("Size", "size");
  const Position = eitherUnit("Position", "position");

  // Events: the handler is registered with the bridge and passed by its callback id; listen
  // answers the function that ends the subscription.
  const { listen: listenCall, unlisten: unlistenCall, emit: emitCall, emitTo: emitToCall } = familyWrappers.event;
  replaceWrapper("event", "listen", async (event, handler, options = {}) => {
    const handlerId = transformCallback(handler);
    let eventId;
    try {
      eventId = await listenCall({ event, target: options.target, handler: handlerId });
    } catch (error) {
      bridge().unregisterCallback(handlerId);
      throw error;
    }
    return async () => {
      bridge().unregisterCallback(handlerId);
      await unlistenCall({ event, eventId });
    };
  });
  replaceWrapper("event", "unlisten", (event, eventId) => unlistenCall({ event, eventId }));
  replaceWrapper("event", "emit", (event, payload) => emitCall({ event, payload }));
  replaceWrapper("event", "emitTo", (target, event, payload) => emitToCall({ target, event, payload }));

  // The labels of the window and web view the document lives in.
  const currentWindowLabel = () => bridge().metadata.currentWindow.label;
  const currentWebviewLabel = () => bridge().metadata.currentWebview.label;

  // Substitutes for the bridge's members, for testing pages. The originals are kept at the first
  // substitution and put back by clearMocks.
  const mocked = { handler: null, windows: null, originals: null };

  function mockedInvoke(cmd, args = {}, options) {
    if (mocked.windows !== null && cmd === "plugin:window|get_all_windows") return Promise.resolve([...mocked.windows]);
    if (mocked.windows !== null && cmd === "plugin:webview|get_all_webviews") {
      return Promise.resolve(mocked.windows.map((label) => ({ label, windowLabel: label })));
    }
    if (mocked.handler !== null) return (async () => mocked.handler(cmd, args, options))();
    return mocked.originals.invoke.call(bridge(), cmd, args, options);
  }

  function substitute() {
    const target = bridge();
    if (mocked.originals === null) mocked.originals = { invoke: target.invoke, metadata: target.metadata };
    target.invoke = mockedInvoke;
    return target;
  }

  // Every call goes to handler(cmd, args, options); its result (or what it throws) is the answer.
  function mockIPC(handler) {
    mocked.handler = handler;
    substitute();
  }

  // The document lives in the window `current`; the window and web view lists hold it and `others`.
  function mockWindows(current, ...others) {
    mocked.windows = [current, ...others];
    substitute().metadata = {
      currentWindow: { label: current },
      currentWebview: { windowLabel: current, label: current },
    };
  }

  function clearMocks() {
    if (mocked.originals !== null) Object.assign(bridge(), mocked.originals);
    mocked.handler = mocked.windows = mocked.originals = null;
  }

  // The package formats that app.bundleType answers.
  const BundleType = Object.freeze({
    Nsis: "nsis",
    Msi: "msi",
    Deb: "deb",
    Rpm: "rpm",
    AppImage: "appimage",
    App: "app",
  });

  const app = {
    ...familyWrappers.app,
    BundleType,
    onBackButtonPress: (handler) => addPluginListener("app", "back-button", handler),
  };

  // Bytes travel to native code as a list of numbers.
  const byteList = (bytes) => Array.from(bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes);

  // An image held natively by its resource id; close (from Resource) releases it.
  class Image extends Resource {
    static async new(rgba, width, height) {
      return new Image(await invoke("plugin:image|new", { rgba: byteList(rgba), width, height }));
    }

    static async fromBytes(bytes) {
      return new Image(await invoke("plugin:image|from_bytes", { bytes: byteList(bytes) }));
    }

    static async fromPath(path) {
      return new Image(await invoke("plugin:image|from_path", { path }));
    }

    // RGBA pixels, 8 bits each, rows top to bottom.
    async rgba() {
      return new Uint8Array(await invoke("plugin:image|rgba", { rid: this.rid }));
    }

    // {width, height}
    async size() {
      return invoke("plugin:image|size", { rid: this.rid });
    }
  }

  // The shell's named base folders: one function each (homeDir, appDataDir, ...), all answered by
  // resolve_directory, which takes the folder by name.
  const baseFolders = ["Audio", "Cache", "Config", "Data", "LocalData", "Document", "Download", "Picture", "Public",
    "Video", "Resource", "Temp", "AppConfig", "AppData", "AppLocalData", "AppCache", "AppLog", "Desktop",
    "Executable", "Font", "Home", "Runtime", "Template"];
  const resolveDirectory = (directory, path) =>
    invoke("plugin:path|resolve_directory", path === undefined ? { directory } : { directory, path });
  const folderFunctions = Object.fromEntries(baseFolders.map((folder) =>
    [folder[0].toLowerCase() + folder.slice(1) + "Dir", () => resolveDirectory(folder)]));
  const path = {
    ...familyWrappers.path,
    ...folderFunctions,
    // A path inside the resource folder.
    resolveResource: (resourcePath) => resolveDirectory("Resource", resourcePath),
  };

  const tray = {
    ...familyWrappers.tray,
    // The older name of setShowMenuOnLeftClick, kept for pages written against it.
    setMenuOnLeftClick: (args, options) => familyWrappers.tray.setShowMenuOnLeftClick(args, options),
  };
  const windowFunctions = { ...familyWrappers.window, currentLabel: currentWindowLabel };
  const webviewFunctions = { ...familyWrappers.webview, currentLabel: currentWebviewLabel };

  const namespaces = {
    app,
    core: { invoke, transformCallback, Channel, Resource, PluginListener, addPluginListener, convertFileSrc, isZek },
    dpi: { LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition, Size, Position },
    event: familyWrappers.event,
    image: { Image },
    menu: familyWrappers.menu,
    mocks: { mockIPC, mockWindows, clearMocks },
    path,
    tray,
    webview: webviewFunctions,
    // A web view window is both: the window's functions and its web view's.
    webviewWindow: { ...windowFunctions, ...webviewFunctions },
    window: windowFunctions,
  };

  const api = {};
  for (const [name, members] of Object.entries(namespaces)) {
    for (const member of Object.values(members)) {
      Object.freeze(member);
      if (member.prototype) Object.freeze(member.prototype);
    }
    Object.defineProperty(api, name, { value: Object.freeze(members), enumerable: true });
  }
  // Left extensible: the link-opener and update scripts add their members the same way.
  Object.defineProperty(window, "__ZEK__", { value: api });
})();
