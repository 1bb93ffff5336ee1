// The slice sampler: the shared pool of decoded files, the chunk with relative paths and moved
// files, copy and paste, onset / random / equal slicing, and playback measured on the rendered
// blocks (slice lengths, pitch, whole range, voice limit, envelope, fades, reverse, audition,
// damaged markers).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/dialogs/Dialogs.h"
#include "Platform/runloop/Sleeper.h"
#include "foundation/TQChunk.h"
#include "foundation/TQLIB.h"
#include "foundation/TQLibStartup.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQSystemInfo.h"
#include "foundation/TQUndoManager.h"
#include "plugin/TQPluginBase.h"
#include "samples/TQSliceSampler.h"
#include "support/AllocationCounter.h"
#include "support/TestEnv.h"
#include "support/Wait.h"

namespace fs = std::filesystem;

namespace {

// Appends the low byte first, as WAV fields need, whatever the byte order of the machine running
// the test.
void put16(std::string& s, uint16_t v) { s.append({char(v & 0xff), char(v >> 8)}); }
// Little-endian like put16: 44100 is 0xAC44 and is appended as the bytes 44 AC 00 00.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back(char((v >> (8 * i)) & 0xff));
}

// A stereo 32-bit float WAV file.
void writeWav(const fs::path& p, const std::vector<float>& l, const std::vector<float>& r, uint32_t rate = 44100) {
    // The frames are interleaved, left then right, each float copied as its bit pattern so that
    // NaN and infinities reach the file unchanged. The loop runs over l, so r must hold at least
    // as many samples.
    std::string body;
    for (size_t i = 0; i < l.size(); ++i) {
        uint32_t a, b;
        std::memcpy(&a, &l[i], 4);
        std::memcpy(&b, &r[i], 4);
        put32(body, a);
        put32(body, b);
    }
    std::string s = "RIFF";
    // The RIFF size counts all that follows this field: 4 bytes for "WAVE", 8 + 16 for the format
    // chunk, 8 for the data chunk's header and the samples. For 5000 frames the body is 40000
    // bytes and the field holds 40036.
    put32(s, uint32_t(4 + 8 + 16 + 8 + body.size()));
    s += "WAVEfmt ";
    put32(s, 16);
    // Format code 3 is IEEE float in WAV; code 1 would make a reader take the same bits for
    // integers.
    put16(s, 3);
    put16(s, 2);
    put32(s, rate);
    // Bytes per second: a frame is 2 channels of 4 bytes, so 8 bytes. The next field, the size of
    // one frame, must agree with it.
    put32(s, rate * 8);
    put16(s, 8);
    put16(s, 32);
    s += "data";
    put32(s, uint32_t(body.size()));
    s += body;
    // Tests pass paths such as Samples/drums/kick.wav below an empty temporary folder, so the
    // folders in between have to be made first.
    fs::create_directories(p.parent_path());
    tqtest::writeFile(p, s);
}

// Evaluates f once per frame and writes the result to both channels, so a test may measure either
// output. A test that has to tell the channels apart calls writeWav itself.
void writeSignal(const fs::path& p, size_t frames, const std::function<float(size_t)>& f, uint32_t rate = 44100) {
    std::vector<float> v(frames);
    for (size_t i = 0; i < frames; ++i)
        v[i] = f(i);
    writeWav(p, v, v, rate);
}

// The constant level makes the rendered output a direct picture of gain, envelope and fades, since
// interpolating between equal frames changes nothing.
void writeDc(const fs::path& p, size_t frames, float value = 0.5f, uint32_t rate = 44100) {
    writeSignal(p, frames, [value](size_t) { return value; }, rate);
}

// ASSERT_TRUE returns only from this helper, not from the calling test: a failed setting is
// reported, but the test runs on.
void setSetting(const char* key, const std::string& value) { ASSERT_TRUE(setkeyvalue(key, value.c_str())); }

// Cells of the sampler's record (counting pass, then writing pass).
std::vector<uint32_t> recordOf(TQSliceSampler& s) {
    // Nothing is allocated for the first write, which only moves the cursor; its final value is
    // the size needed. The cursor must go back to 0 before the second write, or that would begin
    // behind the end of the record.
    TQChunk c;
    s.write(c);
    const uint32_t n = c.getCursor();
    c.allocate(n);
    c.setCursor(0);
    s.write(c);
    // Both passes must advance by the same number of cells, otherwise the size taken from the
    // first would not fit what the second writes.
    EXPECT_EQ(c.getCursor(), n);
    std::vector<uint32_t> cells(n);
    std::memcpy(cells.data(), c.getCells(), size_t(n) * 4);
    return cells;
}

// Hands back the sampler's own result code. The tests below expect 1 for a record that was read,
// even if its files are missing, 2 for a newer version, and 3 for a damaged record or a busy audio
// side.
int readRecord(TQSliceSampler& s, const std::vector<uint32_t>& cells) {
    TQChunk c;
    c.setData(cells.data(), cells.size() * 4);
    return s.read(c, false);
}

// Text is a cell with its byte length, then the bytes padded with zeros to whole cells. "empty"
// gives the length 5 and 3 bytes of padding, so three cells in all. The outer remainder keeps a
// text whose length is a multiple of 4 from gaining an extra cell of zeros.
void addText(std::vector<uint32_t>& cells, const std::string& text) {
    cells.push_back(uint32_t(text.size()));
    std::string padded = text + std::string((4 - text.size() % 4) % 4, '\0');
    for (size_t i = 0; i < padded.size(); i += 4) {
        uint32_t c;
        std::memcpy(&c, padded.data() + i, 4);
        cells.push_back(c);
    }
}

// A hand-made record: layer 0 with the given path and range, the others empty.
std::vector<uint32_t> handRecord(int version, const std::string& path0, int start0, int end0,
                                 std::vector<int> markers0 = {}, int count0 = 0) {
    // The record opens with its tag and version. Then come 16 layers, each with 17 marker cells
    // whether used or not, the marker count, the range from version 3 on, and the path. The order
    // of the pushes is the format, so none may move.
    std::vector<uint32_t> cells = {0x7364636D, uint32_t(version)};
    for (int l = 0; l < 16; ++l) {
        for (int m = 0; m < 17; ++m)
            cells.push_back(l == 0 && m < (int)markers0.size() ? uint32_t(markers0[m]) : 0);
        cells.push_back(l == 0 ? uint32_t(count0) : 0);
        if (version >= 3) {
            cells.push_back(l == 0 ? uint32_t(start0) : 0);
            cells.push_back(l == 0 ? uint32_t(end0) : 0);
        }
        // From version 4 a layer with a file has one more cell after its path. An "empty" layer
        // has none, so a reader has to look at the path before it knows where the next layer
        // begins.
        if (l == 0 && !path0.empty()) {
            addText(cells, path0);
            if (version >= 4)
                cells.push_back(0);
        } else {
            addText(cells, "empty");
        }
    }
    return cells;
}

// The smallest plugin that can be created. The undo manager needs one as its plugin base before
// the sampler can open a file dialog; no audio goes through it.
class Plugin : public TQPluginBase {
public:
    Plugin() : TQPluginBase(nullptr, 1, 1, false) {}
    void processReplacing(float**, float**, int) override {}
};

// Gives each test its own folder and a fresh sampler. Tests that need a sampler with an empty pool
// build further ones on the same info, so what these write there, such as stepCount, is seen by
// all of them.
class SliceTest : public ::testing::Test {
protected:
    void SetUp() override {
        TQLIB::setApplicationName("Morvelin");
        // The replaced sleeper counts the waits of the loading code, which lets a test check how
        // long it keeps trying. The previous one is kept for TearDown.
        previousSleeper = platform::runloop::setSleeper(&sleeper);
        dir = tqtest::makeTempDir("slice");
        s = std::make_unique<TQSliceSampler>(info, 0, true);
    }
    void TearDown() override {
        // The sampler goes first, while the sleeper it was used with is still installed. The
        // previous sleeper must then be put back, because the fixture's own is destroyed after
        // this and the global pointer would dangle.
        s.reset();
        platform::runloop::setSleeper(previousSleeper);
    }

