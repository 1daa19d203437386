#pragma once
// Running script in a test page when the script itself must not fail.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/web_page.hpp"

namespace zek::testing {

// The function body's JSON result; a failure of the script fails the test and gives null.
inline nlohmann::json run_ok(WebPage& page, const std::string& function_body) {
  auto result = page.run(function_body);
  if (!result) {
    ADD_FAILURE() << "script failed: " << result.error() << "\n" << function_body;
    return nullptr;
  }
  return *result;
}

}  // namespace zek::testing
