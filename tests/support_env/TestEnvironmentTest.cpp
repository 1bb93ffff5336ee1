// The test environment itself: every test process must run away from the real home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

TEST(TestEnvironment, HomePrefsAndWorkingFolderAreFreshTemporaryFolders) {
    const fs::path root = tqtest::tempRoot();
    ASSERT_FALSE(root.empty());
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "MORVELIN_PREFS_DIR"}) {
        const char* v = std::getenv(var);
        ASSERT_NE(v, nullptr) << var;
        EXPECT_EQ(fs::path(v).parent_path(), root) << var;
        EXPECT_TRUE(fs::is_directory(v)) << var;
        EXPECT_TRUE(fs::is_empty(v)) << var;
    }
    EXPECT_EQ(fs::current_path().parent_path(), root);
    const fs::path a = tqtest::makeTempDir(), b = tqtest::makeTempDir();
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::is_directory(a));
}
