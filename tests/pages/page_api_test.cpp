// The three page interface scripts in the real engine, behind a stand-in of the window shell's
// bridge script that records every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/link_opener/commands.hpp"
#include "platform/update_component/commands.hpp"
#include "platform/window_shell/command_families.hpp"
#include "platform/window_shell/page_api/function_name.hpp"
#include "platform/window_shell/page_api/page_api.hpp"
#include "tests/pages/folder_functions.hpp"
#include "tests/pages/page_run.hpp"
#include "tests/support/web_page.hpp"

namespace zek::testing {
namespace {

namespace page_api = window_shell::page_api;
using nlohmann::json;

// The bridge as the contract describes it, kept minimal: calls are recorded in __test.calls (the
// arguments in the JSON form that native code would get) and answered from __test.answers, where
// {value} resolves and {error} rejects with the text.
constexpr const char* kStandInBridge = R"js(
(() => {
  const callbacks = new Map();
  const calls = [];
  const answers = {};
  let nextId = 1;
  const bridge = {
    invoke(cmd, args = {}, options) {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args)),
                   options: options === undefined ? null : JSON.parse(JSON.stringify(options)) });
      const answer = answers[cmd];
      if (answer && Object.hasOwn(answer, "error")) return Promise.reject(answer.error);
      return Promise.resolve(answer ? answer.value : null);
    },
    transformCallback(fn, once = false) {
      const id = nextId++;
      callbacks.set(id, { fn, once });
      return id;
    },
    unregisterCallback(id) { callbacks.delete(id); },
    runCallback(id, data) {
      const entry = callbacks.get(id);
      if (!entry) return;
      if (entry.once) callbacks.delete(id);
      entry.fn(data);
    },
    metadata: { currentWindow: { label: "main" }, currentWebview: { windowLabel: "main", label: "main" } },
    pattern: { pattern: "brownfield" },
    convertFileSrc(path, protocol = "asset") { return protocol + "://localhost/" + encodeURIComponent(path); },
  };
  Object.defineProperty(window, "__ZEK_BRIDGE__", { value: bridge });
  Object.defineProperty(window, "__test", { value: { calls, answers, callbacks } });
})();
)js";

// Records the error events of the document from its first script on.
constexpr const char* kErrorRecorder = R"js(
window.__errors = [];
window.addEventListener("error", (event) => window.__errors.push(String(event.message)));
)js";

// Only the user scripts supply the interface, so this body plays no part in any check.
constexpr const char* kBlankPage = "<!DOCTYPE html><html><body><p>page</p></body></html>";

// The recording bridge comes first, so window.__ZEK_BRIDGE__ and window.__test are defined before
// any interface script runs. The opener and updater scripts follow core.
std::vector<UserScript> all_scripts() {
  return {{kStandInBridge},
          {std::string(page_api::core_page_script())},
          {std::string(page_api::opener_page_script())},
          {std::string(page_api::updater_page_script())}};
}

// gtest builds a new fixture for each test. Each test therefore gets its own page, and answers,
// calls and callbacks set by one test never carry into the next.
class PageApi : public ::testing::Test {
 protected:
  // An ASSERT in SetUp ends the test before its body runs when the blank page fails to load.
  void SetUp() override { ASSERT_TRUE(page_.load_html(kBlankPage)); }

  // The function body's result, run after the calls recorded so far have been forgotten.
  json run_fresh(const std::string& body) { return run_ok(page_, "__test.calls.length = 0;\n" + body); }

  // The designated initializer sets the page options' scripts. The page exists before SetUp loads
  // the document into it.
  WebPage page_{{.scripts = all_scripts()}};
};

TEST(PageApiScripts, EndInALineFeed) {
  for (auto script : {page_api::core_page_script(), page_api::opener_page_script(), page_api::updater_page_script()}) {
    // This guard comes first because back() on an empty string has no last character to read.
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(script.back(), '\n');
  }
}

// Reads each property descriptor, so the check covers writability and configurability as well as
// the values.
TEST_F(PageApi, CreatesTheNamespacesAndTheComponentMembersAsFixedProperties) {
  json state = run_ok(page_, R"js(
    const own = (target, name) => {
      const d = Object.getOwnPropertyDescriptor(target, name);
      return { writable: d.writable, configurable: d.configurable, enumerable: d.enumerable };
    };
    return {
      names: Object.keys(window.__ZEK__),
      global: own(window, "__ZEK__"),
      members: Object.keys(window.__ZEK__).map((name) =>
          [name, own(window.__ZEK__, name).writable, own(window.__ZEK__, name).configurable,
           Object.isFrozen(window.__ZEK__[name])]),
      prototypeFrozen: Object.isFrozen(Object.prototype),
    };
  )js");
  // Object.keys keeps insertion order for string keys, so this also fixes the order: the core
  // namespaces first, and opener and updater last.
  EXPECT_EQ(state["names"], json({"app", "core", "dpi", "event", "image", "menu", "mocks", "path", "tray", "webview",
                                  "webviewWindow", "window", "opener", "updater"}));
  EXPECT_EQ(state["global"], json({{"writable", false}, {"configurable", false}, {"enumerable", false}}));
  for (const auto& member : state["members"]) {
    // Each row is [name, writable, configurable, frozen]. The expected row reuses member[0], so
    // one check covers every namespace without listing the names again.
    EXPECT_EQ(member, json({member[0], false, false, true})) << "writable, configurable, frozen";
  }
  // Pages may still change the object prototype.
  EXPECT_EQ(state["prototypeFrozen"], false);
}

