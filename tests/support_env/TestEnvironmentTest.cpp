// The test environment itself: every test must run away from the real home folder, and no test
// may see what another test of the same process left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderVariables[] = {"HOME", "XDG_CONFIG_HOME", "MORVELIN_PREFS_DIR"};

// Whatever order the two tests below run in, the later one finds the earlier one's traces here.
void expectACleanStartThenLeaveTraces() {
    for (const char* var : kFolderVariables) {
        const char* v = std::getenv(var);
        ASSERT_NE(v, nullptr) << var;
        EXPECT_TRUE(fs::is_empty(v)) << var;
    }
    EXPECT_TRUE(fs::is_empty(fs::current_path()));
    EXPECT_EQ(std::getenv("TQ_LEFT_BY_A_TEST"), nullptr);
    ASSERT_NE(std::getenv("TMPDIR"), nullptr);
    EXPECT_EQ(fs::path(std::getenv("TMPDIR")), tqtest::tempRoot());

    for (const char* var : kFolderVariables)
        tqtest::writeFile(fs::path(std::getenv(var)) / "left", "x");
    tqtest::writeFile("left-in-the-working-folder", "x");
    setenv("TQ_LEFT_BY_A_TEST", "1", 1);
    unsetenv("TMPDIR");
    setenv("HOME", "/nowhere", 1);
}

}  // namespace

TEST(TestEnvironment, HomePrefsAndWorkingFolderAreFreshTemporaryFolders) {
    const fs::path root = tqtest::tempRoot();
    ASSERT_FALSE(root.empty());
    const fs::path mine = tqtest::testRoot();
    EXPECT_EQ(mine.parent_path(), root);
    for (const char* var : kFolderVariables) {
        const char* v = std::getenv(var);
        ASSERT_NE(v, nullptr) << var;
        EXPECT_EQ(fs::path(v).parent_path(), mine) << var;
        EXPECT_TRUE(fs::is_directory(v)) << var;
        EXPECT_TRUE(fs::is_empty(v)) << var;
    }
    EXPECT_EQ(fs::current_path().parent_path(), mine);
    ASSERT_NE(std::getenv("TMPDIR"), nullptr);
    EXPECT_EQ(fs::path(std::getenv("TMPDIR")), root);
    const fs::path a = tqtest::makeTempDir(), b = tqtest::makeTempDir();
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::is_directory(a));
}

TEST(TestEnvironment, OneTestsFoldersAndVariablesDoNotReachAnother) { expectACleanStartThenLeaveTraces(); }

TEST(TestEnvironment, AnotherTestsFoldersAndVariablesDoNotReachThisOne) { expectACleanStartThenLeaveTraces(); }
