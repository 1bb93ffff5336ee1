// The preset tool, run as a child process; its files are checked by an independent walker.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/TQLIB.h"
#include "support/EngineHost.h"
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

// A setting takes its parameter's own range: 0 to 1, or 0 to the last menu entry of an index
// ("Scale" 317: "Fine" .. "MIDI Arp", 0 to 7; "Filters" 331: 0 to 3). A fraction of an index is
// kept, as a preset holding it loads. Identifiers run from 0 to 523 (the panel command, which a
// preset does not keep: it reads back as its default 0). A refused setting names its value and
// range, or the identifier range, and writes nothing.
TEST(MvlPresetTool, SettingsTakeTheirParametersOwnRange) {
    const auto dir = tqtest::makeTempDir("ranges");
    const std::string out = (dir / "p.tqpe").string();
    const struct {
        const char* setting;
        int id;
        float value;
    } taken[] = {{"317=2", 317, 2.0f},
                 {"317=7", 317, 7.0f},
                 {"317=2.5", 317, 2.5f},
                 {"331=3", 331, 3.0f},
                 {"523=0", 523, 0.0f}};
    for (const auto& c : taken) {
        SCOPED_TRACE(c.setting);
        const tqtest::CommandResult r = run(tool("save '" + out + "' " + c.setting));
        ASSERT_EQ(r.exitCode, 0) << r.out;
        // Read back by a fresh engine that takes the tool's preset version, as the host adapter sets it.
        TQAppData app{"1.0.0.000", 9, "Morvelin"};
        TQLIB::init(app);
        auto e = tqtest::newEngine();
        ASSERT_TRUE(e->loadPresetFile(out.c_str(), 0, true));
        EXPECT_EQ(e->storedValue(c.id), c.value);
        std::filesystem::remove(out);
    }

    const struct {
        const char* setting;
        std::string says;
    } refused[] = {
        {"317=8", "'317=8': the value 8 must be a number from 0 to 7"},
        {"317=-1", "'317=-1': the value -1 must be a number from 0 to 7"},
        {"317=7.5", "'317=7.5': the value 7.5 must be a number from 0 to 7"},
        {"331=3.5", "'331=3.5': the value 3.5 must be a number from 0 to 3"},
        {"0=1.5", "'0=1.5': the value 1.5 must be a number from 0 to 1"},
        {"0=nan", "'0=nan': the value nan must be a number from 0 to 1"},
        {"317=nan", "'317=nan': the value nan must be a number from 0 to 7"},
        // A command has no value row: 0 to 1.
        {"232=2", "'232=2': the value 2 must be a number from 0 to 1"},
        {"524=0", "'524=0' is not ID=VALUE (ID 0 to 523)"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.setting);
        const tqtest::CommandResult r = run(tool("save '" + out + "' 67=0.4 '" + c.setting + "'"));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out.rfind("mvl-preset: " + c.says + "\n", 0), 0u) << r.out;
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
}
