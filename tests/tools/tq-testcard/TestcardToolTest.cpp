/*
 * Runs the card tool as a child process and checks its exit status and the PNG it leaves, judging
 * the picture by its header and size and not by its pixels. Each test makes a folder of its own,
 * passes a path in it to run() and, on status 0, reads the file back and takes width and height
 * from it with be32(). Status 1 stands for a file that cannot be written and 2 for wrong
 * arguments. run() also sets LSAN_OPTIONS in the test process, and the child inherits it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestEnv.h"

extern char** environ;

namespace {

// Exit status of the tool run with args; its output goes to a file of the test's own.
int run(std::vector<std::string> args) {
    std::string exe = TQ_TESTCARD_TOOL;
    // The pointers lead into exe and the by-value args, which both live until the function
    // returns.
    std::vector<char*> argv{exe.data()};
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // fontconfig's offset-linked patterns look lost to the leak checker of a sanitised build.
    const auto supp = tqtest::makeTempDir("lsan") / "supp.txt";
    tqtest::writeFile(supp, "leak:libfontconfig.so\n");
    setenv("LSAN_OPTIONS", ("suppressions=" + supp.string()).c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (supp.parent_path() / "output").string();
    // The order matters: stdout is opened on the file first, then stderr is made a copy of it. The
    // other way round, stderr would keep the test's own stdout.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// PNG stores numbers with the high byte first. The cast to uint8_t keeps bytes from 0x80 up from
// being sign-extended where char is signed: 2002 is 00 00 07 D2, thus 7 * 256 + 210. The caller
// makes sure that at + 3 lies within s.
unsigned be32(const std::string& s, std::size_t at) {
    return (unsigned(std::uint8_t(s[at])) << 24) | (unsigned(std::uint8_t(s[at + 1])) << 16) |
           (unsigned(std::uint8_t(s[at + 2])) << 8) | unsigned(std::uint8_t(s[at + 3]));
}

}  // namespace

TEST(TestcardTool, WritesACardOfTheDesignSizeOrFailsCleanly) {
    const auto dir = tqtest::makeTempDir("card");
    const auto path = dir / "card.png";
    ASSERT_EQ(run({path.string()}), 0);
    const std::string png = tqtest::readFile(path);
    // Guards the reads below, which reach up to byte 23, the last one of the height.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(png, 16), 2002u);
    EXPECT_EQ(be32(png, 20), 1362u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left

    // A missing folder is an error and must not be created on the way.
    EXPECT_EQ(run({(dir / "missing" / "card.png").string()}), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_EQ(run({}), 2);
}

TEST(TestcardTool, WritesTheHelpersPage) {
    const auto dir = tqtest::makeTempDir("helpers");
    const auto path = dir / "helpers.png";
    ASSERT_EQ(run({"--helpers", path.string()}), 0);
    const std::string png = tqtest::readFile(path);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(png, 16), 1500u);
    EXPECT_EQ(be32(png, 20), 1030u);
    // An option without a path and an unknown option are both wrong usage.
    EXPECT_EQ(run({"--helpers"}), 2);
    EXPECT_EQ(run({"--pages", path.string()}), 2);
}

// The pages drawn through the library's frame: built, drawn and torn down without a fault or a
// leak (the sanitised tool fails on either), at their sizes.
TEST(TestcardTool, WritesTheFramePages) {
    const struct {
        const char* option;
        unsigned width, height;
    } pages[] = {{"--controls", 800, 640}, {"--menu", 760, 400},   {"--images", 900, 640}, {"--buttons", 980, 560},
                 {"--xy", 1220, 800},      {"--fields", 760, 420}, {"--curves", 1100, 640}};
    const auto dir = tqtest::makeTempDir("pages");
    for (const auto& page : pages) {
        // Skips the two dashes, so "--xy" is written to xy.png.
        const auto path = dir / (std::string(page.option + 2) + ".png");
        ASSERT_EQ(run({page.option, path.string()}), 0) << page.option;
        const std::string png = tqtest::readFile(path);
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(be32(png, 16), page.width) << page.option;
        EXPECT_EQ(be32(png, 20), page.height) << page.option;
        EXPECT_EQ(run({page.option}), 2);
    }
}
