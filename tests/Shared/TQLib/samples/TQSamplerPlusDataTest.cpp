// The sampler's data source: file loads with the analysis cache, the hand-over with the voices, and
// the record with its searches for moved files.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/TQChunk.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "samples/TQSamplerPlusData.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Puts the low byte first whatever the host's byte order, as RIFF needs; put32 relies on this and
// sends its low half first. For example 0x1234 becomes the bytes 34 12.
void put16(std::string& b, uint16_t v) {
    b += char(v & 0xff);
    b += char(v >> 8);
}
void put32(std::string& b, uint32_t v) {
    put16(b, uint16_t(v & 0xffff));
    put16(b, uint16_t(v >> 16));
}

// A 16-bit PCM WAV file; channel c of frame i holds value(i, c).
template <typename F>
void writeWav(const fs::path& file, uint32_t frames, uint32_t rate, int channels, F value) {
    // The samples are built before the header because both size fields depend on their byte count.
    // Each value passes through int16_t, so value() must stay within -32768 to 32767 or it wraps.
    std::string data;
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            put16(data, uint16_t(int16_t(value(i, c))));
    std::string b = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header give 36, plus the samples. These are always an even number of
    // bytes, so no pad byte is needed.
    put32(b, uint32_t(36 + data.size()));
    b += "WAVEfmt ";
    put32(b, 16);
    put16(b, 1);
    put16(b, uint16_t(channels));
    put32(b, rate);
    put32(b, rate * 2 * uint32_t(channels));
    put16(b, uint16_t(2 * channels));
    put16(b, 16);
    b += "data";
    put32(b, uint32_t(data.size()));
    fs::create_directories(file.parent_path());
    tqtest::writeFile(file, b + data);
}

// A mono file repeating a 100-frame sine.
void writeTone(const fs::path& file, uint32_t frames, uint32_t rate = 44100) {
    writeWav(file, frames, rate, 1,
             [](uint32_t i, int) { return int(16000 * std::sin(2 * M_PI * (i % 100) / 100.0)); });
}

std::string readAll(const fs::path& p) { return tqtest::readFile(p); }

class SamplerData : public ::testing::Test {
protected:
    void SetUp() override {
        TQLIB::setApplicationName("Morvelin");
        // A new folder for each test, so a cache written by one test can't be picked up by
        // another.
        dir = tqtest::makeTempDir("samples");
    }
    fs::path dir;
};

}  // namespace

// With analysis on, a file needs more than 3648 frames at 44100 and more than twice that, 7296, at
// 96000. Modes 4 and 5 skip the analysis, so even 100 frames load, while mode 1 refuses the same
// length.
TEST_F(SamplerData, ShortestFileTheAnalysisTakes) {
    struct Case {
        uint32_t frames, rate;
        int32_t mode;
        bool loads;
    };
    // clang-format off
    const Case cases[] = {
        {3648, 44100, 0, false}, {3649, 44100, 0, true},  {3648, 48000, 0, false},
        {7296, 96000, 0, false}, {7297, 96000, 0, true},  {100, 44100, 4, true},
        {100, 44100, 5, true},   {100, 44100, 1, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.rate) + " mode " +
                     std::to_string(c.mode));
        // Frames, rate and mode all go into the name, because the cache name is derived from it
        // and two cases must not share a cache.
        const fs::path file = dir / ("t" + std::to_string(c.frames) + "_" + std::to_string(c.rate) + "_" +
                                     std::to_string(c.mode) + ".wav");
        writeTone(file, c.frames, c.rate);
        TQSamplerPlusData d;
        d.analysisMode = c.mode;
        EXPECT_EQ(d.loadFile(file.c_str(), false, nullptr), c.loads);
        EXPECT_EQ(d.ready.load(), c.loads ? 1 : 0);
        // A refused file must leave no sample buffer behind, and nothing further is defined to
        // check.
        if (!c.loads) {
            EXPECT_EQ(d.left, nullptr);
            continue;
        }
        EXPECT_EQ(d.frames, c.frames);
        EXPECT_EQ(d.fileRate, c.rate);
        EXPECT_EQ(d.playStart, 0u);
        EXPECT_EQ(d.playEnd, c.frames);
        fs::path cache = file;
        cache.replace_extension(".tqaf");
        if (c.mode >= 4) {
            EXPECT_EQ(d.cycleMap, nullptr);
            EXPECT_FALSE(fs::exists(cache));
        } else {
            ASSERT_NE(d.cycleMap, nullptr);
            // One 4-byte entry for each frame and one more at the end: 3649 frames give 3650
            // entries, or 14600 bytes.
            EXPECT_EQ(fs::file_size(cache), (uint64_t(c.frames) + 1) * 4);
        }
    }
}

