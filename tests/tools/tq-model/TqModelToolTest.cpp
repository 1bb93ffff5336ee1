// The model dump tool runs as a child process over chunk files written here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/TQChunkableClass.h"
#include "foundation/TQLIB.h"
#include "foundation/TQSystemInfo.h"
#include "models/TQBtnLine.h"
#include "models/TQTable.h"
#include "models/TQTableXY.h"
#include "support/TestEnv.h"

namespace {

// Runs the tool's dump command as a child and captures both output streams together. A refused
// file is reported through the exit code and the text, so callers check both.
tqtest::CommandResult dump(const std::string& path) {
    return tqtest::runCommand(tqtest::shellQuote(TQ_MODEL_TOOL) + " dump " + tqtest::shellQuote(path) + " 2>&1");
}

// Lays the cells out back to back, four bytes each in host byte order, without the header that
// saveClassWithPath puts in front. That lets a test state counts that no saved model would have.
std::string writeCells(const std::string& name, const std::vector<uint32_t>& cells) {
    const auto path = tqtest::makeTempDir() / name;
    std::string bytes(cells.size() * 4, '\0');
    std::memcpy(bytes.data(), cells.data(), bytes.size());
    tqtest::writeFile(path, bytes);
    return path.string();
}

}  // namespace

TEST(TqModelTool, DumpsASavedFloatTableCellByCell) {
    // Goes into the header of the saved file, where the dump shows it as preset version 9, so it
    // has to be set before saving.
    TQLIB::setPresetVersion(9);
    TQSystemInfo context(1, nullptr, nullptr, nullptr);
    TQTable t(context, 4);
    t.defaultValue = 0.25f;
    t.max = 2.0f;
    t.min = -1.0f;
    // All four lie within the limits set above, with -1 and 2 exactly on them, and must come back
    // unchanged.
    const float values[] = {0.5f, -1.0f, 2.0f, 1.5f};
    for (unsigned long i = 0; i < 4; ++i)
        t.setValue(i, values[i]);
    const std::string path = (tqtest::makeTempDir() / "table.tqc").string();
    ASSERT_TRUE(saveClassWithPath(&t, path.c_str()));

    const auto run = dump(path);
    EXPECT_EQ(run.exitCode, 0);
    // The same 32 bits are shown as hex and as a value whose type depends on the field: default,
    // max, min and cells as floats, the marker as a signed integer, hence -3456378. Five header
    // cells and ten chunk cells add up to the size of 15.
    EXPECT_EQ(run.out,
              "header\n"
              "     0  0000000f  size           15\n"
              "     1  00000009  preset version 9\n"
              "     2  42f00000  tempo          120\n"
              "     3  472c4400  sample rate    44100\n"
              "     4  018e48d9  magic          26101977\n"
              "float table, 4 cells, absolute values\n"
              "     5  3e800000  default        0.25\n"
              "     6  40000000  max            2\n"
              "     7  bf800000  min            -1\n"
              "     8  ffcb4286  marker         -3456378\n"
              "     9  00000001  version        1\n"
              "    10  00000004  count          4\n"
              "    11  3f000000  cell 0         0.5\n"
              "    12  bf800000  cell 1         -1\n"
              "    13  40000000  cell 2         2\n"
              "    14  3fc00000  cell 3         1.5\n"
              "read as a float table: accepted (4 cells, 10 chunk cells used)\n");
}

