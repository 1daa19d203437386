// main() for window test programs: a private X server, GTK, then the tests.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "tests/support/xvfb.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest discovery) needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  zek::testing::use_private_display();
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
