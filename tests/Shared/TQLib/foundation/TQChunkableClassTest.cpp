/*
 * Saves an object into a TQChunk or a file and loads it back, through saveClass, loadClass and
 * their WithPath forms. A saved chunk starts with five header cells (total cell count, version,
 * two floats, magic) and the object's own cells follow, so the tests can spell out whole chunks as
 * integer lists. The first tests pin that layout and the refusals in memory; the last two work
 * with temporary files, where the preset name and the error messages come into play.
 * setProductGlobals runs first in each test, before a chunk is built.
 */
#include "ChunkTestSupport.h"
#include "support/TestEnv.h"

#include "foundation/TQChunk.h"
#include "foundation/TQChunkableClass.h"

#include <gtest/gtest.h>

using namespace chunktest;

TEST(TQChunkableClass, SaveClassCountsThenWritesExactCells) {
    chunktest::setProductGlobals();
    IntsObject obj;
    obj.values = {7, -8, 9};
    TQChunk chunk;
    ASSERT_TRUE(saveClass(&obj, chunk));
    // One write pass counts the cells, the next fills a buffer of that size. Five header cells
    // plus three values give the 8 checked below.
    EXPECT_EQ(obj.writes, 2);
    EXPECT_EQ(chunk.getCapacityCells(), 8u);
    EXPECT_EQ(chunk.getCursor(), 8u);
    // 120.0f and 44100.0f as their IEEE bit patterns.
    const std::vector<int32_t> expected = {8, 9, 1123024896, 1194083328, 26101977, 7, -8, 9};
    EXPECT_EQ(cellsOf(chunk, 8), expected);

    IntsObject back;
    // These zeros match none of the saved values, so the equality below proves that the load
    // filled them in.
    back.values = {0, 0, 0};
    EXPECT_TRUE(loadClass(&back, chunk));
    EXPECT_EQ(back.values, obj.values);
    EXPECT_EQ(chunk.presetVersion, 9);
    EXPECT_EQ(chunk.magic, kTQChunkMagicPlain);
}

// An object whose writing pass lays out more cells than its counting pass.
class Inconsistent : public TQChunkableClass {
public:
    // Counts finished passes and is never reset: the first pass adds one cell (0), the second adds
    // two (0, 1), against a buffer of 5 + 1 = 6 cells.
    int pass = 0;
    int read(TQChunk&, bool) override { return 1; }
    void write(TQChunk& c) override {
        for (int i = 0; i <= pass; ++i)
            c.addInt(i);
        ++pass;
    }
};

