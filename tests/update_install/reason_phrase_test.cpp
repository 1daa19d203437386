/*
 * Checks that reason_phrase gives the standard HTTP reason phrase for registered codes across
 * every class, and "<unknown status code>" for codes such as 0, 299, 418, 599 and 1000.
 */
#include "platform/update_component/reason_phrase.hpp"

#include <gtest/gtest.h>

namespace zek::update_component {
namespace {

TEST(ReasonPhrase, IsTheRegistrysPhraseOrUnknown) {
  const std::pair<long, std::string_view> cases[] = {
      {100, "Continue"},
      {204, "No Content"},
      {308, "Permanent Redirect"},
      {404, "Not Found"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {511, "Network Authentication Required"},
      {0, "<unknown status code>"},
      {299, "<unknown status code>"},
      {418, "<unknown status code>"},
      {599, "<unknown status code>"},
      {1000, "<unknown status code>"},
  };
  for (const auto& [status, phrase] : cases) EXPECT_EQ(reason_phrase(status), phrase) << status;
}

}  // namespace
}  // namespace zek::update_component