TEST_F(SamplerData, AnalysisIsCachedBesideTheFile) {
    const fs::path file = dir / "Tone.wav", cache = dir / "Tone.tqaf";
    writeTone(file, 20000);
    TQSamplerPlusData d;
    ASSERT_TRUE(d.loadFile(file.c_str(), false, nullptr));
    EXPECT_EQ(d.analysesRun, 1u);
    EXPECT_EQ(d.cachePath, cache.string());
    // The cache holds the map as little-endian values, frames + 1 of them.
    const std::string bytes = readAll(cache);
    ASSERT_EQ(bytes.size(), 20001u * 4);
    // An entry holds the first frame of the cycle that its index falls in. With the 100-frame
    // tone, 150 maps to 100 and 10050 to 10000.
    for (uint32_t k : {0u, 150u, 10050u}) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + k * 4, 4);
        EXPECT_EQ(v, d.cycleMap[k]);
        EXPECT_EQ(v, k / 100 * 100);
    }

    // A second load reads the cache.
    ASSERT_TRUE(d.loadFile(file.c_str(), false, nullptr));
    // The counter is the evidence that the cache was used: the map would look the same after a
    // second analysis.
    EXPECT_EQ(d.analysesRun, 1u);
    EXPECT_EQ(d.cycleMap[150], 100u);

    // No cache, or one that does not fit the sample: analysed again and rewritten.
    std::string beyond = bytes;
    // Valid entries run from 0 to 19999, so 20000 is the smallest one out of range. Using it
    // unchecked would index past the last frame.
    const uint32_t big = 20000;
    std::memcpy(beyond.data() + 5 * 4, &big, 4);
    // In order: no file at all, one entry short, one entry too many, and the right length with a
    // bad entry. The last can't be caught by size, so the loader has to look at the values too.
    const std::string damaged[] = {"", bytes.substr(0, bytes.size() - 4), bytes + std::string(4, '\0'), beyond};
    uint32_t runs = 1;
    for (const std::string& content : damaged) {
        fs::remove(cache);
        if (!content.empty())
            tqtest::writeFile(cache, content);
        ASSERT_TRUE(d.loadFile(file.c_str(), false, nullptr));
        // runs is raised before the comparison, so the four passes expect 2, 3, 4 and 5 analyses:
        // each damaged cache costs exactly one.
        EXPECT_EQ(d.analysesRun, ++runs);
        EXPECT_EQ(readAll(cache), bytes);
        for (uint64_t k = 0; k < d.frames; ++k)
            ASSERT_LT(d.cycleMap[k], d.frames);
    }

    // A cache that cannot be written only costs the next analysis.
    fs::remove(cache);
    // A folder under the cache's name can neither be read nor overwritten as a file, which makes
    // both steps fail without touching permissions.
    fs::create_directory(cache);
    ASSERT_TRUE(d.loadFile(file.c_str(), false, nullptr));
    EXPECT_EQ(d.cycleMap[150], 100u);
}