TEST(TQChunkableClass, SaveClassReportsPassesThatDiffer) {
    chunktest::setProductGlobals();
    Inconsistent obj;
    TQChunk chunk;
    EXPECT_FALSE(saveClass(&obj, chunk));
    EXPECT_EQ(chunk.getCapacityCells(), 6u);  // nothing written beyond the counted buffer

    // Saved to a file: the notice names the file and the reason, and no file is made.
    MessageRecorder messages;
    const auto path = tqtest::makeTempDir() / "x.tqmp";
    Inconsistent again;
    EXPECT_FALSE(saveClassWithPath(&again, path.c_str()));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"saving preset to " + path.string() +
                                                         " failed: its contents could not be put together"});
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TQChunkableClass, LoadClassStopsOnForeignOrDamagedChunks) {
    chunktest::setProductGlobals();
    struct Case {
        const char* name;
        std::vector<int32_t> cells;
        bool ok;
    };
    // Cell 0 is the claimed size. Claiming 9 with 8 cells present is refused at the header;
    // claiming 7 passes the header but leaves 7 - 5 = 2 cells for an object that wants three.
    const Case cases[] = {
        {"plain", {8, 9, 0, 0, 26101977, 1, 2, 3}, true},
        {"fresh magic", {8, 9, 0, 0, 26453978, 1, 2, 3}, false},
        {"size beyond data", {9, 9, 0, 0, 26101977, 1, 2, 3}, false},
        {"object reads past size", {7, 9, 0, 0, 26101977, 1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> cells = c.cells;
        TQChunk chunk;
        // The size is given in bytes: 8 cells of 4 bytes make 32.
        chunk.setExternalData(cells.data(), cells.size() * 4);
        IntsObject obj;
        obj.values = {0, 0, 0};
        MessageRecorder messages;
        EXPECT_EQ(loadClass(&obj, chunk), c.ok) << c.name;
        // The two header faults raise the invalid format notice. Running out of cells during the
        // object's own read makes loadClass return false without a message.
        const bool badHeader = std::string(c.name) == "fresh magic" || std::string(c.name) == "size beyond data";
        EXPECT_EQ(messages.texts(), badHeader ? kInvalidFormatMessage : std::vector<std::string>{}) << c.name;
        // A refused header leaves the object unread.
        if (badHeader) {
            EXPECT_EQ(obj.values, (std::vector<int>{0, 0, 0})) << c.name;
        }
    }
    TQChunk empty;
    IntsObject obj;
    EXPECT_FALSE(loadClass(&obj, empty));
}

TEST(TQChunkableClass, ClassFilesRoundTripAndNameTheObject) {
    chunktest::setProductGlobals();
    const auto dir = tqtest::makeTempDir();
    IntsObject obj;
    // The marker adds one cell, 11223344, ahead of the values, so the file holds 5 + 1 + 3 = 9
    // cells.
    obj.withMarker = true;
    obj.values = {1, 2, 3};
    const auto path = dir / "My Sound.tqmp";
    ASSERT_TRUE(saveClassWithPath(&obj, path.c_str()));
    EXPECT_EQ(obj.presetName, "My Sound");
    EXPECT_EQ(cellsOfBytes(tqtest::readFile(path)),
              (std::vector<int32_t>{9, 9, 1123024896, 1194083328, 26101977, 11223344, 1, 2, 3}));

    IntsObject back;
    back.withMarker = true;
    back.values = {0, 0, 0};
    // The same bytes under another path show that the name comes from the path, not from the
    // content. The dot in the folder name must not count as an extension, and just the last suffix
    // goes: Other.x.y gives Other.x.
    const auto copy = dir / "sub.dir" / "Other.x.y";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(path, copy);
    EXPECT_TRUE(loadClassWithPath(&back, copy.c_str()));
    EXPECT_EQ(back.values, obj.values);
    EXPECT_EQ(back.presetName, "Other.x");
}

TEST(TQChunkableClass, FailedClassFilesLoseNothing) {
    chunktest::setProductGlobals();
    const auto dir = tqtest::makeTempDir();
    IntsObject obj;
    obj.withMarker = true;
    obj.values = {4, 5, 6};

    // Saving into a missing folder fails with a message and leaves the name alone.
    {
        MessageRecorder messages;
        const auto missing = dir / "missing" / "x.tqmp";
        EXPECT_FALSE(saveClassWithPath(&obj, missing.c_str()));
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"saving preset to " + missing.string() +
                                                             " failed: No such file or directory"});
        EXPECT_EQ(obj.presetName, "unnamed");
    }

    // A short write keeps the previous file.
    const auto path = dir / "kept.tqmp";
    ASSERT_TRUE(saveClassWithPath(&obj, path.c_str()));
    const std::string before = tqtest::readFile(path);
    // The new content needs 5 + 1 + 100 = 106 cells, or 424 bytes, which cannot fit under the
    // limit of 40. The old file's 9 cells take 36.
    obj.values.assign(100, 1);
    {
        MessageRecorder messages;
        FileSizeLimit limit(40);
        EXPECT_FALSE(saveClassWithPath(&obj, path.c_str()));
        EXPECT_EQ(messages.texts().size(), 1u);
    }
    EXPECT_EQ(tqtest::readFile(path), before);

    // A file the object refuses (wrong marker) or that ends early leaves the object as it was.
    struct Case {
        const char* name;
        std::vector<int32_t> cells;
    };
    // The truncated file claims 7 cells and has 7, so its size is consistent; the object gets the
    // marker and one value, then runs out with two still to read.
    const Case refused[] = {
        {"wrong marker", {9, 9, 0, 0, 26101977, 5, 1, 2, 3}},
        {"truncated body", {7, 9, 0, 0, 26101977, 11223344, 1}},
        {"foreign magic", {9, 9, 0, 0, 1, 11223344, 1, 2, 3}},
    };
    MessageRecorder messages;
    for (const Case& c : refused) {
        const auto bad = dir / "bad.tqmp";
        tqtest::writeFile(bad, bytesOfCells(c.cells));
        IntsObject target;
        target.withMarker = true;
        // No file here stores these values, so a partly applied load would show. For the truncated
        // body, the one value that could be read must not stay in the object.
        target.values = {7, 8, 9};
        EXPECT_FALSE(loadClassWithPath(&target, bad.c_str())) << c.name;
        EXPECT_EQ(target.values, (std::vector<int>{7, 8, 9})) << c.name;
        EXPECT_EQ(target.presetName, "unnamed") << c.name;
    }
    IntsObject target;
    EXPECT_FALSE(loadClassWithPath(&target, (dir / "none.tqmp").c_str()));
}