    // Points every record and layer check at the invariants the loading code keeps.
    void expectPoolConsistent() {
        // Recounts the users of each record from the layers' indices and compares that with the
        // stored count. A count too high would keep a file in memory for good; one too low would
        // free it under a layer still using it.
        for (int r = 0; r < 16; ++r) {
            int users = 0;
            for (int l = 0; l < 16; ++l)
                users += s->dataIndex[l] == uint64_t(r);
            if (s->audio[r].left) {
                EXPECT_EQ(s->audio[r].referenceCount, users) << "record " << r;
            } else {
                // No layer may point at a record without audio, so the index of an unloaded layer
                // has to lie outside 0 to 15 or on a record that others still use and count it.
                EXPECT_EQ(users, 0) << "record " << r;
            }
        }
        for (int l = 0; l < 16; ++l)
            if (s->loaded[l]) {
                EXPECT_LT(s->dataIndex[l], 16u) << "layer " << l;
            }
    }

    // A record counts as used when it holds a left channel, whatever its reference count says, so
    // a leaked record shows up here.
    int records() const {
        int n = 0;
        for (const auto& r : s->audio)
            n += r.left != nullptr;
        return n;
    }

    // Blocks rendered until no voice is left (at most maxBlocks); left channel.
    std::vector<float> render(int maxBlocks = 400) {
        // The voice count is tested after a block has been copied, so the block in which the last
        // voice ends is part of the result. For the same reason at least one block is rendered
        // even if nothing plays.
        std::vector<float> out;
        for (int b = 0; b < maxBlocks; ++b) {
            s->process();
            out.insert(out.end(), s->outputLeft, s->outputLeft + s->blockSize());
            if (s->activeReaderCount == 0)
                break;
        }
        return out;
    }

    // Samples up to and including the last audible one.
    static size_t soundingLength(const std::vector<float>& v) {
        // Zeros before or between audible samples do not shorten the result: {0, 0.5, 0, 0.2, 0}
        // gives 4. Silence gives 0. The comparison is exact, so even the faintest tail counts.
        size_t n = 0;
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] != 0.0f)
                n = i + 1;
        return n;
    }

    // A loaded 44.1 kHz layer 0 from a signal with the given markers.
    void loadWithMarkers(const std::function<float(size_t)>& f, size_t frames, std::vector<uint64_t> m) {
        // A fresh name each time: the pool would answer a known path from its decoded copy.
        const fs::path file = dir / ("src" + std::to_string(++sources) + ".wav");
        writeSignal(file, frames, f);
        // The second argument marks the load as coming from a chunk. Without it the load would run
        // the onset slicing and set markers of its own. The slots beyond m are left as they are;
        // only markerCount tells which are in use.
        ASSERT_TRUE(s->loadFile(file.c_str(), true, 0, false));
        for (size_t i = 0; i < m.size(); ++i)
            s->markers[0][i] = m[i];
        s->markerCount[0] = m.size();
    }

    platform::runloop::ManualSleeper sleeper;
    platform::runloop::Sleeper* previousSleeper = nullptr;
    // Declared before the sampler, so it is destroyed after it. The sampler also reports through
    // it: sliceLoadFlag after a file that would not decode, stepCount after slicing or reading.
    TQSystemInfo info{1, nullptr, nullptr, nullptr};
    std::unique_ptr<TQSliceSampler> s;
    fs::path dir;
    // Number of the last file written by loadWithMarkers or the stereo test, used to make each
    // name new.
    int sources = 0;
};

// ---- Pool ----

TEST_F(SliceTest, OneFileInTwoLayersIsDecodedOnceAndFreedWithItsLastUser) {
    writeDc(dir / "a.wav", 5000);
    writeDc(dir / "b.wav", 6000);
    ASSERT_TRUE(s->loadFile((dir / "a.wav").c_str(), false, 0, false));
    ASSERT_TRUE(s->loadFile((dir / "a.wav").c_str(), false, 1, false));
    ASSERT_EQ(s->dataIndex[0], s->dataIndex[1]);
    // Layer 0 is about to move to another record, so the index of the first one is kept here to
    // watch its count fall from 2 to 1 and its audio vanish with the last user.
    const uint64_t a = s->dataIndex[0];
    EXPECT_EQ(s->audio[a].referenceCount, 2);
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(s->length[1], 5000u);
    EXPECT_EQ(s->end[1], 5000u);

    ASSERT_TRUE(s->loadFile((dir / "b.wav").c_str(), false, 0, false));
    EXPECT_EQ(s->audio[a].referenceCount, 1);
    EXPECT_NE(s->audio[a].left, nullptr);
    ASSERT_TRUE(s->loadFile((dir / "b.wav").c_str(), false, 1, false));
    // Layer 1 was the last user of a.wav, so the audio is released at once. Both layers now share
    // the record of b.wav.
    EXPECT_EQ(s->audio[a].left, nullptr);
    EXPECT_EQ(s->audio[s->dataIndex[0]].referenceCount, 2);
    EXPECT_EQ(records(), 1);
    expectPoolConsistent();

    // Loading a layer's own file again keeps the count.
    ASSERT_TRUE(s->loadFile((dir / "b.wav").c_str(), false, 1, false));
    // The layer gives up and takes the same record. The count must neither climb to 3 nor lead to
    // the audio being freed in between.
    EXPECT_EQ(s->audio[s->dataIndex[0]].referenceCount, 2);
    // An empty path unloads the layer and drops its reference.
    EXPECT_FALSE(s->loadFile("", false, 1, false));
    EXPECT_FALSE(s->loaded[1]);
    EXPECT_EQ(s->audio[s->dataIndex[0]].referenceCount, 1);
    expectPoolConsistent();
}

TEST_F(SliceTest, SeventeenthFileReusesTheLayersOwnRecord) {
    uint64_t before[16];
    for (int l = 0; l < 16; ++l) {
        // The lengths differ by one frame from file to file and lie above the shortest length
        // accepted, so a layer that ends up with a neighbour's record is noticed by its length
        // alone.
        writeDc(dir / ("f" + std::to_string(l) + ".wav"), 4000 + l);
        ASSERT_TRUE(s->loadFile((dir / ("f" + std::to_string(l) + ".wav")).c_str(), true, l, false));
        before[l] = s->dataIndex[l];
    }
    writeDc(dir / "new.wav", 7000);
    // All 16 records now have one user each. The new file can only go where layer 3's old file
    // was, since any other record would take the audio from a different layer.
    ASSERT_TRUE(s->loadFile((dir / "new.wav").c_str(), false, 3, false));
    EXPECT_EQ(s->dataIndex[3], before[3]);
    EXPECT_EQ(s->audio[before[3]].path, (dir / "new.wav").string());
    EXPECT_EQ(s->length[3], 7000u);
    for (int l = 0; l < 16; ++l) {
        if (l == 3)
            continue;
        EXPECT_EQ(s->dataIndex[l], before[l]);
        EXPECT_EQ(s->audio[before[l]].path, (dir / ("f" + std::to_string(l) + ".wav")).string());
        EXPECT_EQ(s->length[l], 4000u + l);
    }
    expectPoolConsistent();
}

TEST_F(SliceTest, ShortFilesAreRefused) {
    // The limit is a duration, not a frame count: 3649 frames are enough at 44.1 kHz, while 88.2
    // kHz needs 7297, one more than twice 3648. The pairs on either side of the limit pin it to
    // the frame.
    struct Case {
        size_t frames;
        uint32_t rate;
        bool loads;
    } cases[] = {{2205, 44100, false}, {3648, 44100, false}, {3649, 44100, true},
                 {4410, 44100, true},  {7296, 88200, false}, {7297, 88200, true}};
    for (const Case& c : cases) {
        const fs::path p = dir / ("short" + std::to_string(c.frames) + "_" + std::to_string(c.rate) + ".wav");
        writeDc(p, c.frames, 0.5f, c.rate);
        EXPECT_EQ(s->loadFile(p.c_str(), false, 0, false), c.loads) << c.frames << " frames at " << c.rate;
        EXPECT_EQ(s->loaded[0], c.loads);
        // A file that is too short is refused without raising the flag. It is set for a file that
        // opens but cannot be decoded, as the next test shows.
        EXPECT_FALSE(info.sliceLoadFlag);
        if (c.loads) {
            EXPECT_FLOAT_EQ(s->rateFactor[0], c.rate / 44100.0f);
        }
        expectPoolConsistent();
    }
    // The loop went through six files, but a refused one must not leave its audio in the pool, and
    // each accepted one had a single user.
    EXPECT_LE(records(), 1);
}