TEST_F(SamplerData, ChannelsAndSixteenBitCopies) {
    const fs::path mono = dir / "mono.wav", stereo = dir / "stereo.wav";
    writeWav(mono, 4000, 44100, 1, [](uint32_t i, int) { return int(i % 200) * 100 - 10000; });
    writeWav(stereo, 4000, 44100, 2, [](uint32_t i, int c) { return c == 0 ? 16384 : -32768 + int(i % 3); });
    TQSamplerPlusData d;
    // Mode 4 leaves out the analysis, so these signals need not have cycles it could find.
    d.analysisMode = 4;
    ASSERT_TRUE(d.loadFile(mono.c_str(), true, nullptr));
    // Mono data share one float buffer between both channels, so writing through one pointer
    // changes the other and the memory must be released just once. The 16-bit copies are separate
    // buffers even for mono.
    EXPECT_EQ(d.right, d.left);
    ASSERT_NE(d.left16, nullptr);
    ASSERT_NE(d.right16, nullptr);
    EXPECT_NE(d.left16, d.right16);
    // Frame 0 holds -10000, which scales to -9999.69 and becomes -9999; rounding would give
    // -10000. Frame 199 holds 9900 and becomes 9899.
    for (uint32_t i = 0; i < 4000; ++i) {
        // value / 32768 x 32767, truncated toward zero
        const int want = int(float(int((i % 200) * 100) - 10000) / 32768.0f * 32767.0f);
        ASSERT_EQ(d.left16[i], want) << i;
        ASSERT_EQ(d.right16[i], want) << i;
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d.left) % 16, 0u);
    EXPECT_EQ(d.left[4000], 0.0f);  // the spare behind the last frame

    ASSERT_TRUE(d.loadFile(stereo.c_str(), true, nullptr));
    EXPECT_NE(d.right, d.left);
    EXPECT_EQ(d.left[10], 0.5f);
    // Frame 9 has i % 3 == 0, so its stored value is -32768, the one that maps to exactly -1.0.
    EXPECT_EQ(d.right[9], -1.0f);
    EXPECT_EQ(d.right16[9], -32767);  // -1.0 x 32767

    // Conversion limits: clipped, truncated toward zero, NaN as silence.
    float l[5] = {2.0f, -2.0f, 0.50001f, -0.99999f, std::nanf("")};
    float r[5] = {0.0f, 1.0f, -1.0f, 1e-6f, 0.25f};
    short ol[5], orr[5];
    float* in[2] = {l, r};
    short* out[2] = {ol, orr};
    TQSamplerPlusData::Float32_To_Int16(out, in, 5);
    // 0.50001 scales to 16383.8 and becomes 16383, and -0.99999 scales to -32766.7 and becomes
    // -32766. An input of -1.0 gives -32767; -32768 appears here only through clipping, from -2.0.
    const short wantL[5] = {32767, -32768, 16383, -32766, 0};
    const short wantR[5] = {0, 32767, -32767, 0, 8191};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ol[i], wantL[i]) << i;
        EXPECT_EQ(orr[i], wantR[i]) << i;
    }
}

TEST_F(SamplerData, FailedLoadsNameTheirCause) {
    TQSamplerPlusData d;
    d.analysisMode = 4;
    // Without a path there is no file to name, so the text keeps its "Load Sample" wording instead
    // of reporting something missing.
    EXPECT_FALSE(d.loadFile(nullptr, false, nullptr));
    EXPECT_FALSE(d.loadFile("", false, nullptr));
    EXPECT_EQ(d.name, "Load Sample");
    EXPECT_FALSE(d.loadFile((dir / "gone.wav").c_str(), false, nullptr));
    // The name field doubles as the error text and carries the file name without folder or
    // extension. A file that exists but can't be decoded gets the same "not found:" wording below.
    EXPECT_EQ(d.name, "not found:gone");
    EXPECT_EQ(d.ready.load(), 0);

    // Not a sound file at all.
    tqtest::writeFile(dir / "text.wav", "hello");
    EXPECT_FALSE(d.loadFile((dir / "text.wav").c_str(), false, nullptr));
    EXPECT_EQ(d.name, "not found:text");
    EXPECT_EQ(d.left, nullptr);
}

