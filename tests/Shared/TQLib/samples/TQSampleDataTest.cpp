// The sample data: loads from files and buffers, the chunk record (with and without audio, the
// skip form, older and damaged records), level, loop and cut operations, saving as WAV, and the
// hand-over with the audio side (its two-second limit; a voice reading while the editor replaces).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Platform/audiofile/AudioFixtures.h"
#include "Platform/notify/Notify.h"
#include "Platform/runloop/Sleeper.h"
#include "foundation/TQChunk.h"
#include "samples/TQSampleData.h"
#include "support/TestEnv.h"
#include "support/FloatBits.h"
#include "support/Wait.h"

namespace fs = std::filesystem;
using namespace audiofixtures;

namespace {

// Newer records open with this cell, followed by 1 and then the frame count. An older record
// starts straight with its frame count, so a reader has to tell the two layouts apart by the first
// cell.
constexpr uint32_t kMagic = 0xE6D0324A;

using tqtest::bitsOf;

// Two samples in a cell: the first in the low half.
uint32_t pair(int a, int b) { return uint32_t(uint16_t(a)) | uint32_t(uint16_t(b)) << 16; }

// A string element: the length cell and the bytes padded to whole cells.
void addText(std::vector<uint32_t>& cells, const std::string& text) {
    cells.push_back(uint32_t(text.size()));
    // The outer % 4 keeps a text whose length is already a multiple of four from gaining a whole
    // cell of padding: "hit" gets one zero byte, "w16m" gets none.
    std::string padded = text + std::string((4 - text.size() % 4) % 4, '\0');
    for (size_t i = 0; i < padded.size(); i += 4) {
        uint32_t c;
        std::memcpy(&c, padded.data() + i, 4);
        cells.push_back(c);
    }
}

// The record the object writes, through the counting and the writing pass.
std::vector<uint32_t> recordOf(TQSampleData& s) {
    TQChunk c;
    // The chunk has no cells yet, so this pass only moves the cursor. Its end position is the size
    // to allocate for the second pass, which starts again from cell 0.
    s.write(c);
    const uint32_t n = c.getCursor();
    c.allocate(n);
    c.setCursor(0);
    s.write(c);
    // Both passes must take the same path through write(). A branch taken in only one of them
    // would make the counted size wrong.
    EXPECT_EQ(c.getCursor(), n);
    std::vector<uint32_t> cells(n);
    std::memcpy(cells.data(), c.getCells(), size_t(n) * 4);
    return cells;
}

struct ReadResult {
    int result;
    uint32_t consumed;
};

// Reads from the start of a fresh chunk and returns the cursor too, so that a test can see where
// the reader stopped. An empty vector leaves the chunk without any data.
ReadResult readRecord(TQSampleData& s, const std::vector<uint32_t>& cells, bool skip = false) {
    TQChunk c;
    if (!cells.empty())
        c.setData(cells.data(), cells.size() * 4);
    const int r = s.read(c, skip);
    return {r, c.getCursor()};
}

// A null array becomes an empty vector, so a missing right channel compares equal to another
// missing one. For a non-null array the caller must know that n samples can be read.
std::vector<int16_t> samples(const int16_t* a, int n) {
    return a ? std::vector<int16_t>(a, a + n) : std::vector<int16_t>{};
}

// Everything a read must leave alone when it refuses a record or skips it.
struct Snapshot {
    // Both copies take frames + 1 samples, so a changed guard sample counts as a difference as
    // well. dataChanged is left out because a completed skip sets it while these fields stay the
    // same.
    std::vector<int16_t> left, right;
    int frames, loopStart, loopEnd;
    bool loopOn;
    float rate;
    std::string path, name;
    explicit Snapshot(const TQSampleData& s)
        : left(samples(s.left, s.frames + 1)), right(samples(s.right, s.frames + 1)), frames(s.frames),
          loopStart(s.loopStart), loopEnd(s.loopEnd), loopOn(s.loopOn), rate(s.sampleRate), path(s.path), name(s.name) {
    }
    bool operator==(const Snapshot&) const = default;
};

// A small stereo sample: frames 5, rate 22050, loop 1..4 on, name "hit".
void fillSmall(TQSampleData& s) {
    const short l[] = {100, -200, 300, -400, 500}, r[] = {1, 2, 3, 4, 5};
    s.name = "hit";
    // Loading moves the loop end to the frame count, so the loop is set afterwards. A failed
    // ASSERT leaves only this helper and the calling test goes on.
    ASSERT_TRUE(s.load(l, r, 5, 22050.0f));
    s.loopStart = 1;
    s.loopEnd = 4;
    s.loopOn = true;
}

// The value a file sample v / 32768 becomes: v x 32767 / 32768, truncated toward zero.
int16_t fromFile(float ref) { return int16_t(int(ref * 32768.0f) * 32767 / 32768); }

struct Messages {
    // The recorder is a member, so it is fully built before this body hands out its address. The
    // destructor body takes the backend away again before the recorder is destroyed.
    Messages() { platform::notify::setBackend(&rec); }
    ~Messages() { platform::notify::setBackend(nullptr); }
    platform::notify::Recorder rec;
};

}  // namespace

