// The preset tool, run as a child process; its files are checked by an independent walker.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/TestEnv.h"

namespace {

// The command's output, errors included.
tqtest::CommandResult run(const std::string& command) { return tqtest::runCommand(command + " 2>&1"); }

std::string tool(const std::string& args) { return std::string("'") + MVL_PRESET_TOOL + "' " + args; }

std::string walker(const std::string& file) {
    return "python3 '" + (tqtest::sourceDir() / "tests/Morvelin/Plugin/preset_walk.py").string() + "' '" + file + "'";
}

}  // namespace

TEST(MvlPresetTool, FreshEnginePresetHasTheFormatsLayoutAndSurvivesAReload) {
    const auto dir = tqtest::makeTempDir("tool");
    const std::string first = (dir / "default.tqpe").string();
    ASSERT_EQ(run(tool("save '" + first + "'")).status, 0);
    EXPECT_EQ(tqtest::readFile(first).size(), 2928u);
    const tqtest::CommandResult walked = run(walker(first));
    EXPECT_EQ(walked.status, 0) << walked.out;
    EXPECT_EQ(walked.out,
              "cells 732 version 9 tempo 120 rate 44100 records 158 (126 plain, 709 cells, 331 owner cells) "
              "tail 13 name default controllers 0 program 0 bank 0\n");

    // Loaded into a fresh engine and saved under the same name: the same bytes.
    const auto other = tqtest::makeTempDir("again");
    const std::string second = (other / "default.tqpe").string();
    ASSERT_EQ(run(tool("resave '" + first + "' '" + second + "'")).status, 0);
    EXPECT_EQ(tqtest::readFile(second), tqtest::readFile(first));

    // A file that is no preset is refused by both commands.
    const std::string junk = (dir / "junk.tqpe").string();
    tqtest::writeFile(junk, std::string(40, 'x'));
    EXPECT_NE(run(tool("dump '" + junk + "'")).status, 0);
    EXPECT_NE(run(tool("resave '" + junk + "' '" + (dir / "out.tqpe").string() + "'")).status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.tqpe"));
}
