/*
 * Checks how the workspace starts outside programs and how it tracks cloud items. One test runs a
 * real child process, then swaps in a recording opener to see what openURL would run. The other
 * takes a single path through unmarked, marked and cleared. The current opener and the cloud marks
 * outlast a call, so each test puts them back.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>

#include "Platform/view/Workspace.h"
#include "support/TestEnv.h"

using namespace platform::view;

TEST(Workspace, TheOpenerRunsAnArgumentVectorWithoutAShell) {
    // A target that a shell would split runs as one plain argument.
    auto dir = tqtest::makeTempDir("opener");
    const auto target = dir / "a; touch b";
    SpawnOpener spawn;
    ASSERT_TRUE(spawn.run({"touch", target.string()}));
    int status = -1;
    ASSERT_GT(waitpid(-1, &status, 0), 0);  // the opener's child is this process's only child
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(dir / "b"));
    EXPECT_FALSE(std::filesystem::exists("b"));
    EXPECT_FALSE(spawn.run({"/nonexistent/opener", "x"}));
    EXPECT_FALSE(spawn.run({}));

    // This opener only notes the arguments and reports failure, which openURL must pass on.
    RecordingOpener recording(false);
    Opener* previous = setOpener(&recording);
    EXPECT_FALSE(openURL("https://example.com"));
    EXPECT_FALSE(openURL(""));
    // The empty address is refused before the opener is asked, hence one recorded run.
    EXPECT_EQ(recording.runs(), (std::vector<std::vector<std::string>>{{"xdg-open", "https://example.com"}}));
    EXPECT_EQ(setOpener(previous), &recording);
}

TEST(Workspace, OnlyMarkedPathsAreCloudItemsToDownload) {
    EXPECT_EQ(cloudStatus("/tmp/content"), CloudStatus::kNotCloudItem);
    EXPECT_FALSE(startCloudDownload("/tmp/content"));
    markNotDownloaded("/tmp/content");
    EXPECT_EQ(cloudStatus("/tmp/content"), CloudStatus::kNotDownloaded);
    // Marks match the exact text of the path, so a trailing slash makes it another item.
    EXPECT_EQ(cloudStatus("/tmp/content/"), CloudStatus::kNotCloudItem);
    EXPECT_TRUE(startCloudDownload("/tmp/content"));
    clearCloudMarks();
    EXPECT_EQ(cloudStatus("/tmp/content"), CloudStatus::kNotCloudItem);
}