TEST(SampleData, LoadsFilesThroughTheFactory) {
    const struct {
        std::string file;
        bool mono;
        int rate, frames;
        const char* name;
    } cases[] = {
        {path("w16m.wav"), true, 48000, 700, "w16m"},
        {path("w16s.wav"), false, 44100, 1000, "w16s"},
        {path("a16m.aiff"), true, 44100, 500, "a16m"},
        {path("w24s.wav"), false, 44100, 1000, "w24s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TQSampleData s;
        EXPECT_EQ(s.kind, 1);
        // The start is set before the load and lies inside the shortest file (500 frames), so it
        // must survive while the loop end moves to the file's frame count.
        s.loopStart = 50;
        ASSERT_TRUE(s.load(c.file.c_str()));
        // This has to be fatal, because the loop below indexes the samples up to the expected
        // count.
        ASSERT_EQ(s.frames, c.frames);
        EXPECT_EQ(s.framesFloat, float(c.frames));
        EXPECT_EQ(s.sampleRate, float(c.rate));
        EXPECT_EQ(s.right == nullptr, c.mono);
        EXPECT_EQ(s.path, c.file);
        EXPECT_EQ(s.name, c.name);
        EXPECT_EQ(s.loopStart, 50);  // kept
        EXPECT_EQ(s.loopEnd, c.frames);
        EXPECT_TRUE(s.dataChanged);

        const Reference ref = referenceSamples(c.file);
        int firstRise = 0;
        for (int i = 0; i < c.frames; ++i) {
            // The 24-bit values must not go through fromFile, which cuts to whole 16-bit steps
            // first. A value of 1.5 / 32768 would become 1 and then 0 there, while the direct
            // product is about 1.49995 and gives 1.
            const int16_t expected = c.file.find("w24") != std::string::npos ? int16_t(ref.left[size_t(i)] * 32767.0f)
                                                                             : fromFile(ref.left[size_t(i)]);
            ASSERT_EQ(s.left[i], expected) << i;
            if (!c.mono) {
                ASSERT_EQ(s.right[i], int16_t(ref.right[size_t(i)] * 32767.0f)) << i;
            }
            // A rise needs a negative sample directly followed by a positive one; a zero between
            // them does not count. The result stays 0 when there is none, and a found index is at
            // least 1, so 0 can also mean "not found yet".
            if (firstRise == 0 && i > 0 && ref.left[size_t(i - 1)] < 0 && ref.left[size_t(i)] > 0)
                firstRise = i;
        }
        EXPECT_EQ(s.left[c.frames], s.left[0]);  // the guard
        if (!c.mono) {
            EXPECT_EQ(s.right[c.frames], s.right[0]);
        }
        EXPECT_EQ(s.firstZeroCross, firstRise);

        // Files that cannot be read change nothing.
        const Snapshot before(s);
        for (const std::string& bad :
             {path("w3ch.wav"), path("wnodata.wav"), std::string("/no/such/file.wav"), std::string()}) {
            EXPECT_FALSE(s.load(bad.c_str()));
            EXPECT_EQ(Snapshot(s), before);
        }
        EXPECT_FALSE(s.load(nullptr));
    }
    // A loop start beyond a shorter file is brought inside it.
    TQSampleData s;
    // The start may equal the frame count: 900 is lowered to 700 and not to the last sample at
    // 699.
    s.loopStart = 900;
    ASSERT_TRUE(s.load(path("w16m.wav").c_str()));
    EXPECT_EQ(s.loopStart, 700);
}

TEST(SampleData, RecordsCarryTheSample) {
    TQSampleData s;
    fillSmall(s);
    s.storeAudio = true;
    // The cells in order are magic, 1, frames, audio flag, loop start, loop end, loop on, rate
    // bits and channel count. Then comes one run for each channel and the name. Five samples need
    // (5 + 1) / 2 = 3 cells, so the last half cell of each run has to be filled.
    std::vector<uint32_t> expected = {
        kMagic,         1,          5,         1, 1, 4, 1, bitsOf(22050.0f), 2, pair(100, -200), pair(300, -400),
        pair(500, 100),  // the guard fills the odd cell
        pair(1, 2),     pair(3, 4), pair(5, 1)};
    addText(expected, "hit");
    const std::vector<uint32_t> cells = recordOf(s);
    EXPECT_EQ(cells, expected);

    TQSampleData back;
    ASSERT_EQ(readRecord(back, cells).result, 1);
    EXPECT_EQ(back.frames, 5);
    EXPECT_EQ(back.framesFloat, 5.0f);
    EXPECT_EQ(back.sampleRate, 22050.0f);
    EXPECT_EQ(back.name, "hit");
    EXPECT_EQ(back.loopStart, 1);
    EXPECT_EQ(back.loopEnd, 4);
    EXPECT_TRUE(back.loopOn);
    EXPECT_FALSE(back.storeAudio);  // the record's flag is not kept
    // Four samples after the last frame repeat the loop's first ones.
    EXPECT_EQ(samples(back.left, 9), (std::vector<int16_t>{100, -200, 300, -400, 500, -200, 300, -400, 500}));
    // The four extra samples run straight on from loop start 1 and do not wrap at the loop end.
    // The loop covers frames 1 to 3, so the fourth copy is frame 4, the one at the loop end
    // itself.
    EXPECT_EQ(samples(back.right, 9), (std::vector<int16_t>{1, 2, 3, 4, 5, 2, 3, 4, 5}));
    EXPECT_EQ(back.firstZeroCross, 2);

    // A mono file: channels 1 and one run of 350 cells; written and read back.
    TQSampleData mono;
    ASSERT_TRUE(mono.load(path("w16m.wav").c_str()));
    mono.storeAudio = true;
    const std::vector<uint32_t> monoCells = recordOf(mono);
    // Seven head cells, then rate and channel count, then 700 / 2 sample cells, then the name's
    // length and its four characters in one cell.
    ASSERT_EQ(monoCells.size(), 7u + 2u + 350u + 2u);
    EXPECT_EQ(monoCells[8], 1u);
    TQSampleData monoBack;
    ASSERT_EQ(readRecord(monoBack, monoCells).result, 1);
    EXPECT_EQ(monoBack.right, nullptr);
    EXPECT_EQ(samples(monoBack.left, 700), samples(mono.left, 700));
    EXPECT_EQ(monoBack.sampleRate, 48000.0f);
    EXPECT_EQ(monoBack.name, "w16m");

    // Without audio: the record names the file, and reading loads it.
    mono.storeAudio = false;
    // This form has no rate and no channel cell; the path follows the seven head cells directly.
    // The flag in the fourth cell tells a reader which layout comes next.
    std::vector<uint32_t> pathCells = {kMagic, 1, 700, 0, 0, 700, 0};
    addText(pathCells, path("w16m.wav"));
    EXPECT_EQ(recordOf(mono), pathCells);
    ASSERT_EQ(readRecord(back, pathCells).result, 1);
    EXPECT_EQ(back.frames, 700);
    EXPECT_EQ(back.path, path("w16m.wav"));
    EXPECT_EQ(samples(back.left, 701), samples(mono.left, 701));
    EXPECT_FALSE(back.loopOn);

    // A path record "empty": an empty sample, result 1.
    std::vector<uint32_t> emptyPath = {kMagic, 1, 10, 0, 0, 0, 0};
    addText(emptyPath, "empty");
    // The word "empty" in the path's place is not looked up as a file. The 10 frames in the record
    // are not taken over either.
    ASSERT_EQ(readRecord(back, emptyPath).result, 1);
    EXPECT_EQ(back.frames, 0);
    EXPECT_EQ(back.left, nullptr);
    EXPECT_EQ(back.path, "empty");

    // A file that is gone: result 0, the path field holds the record's path.
    std::vector<uint32_t> gone = {kMagic, 1, 10, 0, 0, 0, 0};
    addText(gone, "/no/such/beat.wav");
    ASSERT_EQ(readRecord(back, gone).result, 0);
    EXPECT_EQ(back.path, "/no/such/beat.wav");
    EXPECT_EQ(back.left, nullptr);
    EXPECT_EQ(back.frames, 0);
    // Written again (a preset re-saved while the file is away), it still names the file.
    back.storeAudio = true;
    // The record equals the one read although storeAudio is on and frames is 0. It keeps the flag
    // at 0, the path and even the frame count of 10, so saving does not turn a missing file into
    // an empty sample.
    EXPECT_EQ(recordOf(back), gone);
    // Clearing ends that. The next record has the audio flag of storeAudio, no frames and no path,
    // and it stops after the seven head cells.
    ASSERT_TRUE(back.clear());
    EXPECT_EQ(recordOf(back), (std::vector<uint32_t>{kMagic, 1, 0, 1, 0, 0, 0}));
    back.storeAudio = false;

    // The write-empty record: seven cells, read back as an empty sample.
    s.writeEmpty = true;
    // writeEmpty wins over storeAudio, which is still on in s: the flag cell is 0, and no rate,
    // channel count, samples or text follow.
    EXPECT_EQ(recordOf(s), (std::vector<uint32_t>{kMagic, 1, 0, 0, 0, 0, 0}));
    // The reader gets a sample first, so that the empty record has something to remove.
    fillSmall(back);
    ASSERT_EQ(readRecord(back, recordOf(s)).result, 1);
    EXPECT_EQ(back.frames, 0);
    EXPECT_EQ(back.left, nullptr);

    // An older record: no magic, no version, no rate cell.
    std::vector<uint32_t> older = {3, 1, 0, 3, 0, 1, pair(10, 20), pair(30, 0)};
    addText(older, "old");
    TQSampleData old;
    ASSERT_EQ(readRecord(old, older).result, 1);
    // The filler in the last half cell is 0, yet the fourth sample is 10. The guard is therefore
    // built by the reader from the loop start and not taken from the record.
    EXPECT_EQ(samples(old.left, 4), (std::vector<int16_t>{10, 20, 30, 10}));
    // The layout has no rate to read, so the sample ends up with 44100.
    EXPECT_EQ(old.sampleRate, 44100.0f);
    EXPECT_EQ(old.name, "old");
    EXPECT_EQ(old.right, nullptr);
}

TEST(SampleData, SkippedRecordsConsumeTheCellsOfARead) {
    TQSampleData source;
    fillSmall(source);
    std::vector<std::vector<uint32_t>> records;
    source.storeAudio = true;
    records.push_back(recordOf(source));
    source.storeAudio = false;
    // Only the path field is changed. The five frames stay in the head, while a real read has to
    // load the named file. A skip must consume the same cells without taking over that file.
    source.path = path("w16s.wav");
    records.push_back(recordOf(source));
    source.writeEmpty = true;
    records.push_back(recordOf(source));
    // The sixth cell is the channel count, here 2, so two runs of two cells stand before the name.
    std::vector<uint32_t> older = {3, 1, 0, 3, 0, 2, pair(10, 20), pair(30, 0), pair(1, 2), pair(3, 0)};
    addText(older, "old");
    records.push_back(older);
    records.push_back({kMagic, 1, 4, 1, 0, 0, 0, bitsOf(44100.0f), 0, 1, 0});  // no channels: the name only

    for (size_t k = 0; k < records.size(); ++k) {
        SCOPED_TRACE(k);
        std::vector<uint32_t> cells = records[k];
        // The extra cell makes reading too far visible: both readers have to stop right in front
        // of it.
        cells.push_back(0xC0FFEE);  // what follows the record
        TQSampleData reader, skipper;
        const ReadResult read = readRecord(reader, cells);
        // The skipping object holds a sample with a loop and a name, because leaving an empty
        // object unchanged would prove little.
        fillSmall(skipper);
        skipper.dataChanged = false;
        const Snapshot before(skipper);
        const ReadResult skipped = readRecord(skipper, cells, true);
        EXPECT_EQ(read.result, 1);
        EXPECT_EQ(skipped.result, 1);
        EXPECT_EQ(skipped.consumed, read.consumed);
        EXPECT_EQ(read.consumed, cells.size() - 1);
        EXPECT_EQ(Snapshot(skipper), before);
        // A completed skip still raises dataChanged, although no compared field differs. A refused
        // record leaves it alone.
        EXPECT_TRUE(skipper.dataChanged);
    }
}

TEST(SampleData, DamagedRecordsAreRefusedAndChangeNothing) {
    const uint32_t rate = bitsOf(44100.0f);
    // Each record breaks off or lies about a size at another point. Four frames need two cells a
    // channel, so the three cells after the count in "two channels, one run" cannot hold both
    // runs. 0x7FFFFFFF frames would need 1073741824 cells, and adding 1 to round up already passes
    // the range of a 32-bit int.
    const struct {
        const char* what;
        std::vector<uint32_t> cells;
    } cases[] = {
        {"no cells", {}},
        {"magic only", {kMagic}},
        {"cut in the loop cells", {kMagic, 1, 4, 1}},
        {"negative frames", {kMagic, 1, uint32_t(-1), 1, 0, 0, 0, rate, 1, 0, 0, 0}},
        {"older record, negative frames", {uint32_t(-7), 0, 0, 0, 0, 0}},
        {"huge frames, no cells", {kMagic, 1, 0x7FFFFFFF, 1, 0, 0, 0, rate, 1, 0}},
        {"two channels, one run", {kMagic, 1, 4, 1, 0, 0, 0, rate, 2, 1, 2, 0}},
        {"no channel cell", {kMagic, 1, 4, 1, 0, 0, 0, rate}},
        {"no name", {kMagic, 1, 4, 1, 0, 0, 0, rate, 1, 1, 2}},
        {"name beyond the record", {kMagic, 1, 4, 1, 0, 0, 0, rate, 1, 1, 2, 400, 0}},
        {"no path", {kMagic, 1, 4, 0, 0, 0, 0}},
        {"path beyond the record", {kMagic, 1, 4, 0, 0, 0, 0, 100, 0}},
    };
    for (const auto& c : cases) {
        // Skipping has to check the sizes just as strictly as reading, since it moves the cursor
        // by the same numbers.
        for (bool skip : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (skip ? " (skip)" : ""));
            TQSampleData s;
            fillSmall(s);
            s.dataChanged = false;
            const Snapshot before(s);
            EXPECT_EQ(readRecord(s, c.cells, skip).result, TQSampleData::kReadTruncated);
            EXPECT_EQ(Snapshot(s), before);
            EXPECT_FALSE(s.dataChanged);
        }
    }

    // Loop points outside the frames are brought inside: 0 <= start <= end <= frames.
    const struct {
        // The start gives way to the end. For {3, 1} the end 1 is valid and the start drops to 1;
        // for {2, -9} the end rises to 0 and the start follows it down to 0.
        int start, end;
        bool loopOn;
        int wantStart, wantEnd;
    } loops[] = {{1000, 2000, true, 4, 4}, {-5, 3, true, 0, 3}, {3, 1, false, 1, 1}, {2, -9, true, 0, 0}};
    for (const auto& l : loops) {
        SCOPED_TRACE(l.start);
        std::vector<uint32_t> cells = {kMagic,   1,    4, 1,          uint32_t(l.start), uint32_t(l.end),
                                       l.loopOn, rate, 1, pair(7, 8), pair(9, 10)};
        addText(cells, "x");
        TQSampleData s;
        ASSERT_EQ(readRecord(s, cells).result, 1);
        EXPECT_EQ(s.loopStart, l.wantStart);
        EXPECT_EQ(s.loopEnd, l.wantEnd);
    }
}