TEST_F(PageApi, PageScriptsCannotReplaceAnyMember) {
  // For every namespace it tries sloppy and strict assignment, redefinition and deletion of the
  // member. It then tries replacing the namespace's first function and adding a new key. Each try
  // that takes effect is pushed as text, so a namespace that holds yields an empty list.
  json outcome = run_ok(page_, R"js(
    const results = {};
    const original = window.__ZEK__;
    for (const name of Object.keys(original)) {
      const before = original[name];
      const tries = [];
      original[name] = { replaced: true };  // sloppy mode: ignored
      try { (function () { "use strict"; original[name] = {}; })(); tries.push("strict assignment passed"); } catch (e) {}
      try { Object.defineProperty(original, name, { value: {} }); tries.push("defineProperty passed"); } catch (e) {}
      if (delete original[name]) tries.push("delete passed");
      const first = Object.keys(before)[0];
      const firstBefore = before[first];
      before[first] = () => "replaced";
      if (before[first] !== firstBefore) tries.push("namespace member replaced");
      before.added = 1;
      if ("added" in before) tries.push("namespace member added");
      if (original[name] !== before) tries.push("member changed");
      results[name] = tries;
    }
    window.__ZEK__ = {};
    try { Object.defineProperty(window, "__ZEK__", { value: {} }); results.global = ["defineProperty passed"]; } catch (e) {}
    results.sameGlobal = window.__ZEK__ === original;
    return results;
  )js");
  // Without these two checks, a missing component namespace would only shrink the loop below and
  // still pass.
  ASSERT_TRUE(outcome.contains("opener"));
  ASSERT_TRUE(outcome.contains("updater"));
  // The global key is written only when defineProperty on window succeeds.
  EXPECT_FALSE(outcome.contains("global"));
  EXPECT_EQ(outcome["sameGlobal"], true);
  for (const auto& [name, tries] : outcome.items()) {
    // sameGlobal holds a boolean, not a list of tries, so it is left out of the empty-list check.
    if (name == "sameGlobal") continue;
    EXPECT_EQ(tries, json::array()) << name;
  }
}

using FunctionCommands = std::map<std::string, std::string>;  // function name -> full command name

// The namespace functions that are written by hand rather than generated, with the command each
// calls.
std::map<std::string, FunctionCommands> hand_written_functions() {
  std::map<std::string, FunctionCommands> functions;
  // The back-button function registers through the app family's general listener command rather
  // than a wrapper of its own.
  functions["app"]["onBackButtonPress"] = "plugin:app|register_listener";
  // Every folder function shares one command. Each folder is told apart only by its directory
  // argument, as FolderFunctionsResolveTheirFolderByName shows.
  for (const auto& [function, folder] : kFolderFunctions) functions["path"][function] = "plugin:path|resolve_directory";
  functions["path"]["resolveResource"] = "plugin:path|resolve_directory";
  // Only setMenuOnLeftClick is listed here. setShowMenuOnLeftClick can only be expected through
  // the wrapped-command loop in the test below.
  functions["tray"]["setMenuOnLeftClick"] = "plugin:tray|set_show_menu_on_left_click";
  return functions;
}

