// The installer's parameters for both kinds of installer: the Windows command line with its
// quoting rules, and the separate arguments that this platform starts an installer with.
#include "platform/update_component/installer_parameters.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "platform/update_component/installer_program.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/update_install/minisign_fixture.hpp"

namespace zek::update_component {
namespace {

using Strings = std::vector<std::string>;

TEST(InstallerParameters, ArgumentsQuotedAsAWindowsProgramReadsThem) {
  // Each argument and how it appears on a Windows command line: quoted when it is empty or holds a
  // blank, a tab or a forward slash; backslashes double only before a quote or the closing quote,
  // so a\\"b becomes a\\\\\"b.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"", R"("")"},
      {"a b", R"("a b")"},
      {"a\tb", "\"a\tb\""},
      {"/flag", R"("/flag")"},
      {"C:/path", R"("C:/path")"},
      {R"(C:\path)", R"(C:\path)"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a"b)", R"(a\"b)"},
      {R"(a\"b)", R"(a\\\"b)"},
      {R"(a\\"b)", R"(a\\\\\"b)"},
      {R"(trailing\)", R"(trailing\)"},
      {R"(with blank\)", R"("with blank\\")"},
      {R"(with blank\\)", R"("with blank\\\\")"},
      {R"(a\b c)", R"("a\b c")"},
      {"晴川", "晴川"},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(quote_windows_argument(argument), quoted) << argument;
}

TEST(InstallerParameters, ArgumentsQuotedForTheWindowsInstallersLaunchArguments) {
  // Every inner quote becomes four quotes and an argument that needs quoting gets "" on each side,
  // so a"b becomes ""a""""b""; an argument that starts with "-" and holds "=" has only its value
  // wrapped, while tabs and slashes need no quotes.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"", R"("""")"},
      {"a b", R"(""a b"")"},
      {"/flag", "/flag"},
      {"a\tb", "a\tb"},
      {R"(a"b)", R"(""a""""b"")"},
      {R"(trailing\)", R"(trailing\)"},
      {"-key=value", "-key=value"},
      {"-key=a b", R"(-key=""a b"")"},
      {R"(-key="q")", R"(-key=""""""q"""""")"},
      {"-key=", "-key="},
      {"-a b=c d", R"(-a b=""c d"")"},
      {"key=a b", R"(""key=a b"")"},
      {"-flag with blank", R"(""-flag with blank"")"},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(quote_launch_argument(argument), quoted) << argument;
}

TEST(InstallerParameters, TheFixedParametersOfBothKindsInEveryInstallMode) {
  // The same inputs in both forms: windows_command_line joins the quoted parameters into one
  // string, while installer_arguments keeps them separate and unquoted.
  const Strings program_arguments = {"a b", "", R"(-x="1 2")", R"(dir\)"};
  const Strings installer_args = {"/D=C:\\x y"};
  InstallerInputs exe{.kind = InstallerKind::Executable, .program_arguments = program_arguments};
  EXPECT_EQ(windows_command_line(exe), R"(/P /UPDATE /R /ARGS "a b" "" "-x=\"1 2\"" dir\)");
  EXPECT_EQ(installer_arguments(exe), (Strings{"/P", "/UPDATE", "/R", "/ARGS", "a b", "", R"(-x="1 2")", R"(dir\)"}));

  InstallerInputs msi{.kind = InstallerKind::WindowsInstaller,
                      .package_path = "C:\\Temp\\P 1\\P-1.0.0-installer.msi",
                      .program_arguments = program_arguments};
  // LAUNCHAPPARGS stays a single argument in both forms, its value already quoted by the launch
  // rules.
  const std::string launch = R"(LAUNCHAPPARGS="""a b"" """" -x=""""""1 2"""""" dir\")";
  EXPECT_EQ(windows_command_line(msi),
            R"(/i "C:\Temp\P 1\P-1.0.0-installer.msi" /passive /promptrestart AUTOLAUNCHAPP=True )" + launch);
  EXPECT_EQ(installer_arguments(msi), (Strings{"/i", "C:\\Temp\\P 1\\P-1.0.0-installer.msi", "/passive",
                                               "/promptrestart", "AUTOLAUNCHAPP=True", launch}));

  // Without program arguments the four parameters stand alone, and LAUNCHAPPARGS is empty.
  EXPECT_EQ(windows_command_line({}), "/P /UPDATE /R /ARGS");
  // Default inputs give the executable installer with /P.
  EXPECT_EQ(installer_arguments({}), (Strings{"/P", "/UPDATE", "/R", "/ARGS"}));
  EXPECT_EQ(windows_command_line({.kind = InstallerKind::WindowsInstaller, .package_path = "p.msi"}),
            R"(/i "p.msi" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")");

  // The other modes, with extra installer arguments.
  exe.installer_args = installer_args;
  // Quiet puts /S where /P was and BasicUi drops it; the installer's own arguments follow /UPDATE
  // and are quoted on the command line because of their blank.
  exe.mode = UpdateInstallMode::Quiet;
  EXPECT_EQ(windows_command_line(exe), R"(/S /UPDATE "/D=C:\x y" /R /ARGS "a b" "" "-x=\"1 2\"" dir\)");
  exe.mode = UpdateInstallMode::BasicUi;
  EXPECT_EQ(installer_arguments(exe),
            (Strings{"/UPDATE", "/D=C:\\x y", "/R", "/ARGS", "a b", "", R"(-x="1 2")", R"(dir\)"}));
  msi.installer_args = installer_args;
  // For the Windows Installer, Quiet gives /quiet in place of /passive, and the installer's own
  // arguments go after /promptrestart and before AUTOLAUNCHAPP.
  msi.mode = UpdateInstallMode::Quiet;
  EXPECT_EQ(windows_command_line(msi), R"(/i "C:\Temp\P 1\P-1.0.0-installer.msi" /quiet /promptrestart "/D=C:\x y" )"
                                       "AUTOLAUNCHAPP=True " +
                                           launch);
  msi.mode = UpdateInstallMode::BasicUi;
  // BasicUi's flag is the third argument, after /i and the package path.
  EXPECT_EQ(installer_arguments(msi).at(2), "/qb+");
}

TEST(InstallerProgram, IsSystemrootsMsiexecOrTheOneOnPathButNeverInTheWorkingFolder) {
  // An absolute SYSTEMROOT is joined with \System32\msiexec.exe and chosen without looking at
  // PATH.
  EXPECT_EQ(windows_installer_program("/opt/windows", nullptr), "/opt/windows\\System32\\msiexec.exe");

  zek::testing::ScratchFolder scratch;
  const auto bin = scratch.path() / "bin";
  std::filesystem::create_directory(bin);
  const auto plain = scratch.path() / "plain";
  std::filesystem::create_directory(plain);
  for (const auto& folder : {bin, scratch.path()}) {
    testing::write_file(folder / "msiexec.exe", "#!/bin/sh\n");
    chmod((folder / "msiexec.exe").c_str(), 0755);
  }
  testing::write_file(plain / "msiexec.exe", "not executable");

  // SYSTEMROOT that is not UTF-8 counts as unset.
  const std::string path = ":.:" + plain.string() + ":relative/bin:" + bin.string();
  auto found = windows_installer_program("/opt/\xff", path.c_str());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(*found, (bin / "msiexec.exe").string());

  // The working folder holds one, but neither "." nor an empty entry leads there, nor a
  // SYSTEMROOT that is not absolute (which counts as unset).
  std::filesystem::current_path(scratch.path());
  testing::write_file(scratch.path() / "C:\\System32\\msiexec.exe", "#!/bin/sh\n");
  chmod((scratch.path() / "C:\\System32\\msiexec.exe").c_str(), 0755);
  EXPECT_EQ(windows_installer_program(nullptr, "::.").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(windows_installer_program(nullptr, nullptr).error(), "No such file or directory (os error 2)");
  for (const char* relative : {"C:", "C:\\Windows", "", "windows"}) {
    EXPECT_EQ(windows_installer_program(relative, "::.").error(), "No such file or directory (os error 2)") << relative;
    EXPECT_EQ(windows_installer_program(relative, path.c_str()), (bin / "msiexec.exe").string()) << relative;
  }
  // The working folder is set back so that later tests in the process do not run inside the
  // scratch folder.
  std::filesystem::current_path("/");
}

}  // namespace
}  // namespace zek::update_component
