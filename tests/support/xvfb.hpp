#pragma once
// A private X server for window tests and for end-to-end runs of the program.

#include <memory>
#include <string>

namespace zek::testing {

class Xvfb {
 public:
  // Starts Xvfb on a free display number with one screen of the given size (depth 24) and waits
  // until it accepts clients. Throws std::runtime_error when it cannot.
  explicit Xvfb(int width = 1280, int height = 1024);
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  ~Xvfb();  // stops the server

  const std::string& display() const { return display_; }  // ":12"

 private:
  int pid_ = -1;
  std::string display_;
};

// For window test programs: starts one Xvfb for the whole process and points DISPLAY at it
// (GDK_BACKEND=x11), unless ZEK_TEST_DISPLAY names a display to use instead. Call before gtk_init.
void use_private_display(int width = 1280, int height = 1024);

}  // namespace zek::testing