TEST_F(SamplerData, InactiveSourceKeepsOnlyTheLengthUntilActivated) {
    const fs::path file = dir / "Tone.wav";
    writeTone(file, 5000, 48000);
    int calls = 0;
    // The lambda captures nothing so that it converts to a plain function pointer; the counter
    // reaches it through the void pointer. The callback is declared before the source that points
    // to it and so outlives it.
    TQSamplerPlusChangeCallback callback{[](void* n) { ++*static_cast<int*>(n); }, &calls};
    TQSamplerPlusData d;
    d.changeCallback = &callback;
    d.setActive(false);
    // The load counts as a success although no samples are kept: length and rate are known and the
    // callback fires, but ready stays 0.
    ASSERT_TRUE(d.loadFile(file.c_str(), false, nullptr));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(d.frames, 5000u);
    EXPECT_EQ(d.fileRate, 48000u);
    EXPECT_EQ(d.left, nullptr);
    EXPECT_EQ(d.ready.load(), 0);
    // Activation brings in the samples from the file named earlier, with no second loadFile by the
    // caller, and reports the change again.
    d.setActive(true);
    EXPECT_EQ(calls, 2);
    EXPECT_NE(d.left, nullptr);
    EXPECT_EQ(d.ready.load(), 1);
    d.setActive(false);
    EXPECT_EQ(d.left, nullptr);
    EXPECT_EQ(d.cycleMap, nullptr);
    EXPECT_EQ(d.ready.load(), 0);
}

TEST_F(SamplerData, HandOverWaitsForTheVoiceAndGivesUpAfterTwoSeconds) {
    const fs::path file = dir / "Tone.wav";
    writeTone(file, 5000);
    TQSamplerPlusData d;
    // The readers are created here, before the load, because the load then fills in their lengths
    // and pointers. Two units give 32 readers and 2 countdowns.
    d.init(2);
    ASSERT_TRUE(d.loadFile(file.c_str(), false, nullptr));
    EXPECT_EQ(d.readers.size(), 32u);
    EXPECT_EQ(d.countdowns.size(), 2u);
    for (const TQGrainReadKN& r : d.readers) {
        EXPECT_EQ(r.sampleLength, 5000);
        // Both lengths must follow the loaded file; a reader keeping an older, longer one could
        // run past the end of the new buffer.
        EXPECT_EQ(r.secondSampleLength, 5000);
        EXPECT_EQ(r.left, d.left);
        EXPECT_EQ(r.table, TQDSPWindow::sinewindow);
        EXPECT_FALSE(r.active);
    }
    float* const old = d.left;

    // A voice that lets go after 50 ms: the load waits for it.
    d.inUse.store(1);
    std::thread voice([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        d.inUse.store(0);
    });
    EXPECT_TRUE(d.loadFile(file.c_str(), false, nullptr));
    voice.join();

    // A voice that never lets go: the load fails after 2000 ms, the data stay, not ready.
    const float* held = d.left;
    d.inUse.store(1);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(d.loadFile(file.c_str(), false, nullptr));
    const auto waited = std::chrono::steady_clock::now() - t0;
    // Only the lower bound is checked, so a slow machine can't fail the test, and the steady clock
    // is immune to changes of the system time.
    EXPECT_GE(waited, std::chrono::milliseconds(2000));
    // The voice may still be reading, so giving up must not free or swap the old buffer. Clearing
    // ready marks the data as unusable without touching the memory.
    EXPECT_EQ(d.left, held);
    EXPECT_EQ(d.ready.load(), 0);
    // Ownership passes only when setData succeeds. After a refusal the buffer still belongs to the
    // caller, who frees it here; the accepted buffer further down is not freed by the test.
    float* mine = TQSamplerPlusData::allocChannel(10);
    EXPECT_FALSE(d.setData(mine, nullptr, 10, 44100));  // not taken
    TQSamplerPlusData::freeChannel(mine);
    d.inUse.store(0);
    (void)old;

    // Buffers handed in: no map, readers prepared.
    float* l = TQSamplerPlusData::allocChannel(300);
    for (int i = 0; i < 300; ++i)
        l[i] = float(i);
    ASSERT_TRUE(d.setData(l, nullptr, 300, 22050));
    EXPECT_EQ(d.ready.load(), 1);
    // A null right channel means mono, so right is pointed at the left buffer, just as after
    // loading a mono file.
    EXPECT_EQ(d.right, l);
    EXPECT_EQ(d.cycleMap, nullptr);
    EXPECT_EQ(d.frames, 300u);
    EXPECT_EQ(d.playEnd, 300u);
    EXPECT_EQ(d.fileRate, 22050u);
    EXPECT_EQ(d.readers[17].sampleLength, 300);
}

// ---- record ----

class SamplerRecord : public SamplerData {
protected:
    void SetUp() override {
        // The base version has to run first: it creates dir, which these tests use as a place
        // outside the content folder.
        SamplerData::SetUp();
        content = tqtest::makeTempDir("content");
        ASSERT_TRUE(setkeyvalue("contentpath", content.c_str()));
    }