// Every namespace function calls exactly one command of its family (webviewWindow: of the window
// or web view family): a wrapped command through one generated function named after it, the
// others through the hand-written ones. Members that call nothing are the label helpers, the
// package formats and the image class. Commands no namespace function calls are reached through
// the core's resource objects or listener helpers, or not at all.
TEST_F(PageApi, FamilyNamespacesCallEachCommandFromTheirFunctions) {
  json families = json::object();
  // Every family name maps to an empty list. Only the keys matter, because the dump hands the page
  // the family names. The page skips resources and adds webviewWindow. Errors from probing are
  // swallowed, so a class or a plain object can be probed without stopping the loop.
  for (const auto& family : window_shell::kCommandFamilies) families[std::string(family.bridge_name)] = json::array();
  // Each member, called with a probe argument, gives the commands it calls.
  json calls = run_fresh("const names = " + families.dump() + R"js(;
    const found = {};
    for (const ns of [...Object.keys(names).filter((n) => n !== "resources"), "webviewWindow"]) {
      found[ns] = {};
      for (const [name, member] of Object.entries(window.__ZEK__[ns])) {
        const start = __test.calls.length;
        try { await member({ probe: name }); } catch (e) {}
        found[ns][name] = __test.calls.slice(start).map((call) => call.cmd);
      }
    }
    return found;
  )js");

  // Starts from the hand-written functions and adds one generated function per wrapped command.
  // function_name turns a command name into its page name, so set_title becomes setTitle.
  std::map<std::string, FunctionCommands> expected = hand_written_functions();
  std::set<std::string> all_commands;
  for (const auto& family : window_shell::kCommandFamilies) {
    for (const auto& command : family.commands) {
      std::string full = "plugin:" + std::string(family.bridge_name) + "|" + std::string(command.name);
      all_commands.insert(full);
      // Unwrapped commands still go into all_commands. Each of them must then be reached by a
      // hand-written function or appear in the unreached list.
      if (!command.wrapped) continue;
      expected[std::string(family.bridge_name)][page_api::function_name(command.name)] = full;
      // webviewWindow is expected to carry the wrapped functions of both the window and the web
      // view family. A name found in both is expected with the command of whichever family comes
      // later in kCommandFamilies.
      if (family.bridge_name == "window" || family.bridge_name == "webview")
        expected["webviewWindow"][page_api::function_name(command.name)] = full;
    }
  }
  // These members may call nothing when probed. BundleType is a frozen object of format names,
  // Image is a class, and the currentLabel helpers return a label without a command.
  const std::map<std::string, std::set<std::string>> silent_members = {
      {"app", {"BundleType"}}, {"image", {"Image"}}, {"window", {"currentLabel"}},
      {"webview", {"currentLabel"}}, {"webviewWindow", {"currentLabel"}},
  };

  // Collects every command that some member was seen calling, across all namespaces. The set
  // difference below then leaves only the commands no probe reached.
  std::set<std::string> reached;
  for (const auto& [ns, functions] : calls.items()) {
    SCOPED_TRACE(ns);
    FunctionCommands found;
    std::set<std::string> silent;
    for (const auto& [function, commands] : functions.items()) {
      // A member that made no call is collected separately and matched against silent_members, not
      // against the expected commands.
      if (commands.empty()) {
        silent.insert(function);
        continue;
      }
      // A member that made two calls would still have its first call recorded. This size check is
      // what enforces exactly one command per function.
      EXPECT_EQ(commands.size(), 1u) << function << " calls " << commands.dump();
      found[function] = commands[0].get<std::string>();
      reached.insert(found[function]);
    }
    // Comparing whole maps catches a function that calls the wrong command. It also catches a
    // generated or hand-written function that is missing from, or extra in, the namespace.
    EXPECT_EQ(found, expected[ns]);
    auto quiet = silent_members.find(ns);
    // A namespace with no entry in silent_members must have no silent member at all.
    EXPECT_EQ(silent, quiet == silent_members.end() ? std::set<std::string>{} : quiet->second);
  }

  std::set<std::string> unreached;
  // set_difference needs both ranges sorted, which std::set iteration guarantees.
  std::set_difference(all_commands.begin(), all_commands.end(), reached.begin(), reached.end(),
                      std::inserter(unreached, unreached.end()));
  // This is an exact set. A newly added command that no function calls fails here until a
  // namespace function calls it or it is listed.
  EXPECT_EQ(unreached, (std::set<std::string>{
                           // through image.Image (ImagesAreResourcesThatClose)
                           "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new",
                           "plugin:image|rgba", "plugin:image|size",
                           // through core.Resource and core.PluginListener
                           "plugin:resources|close", "plugin:app|remove_listener",
                           // called nowhere
                           "plugin:webview|internal_toggle_devtools", "plugin:webview|print",
                           "plugin:window|internal_toggle_maximize"}));
}

TEST_F(PageApi, FolderFunctionsResolveTheirFolderByName) {
  // The table becomes a JSON list of [function, folder] pairs. The page uses only the function
  // names, while the folder names are checked from C++ below. Every call gets the same stored
  // answer.
  json outcome = run_fresh("const folders = " + json(std::vector<std::pair<std::string, std::string>>(
                                                       std::begin(kFolderFunctions), std::end(kFolderFunctions)))
                                                     .dump() +
                           R"js(;
    const path = window.__ZEK__.path;
    __test.answers["plugin:path|resolve_directory"] = { value: "/home/zek/.local/share/cn.dovrel.zek.desktop" };
    const answers = [];
    for (const [name] of folders) answers.push(await path[name]());
    answers.push(await path.resolveResource("icons/32x32.png"));
    return { answers, args: __test.calls.map((c) => [c.cmd, c.args]) };
  )js");
  // The expected arguments follow the table's order, because the page calls the functions in that
  // same order. Each folder call passes only the directory name.
  json expected_args = json::array();
  for (const auto& [function, folder] : kFolderFunctions)
    expected_args.push_back({"plugin:path|resolve_directory", {{"directory", folder}}});
  // resolveResource is the Resource folder with the relative path added as a second argument.
  expected_args.push_back(
      {"plugin:path|resolve_directory", {{"directory", "Resource"}, {"path", "icons/32x32.png"}}});
  EXPECT_EQ(outcome["args"], expected_args);
  // One answer per folder function plus resolveResource gives 23 + 1 = 24.
  EXPECT_EQ(outcome["answers"].size(), std::size(kFolderFunctions) + 1);
  // Every answer equals the single stored value, which shows the functions pass the bridge's
  // answer through unchanged.
  for (const auto& answer : outcome["answers"]) EXPECT_EQ(answer, "/home/zek/.local/share/cn.dovrel.zek.desktop");
}