TEST(SampleData, LevelOperations) {
    TQSampleData s;
    const short data[] = {16384, -16384, 8192, 100, 1, -3, 0};
    ASSERT_TRUE(s.load(data, nullptr, 7, 44100.0f));
    EXPECT_EQ(s.getMax(), 16384.0f);
    // The target is 0.99 x 32767 = 32439.33, which makes the factor about 1.98. Results are cut
    // toward zero: 8192 gives 16219.67 and becomes 16219, and -3 gives -5.94 and becomes -5.
    s.normalize(1.0f);  // x 32439.33 / 16384
    EXPECT_EQ(samples(s.left, 8),
              (std::vector<int16_t>{32439, -32439, 16219, 197, 1, -5, 0, 16384}));  // guard untouched

    const short silent[] = {0, 0, 0};
    ASSERT_TRUE(s.load(silent, silent, 3, 44100.0f));
    EXPECT_EQ(s.getMax(), 0.0f);
    // The peak is 0, so there is no factor to scale by; silence has to stay silence.
    s.normalize(1.0f);
    EXPECT_EQ(samples(s.left, 4), (std::vector<int16_t>{0, 0, 0, 0}));

    const short l[] = {1000, -1001, 3, -32768}, r[] = {-2000, 40, 5, 7};
    ASSERT_TRUE(s.load(l, r, 4, 44100.0f));
    // The magnitude of -32768 is one more than a 16-bit sample can hold, so the peak has to be
    // worked out in a wider type.
    EXPECT_EQ(s.getMax(), 32768.0f);
    // Halving cuts toward zero on both sides: -1001 gives -500.5 and becomes -500, and 3 becomes
    // 1.
    s.mult(0.5f);  // the guard too
    EXPECT_EQ(samples(s.left, 5), (std::vector<int16_t>{500, -500, 1, -16384, 500}));
    EXPECT_EQ(samples(s.right, 5), (std::vector<int16_t>{-1000, 20, 2, 3, -1000}));
    // Results beyond the range stop at its ends and do not wrap: 500 x 100 = 50000 becomes 32767,
    // and -50000 becomes -32768.
    s.mult(100.0f);
    EXPECT_EQ(samples(s.left, 5), (std::vector<int16_t>{32767, -32768, 100, -32768, 32767}));
    s.cutEnd(3);
    s.cutEnd(0);
    // With no arrays there is nothing to scan or scale. The last two calls only have to return.
    TQSampleData empty;
    EXPECT_EQ(empty.getMax(), 0.0f);
    empty.normalize(1.0f);
    empty.mult(2.0f);
}