TEST_F(SliceTest, MissingAndUndecodableFilesFail) {
    writeDc(dir / "ok.wav", 5000);
    ASSERT_TRUE(s->loadFile((dir / "ok.wav").c_str(), false, 0, false));

    // A failed load still unloads what the layer held: ok.wav is gone afterwards. A cancelled
    // dialog, in contrast, keeps the old file.
    EXPECT_FALSE(s->loadFile((dir / "nothing.wav").c_str(), false, 0, false));
    EXPECT_FALSE(s->loaded[0]);
    EXPECT_FALSE(info.sliceLoadFlag);

    // An MP3 cut short announces more frames than it holds: it opens, but does not decode.
    writeSignal(dir / "tone.wav", 44100, [](size_t i) { return 0.5f * std::sin(0.06f * float(i)); });
    // Needs the sndfile-convert tool on the machine; without it the test stops here.
    ASSERT_EQ(tqtest::runCommand("sndfile-convert " + tqtest::shellQuote((dir / "tone.wav").string()) + " " +
                                 tqtest::shellQuote((dir / "tone.mp3").string()))
                  .exitCode,
              0);
    const std::string whole = tqtest::readFile(dir / "tone.mp3");
    tqtest::writeFile(dir / "cut.mp3", whole.substr(0, whole.size() / 3));
    EXPECT_FALSE(s->loadFile((dir / "cut.mp3").c_str(), false, 0, false));
    EXPECT_FALSE(s->loaded[0]);
    EXPECT_TRUE(info.sliceLoadFlag);
    expectPoolConsistent();

    // Nothing is left playable.
    s->markers[0][0] = 0;
    s->markers[0][1] = 3000;
    s->markerCount[0] = 2;
    // The markers set by hand describe a slice that would be long enough to sound, so only the
    // unloaded layer can be what stops this trigger.
    s->trigger(0, 0, 0, 0, 1, 1, false, -1);
    EXPECT_EQ(s->activeReaderCount, 0u);
}

TEST_F(SliceTest, ValuesThatAreNotNumbersLoadAsSilenceInTheirOwnChannel) {
    // Each channel's NaN and infinities become 0 in that channel only; the other keeps its sample.
    std::vector<float> l(5000, 0.25f), r(5000, -0.5f);
    l[100] = NAN;
    l[200] = INFINITY;
    r[300] = NAN;
    r[400] = -INFINITY;
    writeWav(dir / "holes.wav", l, r);
    ASSERT_TRUE(s->loadFile((dir / "holes.wav").c_str(), true, 0, false));
    // The pool's samples are read directly, before any gain, fade or interpolation, so the
    // comparisons below can be exact. Frame 0 serves as the control that holds no damaged value.
    const TQSliceAudioData& rec = s->audio[s->dataIndex[0]];
    const struct {
        size_t frame;
        float left, right;
    } cases[] = {{100, 0.0f, -0.5f}, {200, 0.0f, -0.5f}, {300, 0.25f, 0.0f}, {400, 0.25f, 0.0f}, {0, 0.25f, -0.5f}};
    for (const auto& c : cases) {
        EXPECT_EQ(rec.left[c.frame], c.left) << "frame " << c.frame;
        EXPECT_EQ(rec.right[c.frame], c.right) << "frame " << c.frame;
    }
}

TEST_F(SliceTest, AskUserLoadsTheChosenFile) {
    platform::dialogs::Responder responder;
    platform::dialogs::setBackend(&responder);
    writeDc(dir / "chosen.wav", 5000);
    // Holds the same audio as chosen.wav, so when it is refused further down, its name is the only
    // possible reason. "empty" is the path that stands for a layer without a file.
    writeDc(dir / "EMPTY.wav", 5000);

    // No undo manager: nothing to ask with, the layer is unloaded.
    EXPECT_FALSE(s->loadFile(nullptr, false, 0, true));
    EXPECT_TRUE(responder.requests().empty());

    TQUndoManager undo;
    Plugin plugin;
    undo.setPluginBase(&plugin);
    // The manager returns its base as a TQUndoClient, so the plugin's address has to be converted
    // to that base before the two are compared.
    EXPECT_EQ(undo.getPluginBase(), static_cast<TQUndoClient*>(&plugin));
    info.undoManager = &undo;
    responder.queuePath((dir / "chosen.wav").string());
    EXPECT_TRUE(s->loadFile(nullptr, false, 0, true));
    EXPECT_EQ(s->path[0], (dir / "chosen.wav").string());
    EXPECT_EQ(s->displayName[0], "chosen");
    // The list of requests is what proves that a dialog was really shown, and just once.
    ASSERT_EQ(responder.requests().size(), 1u);

    responder.queueCancel();
    EXPECT_FALSE(s->loadFile(nullptr, false, 0, true));
    EXPECT_TRUE(s->loaded[0]);  // a cancelled dialog changes nothing
    responder.queuePath((dir / "EMPTY.wav").string());
    EXPECT_FALSE(s->loadFile(nullptr, false, 0, true));
    EXPECT_EQ(s->path[0], (dir / "chosen.wav").string());
    EXPECT_FALSE(s->loading.load());
    // The undo manager and the responder are locals that die before TearDown destroys the sampler.
    // Both pointers have to be cleared here, or they would refer to dead objects.
    info.undoManager = nullptr;
    platform::dialogs::setBackend(nullptr);
}

TEST_F(SliceTest, UserActionsTakeOneUndoSnapshotEach) {
    TQUndoManager undo;
    info.undoManager = &undo;
    writeDc(dir / "u.wav", 40000);
    ASSERT_TRUE(s->loadFile((dir / "u.wav").c_str(), true, 0, false));
    // A load that comes from a chunk is part of restoring a state, so it takes no snapshot. The
    // same load as a user action takes exactly one, although it slices as well.
    EXPECT_EQ(undo.getCount(), 0u);
    ASSERT_TRUE(s->loadFile((dir / "u.wav").c_str(), false, 0, false));
    EXPECT_EQ(undo.getCount(), 1u);
    s->doMathSlice();
    EXPECT_EQ(undo.getCount(), 2u);
    s->doRandSlice();
    EXPECT_EQ(undo.getCount(), 3u);
    s->doSensSlice(0.5f);
    EXPECT_EQ(undo.getCount(), 4u);

    // Undo brings back the equal slices.
    uint64_t math[17];
    // The four snapshots were taken before the load, the equal, the random and the onset slicing.
    // Two steps back therefore give the state after the equal slicing: 40000 / 16 = 2500 for
    // marker 1 and the last frame, 39999, for marker 16.
    undo.doUndo();  // back to before the onset slicing
    undo.doUndo();  // back to before the random slicing
    std::memcpy(math, s->markers[0], sizeof math);
    EXPECT_EQ(s->markerCount[0], 17u);
    EXPECT_EQ(math[1], 2500u);
    EXPECT_EQ(math[16], 39999u);
    info.undoManager = nullptr;
}

// ---- Chunk ----

