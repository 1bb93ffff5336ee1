// The model dump tool over data-matrix and glide-table chunks, run as a child process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/TQChunkableClass.h"
#include "foundation/TQLIB.h"
#include "foundation/TQSystemInfo.h"
#include "models/TQGlideTable.h"
#include "support/TestEnv.h"

namespace {

// Returns stdout and stderr as one text, so the tests can look for dump lines and error messages
// in the same string.
tqtest::CommandResult dumpFile(const std::string& path) {
    return tqtest::runCommand(tqtest::shellQuote(TQ_MODEL_TOOL) + " dump " + tqtest::shellQuote(path) + " 2>&1");
}

// Writes the cells as raw 32-bit words in the host's byte order with no header in front, so the
// numbering in the dump starts at the model's own first cell.
std::string cellFile(const std::string& name, const std::vector<uint32_t>& cells) {
    const auto path = tqtest::makeTempDir() / name;
    std::string bytes(cells.size() * 4, '\0');
    std::memcpy(bytes.data(), cells.data(), bytes.size());
    tqtest::writeFile(path, bytes);
    return path.string();
}

}  // namespace

TEST(TqModelGridDump, SavedGlideTableCellByCell) {
    // Must come before the save: the header's second cell is expected to hold this 9.
    TQLIB::setPresetVersion(9);
    TQSystemInfo context(1, nullptr, nullptr, nullptr);
    TQGlideTable t(&context);
    // Steps come first, then rows: init(1, 2) is dumped as 2 rows x 1 steps. The arrays are
    // indexed the other way round, row before step, so values[1][0] appears as r1 s0.
    ASSERT_TRUE(t.init(1, 2));
    t.values[0][0] = 0.5f;
    t.glides[0][0] = 1;
    t.values[1][0] = 3.0f;
    t.currentRow = 1;
    // The fraction is there on purpose. The maximum is stored as an integer, so 3.5 is expected
    // back as 3, while the step values keep their float bits.
    t.maxValue = 3.5f;
    const std::string path = (tqtest::makeTempDir() / "glide.tqc").string();
    ASSERT_TRUE(saveClassWithPath(&t, path.c_str()));

    const auto run = dumpFile(path);
    EXPECT_EQ(run.exitCode, 0);
    // The header's size counts the cells of the whole file: 5 for the header and 10 for the chunk
    // make 15. Only the chunk's 10 appear in the closing line.
    EXPECT_EQ(run.out,
              "header\n"
              "     0  0000000f  size           15\n"
              "     1  00000009  preset version 9\n"
              "     2  42f00000  tempo          120\n"
              "     3  472c4400  sample rate    44100\n"
              "     4  018e48d9  magic          26101977\n"
              "glide table, 2 rows x 1 steps\n"
              "     5  36baf2dd  tag            918221533\n"
              "     6  00000001  version        1\n"
              "     7  00000002  rows           2\n"
              "     8  00000001  steps          1\n"
              "     9  00000001  current row    1\n"
              "    10  00000003  max value      3\n"
              "    11  3f000000  r0 s0 value    0.5\n"
              "    12  00000001  r0 s0 glide    1\n"
              "    13  40400000  r1 s0 value    3\n"
              "    14  00000000  r1 s0 glide    0\n"
              "read as a glide table: accepted (10 chunk cells used)\n");
}

TEST(TqModelGridDump, MatricesAndSizesBeyondTheCells) {
    // The sizes decide how many values follow, not the value count: 2 steps x 1 lane x 2 pages
    // need 4 cells although the count says 3. With the 6 cells in front, that gives the 10 used.
    auto run = dumpFile(cellFile("poly.tqc", {81991533, 1, 2, 1, 2, 3, 0x3f800000, 0x40000000, 0, 0x40000000}));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "data matrix (poly), 2 steps x 1 lanes x 2 pages\n"
              "     0  04e3176d  tag            81991533\n"
              "     1  00000001  version        1\n"
              "     2  00000002  steps          2\n"
              "     3  00000001  lanes          1\n"
              "     4  00000002  pages          2\n"
              "     5  00000003  value count    3\n"
              "     6  3f800000  p0 s0 l0       1\n"
              "     7  40000000  p0 s1 l0       2\n"
              "     8  00000000  p1 s0 l0       0\n"
              "     9  40000000  p1 s1 l0       2\n"
              "read as a data matrix: accepted (10 chunk cells used)\n");

    // The mono tag takes no value cells: 16 x 4 x 2 would be 128 values, yet the 6 leading cells
    // alone are accepted. The sixth cell is read as a maximum count here, not as a value count.
    run = dumpFile(cellFile("mono.tqc", {81991464, 1, 16, 4, 2, 5}));
    EXPECT_EQ(run.exitCode, 0);
    // rfind with position 0 can only match at the very start, so this checks that the output
    // begins with the title line.
    EXPECT_EQ(run.out.rfind("data matrix (mono), 16 steps x 4 lanes x 2 pages\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("     5  00000005  max count      5\n"), std::string::npos);
    EXPECT_NE(run.out.find("read as a data matrix: accepted (6 chunk cells used)\n"), std::string::npos);

    // Three sizes of 0x7fffffff multiply to about 2 to the power of 93, more than even 64 bits
    // hold. The tool must still see that the single cell after the counts is too little, and
    // refuse.
    run = dumpFile(cellFile("huge.tqc", {81991533, 1, 0x7fffffff, 0x7fffffff, 0x7fffffff, 3, 0}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("the sizes ask for cells that the 1 cells after them do not hold\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("read as a data matrix: refused\n"), std::string::npos);

    // 2 rows of 2 steps need 4 pairs of value and glide, 8 cells in all, but only one pair follows
    // the 6 leading cells.
    run = dumpFile(cellFile("short-glide.tqc", {918221533, 1, 2, 2, 0, 1, 0, 1}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("read as a glide table: refused\n"), std::string::npos) << run.out;
}