    // A written record, read into a fresh source; the read's result.
    int reread(TQSamplerPlusData& from, TQSamplerPlusData& into, TQChunk* collect = nullptr) {
        TQChunk c;
        // Writing takes two passes. The first only moves the cursor, whose end position is the
        // size to allocate; the second starts again at 0 and stores the fields.
        c.setCountOnly(true);
        from.write(c);
        c.allocate(c.getCursor());
        c.setCursor(0);
        from.write(c);
        const size_t bytes = c.getByteSize();
        c.setCursor(0);
        // Reading through the caller's chunk lets its collectFileLists flag take effect and leaves
        // the used and missing lists where the test can inspect them.
        if (collect != nullptr) {
            collect->setData(c.getCells(), bytes);
            collect->setCursor(0);
            return into.read(*collect, false);
        }
        return into.read(c, false);
    }

    fs::path content;
};

TEST_F(SamplerRecord, PathRelativeToTheSamplesFolderFollowsTheContentFolder) {
    const fs::path file = content / "Samples" / "Pads" / "Air.wav";
    writeTone(file, 5000);
    TQSamplerPlusData d;
    ASSERT_TRUE(d.loadFile(file.c_str(), false, nullptr));
    EXPECT_EQ(d.folder, "Pads");

    TQChunk c;
    c.setCountOnly(true);
    d.write(c);
    c.allocate(c.getCursor());
    c.setCursor(0);
    d.write(c);
    c.setCursor(0);
    // The field order is tag, version, then path. The tag lets a reader reject foreign records
    // before it interprets anything else.
    EXPECT_EQ(c.getInt(), 0x736D7070);
    EXPECT_EQ(c.getInt(), 2);
    std::string stored;
    ASSERT_TRUE(c.getString(stored));
    EXPECT_EQ(stored, "Pads/Air.wav");

    // Another machine: another content folder holding the same sample.
    const fs::path other = tqtest::makeTempDir("other");
    writeTone(other / "Samples" / "Pads" / "Air.wav", 5000);
    // With the old folder gone, the read can succeed only by resolving the relative path against
    // the new content folder.
    fs::remove_all(content);
    // This time the setting ends in a slash, while SetUp stores it without one. The exact
    // comparison of e.path below shows that neither form produces a doubled or missing separator.
    ASSERT_TRUE(setkeyvalue("contentpath", (other.string() + "/").c_str()));
    TQSamplerPlusData e;
    c.setCursor(0);
    EXPECT_EQ(e.read(c, false), 1);
    EXPECT_EQ(e.path, (other / "Samples" / "Pads" / "Air.wav").string());
    EXPECT_EQ(e.ready.load(), 1);

    // Outside the samples folder the full path is stored; no path is "empty".
    TQSamplerPlusData f, g;
    // A source that never loaded anything still writes a valid record, and reading it gives 1, not
    // the 0 that stands for a lost file.
    EXPECT_EQ(reread(f, g), 1);
    EXPECT_EQ(g.path, "");
    writeTone(dir / "Out.wav", 5000);
    ASSERT_TRUE(f.loadFile((dir / "Out.wav").c_str(), false, nullptr));
    EXPECT_EQ(reread(f, g), 1);
    EXPECT_EQ(g.path, (dir / "Out.wav").string());
}