TEST(TqModelTool, CountFirstCellsBadCountsUnknownLayoutsAndMissingFiles) {
    // Here the fourth cell is not the marker, so it is taken as the count itself and the values
    // are read as relative. The default prints as 0.100000001 because the float nearest to 0.1 is
    // shown with nine significant digits.
    auto run = dump(writeCells("plain.tqc", {0x3dcccccd, 0x40000000, 0xc0000000, 2, 0x3e800000, 0x3f800000}));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "float table (no marker), 2 cells, relative values\n"
              "     0  3dcccccd  default        0.100000001\n"
              "     1  40000000  max            2\n"
              "     2  c0000000  min            -2\n"
              "     3  00000002  count          2\n"
              "     4  3e800000  cell 0         0.25\n"
              "     5  3f800000  cell 1         1\n"
              "read as a float table: accepted (2 cells, 6 chunk cells used)\n");

    // The marker is present but the count of 3 is followed by one cell. The dump still lists the
    // cell that exists, at index 6, before it reports the bad count, while the model refuses the
    // table as a whole.
    run = dump(writeCells("short.tqc", {0, 0x3f800000, 0, 0xffcb4286, 1, 3, 0x3f000000}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("    6  3f000000  cell 0         0.5\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("count 3 goes beyond the 1 cells that follow it\n"), std::string::npos);
    EXPECT_NE(run.out.find("read as a float table: refused\n"), std::string::npos);

    // Two cells are too few even for the smallest float table, which needs default, max, min and
    // count. The dump falls back to an unknown layout, and the error names the file.
    const std::string junk = writeCells("junk.tqc", {1, 2});
    run = dump(junk);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.rfind("unknown layout, 2 cells\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("tq-model: '" + junk + "': no model layout fits its 2 cells\n"), std::string::npos)
        << run.out;

    // A file that cannot be read is a failure, not a wrong argument.
    const std::string missing = (tqtest::makeTempDir() / "missing.tqc").string();
    run = dump(missing);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "tq-model: '" + missing + "': cannot read it: No such file or directory\n");
    // Leaving out the command is a wrong argument, so the exit code is 2, and the message must
    // come first with the usage line right after it.
    run = tqtest::runCommand(tqtest::shellQuote(TQ_MODEL_TOOL) + " 2>&1");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out.rfind("tq-model: no command given\nusage: tq-model dump FILE\n", 0), 0u) << run.out;
}

TEST(TqModelTool, DumpsTwoDimensionalTablesAndStepLines) {
    TQLIB::setPresetVersion(9);
    TQSystemInfo context(1, nullptr, nullptr, nullptr);
    // The 2 given here is the number of cells in a row; the number of rows is set separately by
    // setSizeY.
    TQTableXY xy(context, 2, 0, true);
    xy.setSizeY(2);
    xy.setValue(0ul, 0ul, 0.5f);
    // Lies below the table's minimum of 0 and is still expected back as -1, so neither setting nor
    // saving may clamp it. Both indices are equal in each call, so the expected cells do not
    // depend on which one is the row.
    xy.setValue(1ul, 1ul, -1.0f);
    // Five characters need two cells of four bytes: "Hell" fills the first and "o" stands in the
    // second with zero bytes behind it. The length cell in front tells where the name ends.
    xy.setPresetName("Hello");
    const std::string xyPath = (tqtest::makeTempDir() / "xy.tqc").string();
    ASSERT_TRUE(saveClassWithPath(&xy, xyPath.c_str()));
    auto run = dump(xyPath);
    EXPECT_EQ(run.exitCode, 0);
    // Cuts off the header lines, which the float table test already compares. If the title is not
    // found, substr throws and the test fails.
    EXPECT_EQ(run.out.substr(run.out.find("two-dimensional")),
              "two-dimensional table, 2 rows of 2 cells, absolute values\n"
              "     5  27bad581  magic          666555777\n"
              "     6  000003eb  version        1003\n"
              "     7  3f800000  max            1\n"
              "     8  00000000  min            0\n"
              "     9  00000002  cells          2\n"
              "    10  00000002  rows           2\n"
              "    11  3f000000  row 0 cell 0   0.5\n"
              "    12  00000000  row 0 cell 1   0\n"
              "    13  00000000  row 1 cell 0   0\n"
              "    14  bf800000  row 1 cell 1   -1\n"
              "    15  00000005  name length    5\n"
              "    16  6c6c6548  name           \"Hell\"\n"
              "    17  0000006f  name           \"o\"\n"
              "read as a two-dimensional table: accepted (2 rows of 2 cells, 13 chunk cells used)\n");

    // Three steps on one line, all starting at 0. The single incValue(1) raises only step 1, so
    // the dump must show 0, 1, 0.
    TQBtnLine steps(nullptr, 3, 1, 0, true);
    steps.maxValue = 2.0f;
    steps.incValue(1);
    const std::string stepPath = (tqtest::makeTempDir() / "steps.tqc").string();
    ASSERT_TRUE(saveClassWithPath(&steps, stepPath.c_str()));
    run = dump(stepPath);
    EXPECT_EQ(run.exitCode, 0);
    // The maximum is stored as the integer 2 although maxValue is set as a float, whereas the
    // steps are stored as float bits, so a step of 1 reads 3f800000.
    EXPECT_EQ(run.out.substr(run.out.find("step line")),
              "step line, 1 lines of 3 steps\n"
              "     5  05798b0d  magic          91851533\n"
              "     6  00000001  version        1\n"
              "     7  00000001  lines          1\n"
              "     8  00000003  steps          3\n"
              "     9  00000000  current line   0\n"
              "    10  00000002  maximum        2\n"
              "    11  00000000  line 0 step 0  0\n"
              "    12  3f800000  line 0 step 1  1\n"
              "    13  00000000  line 0 step 2  0\n"
              "read as a step line: accepted (1 lines of 3 steps, 9 chunk cells used)\n");

    // Counts beyond the cells: the dump says so and the model refuses them.
    run = dump(writeCells("lines.tqc", {91851533, 1, 2, 2, 0, 1, 0x3f800000}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("2 x 2 values go beyond the 1 cells that follow the counts\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("read as a step line: refused\n"), std::string::npos);
    // 3 cells times 0x7fffffff rows is 6442450941, which does not fit in 32 bits, and no cell
    // follows the counts. The model has to refuse it without relying on a wrapped product.
    run = dump(writeCells("rows.tqc", {666555777, 1003, 0x3f800000, 0, 3, 0x7fffffff}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("read as a two-dimensional table: refused\n"), std::string::npos) << run.out;
}
