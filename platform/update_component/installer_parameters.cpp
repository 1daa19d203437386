/*
 * Builds the parameters that start an update installer, in two forms from one builder.
 * `parameters` assembles the pieces and takes two quoting functions: one for ordinary arguments
 * and one for the package path. windows_command_line passes Windows command-line quoting and a
 * plain double-quote wrap for the path, then joins the pieces with blanks. installer_arguments
 * passes `as_is` for both, so each piece stays as it is. The LAUNCHAPPARGS value is built with
 * quote_launch_argument in both forms, and it is never passed through the outer quoting function.
 */
#include "platform/update_component/installer_parameters.hpp"

#include <functional>

namespace zek::update_component {
namespace {

using Quote = std::function<std::string(std::string_view)>;

std::string as_is(std::string_view argument) { return std::string(argument); }

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

// For BasicUi an executable installer gets an empty flag, which the executable branch then leaves
// out; the final return is reached only for a value outside the enum.
std::string_view mode_flag(InstallerKind kind, UpdateInstallMode mode) {
  switch (mode) {
    case UpdateInstallMode::Passive:
      return kind == InstallerKind::Executable ? "/P" : "/passive";
    case UpdateInstallMode::Quiet:
      return kind == InstallerKind::Executable ? "/S" : "/quiet";
    case UpdateInstallMode::BasicUi:
      return kind == InstallerKind::Executable ? "" : "/qb+";
  }
  return "";
}

// The parameters with each argument written by `quote`; the package path by `quote_path`.
std::vector<std::string> parameters(const InstallerInputs& in, const Quote& quote, const Quote& quote_path) {
  std::vector<std::string> out;
  auto add_all = [&](std::span<const std::string> arguments) {
    for (const auto& argument : arguments) out.push_back(quote(argument));
  };
  const std::string_view mode = mode_flag(in.kind, in.mode);
  // Executable order: mode flag if any, /UPDATE, installer arguments, /R, /ARGS, program
  // arguments; the package path is not used in this branch.
  if (in.kind == InstallerKind::Executable) {
    if (!mode.empty()) out.emplace_back(mode);
    out.emplace_back("/UPDATE");
    add_all(in.installer_args);
    out.emplace_back("/R");
    out.emplace_back("/ARGS");
    add_all(in.program_arguments);
    return out;
  }
  out.emplace_back("/i");
  out.push_back(quote_path(in.package_path));
  out.emplace_back(mode);
  out.emplace_back("/promptrestart");
  add_all(in.installer_args);
  out.emplace_back("AUTOLAUNCHAPP=True");
  std::vector<std::string> launch;
  // The program arguments share one double-quoted property value, so for arguments `a` and `b c`
  // the element is LAUNCHAPPARGS="a ""b c""".
  for (const auto& argument : in.program_arguments) launch.push_back(quote_launch_argument(argument));
  out.push_back("LAUNCHAPPARGS=\"" + join(launch, " ") + "\"");
  return out;
}

}  // namespace

std::string quote_windows_argument(std::string_view argument) {
  // A slash also forces quotes, so "/x" becomes "\"/x\"".
  const bool quoted = argument.empty() || argument.find_first_of(" \t/") != std::string_view::npos;
  std::string out;
  if (quoted) out += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    // A run of backslashes is held back until the next character shows whether it comes before a
    // double quote.
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only before a double quote.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  if (quoted) {
    // Doubling the trailing run keeps the closing quote from being read as escaped: `a\b c\`
    // becomes `"a\b c\\"`.
    out.append(backslashes * 2, '\\');
    out += '"';
  } else {
    out.append(backslashes, '\\');
  }
  return out;
}

std::string quote_launch_argument(std::string_view argument) {
  // An empty argument still takes a place in the list as four double quotes.
  if (argument.empty()) return "\"\"\"\"";
  if (argument.find_first_of(" \"") == std::string_view::npos) return std::string(argument);
  std::string escaped;
  // Each double quote becomes four double quotes.
  for (char c : argument) escaped += c == '"' ? std::string_view("\"\"\"\"") : std::string_view(&c, 1);
  std::size_t kept = 0;
  // For an argument like `-k=a b`, only the part after the first '=' is enclosed: kept is 3,
  // giving `-k=""a b""`.
  if (escaped.starts_with('-')) {
    const std::size_t equals = escaped.find('=');
    if (equals != std::string::npos) kept = equals + 1;
  }
  return escaped.substr(0, kept) + "\"\"" + escaped.substr(kept) + "\"\"";
}

std::string windows_command_line(const InstallerInputs& inputs) {
  return join(
      parameters(inputs, quote_windows_argument, [](std::string_view path) { return "\"" + std::string(path) + "\""; }),
      " ");
}

std::vector<std::string> installer_arguments(const InstallerInputs& inputs) { return parameters(inputs, as_is, as_is); }

}  // namespace zek::update_component
