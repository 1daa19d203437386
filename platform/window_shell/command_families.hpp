/*
 * Holds the page command lists of the window shell as static data: one array of FamilyCommand per
 * family, and kCommandFamilies, which ties each array to its key and its bridge name through a
 * span. Since everything is inline constexpr, every translation unit reads the same tables with no
 * start-up code and no order of initialization to respect. Two orders are kept by hand: command
 * names in byte order inside each family, and families in key order. Nothing in this header checks
 * either order, so an added entry must be placed where it sorts.
 */
#pragma once
// The window shell's own families of page commands. One list feeds both the page permission
// tables of the built-in configuration and the wrappers that the core page interface script
// gives pages, so the two cannot drift apart.

#include <span>
#include <string_view>

namespace zek::window_shell {

// One command of a family, named without its family prefix.
struct FamilyCommand {
  // Views a string literal, so it stays valid for the whole run of the program.
  std::string_view name;
  // False for commands that get no generated function named after them: the core page interface
  // reaches them through hand-written functions (the image class, the folder functions, the
  // listener helpers) or not at all.
  bool wrapped = true;
};

// One family: its permission key, its bridge name, and its commands.
struct CommandFamily {
  std::string_view key;          // "core:window"
  std::string_view bridge_name;  // "window": pages call "plugin:window|close"
  // Converts implicitly from one of the arrays in families and points into that array's static
  // storage.
  std::span<const FamilyCommand> commands;  // in byte order of the names
};

namespace families {

// Of these 15 commands, only register_listener and remove_listener get no generated function.
inline constexpr FamilyCommand app[] = {
    {"app_hide"},          {"app_show"},
    {"bundle_type"},       {"default_window_icon"},
    {"fetch_data_store_identifiers"}, {"identifier"},
    {"name"},              {"register_listener", false},
    {"remove_data_store"}, {"remove_listener", false},
    {"set_app_theme"},     {"set_dock_visibility"},
    {"supports_multiple_windows"}, {"toolkit_version"},
    {"version"},
};

// All four are wrapped; listen and unlisten are the two that handle_event_command answers as
// plugin:event|listen and plugin:event|unlisten.
inline constexpr FamilyCommand event[] = {{"emit"}, {"emit_to"}, {"listen"}, {"unlisten"}};

// Every entry is false, so this family gets no generated functions, yet it still has entries in
// the permission tables.
inline constexpr FamilyCommand image[] = {
    {"from_bytes", false}, {"from_path", false}, {"new", false}, {"rgba", false}, {"size", false},
};

// All 22 commands get a generated function.
inline constexpr FamilyCommand menu[] = {
    {"append"},          {"create_default"},
    {"get"},             {"insert"},
    {"is_checked"},      {"is_enabled"},
    {"items"},           {"new"},
    {"popup"},           {"prepend"},
    {"remove"},          {"remove_at"},
    {"set_accelerator"}, {"set_as_app_menu"},
    {"set_as_help_menu_for_nsapp"}, {"set_as_window_menu"},
    {"set_as_windows_menu_for_nsapp"}, {"set_checked"},
    {"set_enabled"},     {"set_icon"},
    {"set_text"},        {"text"},
};

// Only resolve_directory goes without a generated function.
inline constexpr FamilyCommand path[] = {
    {"basename"}, {"dirname"}, {"extname"}, {"is_absolute"},
    {"join"},     {"normalize"}, {"resolve"}, {"resolve_directory", false},
};

// Shares the name close with the window family; the two are told apart only by their family key
// and bridge name.
inline constexpr FamilyCommand resources[] = {{"close"}};

// All 12 commands are wrapped.
inline constexpr FamilyCommand tray[] = {
    {"get_by_id"},    {"new"},
    {"remove_by_id"}, {"set_icon"},
    {"set_icon_as_template"}, {"set_icon_with_as_template"},
    {"set_menu"},     {"set_show_menu_on_left_click"},
    {"set_temp_dir_path"}, {"set_title"},
    {"set_tooltip"},  {"set_visible"},
};

// Only internal_toggle_devtools and print are left without generated functions.
inline constexpr FamilyCommand webview[] = {
    {"clear_all_browsing_data"}, {"create_webview"},
    {"create_webview_window"},   {"get_all_webviews"},
    {"internal_toggle_devtools", false}, {"print", false},
    {"reparent"},                {"set_webview_auto_resize"},
    {"set_webview_background_color"}, {"set_webview_focus"},
    {"set_webview_position"},    {"set_webview_size"},
    {"set_webview_zoom"},        {"webview_close"},
    {"webview_hide"},            {"webview_position"},
    {"webview_show"},            {"webview_size"},
};

// Of the window commands, internal_toggle_maximize alone is unwrapped.
inline constexpr FamilyCommand window[] = {
    {"activity_name"}, {"available_monitors"}, {"center"}, {"close"}, {"create"},
    {"current_monitor"}, {"cursor_position"}, {"destroy"}, {"get_all_windows"}, {"hide"},
    {"inner_position"}, {"inner_size"}, {"internal_toggle_maximize", false},
    {"is_always_on_top"}, {"is_closable"}, {"is_decorated"}, {"is_enabled"}, {"is_focused"},
    {"is_fullscreen"}, {"is_maximizable"}, {"is_maximized"}, {"is_minimizable"},
    {"is_minimized"}, {"is_resizable"}, {"is_visible"}, {"maximize"}, {"minimize"},
    {"monitor_from_point"}, {"outer_position"}, {"outer_size"}, {"primary_monitor"},
    {"request_user_attention"}, {"scale_factor"}, {"scene_identifier"},
    {"set_always_on_bottom"}, {"set_always_on_top"}, {"set_background_color"},
    {"set_badge_count"}, {"set_badge_label"}, {"set_closable"}, {"set_content_protected"},
    {"set_cursor_grab"}, {"set_cursor_icon"}, {"set_cursor_position"}, {"set_cursor_visible"},
    {"set_decorations"}, {"set_effects"}, {"set_enabled"}, {"set_focus"}, {"set_focusable"},
    {"set_fullscreen"}, {"set_icon"}, {"set_ignore_cursor_events"}, {"set_max_size"},
    {"set_maximizable"}, {"set_min_size"}, {"set_minimizable"}, {"set_overlay_icon"},
    {"set_position"}, {"set_progress_bar"}, {"set_resizable"}, {"set_shadow"},
    {"set_simple_fullscreen"}, {"set_size"}, {"set_size_constraints"}, {"set_skip_taskbar"},
    {"set_theme"}, {"set_title"}, {"set_title_bar_style"}, {"set_visible_on_all_workspaces"},
    {"show"}, {"start_dragging"}, {"start_resize_dragging"}, {"theme"}, {"title"},
    {"toggle_maximize"}, {"unmaximize"}, {"unminimize"},
};

}  // namespace families

// The nine families in key order.
inline constexpr CommandFamily kCommandFamilies[] = {
    {"core:app", "app", families::app},
    {"core:event", "event", families::event},
    {"core:image", "image", families::image},
    {"core:menu", "menu", families::menu},
    {"core:path", "path", families::path},
    {"core:resources", "resources", families::resources},
    {"core:tray", "tray", families::tray},
    {"core:webview", "webview", families::webview},
    {"core:window", "window", families::window},
};

}  // namespace zek::window_shell