TEST(SampleData, LoopPointsOnZeroCrossings) {
    // Rising crossings at 2, 6 and 9; the last negative samples before them at 1, 5 and 8.
    const short data[] = {-3, -1, 2, 5, -4, -2, 6, 1, -1, 3};
    enum Op { Next, Prev, Set };
    // For Next and Prev, a is the position to search from, with -1 for the loop point's current
    // place, and b is unused. For Set, a and b are the wanted start and end. A result that would
    // break the order of the loop is dropped: going back from 7 finds 5, which is not above start
    // 6, so the end stays at 10.
    const struct {
        const char* what;
        int start, end;
        Op op;
        bool forStart;
        int a, b;
        int wantStart, wantEnd;
    } cases[] = {
        {"next start from the current", 0, 5, Next, true, -1, 0, 2, 5},
        {"next start beyond the loop end stays", 3, 5, Next, true, -1, 0, 3, 5},
        {"next end", 3, 5, Next, false, -1, 0, 3, 6},
        {"next from a negative position", 0, 10, Next, true, -7, 0, 2, 10},
        {"next from the last frame", 0, 10, Next, true, 10, 0, 0, 10},
        {"prev start", 0, 10, Prev, true, 9, 0, 8, 10},
        {"prev end from the current", 2, 10, Prev, false, -1, 0, 2, 8},
        {"prev end", 2, 10, Prev, false, 7, 0, 2, 5},
        {"prev end not above the start", 6, 10, Prev, false, 7, 0, 6, 10},
        {"set", 0, 10, Set, true, 0, 7, 2, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TQSampleData s;
        ASSERT_TRUE(s.load(data, nullptr, 10, 44100.0f));
        EXPECT_EQ(s.firstZeroCross, 2);
        // The loop is set after the load because loading moves the loop end. The search itself
        // works on the loaded samples.
        s.loopStart = c.start;
        s.loopEnd = c.end;
        if (c.op == Next)
            s.nextZero(c.forStart, c.a);
        if (c.op == Prev)
            s.prevZero(c.forStart, c.a);
        // Both points move forward to a rising crossing: 0 goes to 2, and 7 goes to 9.
        if (c.op == Set)
            s.setLoop(c.a, c.b);
        EXPECT_EQ(s.loopStart, c.wantStart);
        EXPECT_EQ(s.loopEnd, c.wantEnd);
    }
}

TEST(SampleData, CutsKeepTheGuardAndRefuseWhatDoesNotFit) {
    const short l[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, r[] = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10};
    // A cut of nothing, of a negative count, of the whole sample or of more than it holds is
    // refused. Only 3 of the 10 frames can really go.
    for (int n : {0, -3, 10, 11, 3}) {
        SCOPED_TRACE(n);
        TQSampleData s;
        s.name = "cut";
        ASSERT_TRUE(s.load(l, r, 10, 32000.0f));
        s.loopStart = 2;
        s.loopEnd = 9;
        const bool fits = n == 3;
        s.cutEnd(n);
        EXPECT_EQ(s.frames, fits ? 7 : 10);
        EXPECT_EQ(s.framesFloat, float(s.frames));
        // The loop end 9 would lie beyond the seven frames left, so it is pulled back to 7. The
        // guard has to be written again too, since position 7 held the sample 8 before the cut.
        EXPECT_EQ(s.loopEnd, fits ? 7 : 9);
        EXPECT_EQ(s.left[s.frames], 1);  // the guard repeats the first sample
        EXPECT_EQ(s.right[s.frames], -1);

        // The load brings back all ten frames, so that cutStart is tested apart from the cutEnd
        // above.
        ASSERT_TRUE(s.load(l, r, 10, 32000.0f));
        s.cutStart(n);
        ASSERT_EQ(s.frames, fits ? 7 : 10);
        const std::vector<int16_t> cut = {4, 5, 6, 7, 8, 9, 10, 4}, whole = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1};
        // Cutting three frames from the front makes 4 the first sample, so the guard must change
        // from 1 to 4 as well.
        EXPECT_EQ(samples(s.left, s.frames + 1), fits ? cut : whole);
        EXPECT_EQ(s.right[0], fits ? -4 : -1);
        EXPECT_EQ(s.sampleRate, 32000.0f);
        EXPECT_EQ(s.name, "cut");
    }
}

