#include "ChunkTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include "foundation/TQChunk.h"
#include "foundation/TQMessageBox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>

using namespace chunktest;

namespace {

// A memory chunk written by one object that adds what the test's lambda adds.
template <typename F>
class LambdaObject : public TQChunkableClass {
public:
    explicit LambdaObject(F f) : fn(f) {}
    int read(TQChunk&, bool) override { return 1; }
    void write(TQChunk& c) override { fn(c); }
    F fn;
};

template <typename F>
std::vector<int32_t> bodyOf(F f) {
    LambdaObject<F> obj(f);
    TQChunk chunk;
    EXPECT_TRUE(saveClass(&obj, chunk));
    std::vector<int32_t> all = cellsOf(chunk, chunk.getCursor());
    EXPECT_EQ(all.at(0), static_cast<int32_t>(all.size()));
    return std::vector<int32_t>(all.begin() + 5, all.end());
}

// Header of a plain chunk of n cells.
std::vector<int32_t> header(int32_t n, uint32_t magic = kTQChunkMagicPlain) {
    return {n, 9, intBitsOf(120.0f), intBitsOf(44100.0f), static_cast<int32_t>(magic)};
}

std::vector<int32_t> concat(std::vector<int32_t> a, const std::vector<int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Regular files in a folder: the target alone, when no temporary file was left behind.
int regularFilesIn(const std::filesystem::path& dir) {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files += e.is_regular_file() ? 1 : 0;
    return files;
}

}  // namespace

TEST(TQChunk, ElementLayouts) {
    chunktest::setProductGlobals();
    struct Case {
        const char* name;
        std::vector<int32_t> (*make)();
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"string of 4", [] { return bodyOf([](TQChunk& c) { c.addString("abcd"); }); }, {4, text4("abcd")}},
        {"string of 5",
         [] { return bodyOf([](TQChunk& c) { c.addString("abcde"); }); },
         {5, text4("abcd"), text4("e")}},
        {"empty string", [] { return bodyOf([](TQChunk& c) { c.addString(""); }); }, {0}},
        {"null string", [] { return bodyOf([](TQChunk& c) { c.addString(static_cast<const char*>(nullptr)); }); }, {0}},
        {"byte block of 3",
         [] {
             return bodyOf([](TQChunk& c) {
                 const unsigned char b[] = {1, 2, 3};
                 c.addBytes(b, 3);
             });
         },
         {3, 0x030201}},
        {"null byte block", [] { return bodyOf([](TQChunk& c) { c.addBytes(nullptr, 7); }); }, {0}},
        {"128-bit set",
         [] { return bodyOf([](TQChunk& c) { c.add128Bit(TQBitfield128{{1, 0x80000000u, 3, 4}}); }); },
         {1, INT32_MIN, 3, 4}},
        {"values",
         [] {
             return bodyOf([](TQChunk& c) {
                 c.addVal(-7);
                 c.addVal(4000000000u);
                 c.addVal(0.5f);
             });
         },
         {-7, static_cast<int32_t>(4000000000u), intBitsOf(0.5f)}},
        // Raw bytes take whole cells, zero-padded, so the next write does not overwrite them.
        {"6 raw bytes then an int",
         [] {
             return bodyOf([](TQChunk& c) {
                 c.writeBytes("ABCDEF", 6);
                 c.addInt(-1);
             });
         },
         {text4("ABCD"), text4("EF"), -1}},
        {"raw bytes by signed count",
         [] {
             return bodyOf([](TQChunk& c) {
                 char raw[] = "wxyz";
                 c.addString(raw, 4);
                 c.addString(raw, -3);  // nothing
             });
         },
         {text4("wxyz")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.make(), c.expected) << c.name;
}

TEST(TQChunk, ReadsBackEveryElement) {
    chunktest::setProductGlobals();
    std::vector<int32_t> body = bodyOf([](TQChunk& c) {
        c.addInt(42);
        c.addFloat(-2.5f);
        c.addString("hello");
        c.addString("");
        c.add128Bit(TQBitfield128{{9, 8, 7, 6}});
        c.writeBytes("xyz!", 4);
        const unsigned char b[] = {9, 9};
        c.addBytes(b, 2);
        c.addString("tail text");
    });
    std::vector<int32_t> cells = concat(header(5 + static_cast<int32_t>(body.size())), body);
    TQChunk chunk;
    chunk.setExternalData(cells.data(), cells.size() * 4);
    ASSERT_TRUE(chunk.readHeader(true));
    EXPECT_EQ(chunk.getInt(), 42);
    float f = 0;
    chunk.getVal(f);
    EXPECT_EQ(f, -2.5f);
    char small[4];
    EXPECT_TRUE(chunk.getString(small));  // cut to the destination, cells consumed whole
    EXPECT_STREQ(small, "hel");
    std::string empty = "keep?";
    EXPECT_TRUE(chunk.getString(empty));
    EXPECT_EQ(empty, "");
    EXPECT_EQ(chunk.get128Bit(), (TQBitfield128{{9, 8, 7, 6}}));
    char raw[5] = {};
    chunk.readNextBytes(raw, 4);
    EXPECT_STREQ(raw, "xyz!");
    EXPECT_EQ(chunk.getInt(), 2);
    unsigned char two[2] = {};
    chunk.getBytes(two, 2);
    EXPECT_EQ(two[0], 9);
    EXPECT_EQ(two[1], 9);
    char* tail = chunk.getString();
    ASSERT_NE(tail, nullptr);
    EXPECT_STREQ(tail, "tail text");
    delete[] tail;
    EXPECT_FALSE(chunk.readError());
    EXPECT_EQ(chunk.getCursor(), cells.size());

    // At the end of the data every read yields 0 and the error flag sticks.
    EXPECT_EQ(chunk.getInt(), 0);
    EXPECT_EQ(chunk.getFloat(), 0.0f);
    EXPECT_TRUE(chunk.readError());
    chunk.stepBack();
    EXPECT_EQ(chunk.getString(), nullptr);
    EXPECT_TRUE(chunk.readError());
}

TEST(TQChunk, RefusesMalformedInputWithoutReadingPastIt) {
    chunktest::setProductGlobals();
    // Each case: the cells, whether the header is accepted, and what a string read then yields.
    struct Case {
        const char* name;
        std::vector<int32_t> cells;
        bool header;
    };
    const Case cases[] = {
        {"fresh magic", header(5, kTQChunkMagicFresh), false},
        {"size below 5", header(4), false},
        {"size beyond data", concat(header(7), {1}), false},
        {"negative size", header(-3), false},
        {"only 3 cells", {3, 9, 0}, false},
        {"negative string length", concat(header(7), {-5, 0}), true},
        {"string longer than data", concat(header(7), {9, 0}), true},
        {"string longer than size cell", concat(header(6), {4, text4("abcd")}), true},
        {"huge string length", concat(header(6), {INT32_MAX}), true},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> cells = c.cells;
        TQChunk chunk;
        chunk.setExternalData(cells.data(), cells.size() * 4);
        {
            MessageRecorder messages;
            EXPECT_EQ(chunk.readHeader(false), c.header) << c.name;
            // Fewer than five cells are no chunk at all; a bad header is told to the user.
            const bool told = !c.header && c.cells.size() >= 5;
            EXPECT_EQ(messages.texts(), told ? kInvalidFormatMessage : std::vector<std::string>{}) << c.name;
        }
        EXPECT_EQ(chunk.readHeader(true), c.header) << c.name;
        if (!c.header)
            continue;
        char buf[8] = "xxxxxxx";
        EXPECT_FALSE(chunk.getString(buf)) << c.name;
        EXPECT_STREQ(buf, "") << c.name;
        EXPECT_TRUE(chunk.readError()) << c.name;
        std::string s = "old";
        chunk.readHeader(true);
        chunk.getString(s);
        EXPECT_EQ(s, "") << c.name;
        chunk.readHeader(true);
        EXPECT_EQ(chunk.getString(), nullptr) << c.name;
        chunk.readHeader(true);
        char raw[8] = "xxxxxxx";
        chunk.readNextBytes(raw, 8);  // 2 cells: fits only the longer cases' data, never past size
        if (chunk.readError()) {
            EXPECT_EQ(std::string(raw, 8), std::string(8, '\0')) << c.name;
        }
    }
}

TEST(TQChunk, LentBufferIsKeptAndNeverOutgrown) {
    chunktest::setProductGlobals();
    std::vector<int32_t> cells = concat(header(6), {77});
    {
        TQChunk chunk;
        chunk.setExternalData(cells.data(), cells.size() * 4);
        ASSERT_TRUE(chunk.readHeader(true));
        EXPECT_TRUE(chunk.externalData);
        EXPECT_EQ(chunk.getInt(), 77);
        // Writing past the lent cells is refused.
        chunk.setCursor(5);
        chunk.addInt(78);
        chunk.addInt(79);
        EXPECT_TRUE(chunk.readError());
    }
    EXPECT_EQ(cells[5], 78);  // the caller's buffer outlives the chunk
}

TEST(TQChunk, LoadFromFile) {
    chunktest::setProductGlobals();
    const auto dir = tqtest::makeTempDir();
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    };
    const Case cases[] = {
        {"plain", bytesOfCells(concat(header(6), {5})), true},
        {"description", bytesOfCells(concat(header(6, kTQChunkMagicDescription), {5})), true},
        {"compressed", bytesOfCells(concat(header(6, kTQChunkMagicCompressed), {5})), true},
        {"compressed with description", bytesOfCells(concat(header(6, kTQChunkMagicCompressedDescription), {5})), true},
        {"trailing partial cell", bytesOfCells(concat(header(6), {5})) + "ab", true},
        {"empty", "", false},
        {"short", "abc", false},
        {"foreign magic", bytesOfCells(concat(header(6, 12345), {5})), false},
        {"size beyond file", bytesOfCells(concat(header(7), {5})), false},
    };
    for (const Case& c : cases) {
        const auto path = dir / "f.bin";
        tqtest::writeFile(path, c.bytes);
        TQChunk chunk;
        EXPECT_EQ(chunk.LoadFromFile(path.c_str(), true), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(chunk.getInt(), 5) << c.name;
        }
    }
    // Only a foreign header is told to the user, and only when not quiet.
    MessageRecorder messages;
    for (const Case& c : cases) {
        const auto path = dir / "f.bin";
        tqtest::writeFile(path, c.bytes);
        messages.clear();
        TQChunk chunk;
        chunk.LoadFromFile(path.c_str(), false);
        const bool foreign = std::string(c.name) == "foreign magic" || std::string(c.name) == "size beyond file";
        EXPECT_EQ(messages.texts(), foreign ? kInvalidFormatMessage : std::vector<std::string>{}) << c.name;
    }
    TQChunk chunk;
    EXPECT_FALSE(chunk.LoadFromFile((dir / "missing").c_str(), true));
    EXPECT_FALSE(chunk.LoadFromFile("x", true));
    EXPECT_FALSE(chunk.LoadFromFile(nullptr, true));
    EXPECT_FALSE(chunk.LoadFromFile(dir.c_str(), true));
}

TEST(TQChunk, RefusedFileKeepsTheCellsAndShowsTheHeaderItRead) {
    chunktest::setProductGlobals();
    const auto dir = tqtest::makeTempDir();
    const std::vector<int32_t> good = concat(header(7), {5, 6});
    tqtest::writeFile(dir / "good.bin", bytesOfCells(good));
    std::vector<int32_t> foreign = concat(header(7, 12345), {1, 2});
    foreign[1] = 11003;
    foreign[2] = intBitsOf(96.5f);
    foreign[3] = intBitsOf(48000.0f);
    tqtest::writeFile(dir / "foreign.bin", bytesOfCells(foreign));
    tqtest::writeFile(dir / "size.bin", bytesOfCells(concat(header(9), {1, 2})));
    tqtest::writeFile(dir / "short.bin", "abc");
    struct Case {
        const char* file;
        uint32_t magic;
        int32_t sizeCells, version;
        float tempo, rate;
    };
    const Case cases[] = {
        {"foreign.bin", 12345u, 7, 11003, 96.5f, 48000.0f},
        {"size.bin", kTQChunkMagicPlain, 9, 9, 120.0f, 44100.0f},
        {"short.bin", kTQChunkMagicPlain, 7, 9, 120.0f, 44100.0f},  // no header read at all
    };
    for (const Case& c : cases) {
        TQChunk chunk;
        ASSERT_TRUE(chunk.LoadFromFile((dir / "good.bin").c_str(), true));
        EXPECT_EQ(chunk.getInt(), 5);
        EXPECT_FALSE(chunk.LoadFromFile((dir / c.file).c_str(), true)) << c.file;
        EXPECT_EQ(chunk.magic, c.magic) << c.file;
        EXPECT_EQ(chunk.sizeCells, c.sizeCells) << c.file;
        EXPECT_EQ(chunk.presetVersion, c.version) << c.file;
        EXPECT_EQ(chunk.tempo, c.tempo) << c.file;
        EXPECT_EQ(chunk.sampleRate, c.rate) << c.file;
        EXPECT_EQ(cellsOf(chunk, 7), good) << c.file;
        EXPECT_EQ(chunk.getInt(), 6) << c.file;  // the reader goes on where it was
        EXPECT_FALSE(chunk.readError()) << c.file;
    }
}

TEST(TQStreamChunk, SizeCellIsPatchedWhenClosed) {
    chunktest::setProductGlobals();
    const auto dir = tqtest::makeTempDir();
    const auto path = dir / "s.chunk";
    tqtest::writeFile(path, "previous");
    {
        TQStreamChunk chunk;
        ASSERT_TRUE(chunk.WriteToFile(path.c_str(), false));
        for (int i = 0; i < 10; ++i)
            chunk.addInt(100 + i);
        // Until it is closed the previous file is untouched.
        EXPECT_EQ(tqtest::readFile(path), "previous");
        EXPECT_TRUE(chunk.close());
    }
    std::vector<int32_t> expected = header(15);
    for (int i = 0; i < 10; ++i)
        expected.push_back(100 + i);
    EXPECT_EQ(cellsOfBytes(tqtest::readFile(path)), expected);

    // The destructor closes a chunk that was not closed.
    {
        TQStreamChunk chunk;
        ASSERT_TRUE(chunk.WriteToFile(path.c_str(), true));
        chunk.addString("abcde");
        chunk.writeBytes("xy", 2);
    }
    EXPECT_EQ(cellsOfBytes(tqtest::readFile(path)),
              concat(header(9, kTQChunkMagicDescription), {5, text4("abcd"), text4("e"), text4("xy")}));
    // No temporary file is left behind.
    EXPECT_EQ(regularFilesIn(dir), 1);
}

TEST(TQStreamChunk, WriteFailuresAreReported) {
    chunktest::setProductGlobals();
    const auto dir = tqtest::makeTempDir();
    TQStreamChunk chunk;
    EXPECT_FALSE(chunk.WriteToFile((dir / "no" / "such" / "folder.chunk").c_str(), false));
    EXPECT_FALSE(chunk.WriteToFile("a", false));
    EXPECT_FALSE(chunk.WriteToFile(nullptr, false));

    // A write that the file system refuses (file size limit): close reports it and the previous file stays.
    const auto path = dir / "limited.chunk";
    tqtest::writeFile(path, "previous");
    FileSizeLimit limit(64);
    {
        TQStreamChunk limited;
        ASSERT_TRUE(limited.WriteToFile(path.c_str(), false));
        for (int i = 0; i < 100; ++i)
            limited.addInt(i);
        EXPECT_FALSE(limited.close());
    }
    EXPECT_EQ(tqtest::readFile(path), "previous");
    EXPECT_EQ(regularFilesIn(dir), 1);
}

// A write the file refuses (no bytes to write) makes the close fail, though every byte that did go
// out was flushed: the short file is dropped and the previous one kept.
TEST(TQStreamableFile, ARefusedWriteFailsTheCloseAndKeepsThePreviousFile) {
    const auto dir = tqtest::makeTempDir();
    const auto path = dir / "kept.chunk";
    tqtest::writeFile(path, "previous");
    TQStreamableFile file;
    ASSERT_TRUE(file.openForWrite(path.c_str()));
    EXPECT_TRUE(file.write("abcd", 4));
    EXPECT_FALSE(file.write(nullptr, 4));
    EXPECT_TRUE(file.write("efgh", 4));
    EXPECT_FALSE(file.close());
    EXPECT_EQ(tqtest::readFile(path), "previous");
    EXPECT_EQ(regularFilesIn(dir), 1);
}

// A write that fails on a full disk (a file-size limit) is told by its own reason at the close,
// though the disk has room again by then, a later write fails too and other calls set errno. The buffered bytes
// go out when the file is rewound to patch its header, as a chunk file's close does.
TEST(TQStreamableFile, AFailedWriteKeepsItsOwnReasonUntilTheClose) {
    const auto dir = tqtest::makeTempDir();
    const auto path = dir / "kept.chunk";
    tqtest::writeFile(path, "previous");
    TQStreamableFile file;
    ASSERT_TRUE(file.openForWrite(path.c_str()));
    {
        tqtest::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.active);
        EXPECT_TRUE(file.write(std::string(100, 'x').data(), 100));
        file.rewind();
    }
    EXPECT_TRUE(file.write("head", 4));
    EXPECT_FALSE(file.write(nullptr, 4));  // a later failure does not replace the first one's reason
    errno = ENOENT;                        // some other call between the write and the close
    EXPECT_FALSE(file.close());
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(TQSaveFailureReason("no reason"), "File too large");
    EXPECT_EQ(tqtest::readFile(path), "previous");
    EXPECT_EQ(regularFilesIn(dir), 1);
}

