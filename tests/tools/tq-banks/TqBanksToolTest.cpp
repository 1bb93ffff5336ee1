// The bank tool runs as a child process over a generated preset tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "Shared/TQLib/foundation/PresetFixture.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace presetfixture;

namespace {

// Runs the bank tool through the shell and compares its exit status and standard output with exact
// expectations. Each test builds its own temporary tree, passes the path in single quotes and gets
// the result back in this struct.
struct ToolRun {
    // Stays -1 if the pipe can't be opened, a value no exit code (0 to 255) can equal.
    int status = -1;
    std::string out;
};

// Arguments are quoted for the shell; the test builds them itself.
ToolRun runTool(const std::string& args) {
    ToolRun run;
    std::string cmd = std::string("'") + TQ_BANKS_TOOL + "' " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return run;
    char buf[512];
    size_t n;
    // Reads to end of file before pclose, so a tool with much output can't block on a full pipe.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        run.out.append(buf, n);
    int st = pclose(p);
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return run;
}

}  // namespace

TEST(TqBanksTool, PrintsBanksEntriesMidiBankAndBytes) {
    fs::path root = tqtest::makeTempDir("tree");
    writePreset(root / "ambient" / "Pad 10.tqpe");
    writePreset(root / "ambient" / "Pad 9.tqpe");
    Preset bad;
    // Pad 5 is absent from the expected listing and its counts.
    bad.sizeCellDelta = -16;
    writePreset(root / "ambient" / "Pad 5.tqpe", bad);
    writePreset(root / "Teal Factory" / "Init.tqpe");
    Preset longer;
    longer.bodyCells = 30;
    writePreset(root / "midi programs" / "Prog.tqpe", longer);

    ToolRun run = runTool("scan '" + root.string() + "'");
    EXPECT_EQ(run.status, 0);
    // Pad 9 precedes Pad 10, so numbers sort by value. Bytes are four per listed cell: (25 + 25 +
    // 25 + 35) * 4 = 440.
    EXPECT_EQ(run.out,
              "bank 0: Teal Factory (1)\n"
              "    0 Init [25 cells]\n"
              "bank 1: ambient (2)\n"
              "    0 Pad 9 [25 cells]\n"
              "    1 Pad 10 [25 cells]\n"
              "bank 2: midi programs (1)\n"
              "    0 Prog [35 cells]\n"
              "midi bank: 2 (midi programs)\n"
              "banks: 3\n"
              "bytes: 440\n");
}

TEST(TqBanksTool, RefusesBadArguments) {
    fs::path root = tqtest::makeTempDir("args");
    EXPECT_EQ(runTool("").status, 2);
    EXPECT_EQ(runTool("list x").status, 2);
    EXPECT_EQ(runTool("scan '" + root.string() + "' tqpe two").status, 2);
    // A well-formed command on a missing directory gives 1, bad usage gives 2.
    EXPECT_EQ(runTool("scan '" + (root / "missing").string() + "'").status, 1);
    ToolRun empty = runTool("scan '" + root.string() + "'");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "midi bank: none\nbanks: 0\nbytes: 0\n");
}
