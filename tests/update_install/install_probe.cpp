// A whole process for the installation tests: installs the package file into the parent folder
// as release 0.3.0 of "Marlowbay 晴川", handing the remaining arguments on as the program's own.
// Ends with 0 when the installer has started (from the installation); otherwise writes
// "failed: " and the text to standard error and ends with 3.
//
//   install_probe PACKAGE PARENT_FOLDER [ARGUMENTS...]
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>

#include "platform/update_component/install.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: install_probe PACKAGE PARENT_FOLDER [ARGUMENTS...]\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  zek::update_component::InstallRequest request{
      .product_name = "Marlowbay 晴川",
      .version = "0.3.0",
      .package = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()},
      .program_arguments = {argv + 3, argv + argc},
      .cleanup_before_exit = [] { std::fputs("clean-up before exit\n", stderr); },
      .parent_folder = argv[2],
  };
  std::promise<std::string> failure;
  zek::update_component::install_package(std::move(request), [&](std::string text) { failure.set_value(text); });
  std::fprintf(stderr, "failed: %s\n", failure.get_future().get().c_str());
  return 3;
}