TEST_F(PageApi, ImagesAreResourcesThatClose) {
  json outcome = run_fresh(R"js(
    const { Image } = window.__ZEK__.image;
    const answers = __test.answers;
    answers["plugin:image|new"] = { value: 5 };
    answers["plugin:image|from_bytes"] = { value: 6 };
    answers["plugin:image|from_path"] = { value: 7 };
    answers["plugin:image|rgba"] = { value: [255, 0, 0, 255] };
    answers["plugin:image|size"] = { value: { width: 1, height: 1 } };
    const made = await Image.new(new Uint8Array([255, 0, 0, 255]), 1, 1);
    const pixels = await made.rgba();
    const size = await made.size();
    await made.close();
    const fromBytes = await Image.fromBytes(new Uint8Array([0x89, 0x50]).buffer);
    const fromList = await Image.fromBytes([1, 2]);
    const fromPath = await Image.fromPath("icons/32x32.png");
    return {
      rids: [made.rid, fromBytes.rid, fromList.rid, fromPath.rid],
      isResource: made instanceof window.__ZEK__.core.Resource,
      pixels: [pixels instanceof Uint8Array, Array.from(pixels)], size,
      calls: __test.calls.map((c) => [c.cmd, c.args]),
    };
  )js");
  // from_bytes answers 6 for both of its calls, so the images made from a buffer and from a list
  // share rid 6 here.
  EXPECT_EQ(outcome["rids"], json({5, 6, 6, 7}));
  EXPECT_EQ(outcome["isResource"], true);
  // rgba turns the bridge's list of numbers into a Uint8Array.
  EXPECT_EQ(outcome["pixels"], json::parse("[true, [255, 0, 0, 255]]"));
  EXPECT_EQ(outcome["size"], json::parse(R"({"width": 1, "height": 1})"));
  // The script sends typed arrays, buffers and plain arrays as plain number lists. The recording
  // bridge's JSON round trip would otherwise turn a typed array into an object with index keys.
  // close goes to the resources family with the image's rid.
  EXPECT_EQ(outcome["calls"], json::parse(R"([
    ["plugin:image|new", {"rgba": [255, 0, 0, 255], "width": 1, "height": 1}],
    ["plugin:image|rgba", {"rid": 5}],
    ["plugin:image|size", {"rid": 5}],
    ["plugin:resources|close", {"rid": 5}],
    ["plugin:image|from_bytes", {"bytes": [137, 80]}],
    ["plugin:image|from_bytes", {"bytes": [1, 2]}],
    ["plugin:image|from_path", {"path": "icons/32x32.png"}]
  ])"));
}

TEST_F(PageApi, AppNamesThePackageFormatsAndTrayHasTwoLeftClickMenuFunctions) {
  // The stored answer is read from BundleType itself, so bundleType is shown to return the
  // bridge's value as given.
  json outcome = run_fresh(R"js(
    const z = window.__ZEK__;
    __test.answers["plugin:app|bundle_type"] = { value: z.app.BundleType.Deb };
    const bundleType = await z.app.bundleType();
    await z.tray.setShowMenuOnLeftClick({ rid: 2, onLeft: false });
    await z.tray.setMenuOnLeftClick({ rid: 2, onLeft: true });
    return { formats: z.app.BundleType, frozen: Object.isFrozen(z.app.BundleType), bundleType,
             calls: __test.calls.map((c) => [c.cmd, c.args]) };
  )js");
  // The formats form a fixed name-to-text object, and the check after it shows the object is
  // frozen.
  EXPECT_EQ(outcome["formats"], json::parse(R"({"Nsis": "nsis", "Msi": "msi", "Deb": "deb", "Rpm": "rpm",
      "AppImage": "appimage", "App": "app"})"));
  EXPECT_EQ(outcome["frozen"], true);
  EXPECT_EQ(outcome["bundleType"], "deb");
  // bundle_type sends an empty argument object. Both tray functions send the same command, each
  // with its own rid and onLeft.
  EXPECT_EQ(outcome["calls"], json::parse(R"([
    ["plugin:app|bundle_type", {}],
    ["plugin:tray|set_show_menu_on_left_click", {"rid": 2, "onLeft": false}],
    ["plugin:tray|set_show_menu_on_left_click", {"rid": 2, "onLeft": true}]
  ])"));
}

TEST_F(PageApi, GeneratedWrappersPassArgumentsAndAnswersThrough) {
  json outcome = run_fresh(R"js(
    const z = window.__ZEK__;
    __test.answers["plugin:path|join"] = { value: "/home/zek/a" };
    __test.answers["plugin:window|close"] = { error: "not allowed" };
    const results = {};
    results.join = await z.path.join({ paths: ["/home", "zek", "a"] });
    try { await z.window.close({ label: "main" }); } catch (e) { results.closeError = e; }
    results.noArgs = await z.app.version();
    await z.webviewWindow.setTitle({ label: "main", value: "晴川" }, { headers: { "x-a": "1" } });
    await z.menu.setAsWindowsMenuForNsapp({ rid: 3 });
    return { results, calls: __test.calls };
  )js");
  // A rejected answer reaches the caller as the bare error text. A function with no stored answer
  // resolves to null.
  EXPECT_EQ(outcome["results"], json({{"join", "/home/zek/a"}, {"closeError", "not allowed"}, {"noArgs", nullptr}}));
  // A webviewWindow function sends the window family's command. Options go through unchanged, and
  // calls without options record null. A call with no arguments still sends {}, and non-ASCII text
  // survives the round trip.
  EXPECT_EQ(outcome["calls"], json::parse(R"([
    {"cmd": "plugin:path|join", "args": {"paths": ["/home", "zek", "a"]}, "options": null},
    {"cmd": "plugin:window|close", "args": {"label": "main"}, "options": null},
    {"cmd": "plugin:app|version", "args": {}, "options": null},
    {"cmd": "plugin:window|set_title", "args": {"label": "main", "value": "晴川"}, "options": {"headers": {"x-a": "1"}}},
    {"cmd": "plugin:menu|set_as_windows_menu_for_nsapp", "args": {"rid": 3}, "options": null}
  ])"));
}

