// The engine tool, run as a child process with the test's own home and settings folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/TestEnv.h"

namespace {

// Checks the engine tool's printed text and exit status through a shell. Each test runs one
// command per call and looks for whole line endings or prefixes in the output, which includes the
// error stream, so a failed check can print the tool's own message.
tqtest::CommandResult runTool(const std::string& args) {
    return tqtest::runCommand(std::string("'") + MVL_ENGINE_TOOL + "' " + args + " 2>&1");
}

// The added newline pins the end of the line: "parameters 89" does not match "parameters 890".
// Text before the match is allowed.
bool has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

}  // namespace

TEST(MvlEngineTool, InfoPrintsTheStartStateAndTheFolderSettings) {
    const tqtest::CommandResult run = runTool("info");
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* line : {"parameters 89", "programs 128", "id 'TQPE'", "inputs 2 outputs 2",
                             "flags replacing chunks editor", "requested program -1", "movers 85 (mode 1: 9)",
                             "snapshot records 158", "host 0 -> \"Dry Wet\"", "host 88 -> \"MIDI Slice\""})
        EXPECT_TRUE(has(run.out, line)) << line << "\n" << run.out;
    for (const char* key :
         {"installpath", "contentpath", "presetpath0", "presetsavepath0", "cc savepath", "audiofilepath"}) {
        // The folders differ between machines, so only the key and the leading slash of an
        // absolute path are compared.
        const std::string prefix = std::string("setting ") + key + " = /";
        EXPECT_NE(run.out.find(prefix), std::string::npos) << key;
    }
}

TEST(MvlEngineTool, RatePrintsTheDerivedValues) {
    const tqtest::CommandResult run = runTool("rate 96000");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(has(run.out, "detectorDelayLength 2786")) << run.out;
    // 960 samples are 10 ms at 96000 Hz, and the step is 1/960 as a float.
    EXPECT_TRUE(has(run.out, "bypassRampStep 0.00104166672 (1/960)")) << run.out;
    const tqtest::CommandResult base = runTool("rate 44100");
    EXPECT_TRUE(has(base.out,
                    "reverbGroupLengths 22000 22000 4410 44100 44100 192000 192000 44100 4410 44100 44100 "
                    "192000 192000 44100 44100 44100 44100 262144"))
        << base.out;
    // A missing rate, a word, a number with trailing text and an unknown command must each fail.
    for (const char* bad : {"rate", "rate abc", "rate 48000x", "bogus"})
        EXPECT_NE(runTool(bad).status, 0) << bad;
}

// The ends of the range the engine's set-up takes are rates it runs at (just outside them the
// tool refuses: the command-line table).
TEST(MvlEngineTool, TheRangesOwnEndsAreTaken) {
    for (const char* rate : {"11050", "196000"}) {
        const tqtest::CommandResult run = runTool(std::string("rate ") + rate);
        EXPECT_EQ(run.status, 0) << rate << "\n" << run.out;
        // Both printed rates must equal the request, so a rate moved inside the range would fail
        // here.
        EXPECT_TRUE(has(run.out, std::string("sampleRate ") + rate + " (context " + rate + ")")) << run.out;
    }
}
