// A whole process for the installation tests: installs the package file into the parent folder
// as release 0.3.0 of "Marlowbay 晴川", from an unnamed copy in that folder as a download leaves
// it, handing the remaining arguments on as the program's own.
// Ends with 0 when the installer has started (from the installation); otherwise writes
// "failed: " and the text to standard error and ends with 3.
//
//   install_probe PACKAGE PARENT_FOLDER [ARGUMENTS...]
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>

#include "platform/update_component/install.hpp"
#include "platform/update_component/unnamed_file.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: install_probe PACKAGE PARENT_FOLDER [ARGUMENTS...]\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto file = zek::update_component::create_unnamed_file(argv[2]);
  if (!file || !zek::posix::write_all(file->get(), std::as_bytes(std::span(bytes)))) {
    std::fputs("install_probe: cannot make the package's unnamed file\n", stderr);
    return 2;
  }
  zek::update_component::InstallRequest request{
      .product_name = "Marlowbay 晴川",
      .version = "0.3.0",
      .package = {std::move(*file), bytes.size()},
      .program_arguments = {argv + 3, argv + argc},
      .cleanup_before_exit = [] { std::fputs("clean-up before exit\n", stderr); },
      .parent_folder = argv[2],
  };
  std::promise<std::string> failure;
  zek::update_component::install_package(std::move(request), [&](std::string text) { failure.set_value(text); });
  std::fprintf(stderr, "failed: %s\n", failure.get_future().get().c_str());
  return 3;
}