TEST_F(SliceTest, PathsAreStoredRelativeToTheSamplesFolderAndFoundAgain) {
    const fs::path a = tqtest::makeTempDir("A");
    const fs::path b = tqtest::makeTempDir("B");
    writeDc(a / "Samples/drums/kick.wav", 5000, 0.25f);
    setSetting("SamplesPath", (a / "Samples").string());  // no trailing '/'
    ASSERT_TRUE(s->loadFile((a / "Samples/drums/kick.wav").c_str(), false, 0, false));
    const std::vector<uint32_t> cells = recordOf(*s);
    // The cells are viewed as bytes because a path lies in them as plain text, so a search finds
    // it wherever in the record it starts.
    const std::string bytes(reinterpret_cast<const char*>(cells.data()), cells.size() * 4);
    EXPECT_NE(bytes.find("drums/kick.wav"), std::string::npos);
    EXPECT_EQ(bytes.find(a.string()), std::string::npos);
    EXPECT_EQ(s->path[0], (a / "Samples/drums/kick.wav").string());  // the layer's own path is kept

    // This folder is given with its trailing slash, the other was given without, so both spellings
    // are covered.
    setSetting("SamplesPath", b.string() + "/");
    struct Case {
        const char* name;
        std::vector<fs::path> files;  // below B, or absolute
        fs::path expected;
    } cases[] = {
        {"same relative path", {b / "drums/kick.wav", b / "other/kick.aif"}, b / "drums/kick.wav"},
        {"any extension anywhere below", {b / "x/y/kick.aif"}, b / "x/y/kick.aif"},
        {"a user folder", {b.parent_path() / "user101/deep/kick.wav"}, b.parent_path() / "user101/deep/kick.wav"},
    };
    setSetting("presetuserpath101", (b.parent_path() / "user101").string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are emptied before each case, or a file left by the case before could be
        // found first. In the first case both a WAV at the stored path and an AIFF elsewhere
        // exist, and the exact path has to win.
        fs::remove_all(b);
        fs::remove_all(b.parent_path() / "user101");
        fs::create_directories(b);
        for (const fs::path& f : c.files) {
            if (f.extension() == ".aif") {
                // A real AIFF: 16-bit big-endian stereo written by hand.
                std::string body;
                // Each sample is the big-endian value 0x1000. The length 2 is passed explicitly
                // because the literal holds a zero byte, at which a plain C string would end; the
                // same holds for the header strings below.
                for (int i = 0; i < 5000 * 2; ++i)
                    body += std::string("\x10\x00", 2);
                std::string comm = "COMM";
                comm += std::string("\x00\x00\x00\x12\x00\x02", 6);
                comm += std::string("\x00\x00\x13\x88", 4);  // 5000 frames
                comm += std::string("\x00\x10", 2);
                comm += std::string("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10);  // 44100
                std::string ssnd = "SSND";
                // The chunk's size includes the 8 bytes of offset and block size ahead of the
                // samples: 20000 + 8 = 20008, written high byte first as AIFF requires.
                const uint32_t n = uint32_t(body.size() + 8);
                ssnd += std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
                ssnd += std::string(8, '\0') + body;
                // Counts the form type "AIFF" and both chunks with their headers: 4 + 26 + 20016 =
                // 20046.
                const uint32_t total = uint32_t(4 + comm.size() + ssnd.size());
                std::string file = "FORM";
                file += std::string{char(total >> 24), char(total >> 16), char(total >> 8), char(total)};
                file += "AIFF" + comm + ssnd;
                fs::create_directories(f.parent_path());
                tqtest::writeFile(f, file);
            } else {
                writeDc(f, 5000, 0.25f);
            }
        }
        // A new sampler has an empty pool, so the file must be found on disk; s could answer from
        // its decoded copy.
        TQSliceSampler t(info, 0, true);
        EXPECT_EQ(readRecord(t, cells), 1);
        EXPECT_TRUE(t.loaded[0]);
        EXPECT_EQ(t.path[0], c.expected.string());
        // The stored path stays as it was in the record, even if the file turned up under another
        // folder or extension. Only path holds the place where it was found.
        EXPECT_EQ(t.storedPath[0], "drums/kick.wav");
    }

    // Found nowhere: the read still succeeds, the layer stays unloaded with its stored path.
    fs::remove_all(b);
    fs::remove_all(b.parent_path() / "user101");
    fs::create_directories(b);
    TQSliceSampler t(info, 0, true);
    // A missing file is no damage to the record, so the result is still 1. The stored path has to
    // survive, since it is all that is left to look for the file with.
    EXPECT_EQ(readRecord(t, cells), 1);
    EXPECT_FALSE(t.loaded[0]);
    EXPECT_EQ(t.storedPath[0], "drums/kick.wav");
}

TEST_F(SliceTest, RecordRoundTripsMarkersRangesAndPaths) {
    writeDc(dir / "one.wav", 30000);
    writeDc(dir / "two.wav", 20000);
    ASSERT_TRUE(s->loadFile((dir / "one.wav").c_str(), false, 0, false));
    ASSERT_TRUE(s->loadFile((dir / "two.wav").c_str(), false, 5, false));
    // Slicing works on the current Y layer. Layer 0 keeps the markers its own load gave it, so the
    // two layers hold different data and a mix-up between them would show.
    s->setYLayer(5);
    s->doMathSlice();
    s->start[5] = 100;
    s->end[5] = 19000;
    // A marker is 64 bits wide but has a single cell. 0xFFFFFFFF comes back as -1, that is ~0,
    // which is why marker 3 of layer 0 is left out of the comparison loop and checked on its own.
    s->markers[0][3] = 0xFFFFFFFFull;  // written as its low 32 bits, read back sign-extended
    s->markerCount[0] = 4;

    TQSliceSampler t(info, 0, true);
    ASSERT_EQ(readRecord(t, recordOf(*s)), 1);
    for (int l : {0, 5}) {
        SCOPED_TRACE(l);
        EXPECT_TRUE(t.loaded[l]);
        EXPECT_EQ(t.path[l], s->path[l]);
        EXPECT_EQ(t.markerCount[l], s->markerCount[l]);
        EXPECT_EQ(t.start[l], s->start[l]);
        EXPECT_EQ(t.end[l], s->end[l]);
        for (int m = 0; m < 17; ++m)
            if (!(l == 0 && m == 3)) {
                EXPECT_EQ(t.markers[l][m], s->markers[l][m]) << m;
            }
    }
    EXPECT_EQ(t.markers[0][3], ~0ull);
    EXPECT_EQ(t.path[1], "empty");
    EXPECT_EQ(t.displayName[1], "empty");
    EXPECT_FALSE(t.loaded[1]);
    EXPECT_EQ(t.dataIndex[0] == t.dataIndex[5], false);
    expectPoolConsistent();
}

TEST_F(SliceTest, StoredRangeIsClampedToTheFile) {
    writeDc(dir / "r.wav", 10000);
    const std::string p = (dir / "r.wav").string();
    struct Case {
        int start, end;
        uint64_t wantStart, wantEnd;
    } cases[] = {
        {100, 0, 0, 10000},       // end 0 keeps the whole file
        {100, 5000, 100, 5000},   // a stored range
        {20000, 5000, 0, 5000},   // start beyond the file
        {100, 20000, 100, 9999},  // end beyond the file
    };
    for (const Case& c : cases) {
        TQSliceSampler t(info, 0, true);
        // A stored start past the end of the file falls back to 0, and a stored end past it
        // becomes the last frame, 9999. An end of 0 counts as no range at all, so the start of 100
        // is dropped with it.
        ASSERT_EQ(readRecord(t, handRecord(4, p, c.start, c.end)), 1);
        EXPECT_EQ(t.start[0], c.wantStart) << c.start << ".." << c.end;
        EXPECT_EQ(t.end[0], c.wantEnd) << c.start << ".." << c.end;
    }
    // Version 2 has no range and no file data cell.
    TQSliceSampler t(info, 0, true);
    ASSERT_EQ(readRecord(t, handRecord(2, p, 0, 0, {0, 4000, 8000}, 3)), 1);
    EXPECT_TRUE(t.loaded[0]);
    EXPECT_EQ(t.end[0], 10000u);
    EXPECT_EQ(t.markerCount[0], 3u);
    EXPECT_EQ(t.markers[0][2], 8000u);
    // Three markers bound two slices, and the step count follows the slices.
    EXPECT_EQ(info.stepCount, 2.0f);
}

TEST_F(SliceTest, RefusedRecordsLeaveTheLayersAlone) {
    writeDc(dir / "keep.wav", 10000);
    ASSERT_TRUE(s->loadFile((dir / "keep.wav").c_str(), false, 0, false));
    s->doMathSlice();
    // Taken after slicing, which raises the counter too, so that only the refused reads are
    // counted below.
    const uint64_t counter = s->changeCounter.load();
    std::vector<uint32_t> good = recordOf(*s);

    std::vector<uint32_t> v5 = good;
    v5[1] = 5;
    std::vector<uint32_t> v0 = good;
    v0[1] = 0;
    std::vector<uint32_t> tag = good;
    tag[0] = 0x7364636E;
    // Each of the 16 layers takes at least 18 cells for its markers and count, so 30 cells cannot
    // hold a record. The tag and version are sound, so the lack must be noticed while reading the
    // layers.
    std::vector<uint32_t> cut(good.begin(), good.begin() + 30);
    struct Case {
        const char* name;
        const std::vector<uint32_t>* cells;
        int result;
    } cases[] = {{"newer version", &v5, 2}, {"version 0", &v0, 3}, {"foreign tag", &tag, 3}, {"cut short", &cut, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A playing voice is started in each round to show that even a read that is refused stops
        // the voices before it looks at the data.
        s->trigger(TQSliceSampler::kWholeRange, 0, 0, 0, 1, 0, false, -1);
        EXPECT_EQ(s->activeReaderCount, 1u);
        EXPECT_EQ(readRecord(*s, *c.cells), c.result);
        EXPECT_TRUE(s->loaded[0]);
        EXPECT_EQ(s->path[0], (dir / "keep.wav").string());
        EXPECT_EQ(s->markerCount[0], 17u);
        EXPECT_EQ(s->markers[0][16], 9999u);
        EXPECT_FALSE(s->readers[0].active.load());  // the voices were stopped first
        EXPECT_FALSE(s->loading.load());
        // The flag has to be cleared by hand. If it were still set, the whole range trigger of the
        // next round would switch playback off instead of starting it.
        s->wholeRangeFlag.store(0.0f);
    }
    // Four refused reads raise the counter by four, although the layers did not change.
    EXPECT_EQ(s->changeCounter.load(), counter + 4);
}

TEST_F(SliceTest, ReadGivesUpWhenTheAudioSideStaysBusy) {
    writeDc(dir / "busy.wav", 10000);
    ASSERT_TRUE(s->loadFile((dir / "busy.wav").c_str(), false, 0, false));
    const std::vector<uint32_t> cells = recordOf(*s);
    // Stands for an audio side that never leaves its block. The loader has to wait for this flag
    // to drop before it may touch the layers.
    s->audioBusy.store(true);
    // Earlier loads may have slept as well, so only the difference is measured: 2000 waits, then
    // the read gives up with 3.
    const int64_t calls = sleeper.calls();
    EXPECT_EQ(readRecord(*s, cells), 3);
    EXPECT_EQ(sleeper.calls() - calls, 2000);
    EXPECT_FALSE(s->loadFile((dir / "busy.wav").c_str(), false, 0, false));
    EXPECT_TRUE(s->loaded[0]);
    // Giving up must also withdraw the loading flag, and the layer keeps its file because nothing
    // was touched yet.
    EXPECT_FALSE(s->loading.load());
    s->audioBusy.store(false);
}

TEST_F(SliceTest, FileSearchGoesNoDeeperThan32Folders) {
    const fs::path root = tqtest::makeTempDir("deep");
    fs::path at = root;
    // A chain of folders all named "d". found.wav lies in the 32nd below the root, the deepest one
    // searched, and lost.wav one level further down.
    for (int d = 1; d <= 33; ++d) {
        at /= "d";
        if (d == 32)
            writeDc(at / "found.wav", 5000);
        if (d == 33)
            writeDc(at / "lost.wav", 5000);
    }
    EXPECT_FALSE(s->findAndLoadFile2(root.string() + "/", "lost.wav", 0));
    // Asked for as .aif but present as .wav: the name without its extension decides.
    EXPECT_TRUE(s->findAndLoadFile2(root.string() + "/", "found.aif", 0));  // any extension
    EXPECT_EQ(fs::path(s->path[0]).filename(), "found.wav");
    EXPECT_FALSE(s->findAndLoadFile2(root.string() + "/", "nothing.wav", 0));
}

TEST_F(SliceTest, PasteCopiesMarkersAndRangeEvenWithoutTheFile) {
    writeDc(dir / "p.wav", 20000);
    ASSERT_TRUE(s->loadFile((dir / "p.wav").c_str(), false, 0, false));
    s->dimensionalKey = 77;
    s->doMathSlice();
    // The range is set after the slicing and fits none of the markers, so a paste that worked it
    // out from the markers again would be caught.
    s->start[0] = 10;
    s->end[0] = 15000;
    s->doDimensionalCopy(0, 0);

    // A second sampler that has never seen the first: the copy has to travel outside both, found
    // by the shared key. It lands in the target's current Y layer, here 2, not in the layer it was
    // copied from.
    TQSliceSampler t(info, 0, true);
    t.dimensionalKey = 77;
    t.setYLayer(2);
    t.doDimensionalPaste(0, 0);
    EXPECT_TRUE(t.loaded[2]);
    EXPECT_EQ(t.path[2], s->path[0]);
    EXPECT_EQ(t.start[2], 10u);
    EXPECT_EQ(t.end[2], 15000u);
    EXPECT_EQ(std::memcmp(t.markers[2], s->markers[0], sizeof t.markers[2]), 0);
    EXPECT_EQ(info.stepCount, 16.0f);

    fs::remove(dir / "p.wav");
    // Another fresh sampler, with no decoded copy to fall back on now that the file is deleted.
    // The layer stays unloaded but still takes over the markers and the range.
    TQSliceSampler u(info, 0, true);
    u.dimensionalKey = 77;
    u.doDimensionalPaste(0, 0);
    EXPECT_FALSE(u.loaded[0]);
    EXPECT_EQ(u.markerCount[0], 17u);
    EXPECT_EQ(u.start[0], 10u);
    EXPECT_EQ(u.end[0], 15000u);
    EXPECT_EQ(std::memcmp(u.markers[0], s->markers[0], sizeof u.markers[0]), 0);

    // A sampler with another key finds nothing to paste.
    TQSliceSampler w(info, 0, true);
    w.dimensionalKey = 78;
    w.doDimensionalPaste(0, 0);
    EXPECT_EQ(w.markerCount[0], 0u);
}

// ---- Slicing ----

TEST_F(SliceTest, SensitivityScalesTheOnsetDetector) {
    struct Case {
        float s, a, b, c, d;
    } cases[] = {
        {1.0f, 36, 12, 0.05f, 0.01f}, {0.0f, 113.6f, 20.8f, 3.4f, 0.36f}, {0.5f, 82.8f, 15.6f, 0.905f, 0.181f}};
    // The row for 0.5 shows that the curve is no straight line: halfway between 36 and 113.6 would
    // be 74.8, but 82.8 is wanted. A rewrite that only matched both ends would fail on it.
    for (const Case& c : cases) {
        const auto p = TQSliceSampler::sensitivityParameters(c.s);
        EXPECT_NEAR(p.a, c.a, 1e-4) << c.s;
        EXPECT_NEAR(p.b, c.b, 1e-4) << c.s;
        EXPECT_NEAR(p.c, c.c, 1e-5) << c.s;
        EXPECT_NEAR(p.d, c.d, 1e-5) << c.s;
    }
}

// Bursts of 0.8 lasting 20 ms at the given frames. At sensitivity 1 an onset is seen at the
// first control tick after the burst's first frame (ticks every 200 frames from frame 0) and
// marked 3 ms (132 frames) earlier.
std::function<float(size_t)> bursts(std::vector<size_t> at) {
    // The list is captured by value because the returned function outlives the argument. 882
    // frames are 20 ms at 44.1 kHz.
    return [at](size_t i) {
        for (size_t b : at)
            if (i >= b && i < b + 882)
                return 0.8f;
        return 0.0f;
    };
}

TEST_F(SliceTest, OnsetSlicing) {
    struct Case {
        const char* name;
        size_t frames;
        std::vector<size_t> bursts;
        std::vector<uint64_t> markers;
    };
    // The bursts all start on multiples of 200, so each is seen 200 frames later and marked at 200
    // - 132 = 68 frames after its start: 2000 gives 2068. Twenty bursts are more than the 17
    // markers a layer has, so the last three must be ignored.
    std::vector<size_t> twenty;
    std::vector<uint64_t> seventeen;
    for (size_t k = 0; k < 20; ++k)
        twenty.push_back(2000 + k * 11000);
    for (size_t k = 0; k < 17; ++k)
        seventeen.push_back(2000 + k * 11000 + 68);
    // With room left, the end of the file is added as the closing marker, since a slice needs two.
    // An onset near the end yields no markers at all, and a full set of 17 gets no end marker.
    const Case cases[] = {
        {"silence", 44100, {}, {}},
        {"one onset, end appended", 44100, {2000}, {2068, 44100}},
        {"one onset near the end", 44100, {43400}, {}},
        {"three onsets", 44100, {2000, 13000, 24000}, {2068, 13068, 24068, 44100}},
        {"seventeen onsets stop the scan", 230000, twenty, seventeen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadWithMarkers(bursts(c.bursts), c.frames, {});
        const uint64_t counter = s->changeCounter.load();
        s->doSensSlice(1.0f);
        ASSERT_EQ(s->markerCount[0], c.markers.size());
        for (size_t m = 0; m < c.markers.size(); ++m)
            EXPECT_EQ(s->markers[0][m], c.markers[m]) << m;
        // The size is converted to float before 1 is taken off, so silence gives -1 instead of a
        // wrapped unsigned number.
        EXPECT_EQ(info.stepCount, float(c.markers.size()) - 1.0f);
        EXPECT_EQ(s->changeCounter.load(), counter + 1);
    }
}

TEST_F(SliceTest, LoadingSlicesWithTheSensitivityUnlessFromAChunk) {
    writeSignal(dir / "b.wav", 44100, bursts({2000, 13000}));
    // Must be set before the load, which slices with whatever value it finds. At 1 the two bursts
    // give 2068 and 13068, and the end of the file makes the third marker.
    s->sensitivity = 1.0f;
    ASSERT_TRUE(s->loadFile((dir / "b.wav").c_str(), true, 0, false));
    EXPECT_EQ(s->markerCount[0], 0u);
    ASSERT_TRUE(s->loadFile((dir / "b.wav").c_str(), false, 0, false));
    EXPECT_EQ(s->markerCount[0], 3u);
    EXPECT_EQ(s->markers[0][1], 13068u);
}

TEST_F(SliceTest, EqualSlicing) {
    loadWithMarkers([](size_t) { return 0.1f; }, 16000, {});
    const uint64_t counter = s->changeCounter.load();
    s->doMathSlice();
    ASSERT_EQ(s->markerCount[0], 17u);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(s->markers[0][k], uint64_t(k) * 1000) << k;
    // The sixteen starts are 16000 / 16 = 1000 frames apart. The closing marker is the last frame,
    // 15999, and not the length.
    EXPECT_EQ(s->markers[0][16], 15999u);
    EXPECT_EQ(info.stepCount, 16.0f);
    EXPECT_EQ(s->changeCounter.load(), counter + 1);
}

TEST_F(SliceTest, RandomSlicingUsesTheSharedSeed) {
    loadWithMarkers([](size_t) { return 0.1f; }, 41000, {});
    s->start[0] = 1000;
    // The seed is shared by the whole program, so it is set right before the slicing. The value it
    // ends on is checked as well, which also fixes how many numbers were drawn.
    TQLIB::randStart.store(12345);
    const uint64_t counter = s->changeCounter.load();
    s->doRandSlice();
    // Values of the generator (16807 x + 2201717, 32-bit, remainder by 2^31 - 1) worked out apart.
    const uint64_t want[17] = {2329,  4728,  5160,  8020,  9013,  11379, 14784, 16481, 19050,
                               22952, 24032, 27563, 30471, 31502, 32373, 35368, 40013};
    EXPECT_EQ(TQLIB::randStart.load(), -1393634076);
    ASSERT_EQ(s->markerCount[0], 17u);
    for (int k = 0; k < 17; ++k)
        EXPECT_EQ(s->markers[0][k], want[k]) << k;
    EXPECT_EQ(info.stepCount, 16.0f);
    EXPECT_EQ(s->changeCounter.load(), counter + 1);
}

TEST_F(SliceTest, SlicingNeedsALoadedLayerAndFixMarkerSorts) {
    s->doMathSlice();
    s->doRandSlice();
    s->doSensSlice(1.0f);
    EXPECT_EQ(s->markerCount[0], 0u);
    // markerCount is 0 here, so the expected order shows that fixMarker sorts all 17 slots, used
    // or not. Unused zeros therefore move to the front.
    const uint64_t m[17] = {9, 3, 7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    std::memcpy(s->markers[0], m, sizeof m);
    s->fixMarker();
    const uint64_t want[17] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 7, 9};
    EXPECT_EQ(std::memcmp(s->markers[0], want, sizeof want), 0);
}

// ---- Playback ----

TEST_F(SliceTest, SlicesOf200FramesOrFewerDoNotSound) {
    // The frames of a slice are the distance between its markers less one: 1202 - 1000 - 1 = 201,
    // the shortest that sounds.
    struct Case {
        uint64_t to;
        bool sounds;
    } cases[] = {{1151, false}, {1201, false}, {1202, true}};  // 150, 200 and 201 frames
    for (const Case& c : cases) {
        loadWithMarkers([](size_t) { return 0.5f; }, 44100, {1000, c.to});
        s->trigger(0, 0, 0, 0, 1, 1, false, -1);
        EXPECT_EQ(soundingLength(render()) > 0, c.sounds) << c.to;
    }
}

TEST_F(SliceTest, PitchChangesSpeedNotDuration) {
    loadWithMarkers([](size_t) { return 0.5f; }, 44100, {1000, 11001});  // 10000 frames
    {
        // Triggering and rendering happen on the audio thread and must not allocate. The counter
        // lives in its own block because render() grows a vector, and it covers starting, playing
        // and releasing a voice.
        tqtest::AllocationCounter allocations;
        s->trigger(0, 12, 0, 0, 1, 1, false, -1);
        s->process();
        s->trigger(TQSliceSampler::kReleaseAll, 0, 0, 0, 1, 0, false, -1);
        s->process();
        EXPECT_EQ(allocations.count(), 0);
    }
    s->trigger(0, 12, 0, 0, 1, 1, false, -1);
    const std::vector<float> up = render();
    // Twelve semitones double the step, so 10000 source frames are used up in 5000 samples.
    EXPECT_NEAR(double(soundingLength(up)), 5000, 2);
    // The last 40 source frames fade out: at double speed over the last 20 samples.
    EXPECT_FLOAT_EQ(up[4970], 0.5f);
    // Sample 4990 reads 20 source frames into the fade, which falls by 1/40 = 0.025 per source
    // frame, so half of the level is left.
    EXPECT_NEAR(up[4990], 0.5f * (1.0f - 0.025f * 20.0f), 1e-5);

    // An octave down, the step is half a frame. The sound still ends after 10000 samples, with
    // only about half of the source read, so here the envelope sets the end and not the source.
    s->trigger(0, -12, 0, 0, 1, 1, false, -1);
    const std::vector<float> down = render();
    EXPECT_NEAR(double(soundingLength(down)), 10000, 2);
    EXPECT_FLOAT_EQ(down[3000], 0.5f);
}

// A stereo slice read between source frames, at a pitch of 7 semitones or from a 48 kHz file at
// 44.1 kHz, keeps each channel its own: a sine on one side and silence on the other come out as a
// sine and exact silence, whichever side holds the sine.
TEST_F(SliceTest, AStereoSliceAtAFractionalStepKeepsItsChannelsApart) {
    struct Case {
        const char* what;
        float pitch;
        uint32_t rate;
    } cases[] = {{"7 semitones up", 7.0f, 44100}, {"a 48 kHz file", 0.0f, 48000}};
    const auto sine = [](size_t i) { return 0.5f * float(std::sin(0.05 * double(i))); };
    for (const Case& c : cases)
        for (const bool sineLeft : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (sineLeft ? ", sine on the left" : ", sine on the right"));
            std::vector<float> a(20000), silence(20000, 0.0f);
            for (size_t i = 0; i < a.size(); ++i)
                a[i] = sine(i);
            const fs::path file = dir / ("stereo" + std::to_string(++sources) + ".wav");
            writeWav(file, sineLeft ? a : silence, sineLeft ? silence : a, c.rate);
            ASSERT_TRUE(s->loadFile(file.c_str(), true, 0, false));
            s->markers[0][0] = 1000;
            s->markers[0][1] = 11000;
            s->markerCount[0] = 2;
            s->trigger(0, c.pitch, 0, 0, 1, 1, false, -1);
            std::vector<float> withSine, silent;
            // render() keeps only the left output, so both are collected here. The voice count is
            // tested first, because the trigger has already started the voice.
            for (int b = 0; b < 400 && s->activeReaderCount > 0; ++b) {
                s->process();
                const float* played = sineLeft ? s->outputLeft : s->outputRight;
                const float* quiet = sineLeft ? s->outputRight : s->outputLeft;
                withSine.insert(withSine.end(), played, played + s->blockSize());
                silent.insert(silent.end(), quiet, quiet + s->blockSize());
            }
            // At 7 semitones the step is about 1.498, which leaves some 6670 samples; the 48 kHz
            // file gives about 9190. The bound lies below both and shows that the sine was really
            // played.
            EXPECT_GT(soundingLength(withSine), 5000u);
            EXPECT_EQ(soundingLength(silent), 0u);
        }
}

TEST_F(SliceTest, WholeRangeToggles) {
    loadWithMarkers([](size_t) { return 0.5f; }, 20000, {1000, 5000, 9000});
    const uint64_t triggers = s->triggerCounter.load();
    s->trigger(TQSliceSampler::kWholeRange, 0, 0, 0, 1, 1, false, -1);
    EXPECT_EQ(s->wholeRangeFlag.load(), 1.0f);
    EXPECT_EQ(s->activeReaderCount, 1u);
    // While the whole range plays, a slice trigger starts no voice and is not counted either.
    s->trigger(1, 0, 0, 0, 1, 1, false, -1);  // ignored meanwhile
    EXPECT_EQ(s->activeReaderCount, 1u);
    EXPECT_EQ(s->triggerCounter.load(), triggers + 1);
    s->process();
    EXPECT_GT(s->outputLeft[100], 0.0f);
    // The same trigger again acts as a stop. The voice is gone at once, before the next block is
    // rendered.
    s->trigger(TQSliceSampler::kWholeRange, 0, 0, 0, 1, 1, false, -1);
    EXPECT_EQ(s->wholeRangeFlag.load(), 0.0f);
    EXPECT_EQ(s->activeReaderCount, 0u);
    s->process();
    EXPECT_EQ(s->outputLeft[100], 0.0f);

    // Played to its end, the whole range clears the flag.
    s->trigger(TQSliceSampler::kWholeRange, 0, 0, 0, 1, 1, false, -1);
    // 20000 samples are the full file, not the 8000 between the first and the last marker.
    EXPECT_NEAR(double(soundingLength(render(200))), 20000, 2);
    EXPECT_EQ(s->wholeRangeFlag.load(), 0.0f);
}

TEST_F(SliceTest, SeventeenthTriggerIsDropped) {
    loadWithMarkers([](size_t) { return 0.5f; }, 44100, {1000, 30000});
    for (int v = 0; v < 16; ++v)
        s->trigger(0, 0, 0, 0, 1, 1, false, -1);
    EXPECT_EQ(s->activeReaderCount, 16u);
    // A dropped trigger must leave the counter alone, or it would report a note that never
    // sounded.
    const uint64_t triggers = s->triggerCounter.load();
    s->trigger(0, 0, 0, 0, 1, 1, false, -1);
    EXPECT_EQ(s->triggerCounter.load(), triggers);
    EXPECT_EQ(s->activeReaderCount, 16u);
    s->process();
    // Sample 150 lies behind the shortest attack of 40 samples, so all sixteen voices are at full
    // level. They are summed without limiting, to 8.0.
    EXPECT_FLOAT_EQ(s->outputLeft[150], 16 * 0.5f);
}

TEST_F(SliceTest, EnvelopeAttackHoldRelease) {
    loadWithMarkers([](size_t) { return 1.0f; }, 44100, {1000, 11001});
    // D = 10000: Ta = 9920 x 0.5 + 40 = 5000, H = (5000 - 40) x 0.5 = 2480, Tr = 10000 - 5000 - 2481 = 2519.
    s->trigger(0, 0, 0.5f, 1.0f, 0.5f, 0.5f, false, -1);
    const std::vector<float> out = render();
    // After 2500 of the 5000 attack steps the level is one half, and the gain of 0.5 halves it
    // again. Sample 8742 is likewise about halfway through the release of 2519 samples.
    EXPECT_NEAR(out[2499], 0.5f * 0.5f, 1e-3);
    EXPECT_NEAR(out[4999], 0.5f, 1e-3);
    EXPECT_FLOAT_EQ(out[5001], 0.5f);
    // In single precision the level reaches 1 after 5001 steps of 1/5000; then 2481 samples of hold.
    EXPECT_FLOAT_EQ(out[7482], 0.5f);
    EXPECT_LT(out[7483], 0.5f);
    EXPECT_NEAR(out[7482 + 1260], 0.25f, 1e-3);
    EXPECT_NEAR(double(soundingLength(out)), 10000, 2);
}

TEST_F(SliceTest, ReleaseAllFadesIn40Samples) {
    loadWithMarkers([](size_t) { return 1.0f; }, 44100, {1000, 20000});
    // Two voices with a gain of 0.5 each add up to 1.0, so the fade can be read off directly, and
    // a voice that was missed by the release would leave 0.5 standing.
    s->trigger(0, 0, 0, 0, 0.5f, 1, false, -1);
    s->trigger(0, 0, 0, 0, 0.5f, 1, false, -1);
    s->process();
    s->process();
    EXPECT_FLOAT_EQ(s->outputLeft[199], 1.0f);
    s->trigger(TQSliceSampler::kReleaseAll, 0, 0, 0, 1, 0, false, -1);
    s->process();
    for (int k : {0, 10, 20, 39})
        EXPECT_NEAR(s->outputLeft[k], 1.0f - 0.025f * k, 1e-5) << k;
    EXPECT_EQ(s->outputLeft[41], 0.0f);
    EXPECT_EQ(s->activeReaderCount, 0u);
}

TEST_F(SliceTest, ReversedSlicePlaysBackwards) {
    // Dividing by a power of two keeps each value exact, so a sample tells which frame it was read
    // from.
    const auto ramp = [](size_t i) { return float(i) / 65536.0f; };
    loadWithMarkers(ramp, 44100, {1000, 11001});
    s->trigger(0, 0, 0, 0, 1, 1, false, -1);
    const std::vector<float> fwd = render();
    s->trigger(0, 0, 0, 0, 1, 1, true, -1);
    const std::vector<float> rev = render();
    for (size_t k : {100u, 2500u, 9000u}) {
        EXPECT_FLOAT_EQ(fwd[k], ramp(1000 + k)) << k;
        // The slice is 9999 frames long after frame 1000, so sample 100 is frame 1100 forwards and
        // frame 10899 backwards.
        EXPECT_FLOAT_EQ(rev[k], ramp(1000 + 9999 - k)) << k;
    }
    // Reversed, the fade of the last 40 source frames comes first.
    EXPECT_LT(rev[5], 0.9f * ramp(1000 + 9999 - 5));
}

TEST_F(SliceTest, AuditionPlaysARequestedSlice) {
    loadWithMarkers([](size_t) { return 0.5f; }, 20000, {1000, 3000, 6000});
    s->auditionRequest.store(1.0f);
    s->process();
    // -1 means that no request is waiting. It has to be put back by the block that handles it, or
    // the slice would start again in each following block.
    EXPECT_EQ(s->auditionRequest.load(), -1.0f);
    ASSERT_EQ(s->activeReaderCount, 1u);
    EXPECT_EQ(s->readers[0].sliceIndex, 1u);
    // Slice 1 runs from marker 3000 to 6000, and one frame less than the distance is played.
    EXPECT_EQ(s->readers[0].length, 2999u);
    // The last marker starts no slice; the request is consumed all the same.
    s->trigger(TQSliceSampler::kReleaseAll, 0, 0, 0, 1, 0, false, -1);
    // The released voice needs a further block to fade out. Without it the voice count below would
    // not start from 0.
    render();
    s->auditionRequest.store(2.0f);
    s->process();
    EXPECT_EQ(s->auditionRequest.load(), -1.0f);
    EXPECT_EQ(s->activeReaderCount, 0u);
}

TEST_F(SliceTest, DamagedMarkersStartNothingOutsideTheFile) {
    // Markers are unsigned 64-bit values, so ~0 is -1 once signed. The checks have to refuse it as
    // a start and also as an end, where it lies below the start.
    struct Case {
        uint64_t from, to;
        bool plays;
    } cases[] = {
        {~0ull, 5000, false},   // -1 read from a record
        {5000, 1000, false},    // out of order
        {50000, 60000, false},  // beyond the file
        {1000, ~0ull, false},   // end below the start once signed
        {43000, 90000, true},   // the end is cut to the file
    };
    for (const Case& c : cases) {
        loadWithMarkers([](size_t) { return 0.5f; }, 44100, {c.from, c.to});
        s->trigger(0, 0, 0, 0, 1, 1, false, -1);
        EXPECT_EQ(s->activeReaderCount, c.plays ? 1u : 0u) << c.from << ".." << c.to;
        const std::vector<float> out = render();
        if (c.plays) {
            EXPECT_NEAR(double(soundingLength(out)), 44100 - 43000 - 1, 2);
        }
        // The audition request reads the same damaged markers by a second way in, so it is tried
        // for each case too.
        s->auditionRequest.store(0.0f);
        s->process();
        for (float v : render())
            ASSERT_TRUE(std::isfinite(v));
    }
    // A length argument beyond the file is cut as well.
    loadWithMarkers([](size_t) { return 0.5f; }, 44100, {40000, 41000});
    // A length that is not negative replaces the one from the markers: the sound runs past marker
    // 41000 to the end of the file, 44100 - 40000 - 1 = 4099 frames.
    s->trigger(0, 0, 0, 0, 1, 1, false, 1e12f);
    EXPECT_NEAR(double(soundingLength(render())), 4099, 2);
}

TEST(TQSliceSampleReader, PositionIsExactBeyond24Bits) {
    TQSystemInfo info(1, nullptr, nullptr, nullptr);
    // From 2^24 on, single precision holds only even whole numbers, so the buffer has to reach a
    // little beyond that.
    const unsigned long n = (1ul << 24) + 64;
    std::vector<float> buf(n + 1);
    // Neighbouring frames differ, so a position off by one frame is noticed.
    for (unsigned long i = 0; i < buf.size(); ++i)
        buf[i] = float(i % 7);
    TQSliceSampleReader v;
    v.start(0, 0, 0, 1, 1, false, buf.data(), buf.data(), n, info, 1.0f);
    // Level and state are set by hand to skip the attack. With the gain at 1 the output is then
    // the source frame itself.
    v.level = 1.0f;
    v.state = TQSliceSampleReader::kHold;
    v.position = double(1ul << 24) + 1.0;  // 16777217: no single-precision value
    float l[4] = {}, r[4] = {};
    ASSERT_TRUE(v.process(l, r, 4));
    // Frame 2^24 + 1 holds 2, so 2, 3, 4, 5 are wanted. A position rounded to single precision
    // would begin at 2^24 and give 1.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(l[k], float(((1ul << 24) + 1 + k) % 7)) << k;
}

}  // namespace

namespace {

// The audio side triggers and renders every control block while the editor side loads files,
// reads records, slices and switches layers; run under ThreadSanitizer by scripts/test-tsan.
TEST(SliceSamplerThreads, AudioSideBesideLoadsReadsAndSlicing) {
    TQLIB::setApplicationName("Morvelin");
    const fs::path dir = tqtest::makeTempDir("slicethreads");
    writeSignal(dir / "a.wav", 20000, bursts({1000, 6000, 11000, 16000}));
    writeSignal(dir / "b.wav", 30000, [](size_t i) { return 0.3f * std::sin(0.01f * float(i)); });
    TQSystemInfo info(1, nullptr, nullptr, nullptr);
    TQSliceSampler s(info, 0, true);
    ASSERT_TRUE(s.loadFile((dir / "a.wav").c_str(), false, 0, false));
    ASSERT_TRUE(s.loadFile((dir / "b.wav").c_str(), false, 1, false));
    s.doMathSlice();
    // Taken while layer 0 holds a.wav and layer 1 holds b.wav; each round below reads it back.
    std::vector<uint32_t> cells = recordOf(s);

    // The audio thread reports through these atomics, and the results are checked after the join.
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        for (unsigned long k = 0; !stop.load(); ++k) {
            // The mix toggles the whole range, releases all voices and starts slices at pitches
            // from -12 to 12, forwards and backwards. Slices beyond the current markers are asked
            // for as well and must be harmless.
            if (k % 7 == 0)
                s.trigger(TQSliceSampler::kWholeRange, 0, 0, 0, 1, 1, false, -1);
            else if (k % 11 == 0)
                s.trigger(TQSliceSampler::kReleaseAll, 0, 0, 0, 1, 0, false, -1);
            else
                s.trigger(k % 16, float(k % 25) - 12.0f, 0.2f, 0.5f, 0.5f, 0.3f, k % 3 == 0, -1);
            s.process();
            for (int i = 0; i < s.blockSize(); ++i)
                if (!std::isfinite(s.outputLeft[i]) || !std::isfinite(s.outputRight[i]))
                    finite.store(false);
            blocks.fetch_add(1);
        }
    });
    // Each round waits for a block of the audio side since the previous round began, so that the
    // rounds run among blocks on any machine; the wait's time bound only guards against a hang.
    long seen = 0;
    bool audioRan = true;
    for (int round = 0; round < 30 && audioRan; ++round) {
        audioRan = tqtest::waitUntil([&] { return blocks.load() > seen; });
        seen = blocks.load();
        // Even rounds put b.wav in layer 0 and odd rounds a.wav in layer 1, the reverse of the
        // record. The read at the end of the round thus has to change that layer back, and the
        // pool is reworked each time.
        s.loadFile((dir / (round % 2 ? "a.wav" : "b.wav")).c_str(), false, round % 2, false);
        s.setYLayer(round % 2);
        s.doMathSlice();
        // Left between two slicings, so the audio side may take the request while the markers are
        // being replaced. The number can also name a slice that does not exist.
        s.auditionRequest.store(float(round % 17));
        s.doRandSlice();
        s.doSensSlice(1.0f);
        s.fixMarker();
        EXPECT_EQ(readRecord(s, cells), 1);
        s.loadFile("", false, 3, false);
    }
    // Must come before the join, or the thread would never end. It is reached even if the rounds
    // broke off because the audio side stood still.
    stop.store(true);
    audio.join();
    EXPECT_TRUE(audioRan) << "the audio side stopped after " << blocks.load() << " blocks";
    EXPECT_TRUE(finite.load());
    // Each of the 30 rounds waited for at least one new block, so fewer would mean that the wait
    // did not work.
    EXPECT_GE(blocks.load(), 30);
    // With both sides at rest, neither may have left its flag set, since the other side waits for
    // it.
    EXPECT_FALSE(s.loading.load());
    EXPECT_FALSE(s.audioBusy.load());
}

}  // namespace
