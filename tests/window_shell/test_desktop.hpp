#pragma once
// A private desktop for GIO's default handlers: XDG data and configuration folders of the test's
// own. With a recording handler, http and https addresses go to a script that appends each
// address it is given, one a line, to a file; without one, the user's folders name no handler.
// Make it before GIO first looks for a handler (GIO reads the folders once).

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"

namespace zek::testing {

class TestDesktop {
 public:
  enum class Handler { Recording, None };

  explicit TestDesktop(Handler handler);
  TestDesktop(const TestDesktop&) = delete;
  TestDesktop& operator=(const TestDesktop&) = delete;

  // The addresses the handler was given so far, in the order its runs wrote them.
  std::vector<std::string> opened() const;
  void forget_opened() const;
  // Spins the main loop until the handler has written at least count addresses.
  bool wait_for_opened(std::size_t count, std::chrono::milliseconds limit) const;

 private:
  ScratchFolder scratch_;
  std::filesystem::path folder_;
};

// A test fixture whose suite has a private desktop, made before its first test.
template <class Fixture, TestDesktop::Handler kHandler>
class WithTestDesktop : public Fixture {
 protected:
  static void SetUpTestSuite() { desktop_ = std::make_unique<TestDesktop>(kHandler); }
  static void TearDownTestSuite() { desktop_.reset(); }
  void SetUp() override {
    Fixture::SetUp();
    desktop_->forget_opened();
  }

  static const TestDesktop& desktop() { return *desktop_; }

 private:
  static inline std::unique_ptr<TestDesktop> desktop_;
};

}  // namespace zek::testing
