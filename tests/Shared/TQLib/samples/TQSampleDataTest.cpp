#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/TQChunk.h"
#include "samples/TQSampleData.h"
#include "support/TestEnv.h"

namespace {

void put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }

// A 16-bit stereo WAVE file of the given frames, with an extra chunk before the data.
std::string wave(uint32_t frames) {
    std::string fmt, body;
    put16(fmt, 1);
    put16(fmt, 2);
    put32(fmt, 44100);
    put32(fmt, 44100 * 4);
    put16(fmt, 4);
    put16(fmt, 16);
    body = "WAVE";
    body += "fmt ";
    put32(body, 16);
    body += fmt;
    body += "LIST";
    put32(body, 3);
    body += std::string(4, '\0');  // 3 bytes and the pad byte
    body += "data";
    put32(body, frames * 4);
    body += std::string(frames * 4, '\0');
    std::string file = "RIFF";
    put32(file, (uint32_t)body.size());
    return file + body;
}

}  // namespace

TEST(SampleData, LoadsAWaveAndRoundTripsThroughAChunk) {
    const auto path = (tqtest::makeTempDir("wav") / "beat.wav").string();
    tqtest::writeFile(path, wave(441));
    TQSampleData s;
    EXPECT_EQ(s.kind, 1);
    ASSERT_TRUE(s.load(path.c_str()));
    EXPECT_EQ(s.frames, 441);

    TQChunk c;
    s.write(c);
    const uint32_t n = c.getCursor();
    c.allocate(n);
    c.setCursor(0);
    s.write(c);
    TQSampleData back;
    TQChunk r;
    r.setData(c.getCells(), n * 4);
    EXPECT_EQ(back.read(r, false), 1);
    EXPECT_EQ(back.path, path);
    EXPECT_EQ(back.frames, 441);
}

TEST(SampleData, MissingFilesAndDamagedCells) {
    TQSampleData s;
    const struct {
        const char* what;
        std::vector<uint32_t> cells;
        int result;
    } cases[] = {
        {"missing file keeps its path", {9, 0x706d742f, 0x6161612f, 0x61, 10}, 0},  // "/tmp/aaaa"
        {"empty", {5, 0x74706d65, 0x79, 0}, 1},
        {"length cell missing", {5, 0x74706d65, 0x79}, 3},
        {"string beyond the data", {400, 1}, 3},
    };
    for (const auto& c : cases) {
        TQChunk chunk;
        chunk.setData(c.cells.data(), c.cells.size() * 4);
        EXPECT_EQ(s.read(chunk, false), c.result) << c.what;
    }
    EXPECT_FALSE(s.load("/nonexistent/file.wav"));
    const auto junk = (tqtest::makeTempDir("junk") / "x.wav").string();
    tqtest::writeFile(junk, "RIFF\x04\0\0\0WAVE");
    EXPECT_FALSE(s.load(junk.c_str()));
}
