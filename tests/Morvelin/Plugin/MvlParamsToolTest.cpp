// The parameter printing tool, run as a child process.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the parameter tool and compares its tab-separated rows with fixed text. The helper collects
// standard output into lines and keeps the status from pclose; the test then checks the full list,
// the summary, the host list and a bad option. The status stays -1 if the pipe can't be opened.
struct ToolRun {
    int status = -1;
    std::vector<std::string> lines;
};

ToolRun runTool(const std::string& args) {
    ToolRun run;
    const std::string command = std::string("'") + MVL_PARAMS_TOOL + "' " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::string out;
    char buf[4096];
    size_t n;
    // Chunks can end in mid-line, so the text is split only after the whole output is read.
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    run.status = pclose(pipe);
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        run.lines.push_back(line);
    return run;
}

}  // namespace

TEST(MvlParamsTool, PrintsTheTwoHundredObjects) {
    const ToolRun all = runTool("");
    ASSERT_EQ(all.status, 0);
    // Stops the test on a wrong count, before the fixed indexes below are read.
    ASSERT_EQ(all.lines.size(), 200u);
    EXPECT_EQ(all.lines[0], "1\t67\t1\t\"Buffer Size\"\tchoice 6\t1\t1\t0\thost");
    EXPECT_EQ(all.lines[47], "48\t68\t91\t\"Rec Trig Divide  \"\tchoice 8\t0\t1\t0\thost");
    EXPECT_EQ(all.lines[48], "49\t53\t94\t\"Rev Size\"\tlevel\t0.5\t1\t1\thost,random");
    EXPECT_EQ(all.lines[199], "200\t0\t17\t\"Memory\"\tarray 1\t0\t1\t0\tdisplay and XY pad");

    const ToolRun summary = runTool("--summary");
    ASSERT_EQ(summary.status, 0);
    // Compares the whole list, so order and extra lines count too; 89 + 79 + 32 make the 200
    // objects.
    EXPECT_EQ(summary.lines, (std::vector<std::string>{"objects 200", "host 89", "internal 79", "arrays 32",
                                                       "snapshot 158", "switches 80", "undo 86"}));

    const ToolRun host = runTool("--host");
    ASSERT_EQ(host.lines.size(), 89u);
    // Host rows count from 0, whereas the full list's first column counts from 1.
    EXPECT_EQ(host.lines[0], "0\t104\t\"Dry Wet\"\t1");
    EXPECT_EQ(host.lines[88], "88\t185\t\"MIDI Slice\"\t0.5");

    EXPECT_NE(runTool("--bogus").status, 0);
}