TEST_F(SamplerRecord, MovedFileIsFoundInTheSearchFoldersButNeverItsCache) {
    const fs::path library = tqtest::makeTempDir("library");
    ASSERT_TRUE(setkeyvalue("SamplesPath", library.c_str()));
    writeTone(content / "Samples" / "Bell.wav", 5000);
    TQSamplerPlusData d;
    ASSERT_TRUE(d.loadFile((content / "Samples" / "Bell.wav").c_str(), false, nullptr));

    // The file moves deep into the library; a valid WAV named Bell.tqaf lies higher up.
    writeTone(library / "Bell.tqaf", 5000);
    writeTone(library / "a" / "b" / "Bell.wav", 5000);
    // Only the sound file goes; the cache that the load wrote beside it stays in the content
    // folder. The source still remembers the old path, which is what reread writes.
    fs::remove(content / "Samples" / "Bell.wav");
    TQSamplerPlusData e;
    TQChunk lists;
    lists.collectFileLists = true;
    EXPECT_EQ(reread(d, e, &lists), 1);
    EXPECT_EQ(e.path, (library / "a" / "b" / "Bell.wav").string());
    // The list gets the path where the file was found, not the stale one from the record.
    EXPECT_EQ(lists.usedFiles, std::vector<std::string>{e.path});
    EXPECT_TRUE(lists.missingFiles.empty());

    // Then nowhere: result 0, and the name goes on the missing list only while it is collected.
    fs::remove_all(library / "a");
    TQSamplerPlusData f;
    TQChunk quiet;
    EXPECT_EQ(reread(d, f, &quiet), 0);
    EXPECT_TRUE(quiet.missingFiles.empty());
    TQChunk collecting;
    collecting.collectFileLists = true;
    EXPECT_EQ(reread(d, f, &collecting), 0);
    EXPECT_EQ(collecting.missingFiles, std::vector<std::string>{"Bell"});
    EXPECT_TRUE(collecting.usedFiles.empty());
}

TEST_F(SamplerRecord, SearchSurvivesFolderLoops) {
    const fs::path library = tqtest::makeTempDir("loops");
    fs::create_directories(library / "x");
    // The link leads back to the library's root, so following it blindly would give x/up/x/up and
    // so on without end. The search below has to finish with a plain false.
    fs::create_directory_symlink(library, library / "x" / "up");
    ASSERT_TRUE(setkeyvalue("NoisesPath", library.c_str()));
    TQSamplerPlusData d;
    EXPECT_FALSE(d.findAndLoadFile(library.string() + "/", "Nothing", true, nullptr));
    // A file beyond the link is still found once.
    writeTone(library / "x" / "Noise.wav", 5000);
    EXPECT_TRUE(d.searchRecursiveInRegistryRelatedPaths("NoisesPath", "Noise", nullptr));
    // No test here sets this key, so the search has no folder to start from and must fail, even
    // though the file exists under another key's folder.
    EXPECT_FALSE(d.searchRecursiveInRegistryRelatedPaths("WavetablesPath", "Noise", nullptr));
}

TEST_F(SamplerRecord, OtherRecordsAndVersions) {
    // Builds a record by hand so that tag and version can be wrong. The first pass is run for the
    // cursor position, the second fills the allocated cells; a null path ends the record after the
    // version.
    auto record = [](int tag, int version, const char* path) {
        auto c = std::make_unique<TQChunk>();
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                c->allocate(c->getCursor());
                c->setCursor(0);
            }
            c->addInt(tag);
            c->addInt(version);
            if (path != nullptr)
                c->addString(path);
        }
        c->setCursor(0);
        return c;
    };
    TQSamplerPlusData d;
    // A result of 3 means the record is unusable, by a foreign tag or a missing path, and 2 means
    // its version is higher than 2. Version 0 returns 1 even though its path leads nowhere.
    EXPECT_EQ(d.read(*record(0x12345678, 2, "empty"), false), 3);
    EXPECT_EQ(d.read(*record(0x736D7070, 3, "empty"), false), 2);
    EXPECT_EQ(d.read(*record(0x736D7070, 2, nullptr), false), 3);
    EXPECT_EQ(d.read(*record(0x736D7070, 2, "empty"), false), 1);
    EXPECT_EQ(d.read(*record(0x736D7070, 0, "nowhere.wav"), false), 1);

    // Version 1: a full path, else the file of that name anywhere below the samples folder.
    writeTone(content / "Samples" / "Old" / "Kit.wav", 5000);
    EXPECT_EQ(d.read(*record(0x736D7070, 1, "/elsewhere/Kit.wav"), false), 1);
    EXPECT_EQ(d.path, (content / "Samples" / "Old" / "Kit.wav").string());
    // The extension counts in this lookup: Kit.wav lies below the samples folder, but a record
    // asking for Kit.aif is not satisfied by it.
    EXPECT_EQ(d.read(*record(0x736D7070, 1, "/elsewhere/Kit.aif"), false), 0);
}