TEST_F(PageApi, EventHelpersPassTheHandlerAsACallbackId) {
  json outcome = run_fresh(R"js(
    const z = window.__ZEK__;
    const received = [];
    __test.answers["plugin:event|listen"] = { value: 41 };
    const callbacksBefore = __test.callbacks.size;
    const stop = await z.event.listen("zek:update-available", (event) => received.push(event));
    const handler = __test.calls[0].args.handler;
    __ZEK_BRIDGE__.runCallback(handler, { event: "zek:update-available", payload: { version: "0.3.0" } });
    await stop();
    const afterStop = __test.callbacks.size;
    await z.event.emit("a", { n: 1 });
    await z.event.emitTo("main", "b", 2);
    await z.event.unlisten("c", 7);
    __test.answers["plugin:event|listen"] = { error: "Command plugin:event|listen not allowed" };
    let refused = null;
    try { await z.event.listen("d", () => {}, { target: { label: "main" } }); } catch (e) { refused = e; }
    return { received, handlerIsNumber: typeof handler === "number", callbacksBefore, afterStop,
             afterRefusal: __test.callbacks.size, refused, calls: __test.calls.map((c) => [c.cmd, c.args]) };
  )js");
  // The bridge runs the callback id from the first listen call, and the event object reaches the
  // handler unchanged.
  EXPECT_EQ(outcome["received"], json::parse(R"([{"event": "zek:update-available", "payload": {"version": "0.3.0"}}])"));
  EXPECT_EQ(outcome["handlerIsNumber"], true);
  // The handler is unregistered when the subscription ends, and when it is refused.
  EXPECT_EQ(outcome["afterStop"], outcome["callbacksBefore"]);
  EXPECT_EQ(outcome["afterRefusal"], outcome["callbacksBefore"]);
  // A refused listen rejects with the bridge's text as it is.
  EXPECT_EQ(outcome["refused"], "Command plugin:event|listen not allowed");
  // Callback ids come from the bridge's counter. emit, emitTo and unlisten register nothing, so
  // the refused listen is expected to have taken the next id, handler + 1.
  json handler = outcome["calls"][0][1]["handler"];
  // Stopping sends unlisten with event id 41, the value the bridge answered to listen. emitTo
  // takes the target label first. A listen with options adds the target beside the handler.
  EXPECT_EQ(outcome["calls"], json::parse(R"([
    ["plugin:event|listen", {"event": "zek:update-available", "handler": )" + handler.dump() + R"(}],
    ["plugin:event|unlisten", {"event": "zek:update-available", "eventId": 41}],
    ["plugin:event|emit", {"event": "a", "payload": {"n": 1}}],
    ["plugin:event|emit_to", {"target": "main", "event": "b", "payload": 2}],
    ["plugin:event|unlisten", {"event": "c", "eventId": 7}],
    ["plugin:event|listen", {"event": "d", "target": {"label": "main"}, "handler": )" +
                                          std::to_string(handler.get<int>() + 1) + R"(}]
  ])"));
}

TEST_F(PageApi, CoreForwardsToTheBridgeAtCallTime) {
  // bridge.invoke is replaced only after core has loaded. Core reaching the replacement shows it
  // looks the bridge function up on each call instead of keeping its own reference.
  json outcome = run_fresh(R"js(
    const core = window.__ZEK__.core;
    const bridge = window.__ZEK_BRIDGE__;
    const original = bridge.invoke;
    const seen = [];
    bridge.invoke = (cmd, args, options) => { seen.push([cmd, args, options ?? null]); return Promise.resolve("late"); };
    const answer = await core.invoke("get_mode");
    await core.invoke("set_mode", { mode: "local", serverUrl: null }, { headers: { a: "b" } });
    bridge.invoke = original;
    const id = core.transformCallback(() => {});
    return {
      answer, seen,
      callbackIsRegistered: __test.callbacks.has(id),
      fileSrc: core.convertFileSrc("/tmp/a b.png"),
      fileSrcWith: core.convertFileSrc("x", "zek"),
      isZek: core.isZek(),
    };
  )js");
  EXPECT_EQ(outcome["answer"], "late");
  // A call without arguments arrives with {}, and the options object passes through as given.
  EXPECT_EQ(outcome["seen"], json::parse(R"([["get_mode", {}, null],
      ["set_mode", {"mode": "local", "serverUrl": null}, {"headers": {"a": "b"}}]])"));
  EXPECT_EQ(outcome["callbackIsRegistered"], true);
  // core defers to the bridge's convertFileSrc. That function prefixes the default asset scheme
  // and encodes the path, so "/tmp/a b.png" becomes "%2Ftmp%2Fa%20b.png".
  EXPECT_EQ(outcome["fileSrc"], "asset://localhost/%2Ftmp%2Fa%20b.png");
  EXPECT_EQ(outcome["fileSrcWith"], "zek://localhost/x");
  EXPECT_EQ(outcome["isZek"], true);
}

TEST_F(PageApi, ChannelsDeliverPiecesInIndexOrderUntilTheEnd) {
  json outcome = run_fresh(R"js(
    const received = [];
    const channel = new window.__ZEK__.core.Channel((message) => received.push(message));
    const send = (piece) => __ZEK_BRIDGE__.runCallback(channel.id, piece);
    send({ index: 1, message: "second" });
    const beforeFirst = [...received];
    send({ index: 0, message: "first" });
    send({ index: 0, message: "first again" });
    send({ index: 3, end: true });
    send({ index: 2, message: "third" });
    const late = new window.__ZEK__.core.Channel();
    const lateReceived = [];
    late.onmessage = (message) => lateReceived.push(message);
    __ZEK_BRIDGE__.runCallback(late.id, { index: 0, message: 5 });
    return { beforeFirst, received, ended: !__test.callbacks.has(channel.id), json: JSON.stringify({ onEvent: channel }),
             id: channel.id, lateReceived };
  )js");
  // Piece 1 is held back while piece 0 is still missing.
  EXPECT_EQ(outcome["beforeFirst"], json::array());
  // Piece 1 is held. Piece 0 delivers "first" and then the held "second". The repeated 0 is
  // dropped. The end at 3 waits until piece 2 delivers "third".
  EXPECT_EQ(outcome["received"], json({"first", "second", "third"}));
  // Applying the end unregisters the channel's callback from the bridge.
  EXPECT_EQ(outcome["ended"], true);
  // A channel serialises as "__CHANNEL__:" followed by its callback id. This is how it travels
  // inside invoke arguments.
  EXPECT_EQ(outcome["json"], "{\"onEvent\":\"__CHANNEL__:" + outcome["id"].dump() + "\"}");
  // A channel made without a handler still delivers to an onmessage set later.
  EXPECT_EQ(outcome["lateReceived"], json({5}));
}

TEST_F(PageApi, ResourcesCloseByTheirIdAndPluginListenersUseTheGeneralCommands) {
  // addPluginListener passes its channel as the handler string. calls[1] is the register_listener,
  // because calls[0] is the resource's close.
  json outcome = run_fresh(R"js(
    const core = window.__ZEK__.core;
    const resource = new core.Resource(12);
    await resource.close();
    const heard = [];
    const listener = await core.addPluginListener("app", "back-button", (message) => heard.push(message));
    const channel = Number(__test.calls[1].args.handler.slice("__CHANNEL__:".length));
    __ZEK_BRIDGE__.runCallback(channel, { index: 0, message: { canGoBack: false } });
    await listener.unregister();
    return { rid: resource.rid, heard, channel, listenerChannel: listener.channelId,
             calls: __test.calls.map((c) => [c.cmd, c.args]) };
  )js");
  EXPECT_EQ(outcome["rid"], 12);
  EXPECT_EQ(outcome["heard"], json::parse(R"([{"canGoBack": false}])"));
  // The listener's channelId is the number inside the handler string, not a separate id.
  EXPECT_EQ(outcome["listenerChannel"], outcome["channel"]);
  std::string channel = "__CHANNEL__:" + outcome["channel"].dump();
  // unregister sends remove_listener for the plugin named in addPluginListener. It carries the
  // same event and the channel id as a number.
  EXPECT_EQ(outcome["calls"], json::parse(R"([
    ["plugin:resources|close", {"rid": 12}],
    ["plugin:app|register_listener", {"event": "back-button", "handler": ")" + channel + R"("}],
    ["plugin:app|remove_listener", {"event": "back-button", "channelId": )" + outcome["channel"].dump() + R"(}]
  ])"));
}

// Uses run_ok, since the unit types make no bridge calls.
TEST_F(PageApi, DpiTypesConvertBetweenUnits) {
  json outcome = run_ok(page_, R"js(
    const { LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition, Size, Position } = window.__ZEK__.dpi;
    const show = (value) => [value.constructor.name, JSON.parse(JSON.stringify(value))];
    return [
      show(new LogicalSize(1280, 840).toPhysical(1.25)),
      show(new PhysicalSize(1600, 1050).toLogical(1.25)),
      show(new LogicalPosition(10.3, 20).toPhysical(1.5)),
      show(new PhysicalPosition(30, 45).toLogical(1.5)),
      show(new Size(new LogicalSize(100, 50)).toPhysical(2)),
      show(new Position(new PhysicalPosition(8, 4)).toLogical(2)),
      show(new Size(new PhysicalSize(3, 4))),
    ];
  )js");
  // Worked values: 1280 × 1.25 = 1600 and 1600 / 1.25 = 1280. 10.3 × 1.5 = 15.45 comes out as 15,
  // and 30 / 1.5 = 20. Each value serialises under a Physical or Logical key. A Size wrapping a
  // PhysicalSize keeps its own class name.
  EXPECT_EQ(outcome, json::parse(R"([
    ["PhysicalSize", {"Physical": {"width": 1600, "height": 1050}}],
    ["LogicalSize", {"Logical": {"width": 1280, "height": 840}}],
    ["PhysicalPosition", {"Physical": {"x": 15, "y": 30}}],
    ["LogicalPosition", {"Logical": {"x": 20, "y": 30}}],
    ["PhysicalSize", {"Physical": {"width": 200, "height": 100}}],
    ["LogicalPosition", {"Logical": {"x": 4, "y": 2}}],
    ["Size", {"Physical": {"width": 3, "height": 4}}]
  ])"));
}

TEST_F(PageApi, MocksReplaceTheBridgeMembersUntilCleared) {
  // mockIPC replaces bridge.invoke and mockWindows replaces the label metadata. clearMocks must
  // put both back. After that, only calls made once mocks are cleared reach the recording bridge.
  json outcome = run_fresh(R"js(
    const z = window.__ZEK__;
    const bridge = window.__ZEK_BRIDGE__;
    const originalInvoke = bridge.invoke;
    const originalMetadata = bridge.metadata;
    const seen = [];
    z.mocks.mockIPC((cmd, args, options) => {
      seen.push([cmd, args, options ?? null]);
      if (cmd === "fail") throw "mocked failure";
      return { mocked: cmd };
    });
    const replaced = bridge.invoke !== originalInvoke;
    const answer = await z.core.invoke("get_mode", { a: 1 }, { headers: {} });
    let failure = null;
    try { await z.path.dirname({ path: "/a/b" }); await z.core.invoke("fail"); } catch (e) { failure = e; }
    z.mocks.mockWindows("main", "zek-panel");
    const windows = await z.window.getAllWindows();
    const webviews = await z.webviewWindow.getAllWebviews();
    const labels = [z.window.currentLabel(), z.webview.currentLabel()];
    const stillMocked = await z.app.name();
    z.mocks.clearMocks();
    const restored = bridge.invoke === originalInvoke && bridge.metadata === originalMetadata;
    await z.app.name();
    z.mocks.mockWindows("other");
    const windowsOnly = [await z.window.getAllWindows(), await z.app.version(), z.window.currentLabel()];
    z.mocks.clearMocks();
    return { replaced, answer, failure, seen, windows, webviews, labels, stillMocked, restored, windowsOnly,
             recorded: __test.calls.map((c) => c.cmd) };
  )js");
  EXPECT_EQ(outcome["replaced"], true);
  EXPECT_EQ(outcome["answer"], json::parse(R"({"mocked": "get_mode"})"));
  EXPECT_EQ(outcome["failure"], "mocked failure");
  // getAllWindows and getAllWebviews are missing from seen: once mockWindows is set, they are
  // answered without reaching the mockIPC handler. dirname got the mocked answer, and then fail
  // threw.
  EXPECT_EQ(outcome["seen"], json::parse(R"([["get_mode", {"a": 1}, {"headers": {}}],
      ["plugin:path|dirname", {"path": "/a/b"}, null], ["fail", {}, null], ["plugin:app|name", {}, null]])"));
  EXPECT_EQ(outcome["windows"], json({"main", "zek-panel"}));
  EXPECT_EQ(outcome["webviews"], json::parse(R"([{"label": "main", "windowLabel": "main"},
      {"label": "zek-panel", "windowLabel": "zek-panel"}])"));
  // The first label given to mockWindows becomes the current window and web view label.
  EXPECT_EQ(outcome["labels"], json({"main", "main"}));
  EXPECT_EQ(outcome["stillMocked"], json::parse(R"({"mocked": "plugin:app|name"})"));
  EXPECT_EQ(outcome["restored"], true);
  // Without mockIPC, what mockWindows does not answer reaches the bridge's own invoke.
  EXPECT_EQ(outcome["windowsOnly"], json::parse(R"([["other"], null, "other"])"));
  // Only the two calls made after the first clearMocks reach the recording bridge. Everything
  // earlier went to the mock handler or was answered by mockWindows.
  EXPECT_EQ(outcome["recorded"], json({"plugin:app|name", "plugin:app|version"}));
}

TEST_F(PageApi, OpenerCallsItsThreeCommandsWithTheirArgumentKeys) {
  json calls = run_fresh(R"js(
    const opener = window.__ZEK__.opener;
    await opener.openPath("/home/zek/a.txt", "gedit");
    await opener.openUrl("https://example.com/", "firefox");
    await opener.openUrl("mailto:a@b");
    await opener.revealItemInDir("/home/zek/a.txt");
    await opener.revealItemInDir(["/a", "/b"]);
    return __test.calls.map((c) => [c.cmd, c.args]);
  )js");
  // A single path becomes a one-item paths list. The with key is left out when no second argument
  // is given.
  EXPECT_EQ(calls, json::parse(R"([
    ["plugin:opener|open_path", {"path": "/home/zek/a.txt", "with": "gedit"}],
    ["plugin:opener|open_url", {"url": "https://example.com/", "with": "firefox"}],
    ["plugin:opener|open_url", {"url": "mailto:a@b"}],
    ["plugin:opener|reveal_item_in_dir", {"paths": ["/home/zek/a.txt"]}],
    ["plugin:opener|reveal_item_in_dir", {"paths": ["/a", "/b"]}]
  ])"));
  // Checks that the commands used above are exactly the link opener's listed commands. A command
  // added to that list without a page function then fails here.
  std::set<std::string> used, listed;
  for (const auto& call : calls) used.insert(call[0].get<std::string>());
  for (auto command : link_opener::kCommands) listed.insert("plugin:" + std::string(link_opener::kFamilyKey) + "|" + std::string(command));
  EXPECT_EQ(used, listed);
}

TEST_F(PageApi, UpdaterChecksDownloadsInstallsAndCloses) {
  json outcome = run_fresh(R"js(
    const updater = window.__ZEK__.updater;
    const results = {};
    results.none = await updater.check();
    __test.answers["plugin:updater|check"] = { value: {
      rid: 7, currentVersion: "0.2.0", version: "0.3.0", date: "2026-01-02T03:04:05Z", body: "notes", rawJson: { version: "0.3.0" } } };
    const update = await updater.check({ headers: { "X-Channel": "beta" }, timeout: 30 });
    results.fields = { rid: update.rid, currentVersion: update.currentVersion, version: update.version,
                       date: update.date, body: update.body, rawJson: update.rawJson,
                       isUpdate: update instanceof updater.Update };
    try { await update.install(); } catch (e) {
      results.early = { isError: e instanceof Error, message: e.message };
    }
    __test.answers["plugin:updater|download"] = { value: 9 };
    const progress = [];
    await update.download((event) => progress.push(event), { headers: [["X-A", "1"]] });
    const channel = Number(__test.calls.at(-1).args.onEvent.slice("__CHANNEL__:".length));
    __ZEK_BRIDGE__.runCallback(channel, { index: 0, message: { event: "Started", data: { contentLength: 10 } } });
    results.progress = progress;
    await update.install();
    await update.downloadAndInstall(undefined, { headers: new Headers({ "X-B": "2" }) });
    await update.download();
    await update.close();
    results.calls = __test.calls.map((c) => [c.cmd, c.args]);
    return results;
  )js");
  // With no stored answer, the bridge resolves null and check returns it as is, meaning there is
  // no update.
  EXPECT_EQ(outcome["none"], nullptr);
  EXPECT_EQ(outcome["fields"], json::parse(R"({"rid": 7, "currentVersion": "0.2.0", "version": "0.3.0",
      "date": "2026-01-02T03:04:05Z", "body": "notes", "rawJson": {"version": "0.3.0"}, "isUpdate": true})"));
  // install before any download rejects in the page with an Error. The call list below shows no
  // bridge call was made for it.
  EXPECT_EQ(outcome["early"], json::parse(R"({"isError": true, "message": "Update.install called before Update.download"})"));
  EXPECT_EQ(outcome["progress"], json::parse(R"([{"event": "Started", "data": {"contentLength": 10}}])"));

  json calls = outcome["calls"];
  ASSERT_EQ(calls.size(), 8u) << calls.dump(1);
  // Channels are named by their callback ids, which the test does not choose.
  for (size_t i : {2u, 4u, 5u}) {
    ASSERT_TRUE(calls[i][1]["onEvent"].is_string()) << calls[i].dump();
    EXPECT_TRUE(calls[i][1]["onEvent"].get<std::string>().starts_with("__CHANNEL__:"));
    calls[i][1]["onEvent"] = "channel";
  }
  // Header objects, Headers instances and pair lists all reach native code as [name, value] pairs.
  // A Headers instance lowercases the name, so X-B becomes x-b. A download without options sends
  // no headers key. close releases the downloaded bytes' rid 9 before the update's rid 7.
  EXPECT_EQ(calls, json::parse(R"([
    ["plugin:updater|check", {}],
    ["plugin:updater|check", {"headers": [["X-Channel", "beta"]], "timeout": 30}],
    ["plugin:updater|download", {"onEvent": "channel", "rid": 7, "headers": [["X-A", "1"]]}],
    ["plugin:updater|install", {"updateRid": 7, "bytesRid": 9}],
    ["plugin:updater|download_and_install", {"onEvent": "channel", "rid": 7, "headers": [["x-b", "2"]]}],
    ["plugin:updater|download", {"onEvent": "channel", "rid": 7}],
    ["plugin:resources|close", {"rid": 9}],
    ["plugin:resources|close", {"rid": 7}]
  ])"));
  // Only updater-family commands are compared, because the two closes belong to the resources
  // family.
  std::set<std::string> used, listed;
  for (const auto& call : calls) {
    auto name = call[0].get<std::string>();
    if (name.starts_with("plugin:updater|")) used.insert(name);
  }
  for (auto command : update_component::kCommands)
    listed.insert("plugin:" + std::string(update_component::kFamilyKey) + "|" + std::string(command));
  EXPECT_EQ(used, listed);
}

// The link-opener and update scripts in a page without the core interface (and without a bridge).
TEST(PageApiWithoutCore, ComponentScriptsAddNothingAndRaiseNoError) {
  // Returns the typeof of __ZEK__, window's own property names sorted, and the recorded errors.
  // Any global the scripts leave behind makes the two pages differ.
  constexpr const char* kGlobals = "return [typeof window.__ZEK__, Object.getOwnPropertyNames(window).sort(), window.__errors];";
  WebPage page({.scripts = {{kErrorRecorder},
                            {std::string(page_api::opener_page_script())},
                            {std::string(page_api::updater_page_script())}}});
  ASSERT_TRUE(page.load_html(kBlankPage));
  WebPage bare({.scripts = {{kErrorRecorder}}});
  ASSERT_TRUE(bare.load_html(kBlankPage));
  json with_scripts = run_ok(page, kGlobals);
  EXPECT_EQ(with_scripts[0], "undefined");
  EXPECT_EQ(with_scripts[2], json::array());
  // Equal results against a page with only the recorder show the two scripts defined nothing and
  // raised nothing.
  EXPECT_EQ(with_scripts, run_ok(bare, kGlobals));

  // The recorder does see a failing document-start script, so the empty list above means something.
  WebPage control({.scripts = {{kErrorRecorder}, {"window.__ZEK__.opener.openUrl('x');"}}});
  ASSERT_TRUE(control.load_html(kBlankPage));
  // Exactly one error is recorded: reading opener from the missing window.__ZEK__ throws inside
  // the document-start script.
  EXPECT_EQ(run_ok(control, "return window.__errors.length;"), json(1));
}

}  // namespace
}  // namespace zek::testing