TEST(SampleData, CrossfadeBlendsTheLoopEndIntoTheMaterialBeforeTheLoop) {
    // The value 77 fills everything outside the two blended stretches. Frames 4 to 7 lie right
    // before the loop start at 8, and frames 12 to 15 are the last four before the loop end at 16.
    std::vector<short> l(20, 77), r(20, 77);
    for (int i = 4; i < 8; ++i)
        l[size_t(i)] = 1000, r[size_t(i)] = -1000;
    for (int i = 12; i < 16; ++i)
        l[size_t(i)] = 0, r[size_t(i)] = 0;
    Messages m;
    TQSampleData s;
    s.name = "pad";
    ASSERT_TRUE(s.load(l.data(), r.data(), 20, 44100.0f));
    s.loopStart = 8;
    s.loopEnd = 16;
    s.xfade(4);
    // The share of the earlier material grows by a quarter each frame: 1000 x 0/4, 1/4, 2/4 and
    // 3/4. Playback that jumps from 15 back to 8 then arrives much as it would from frame 7.
    EXPECT_EQ(samples(s.left + 12, 4), (std::vector<int16_t>{0, 250, 500, 750}));
    EXPECT_EQ(samples(s.right + 12, 4), (std::vector<int16_t>{0, -250, -500, -750}));
    EXPECT_EQ(samples(s.left + 4, 4), (std::vector<int16_t>{1000, 1000, 1000, 1000}));
    EXPECT_TRUE(m.rec.calls().empty());

    // Sizes that do not fit: above the loop start, above the loop's length. Nothing changes.
    const std::vector<int16_t> before = samples(s.left, 21);
    // With the end at 20 the loop has 12 frames and could hold a fade of 9. Only the 8 frames
    // before the start are too few, so this call tests that limit alone.
    s.loopEnd = 20;
    s.xfade(9);
    // Now the 8 frames before the start are enough for a fade of 4, but the loop from 8 to 10 has
    // only two.
    s.loopEnd = 10;
    s.xfade(4);
    ASSERT_EQ(m.rec.calls().size(), 2u);
    EXPECT_EQ(m.rec.calls()[0].text, "xfade problem: loops: 8, loope :20 xfadesize 9 samplesize:20 name:pad");
    EXPECT_EQ(m.rec.calls()[1].text, "xfade problem: loops: 8, loope :10 xfadesize 4 samplesize:20 name:pad");
    EXPECT_EQ(samples(s.left, 21), before);
    // Size 0 on a loaded sample changes nothing and sends no message, as the count of three
    // further down shows.
    s.xfade(0);
    EXPECT_EQ(samples(s.left, 21), before);

    // A very long name: the message is cut, nothing overflows.
    s.name = std::string(20000, 'n');
    s.xfade(100);
    ASSERT_EQ(m.rec.calls().size(), 3u);
    EXPECT_EQ(m.rec.calls()[2].text.size(), 8191u);
    // Searching backward from position 0 can match only at the very start, so this compares the
    // beginning of the message.
    EXPECT_EQ(m.rec.calls()[2].text.rfind("xfade problem: loops: 8, loope :10 xfadesize 100 samplesize:20 name:nnn", 0),
              0u);
    TQSampleData empty;
    empty.xfade(0);  // no data: the message
    EXPECT_EQ(m.rec.calls().size(), 4u);
}

