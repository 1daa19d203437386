// Where an installation puts a package: its kind by the first bytes, the private folder, the
// installer file, and a ZIP archive extracted and searched for its installer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <set>

#include "platform/os_error/os_error.hpp"
#include "platform/update_component/byte_span.hpp"
#include "platform/update_component/new_file.hpp"
#include "platform/update_component/package_kind.hpp"
#include "platform/update_component/unnamed_file.hpp"
#include "platform/update_component/update_folder.hpp"
#include "platform/update_component/zip_package.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/update_install/installer_fixture.hpp"
#include "tests/update_install/minisign_fixture.hpp"
#include "tests/update_install/zip_fixture.hpp"

namespace zek::update_component {
namespace {

using testing::make_zip;
using testing::ZipEntry;

namespace fs = std::filesystem;
using zek::testing::ScopedEnv;
using zek::testing::ScratchFolder;

// lstat reports a symbolic link's own mode rather than its target's. The mask 07777 keeps the
// permission, setuid, setgid and sticky bits and drops the file-type bits, so an owner-only folder
// compares equal to 0700.
unsigned mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// The archive's bytes as a download leaves them (in an unnamed file there), extracted into the
// folder.
std::expected<void, std::string> extract(std::string_view archive, const fs::path& folder) {
  // The unnamed file leaves no name in the folder, so a later listing holds only what extraction
  // wrote, which the refusal test relies on.
  return extract_zip(testing::package_file(archive, folder).file.get(), folder);
}

// Every path below the folder, relative to it, in order.
std::vector<std::string> listing(const fs::path& folder) {
  // Folders get a trailing "/" so an expected listing can tell them from files of the same name.
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    out.push_back(fs::relative(entry.path(), folder).string() + (entry.is_directory() ? "/" : ""));
  // recursive_directory_iterator has no fixed order, so the paths are sorted. Byte order puts
  // uppercase first, e.g. Setup.exe before readme.txt.
  std::ranges::sort(out);
  return out;
}

TEST(PackageKind, IsToldByTheFirstBytes) {
  using namespace std::string_view_literals;
  // Each pair is some leading bytes and the kind expected, or nullopt where none applies. The
  // cases show that a signature must be present whole (one byte short gives nothing), that it is
  // compared case-sensitively, and that one ZIP signature after a PK00 prefix still counts while
  // another in that place does not.
  const std::pair<std::string_view, std::optional<PackageKind>> cases[] = {
      {"PK\x03\x04rest"sv, PackageKind::Zip},
      {"PK\x05\x06"sv, PackageKind::Zip},
      {"PK\x07\x08"sv, PackageKind::Zip},
      {"PK00PK\x03\x04"sv, PackageKind::Zip},
      {"MZ"sv, PackageKind::SetupProgram},
      {"MZ\x90\x00"sv, PackageKind::SetupProgram},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, PackageKind::WindowsInstaller},
      {"\177ELF\x02\x01"sv, PackageKind::NativeExecutable},
      {"#!/bin/sh\n"sv, PackageKind::NativeExecutable},
      {"#!"sv, PackageKind::NativeExecutable},
      {""sv, std::nullopt},
      {"M"sv, std::nullopt},
      {"PK\x03"sv, std::nullopt},
      {"PK00PK\x05\x06"sv, std::nullopt},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A"sv, std::nullopt},
      {"\177EL"sv, std::nullopt},
      {"# !"sv, std::nullopt},
      {"mz"sv, std::nullopt},
      {"a signed text file\n"sv, std::nullopt},
  };
  // The bytes are printed as base64 so a failure message shows the binary cases readably.
  for (const auto& [bytes, kind] : cases) EXPECT_EQ(package_kind(byte_span(bytes)), kind) << testing::base64(bytes);
  // The setup program and the native executable both get the .exe suffix; only the Windows
  // installer is saved as .msi.
  EXPECT_EQ(installer_file_suffix(PackageKind::SetupProgram), "-installer.exe");
  EXPECT_EQ(installer_file_suffix(PackageKind::WindowsInstaller), "-installer.msi");
  EXPECT_EQ(installer_file_suffix(PackageKind::NativeExecutable), "-installer.exe");
}

TEST(UpdateFolder, IsNamedFromProductVersionAndSixRandomCharactersWithMode0700) {
  ScratchFolder parent;
  // The product name holds a space and non-ASCII characters, which must pass into the folder name
  // unchanged.
  auto folder = create_update_folder(parent.path(), "Marlowbay 晴川", "0.3.0");
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(folder->parent_path(), parent.path());
  EXPECT_TRUE(
      std::regex_match(folder->filename().string(), std::regex("Marlowbay 晴川-0\\.3\\.0-updater-[A-Za-z0-9]{6}")))
      << *folder;
  EXPECT_TRUE(fs::is_directory(*folder));
  // The update folder must be open to its owner alone.
  EXPECT_EQ(mode_of(*folder), 0700u);

  // Suffixes differ between draws and use the whole alphabet's range.
  std::set<std::string> drawn;
  for (int i = 0; i < 200; ++i) {
    auto suffix = random_name_suffix();
    ASSERT_TRUE(std::regex_match(suffix, std::regex("[A-Za-z0-9]{6}"))) << suffix;
    drawn.insert(suffix);
  }
  // All 200 draws must differ. Six places over 62 symbols give 62^6, about 5.7e10, names, so a
  // repeat here would point to a narrow or weak draw rather than chance.
  EXPECT_EQ(drawn.size(), 200u);
}

TEST(UpdateFolder, ATakenNameIsDrawnAgainAndOtherFailuresGiveTheSystemText) {
  ScratchFolder parent;
  // The first name is taken by a real folder and the second by a link whose target does not exist;
  // both must count as taken.
  fs::create_directory(parent.path() / "P-1.0.0-updater-AAAAAA");
  fs::create_symlink("/nowhere", parent.path() / "P-1.0.0-updater-BBBBBB");
  std::vector<std::string> suffixes = {"AAAAAA", "BBBBBB", "CCCCCC"};
  std::size_t next = 0;
  // The injected generator hands out the three suffixes in order. at() throws if a fourth draw is
  // asked for, which would fail the test.
  auto folder = create_update_folder(parent.path(), "P", "1.0.0", [&] { return suffixes.at(next++); });
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(folder->filename(), "P-1.0.0-updater-CCCCCC");
  // Exactly three draws: the two taken names were each drawn again, and the third was used.
  EXPECT_EQ(next, 3u);

  // A missing parent is not a taken name. It is reported with the system's message and errno, 2
  // here.
  EXPECT_EQ(create_update_folder(parent.path() / "missing", "P", "1.0.0").error(),
            "No such file or directory (os error 2)");
}

TEST(UpdateFolder, TheTemporaryFolderIsTmpdirOrTmp) {
  {
    ScopedEnv tmpdir("TMPDIR", "/var/tmp/zek");
    EXPECT_EQ(temporary_folder(), "/var/tmp/zek");
  }
  {
    // An empty TMPDIR is treated like an unset one and gives /tmp.
    ScopedEnv tmpdir("TMPDIR", "");
    EXPECT_EQ(temporary_folder(), "/tmp");
  }
  ScopedEnv tmpdir("TMPDIR", std::nullopt);
  EXPECT_EQ(temporary_folder(), "/tmp");
}

TEST(UnnamedFile, LeavesNoNameInItsFolderAndIsOpenToItsOwnerOnly) {
  ScratchFolder folder;
  // Both ways of creating the file must behave alike: mode 0600, the five bytes written, and no
  // entry left in the folder.
  for (auto create : {create_unnamed_file, create_unlinked_file}) {
    auto file = create(folder.path());
    ASSERT_TRUE(file) << os_error::text(file.error());
    ASSERT_TRUE(posix::write_all(file->get(), std::as_bytes(std::span(std::string_view("bytes")))));
    struct stat status {};
    ASSERT_EQ(fstat(file->get(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_size, 5);
    EXPECT_TRUE(fs::is_empty(folder.path()));
  }
  // This function gives a raw errno, not a text, so a missing folder compares as ENOENT.
  EXPECT_EQ(create_unnamed_file(folder.path() / "missing").error(), ENOENT);
}

TEST(NewFile, IsNamedOrCopiedExclusivelyWithMode0700AndNeverThroughALink) {
  ScratchFolder folder;
  const auto path = folder.path() / "P-1.0.0-installer.exe";
  const auto package = testing::package_file("#!/bin/sh\n", folder.path());
  // The package file gets its name by linking, so the named path and the descriptor share one
  // inode, as the check below shows.
  ASSERT_TRUE(name_new_file(path, package.file.get()));
  EXPECT_EQ(testing::read_file(path), "#!/bin/sh\n");
  EXPECT_EQ(mode_of(path), 0700u);
  struct stat named {}, unnamed {};
  ASSERT_EQ(stat(path.c_str(), &named), 0);
  ASSERT_EQ(fstat(package.file.get(), &unnamed), 0);
  EXPECT_EQ(named.st_ino, unnamed.st_ino) << "given a name, not copied";

  // A file that lost its last name cannot be linked again: it is copied.
  auto unlinked = create_unlinked_file(folder.path());
  ASSERT_TRUE(unlinked);
  ASSERT_TRUE(posix::write_all(unlinked->get(), std::as_bytes(std::span(std::string_view("copied")))));
  const auto copy = folder.path() / "copy";
  // Even as a copy, the file gets the exact bytes written before and mode 0700.
  ASSERT_TRUE(name_new_file(copy, unlinked->get()));
  EXPECT_EQ(testing::read_file(copy), "copied");
  EXPECT_EQ(mode_of(copy), 0700u);

  const auto other = testing::package_file("again", folder.path());
  // Names are made exclusively. An existing path gives EEXIST, and its content stays as it was,
  // for linking and copying alike.
  EXPECT_EQ(name_new_file(path, other.file.get()).error(), "File exists (os error 17)");
  EXPECT_EQ(testing::read_file(path), "#!/bin/sh\n");
  EXPECT_EQ(copy_to_new_file(path, other.file.get()).error(), "File exists (os error 17)");

  const auto target = folder.path() / "target";
  fs::create_symlink(target, folder.path() / "link");
  // A symbolic link at the path also counts as existing, so nothing is written through it and its
  // target is never created.
  EXPECT_EQ(name_new_file(folder.path() / "link", other.file.get()).error(), "File exists (os error 17)");
  EXPECT_FALSE(fs::exists(target));
  // A missing parent folder gives ENOENT's text.
  EXPECT_EQ(name_new_file(folder.path() / "missing" / "file", other.file.get()).error(),
            "No such file or directory (os error 2)");
}

TEST(ZipPackage, IsExtractedWholeAndOffersTheFirstTopLevelExeOrMsiInByteOrder) {
  ScratchFolder folder;
  // The entries mix a folder named like an installer, an installer inside it, names differing only
  // in case, a nested file and a non-ASCII name, so the search rule is pinned down by what it
  // skips.
  const auto archive = make_zip({
      {"readme.txt", "read me"},
      {"x.exe/", ""},  // a folder is no installer
      {"x.exe/inner.exe", "MZ inner"},
      {"setup.msi", "msi"},
      {"Setup.exe", "MZ setup"},
      {"tools/", ""},
      {"tools/deep/helper.dll", "dll"},
      {"晴川.exe", "MZ"},
  });
  ASSERT_EQ(package_kind(byte_span(archive)), PackageKind::Zip);
  ASSERT_TRUE(extract(archive, folder.path()));
  EXPECT_EQ(listing(folder.path()),
            (std::vector<std::string>{"Setup.exe", "readme.txt", "setup.msi", "tools/", "tools/deep/",
                                      "tools/deep/helper.dll", "x.exe/", "x.exe/inner.exe", "晴川.exe"}));
  EXPECT_EQ(testing::read_file(folder.path() / "tools/deep/helper.dll"), "dll");
  // Extracted files get mode 0700, so an installer found here can be run.
  EXPECT_EQ(mode_of(folder.path() / "Setup.exe"), 0700u);

  // Only top-level regular files ending exactly in .exe or .msi qualify. Among them the first in
  // byte order wins, whatever its extension.
  auto found = find_installer(folder.path());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->path, folder.path() / "Setup.exe");  // "S" (0x53) before "s" and before "晴"
  EXPECT_EQ(found->kind, InstallerKind::Executable);

  // With Setup.exe gone, setup.msi is next in byte order and is reported as a Windows installer.
  fs::remove(folder.path() / "Setup.exe");
  found = find_installer(folder.path());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->path, folder.path() / "setup.msi");
  EXPECT_EQ(found->kind, InstallerKind::WindowsInstaller);
}

TEST(ZipPackage, WithoutATopLevelExeOrMsiNothingIsFoundAndTheFilesStay) {
  // None of these archives has a qualifying file. They hold an installer only in a subfolder,
  // suffixes in other case or followed by more text, a name that is nothing but .exe, a folder
  // named setup.exe, or no entries at all.
  const std::vector<ZipEntry> archives[] = {
      {{"bin/", ""}, {"bin/setup.exe", "MZ"}},
      {{"SETUP.EXE", "MZ"}, {"setup.Msi", "msi"}, {"setup.exe.txt", "x"}, {".exe", "MZ"}},
      {{"setup.exe/", ""}, {"setup.exe/a", "x"}},
      {},
  };
  for (const auto& entries : archives) {
    ScratchFolder folder;
    ASSERT_TRUE(extract(make_zip(entries), folder.path()));
    EXPECT_EQ(find_installer(folder.path()).error(), "binary for the current target not found in the archive");
    // Each entry, folders included, becomes one path, so the count shows that a failed search
    // removes nothing.
    EXPECT_EQ(listing(folder.path()).size(), entries.size());
  }
}

TEST(ZipPackage, EntriesThatWouldLeaveTheFolderRefuseTheWholeArchiveBeforeAnythingIsWritten) {
  // Each archive starts with a valid setup.exe. Finding even that absent afterwards shows that
  // every entry is checked before anything is written.
  const std::pair<std::vector<ZipEntry>, std::string> cases[] = {
      {{{"setup.exe", "MZ"}, {"../escaped.exe", "MZ"}},
       "invalid Zip archive: entry path holds a \"..\" component: ../escaped.exe"},
      {{{"setup.exe", "MZ"}, {"a/../../escaped", "x"}},
       "invalid Zip archive: entry path holds a \"..\" component: a/../../escaped"},
      {{{"setup.exe", "MZ"}, {"a/..", "x"}}, "invalid Zip archive: entry path holds a \"..\" component: a/.."},
      {{{"setup.exe", "MZ"}, {"/tmp/escaped", "x"}}, "invalid Zip archive: entry path is absolute: /tmp/escaped"},
      {{{"setup.exe", "MZ"}, {"link", "", "/etc"}, {"link/passwd", "x"}},
       "invalid Zip archive: entry is a symbolic link: link"},
  };
  for (const auto& [entries, text] : cases) {
    ScratchFolder outer;
    const auto folder = outer.path() / "inner";
    fs::create_directory(folder);
    EXPECT_EQ(extract(make_zip(entries), folder).error(), text);
    // Only the pre-made inner folder may remain. Listing the outer folder also catches anything an
    // escaping entry would have written beside it.
    EXPECT_EQ(listing(outer.path()), std::vector<std::string>{"inner/"}) << text;
  }
}

TEST(ZipPackage, ADamagedArchiveGivesTheReadersText) {
  ScratchFolder folder;
  // Only the 21-character prefix is fixed; the rest is the ZIP reader's own message.
  EXPECT_EQ(extract("PK\x03\x04 not really an archive", folder.path()).error().substr(0, 21),
            "invalid Zip archive: ");
  // Damaged data in an entry: what came before it stays.
  auto archive = make_zip({{"a.txt", "first"}, {"b.txt", std::string(4000, 'b')}});
  // Entries are stored uncompressed, so b.txt's bytes appear as-is in the archive. Changing one of
  // them leaves the archive's structure readable, but the entry's data no longer matches its
  // stored checksum.
  const auto at = archive.find(std::string(16, 'b'));
  ASSERT_NE(at, std::string::npos);
  archive[at + 5] = 'c';
  auto extracted = extract(archive, folder.path());
  ASSERT_FALSE(extracted);
  EXPECT_EQ(extracted.error().substr(0, 21), "invalid Zip archive: ") << extracted.error();
  // A data error does not roll extraction back: a.txt, written before b.txt, keeps its content.
  EXPECT_EQ(testing::read_file(folder.path() / "a.txt"), "first");
}

}  // namespace
}  // namespace zek::update_component
