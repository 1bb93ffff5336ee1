// `morvelin-host view` on the product's bundle: the view opens headless and tells its size.
#ifdef MORVELIN_PRODUCT_BUNDLE
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

TEST(MorvelinView, OpensHeadlessAtItsDesignSize) {
    const fs::path dir = tqtest::makeTempDir("view");
    const std::string cmd = std::string("'") + MORVELIN_HOST_PROGRAM + "' view '" + MORVELIN_PRODUCT_BUNDLE +
                            "' --ticks 2 >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << tqtest::readFile(dir / "err");
    // The design size is 2002 x 1362; at 100 % the window is half of it.
    EXPECT_EQ(tqtest::readFile(dir / "out"), "view: 1001 x 681 (width x height), timer ran 2 times\n");
}

#endif