TEST(SampleData, SaveWritesTheLeftChannelAsA16BitStereoWave) {
    const fs::path dir = tqtest::makeTempDir("save");
    TQSampleData s;
    const short l[] = {32767, -32768, 16384, -1, 1, 0, 12345, -12345, 100};
    // The constant right channel would stand out in the file if it were written: both output
    // channels must carry the left one.
    const short r[] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
    s.name = "beat";
    // The sample's own rate is 22050, while the saved file is expected to say 44100: save() does
    // not pass the sample's rate on.
    ASSERT_TRUE(s.load(l, r, 9, 22050.0f));
    ASSERT_TRUE(s.save(dir.c_str()));
    const std::string file = (dir / "beat.wav").string();
    ASSERT_TRUE(fs::exists(file));
    const tqtest::CommandResult info = tqtest::runCommand("sndfile-info " + tqtest::shellQuote(file) + " 2>&1");
    EXPECT_NE(info.out.find("Channels    : 2"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Sample Rate : 44100"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Frames      : 9"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Format      : 0x00010002"), std::string::npos) << info.out;
    // Each sample x 1/32768 x 32767, truncated (computed with python3's float32).
    const std::vector<int16_t> want = {32766, -32767, 16383, 0, 0, 0, 12344, -12344, 99};
    const tqtest::CommandResult raw =
        tqtest::runCommand("sox " + tqtest::shellQuote(file) + " -t raw -e signed -b 16 -L -");
    // Nine frames of two channels at two bytes each make 36 bytes. The check is fatal because the
    // copy below reads exactly that many.
    ASSERT_EQ(raw.out.size(), 36u);
    std::vector<int16_t> got(18);
    std::memcpy(got.data(), raw.out.data(), 36);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(got[2 * i], want[i]) << i;
        EXPECT_EQ(got[2 * i + 1], want[i]) << i;
    }

    // A name read from a record holds separators and dots: they are dropped, the file stays in the folder.
    s.name = "../up/./.hidden";
    // The separators go first, leaving "..up..hidden", and then the dots at the front. Dots inside
    // the name stay. The folder is passed with a trailing slash here and without one above; both
    // must work.
    ASSERT_TRUE(s.save((dir.string() + "/").c_str()));
    EXPECT_TRUE(fs::exists(dir / "up..hidden.wav"));
    // Counting the entries shows that the folder holds just the two expected files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    s.name = "/../..";
    // Nothing is left of this name once separators and dots are gone, so there is no file to
    // write.
    EXPECT_FALSE(s.save(dir.c_str()));
    s.name = "beat";
    EXPECT_FALSE(s.save((dir / "missing").c_str()));
    EXPECT_FALSE(s.save(nullptr));
    TQSampleData empty;
    EXPECT_FALSE(empty.save(dir.c_str()));
    // The refused saves must not leave a file behind either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST(SampleData, ReplacementsGiveUpWhenTheAudioSideHoldsOn) {
    platform::runloop::ManualSleeper sleeper;
    // The waits inside TQSampleData now go to the manual sleeper, whose total can be read. The
    // previous sleeper is put back at the end, before this local one is destroyed.
    platform::runloop::Sleeper* previous = platform::runloop::setSleeper(&sleeper);
    TQSampleData s;
    fillSmall(s);
    s.path = "kept";
    // Seven cells of an empty record and one that does not belong to it, to see where a read that
    // gives up leaves the cursor.
    std::vector<uint32_t> record = {kMagic, 1, 0, 0, 0, 0, 0, 0xC0FFEE};
    {
        // The guard lives until the end of this block, so each operation in it finds the data held
        // and has to wait for its whole limit.
        TQSampleData::ReadGuard voice(s);
        ASSERT_TRUE(voice.available());
        const Snapshot before(s);
        int64_t waited = 0;
        // Called right after each operation. It measures only the time slept since the last call,
        // and it checks that the loading flag is down again; left up, it would turn later guards
        // away.
        auto gaveUp = [&](const char* what) {
            SCOPED_TRACE(what);
            EXPECT_EQ(sleeper.totalMs() - waited, 2000);  // 2000 polls of 1 ms
            waited = sleeper.totalMs();
            EXPECT_FALSE(s.loading.load());
            EXPECT_EQ(Snapshot(s), before);
        };
        EXPECT_FALSE(s.load(path("w16s.wav").c_str()));
        gaveUp("file load");
        const short l[] = {1, 2};
        EXPECT_FALSE(s.load(l, l, 2, 44100.0f));
        gaveUp("buffer load");
        EXPECT_FALSE(s.clear());
        gaveUp("clear");
        const ReadResult r = readRecord(s, record);
        EXPECT_EQ(r.result, 0);
        // The cursor has to pass the record even though its contents were not taken over, or
        // whatever follows it in the chunk would be read from the wrong cell.
        EXPECT_EQ(r.consumed, 7u);  // the record's cells, as a skipped read
        gaveUp("read");
        s.cutEnd(2);
        gaveUp("cut");
        s.normalize(1.0f);
        gaveUp("normalize");
    }
    // A guard made while a replacement is under way lets go at once.
    s.loading.store(true);
    {
        TQSampleData::ReadGuard voice(s);
        EXPECT_FALSE(voice.available());
        // A guard that was turned away must not leave inUse raised, since the replacement waits
        // for that flag to fall.
        EXPECT_FALSE(s.inUse.load());
    }
    s.loading.store(false);
    const int64_t calls = sleeper.calls();
    EXPECT_TRUE(s.clear());
    // With no guard alive, the replacement goes ahead without a single sleep.
    EXPECT_EQ(sleeper.calls(), calls);  // nothing to wait for
    EXPECT_EQ(s.frames, 0);
    platform::runloop::setSleeper(previous);
}

// Run under ThreadSanitizer by scripts/test-tsan: a voice plays the left array through the guard
// while the editor loads, clears, reads records and cuts.
TEST(SampleDataThreads, VoiceReadsWhileTheEditorReplaces) {
    TQSampleData s;
    ASSERT_TRUE(s.load(path("w16s.wav").c_str()));
    TQSampleData stored;
    ASSERT_TRUE(stored.load(path("w16m.wav").c_str()));
    stored.storeAudio = true;
    // Both records are made before the thread starts, from an object the voice does not touch.
    // Inside the rounds only s is shared.
    const std::vector<uint32_t> withAudio = recordOf(stored);
    stored.storeAudio = false;
    const std::vector<uint32_t> withPath = recordOf(stored);
    std::vector<short> buffer(3000);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = short(int(i % 200) * 100 - 10000);

    std::atomic<bool> done{false};
    std::atomic<long> reads{0}, misses{0}, badGuards{0}, sink{0};
    std::thread voice([&] {
        long sum = 0;
        while (!done.load()) {
            // A new guard each time round is released at the end of the pass, also on continue,
            // which gives the editor its chance to replace.
            TQSampleData::ReadGuard guard(s);
            if (!guard) {
                misses.fetch_add(1);
                std::this_thread::yield();
                continue;
            }
            // The count and the pointer are read only under the guard, so they belong to the same
            // sample. A pointer fetched before it could refer to an array already replaced.
            const int n = s.frames;
            const int16_t* left = s.left;
            if (left != nullptr) {
                for (int i = 0; i <= n; ++i)
                    sum += left[i];
                // The loop reads one sample past the last frame, and this comparison shows whether
                // array and count fit together. It relies on the operations in the rounds keeping
                // the guard equal to the first sample; mult scales both, whereas normalize leaves
                // the guard as it was.
                if (left[n] != left[0])
                    badGuards.fetch_add(1);
            }
            reads.fetch_add(1);
        }
        // Handing the sum out keeps the reads of the samples from being dropped as unused work.
        sink.store(sum);
    });
    // The voice reads before the editor starts replacing: on a loaded machine its thread may
    // otherwise first run after the last round.
    EXPECT_TRUE(tqtest::waitUntil([&] { return reads.load() > 0; })) << "the voice never read";
    for (int round = 0; round < 150; ++round) {
        ASSERT_TRUE(s.load(path(round % 2 ? "w16s.wav" : "a16m.aiff").c_str()));
        s.cutEnd(100);
        s.cutStart(50);
        ASSERT_EQ(readRecord(s, withAudio).result, 1);
        // Sizes run from 3000 down to 2851 frames, and one round in three loads mono, so arrays of
        // changing size and a right channel that comes and goes are replaced under the voice.
        ASSERT_TRUE(s.load(buffer.data(), round % 3 ? buffer.data() : nullptr, int(buffer.size()) - round, 44100.0f));
        s.cutEnd(7);
        ASSERT_TRUE(s.clear());
        ASSERT_EQ(readRecord(s, withPath).result, 1);
        s.mult(0.5f);
    }
    // This must come before the join, since the voice leaves its loop only when it sees the flag.
    done.store(true);
    voice.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(badGuards.load(), 0);
}