TEST(TQStreamChunk, LoadFromFileReadsBodyAndRefusesOthers) {
    chunktest::setProductGlobals();
    const auto dir = tqtest::makeTempDir();
    const auto path = dir / "in.chunk";
    tqtest::writeFile(path, bytesOfCells(concat(header(9), {11, 7, text4("abcd"), text4("efg")})));
    TQStreamChunk chunk;
    ASSERT_TRUE(chunk.LoadFromFile(path.c_str()));
    EXPECT_EQ(chunk.getInt(), 11);
    char small[3] = "zz";
    // A 7-byte string into a 3-byte destination: cut, never written past.
    EXPECT_TRUE(chunk.getString(small));
    EXPECT_STREQ(small, "ab");
    EXPECT_FALSE(chunk.readError());
    EXPECT_EQ(chunk.readNext4Bytes(), 0);  // end of the data
    EXPECT_TRUE(chunk.readError());

    struct Case {
        const char* name;
        std::vector<int32_t> cells;
    };
    const Case refused[] = {
        {"description", concat(header(6, kTQChunkMagicDescription), {1})},
        {"foreign", concat(header(6, 1), {1})},
        {"size beyond file", concat(header(60), {1})},
        {"short", {1, 2}},
    };
    MessageRecorder messages;
    for (const Case& c : refused) {
        tqtest::writeFile(path, bytesOfCells(c.cells));
        messages.clear();
        TQStreamChunk other;
        EXPECT_FALSE(other.LoadFromFile(path.c_str())) << c.name;
        const bool told = std::string(c.name) == "foreign" || std::string(c.name) == "size beyond file";
        EXPECT_EQ(messages.texts(), told ? kInvalidFormatMessage : std::vector<std::string>{}) << c.name;
    }
    // A string whose length runs past the size cell is refused on a file chunk as well.
    tqtest::writeFile(path, bytesOfCells(concat(header(7), {50, 1, 2, 3})));
    TQStreamChunk bad;
    ASSERT_TRUE(bad.LoadFromFile(path.c_str()));
    std::string s;
    EXPECT_FALSE(bad.getString(s));
    EXPECT_TRUE(bad.readError());
}

TEST(TQChunk, MovesItsCells) {
    chunktest::setProductGlobals();
    IntsObject obj;
    obj.values = {1, 2, 3};
    TQChunk first;
    ASSERT_TRUE(saveClass(&obj, first));
    first.filePath = "/p/a.tqpe";
    std::vector<TQChunk> list;
    list.push_back(std::move(first));
    list.emplace_back();  // grows: the first chunk moves again
    EXPECT_EQ(first.getCells(), nullptr);
    EXPECT_FALSE(first.readHeader(true));
    EXPECT_EQ(list[0].filePath, "/p/a.tqpe");
    IntsObject back;
    back.values = {0, 0, 0};
    EXPECT_TRUE(loadClass(&back, list[0]));
    EXPECT_EQ(back.values, obj.values);
}
