// The editor's offline export: four beats of the engine in a 16-bit stereo WAV that fades out
// before the fourth beat, the engine's offline state around it and its wait for the audio
// thread, and the numbered user folders for exported files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/notify/Notify.h"
#include "Platform/runloop/Sleeper.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "TQEngineRender.h"
#include "foundation/TQRegistry.h"
#include "support/FileSizeLimit.h"
#include "support/PipeTargets.h"
#include "support/TestEnv.h"
#include "support/WavFile.h"

namespace fs = std::filesystem;
using rendertest::Render;

namespace {

constexpr int kBeatFour = 88200;  // frames of four beats at 120 BPM and 44.1 kHz
constexpr int kFade = 34;

// A cloud of grains over a recorded sine, wet only: the export has a signal to fade.
void soundingCloud(Render& r) {
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 0.4f);
    e.setParameter(kParamRecTriggerMode, 0.0f);
    e.setParameter(kParamDryWet, 1.0f);
    e.setParameter(kParamFxLevel, 0.2f);
    e.setParameter(kParamFxLevelEnv, 0.0f);
    e.setParameter(kParamDWEnvTrgSource, 0.0f);
    e.setParameter(kParamGrainPan, 1.0f);
    e.setParameter(kParamFilterDW, 0.0f);
    e.setParameter(kParamDensity, 1.0f);
    e.setParameter(kParamDMode, 1.0f);
    e.setParameter(kParamGrainSize, 0.3f);
    e.setParameter(kParamSpeed, 1.0f);
    e.setParameter(kParamJitter, 0.0f);
    e.setParameter(kParamQuantGrainSize, 0.0f);
    e.setParameter(kParamAssign, 0.5f);
    e.state.recorder.recB.data[0] = 1.0f;
    r.play(0.0, 120.0);
    const auto in = rendertest::sine(44100, 440.0f, 44100.0f, 0.5f);
    std::vector<float> l, rr;
    r.render(in, in, l, rr, 256);
}

// The engine's sound without any fade: stereo blocks of 16 frames from position 0 of its own
// playing transport at its tempo, each block's output the input of the next.
void unfadedRender(TQUniClient& e, int blocks, std::vector<float>& left, std::vector<float>& right) {
    e.offlineRender = 1;
    VstTimeInfo& t = *e.ownTimeInfo;
    t = VstTimeInfo{};
    t.tempo = e.sysInfo.tempo;
    t.flags = 2;
    e.midiQueue.readIndex = e.midiQueue.writeIndex = 0;
    e.sysInfo.controlCounter = 32;
    float l[16] = {}, r[16] = {};
    float* io[2] = {l, r};
    for (int k = 0; k < blocks; ++k) {
        e.myprocessReplacing(io, io, 16);
        left.insert(left.end(), l, l + 16);
        right.insert(right.end(), r, r + 16);
        t.ppqPos += 16.0 / e.sysInfo.samplesPerBeat;
    }
    e.offlineRender = 0;
}

// A float as a 16-bit sample: clipped to -1..1, times 32767, truncated.
double toSample(double x) { return std::trunc(std::clamp(x, -1.0, 1.0) * 32767.0); }

// What python3 reads from a WAV file: its wave module's header fields and frames, the file's
// size, where the RIFF chunk and the data chunk end, and the frames the data chunk holds.
struct PythonWave {
    int channels = 0, width = 0, rate = 0;
    long frames = -1, read = -1, size = -1, riffEnd = -1, dataEnd = -1;
};

PythonWave readWithPython(const fs::path& file) {
    const fs::path script = tqtest::makeTempDir("py") / "wave_info.py";
    tqtest::writeFile(script,
                      "import os, struct, sys, wave\n"
                      "p = sys.argv[1]\n"
                      "b = open(p, 'rb').read()\n"
                      "riff, size, form = struct.unpack('<4sI4s', b[:12])\n"
                      "pos, end = 12, -1\n"
                      "while pos + 8 <= len(b):\n"
                      "    tag, n = struct.unpack('<4sI', b[pos:pos + 8])\n"
                      "    if tag == b'data':\n"
                      "        end = pos + 8 + n\n"
                      "        break\n"
                      "    pos += 8 + n + (n & 1)\n"
                      "w = wave.open(p, 'rb')\n"
                      "n = w.getnframes()\n"
                      "got = len(w.readframes(n + 1000)) // (w.getnchannels() * w.getsampwidth())\n"
                      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), n, got, len(b), size + 8, end)\n");
    const tqtest::CommandResult r = tqtest::runCommand("python3 " + tqtest::shellQuote(script.string()) + " " +
                                                       tqtest::shellQuote(file.string()) + " 2>&1");
    PythonWave w;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::istringstream(r.out) >> w.channels >> w.width >> w.rate >> w.frames >> w.read >> w.size >> w.riffEnd >>
        w.dataEnd;
    return w;
}

// Lets a test say after how many 1 ms sleeps the audio thread leaves its block (or, with
// hostCall, a host processing call that read the offline flag just before it was set leaves).
struct StuckAudioThread {
    StuckAudioThread(TQUniClient& e, int releaseAfter, bool hostCall = false)
        : sleeper(nullptr, [&e, this, releaseAfter, hostCall](int64_t) {
              if (++sleeps == releaseAfter) {
                  if (hostCall)
                      e.hostProcessCalls = 0;
                  else
                      e.audioBusy = 0;
              }
          }) {
        if (hostCall)
            e.hostProcessCalls = releaseAfter == 0 ? 0 : 1;
        else
            e.audioBusy = releaseAfter == 0 ? 0 : 1;
        previous = platform::runloop::setSleeper(&sleeper);
    }
    ~StuckAudioThread() { platform::runloop::setSleeper(previous); }
    int sleeps = 0;
    platform::runloop::ManualSleeper sleeper;
    platform::runloop::Sleeper* previous = nullptr;
};

// Control blocks the engine runs for a host block of 64 frames (0 while it is offline).
int64_t hostBlockControlBlocks(Render& r) {
    const int64_t before = r.engine->proc.controlBlocks;
    r.run(64);
    return r.engine->proc.controlBlocks - before;
}

}  // namespace

TEST(EditorExport, WritesFourBeatsThatFadeToSilenceBeforeTheFourth) {
    Render a(44100.0f);
    soundingCloud(a);
    TQUniClient& e = *a.engine;
    TQUniClientEditor& editor = *e.uniEditor;
    const fs::path file = tqtest::makeTempDir("export") / "take.wav";
    ASSERT_TRUE(editor.doAudioExport(file.c_str()));

    // python3's wave module and the file's own chunk sizes: a 16-bit stereo file of four beats
    // whose header agrees with its data.
    const PythonWave py = readWithPython(file);
    EXPECT_EQ(py.channels, 2);
    EXPECT_EQ(py.width, 2);
    EXPECT_EQ(py.rate, 44100);
    EXPECT_NEAR(py.frames, kBeatFour, 1);
    EXPECT_EQ(py.read, py.frames);
    EXPECT_EQ(py.riffEnd, py.size);
    EXPECT_EQ(py.dataEnd, py.size);

    const tqtest::WavData w = tqtest::readWavFile(file.string());
    ASSERT_EQ(w.channels, 2);
    ASSERT_EQ(long(w.frames()), py.frames);

    // The same engine state rendered without a fade: equal up to 34 frames before the end, then
    // scaled by 1 - j / 34 at the j-th of the last 34 frames.
    Render b(44100.0f);
    soundingCloud(b);
    std::vector<float> left, right;
    unfadedRender(*b.engine, kBeatFour / 16 + 2, left, right);
    const size_t n = w.frames();
    const size_t fadeStart = n - kFade;
    ASSERT_GT(tqtest::peak(left, fadeStart - kFade, fadeStart), 0.01f);  // something to fade
    for (size_t i = 0; i < n; ++i) {
        const double gain = i < fadeStart ? 1.0 : 1.0 - double(i - fadeStart) / kFade;
        const double got[2] = {w.samples[2 * i] * 32768.0, w.samples[2 * i + 1] * 32768.0};
        const double want[2] = {toSample(left[i] * gain), toSample(right[i] * gain)};
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR(got[c], want[c], 2.0) << "frame " << i << " channel " << c;
    }

    // The engine is out of its offline state and runs the host's blocks again.
    EXPECT_EQ(e.offlineRender.load(), 0);
    EXPECT_EQ(e.exportFlag.load(), 0);
    EXPECT_EQ(editor.cursorResetCount, 3);
    EXPECT_EQ(hostBlockControlBlocks(a), 2);
}

TEST(EditorExport, WaitsAtMost500MsForTheAudioThreadAndThenLeavesEverythingAsItWas) {
    struct Case {
        bool midi;
        int releaseAfter;  // sleeps until the audio thread's block ends; -1 never
        bool done;
        int sleeps;
        bool hostCall = false;  // a host call on its way in instead of a running block
    } cases[] = {
        {false, 0, true, 0},         {false, 500, true, 500},       {false, -1, false, 500},
        {true, 0, true, 0},          {true, 500, true, 500},        {true, -1, false, 500},
        {false, 20, true, 20, true}, {false, -1, false, 500, true}, {true, -1, false, 500, true},
    };
    const fs::path dir = tqtest::makeTempDir("wait");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.midi ? "midi" : "audio") << " release after " << c.releaseAfter
                                          << (c.hostCall ? " (host call)" : ""));
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        const fs::path file = dir / "take.wav";
        tqtest::writeFile(file, "the previous take");
        e.ownTimeInfo->ppqPos = 7.0;
        bool done = false;
        int sleeps = 0;
        {
            StuckAudioThread audio(e, c.releaseAfter, c.hostCall);
            done = c.midi ? e.uniEditor->doMidiExport() : e.uniEditor->doAudioExport(file.c_str());
            sleeps = audio.sleeps;
        }
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(sleeps, c.sleeps);
        // Only a MIDI export that ran leaves the engine offline.
        EXPECT_EQ(e.offlineRender.load(), c.midi && c.done ? 1 : 0);
        EXPECT_EQ(e.exportFlag.load(), c.midi && c.done ? 1 : 0);
        EXPECT_EQ(e.uniEditor->cursorResetCount, !c.midi && c.done ? 3 : 0);
        EXPECT_EQ(tqtest::readFile(file) == "the previous take", c.midi || !c.done);
        if (!c.done) {
            EXPECT_EQ(e.ownTimeInfo->ppqPos, 7.0);  // the engine's transport untouched
            e.audioBusy = 0;
            e.hostProcessCalls = 0;
            EXPECT_EQ(hostBlockControlBlocks(r), 2);
        }
    }
}

TEST(EditorExport, MidiExportLeavesTheEngineOfflineUntilAnAudioExport) {
    Render r(44100.0f);
    soundingCloud(r);
    TQUniClient& e = *r.engine;
    ASSERT_TRUE(e.uniEditor->doMidiExport());
    EXPECT_EQ(e.offlineRender.load(), 1);
    EXPECT_EQ(e.exportFlag.load(), 1);
    EXPECT_EQ(e.ownTimeInfo->flags, 2);
    EXPECT_EQ(e.ownTimeInfo->ppqPos, 0.0);

    // The host's blocks are silent.
    const auto in = rendertest::sine(512, 440.0f, 44100.0f, 0.5f);
    std::vector<float> l, rr;
    const int64_t before = e.proc.controlBlocks;
    r.render(in, in, l, rr, 256);
    EXPECT_EQ(e.proc.controlBlocks, before);
    EXPECT_EQ(tqtest::peak(l), 0.0f);
    EXPECT_EQ(tqtest::peak(rr), 0.0f);

    // An audio export ends the offline state.
    ASSERT_TRUE(e.uniEditor->doAudioExport((tqtest::makeTempDir("midi") / "After.WAV").c_str()));
    EXPECT_EQ(e.offlineRender.load(), 0);
    EXPECT_EQ(e.exportFlag.load(), 0);
    EXPECT_EQ(hostBlockControlBlocks(r), 2);
}

namespace {

// An engine that notes every restart-parameter change with the control blocks run so far.
class RestartLog : public TQUniClient {
public:
    RestartLog() : TQUniClient(rendertest::callback, 1, false) {}
    void setParameter(int index, float value) override {
        if (logging && (index == watched || index == -1))
            calls.push_back({index, value, proc.controlBlocks});
        TQUniClient::setParameter(index, value);
    }
    struct Call {
        int id;
        float value;
        int64_t controlBlocks;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    int watched = -2;
    bool logging = false;
};

}  // namespace

// A file that cannot be made, or whose writing fails half-way (a full disk), is told with its path
// and the reason, and the export reports the failure; nothing is left behind.
TEST(EditorExport, AFileThatCannotBeWrittenIsToldWithItsReason) {
    struct Case {
        const char* name;
        const char* file;
        bool folder;   // a folder in the file's place
        rlim_t limit;  // a file size the process may not pass; 0: none
        const char* reason;
    } cases[] = {{"a folder", "take.wav", true, 0, "Is a directory"},
                 {"a full disk", "take.wav", false, 4096, "File too large"},
                 {"a name no writer takes", "take.mp3", false, 0, "only .wav, .aif and .aiff files are written"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Render r(44100.0f);
        const fs::path dir = tqtest::makeTempDir("export"), file = dir / c.file;
        if (c.folder)
            fs::create_directory(file);
        platform::notify::Recorder notices;
        platform::notify::setBackend(&notices);
        bool written = true;
        {
            std::unique_ptr<tqtest::FileSizeLimit> limit;
            if (c.limit != 0) {
                limit = std::make_unique<tqtest::FileSizeLimit>(c.limit);
                ASSERT_TRUE(limit->active);
            }
            written = r.engine->uniEditor->doAudioExport(file.c_str());
        }
        platform::notify::setBackend(nullptr);
        EXPECT_FALSE(written);
        ASSERT_EQ(notices.calls().size(), 1u);
        EXPECT_EQ(notices.calls()[0].text, "exporting audio to " + file.string() + " failed: " + c.reason);
        EXPECT_EQ(tqtest::folderNames(dir), c.folder ? std::vector<std::string>{c.file} : std::vector<std::string>{});
        EXPECT_EQ(fs::is_directory(file), c.folder);
    }
}

TEST(EditorExport, RestartParameterFramesAOneSecondPreRoll) {
    // At 44.1 kHz one second is 2757 calls of 16 frames, 1379 control blocks as the counter
    // starts at a control block; the four beats are 5513 calls, 2757 control blocks.
    struct Case {
        bool midi;
        int restart;
        std::vector<RestartLog::Call> calls;
    } cases[] = {
        {false, -1, {{-1, 0.0f, 2757}}},
        {false, kParamDryWet, {{kParamDryWet, 0.0f, 0}, {kParamDryWet, 1.0f, 1379}, {kParamDryWet, 0.0f, 1379 + 2757}}},
        {true, -1, {}},
        {true, kParamDryWet, {{kParamDryWet, 0.0f, 0}, {kParamDryWet, 1.0f, 1}}},
    };
    const fs::path dir = tqtest::makeTempDir("restart");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.midi ? "midi" : "audio") << " restart " << c.restart);
        TQLIB::setApplicationName("Morvelin");
        auto e = std::make_unique<RestartLog>();
        e->setSampleRate(44100.0f);
        e->uniEditor->exportRestartParameter = c.restart;
        e->watched = c.restart;
        e->proc.controlBlocks = 0;
        e->logging = true;
        ASSERT_TRUE(c.midi ? e->uniEditor->doMidiExport() : e->uniEditor->doAudioExport((dir / "take.wav").c_str()));
        EXPECT_EQ(e->calls, c.calls);
        EXPECT_EQ(e->ownTimeInfo->flags, 2);
        if (c.restart != -1) {
            EXPECT_EQ(e->getParameter(c.restart), c.midi ? 1.0f : 0.0f);
        }
    }
}

TEST(EditorExport, DestinationPathTakesTheFirstUserFolderWithRoom) {
    TQLIB::setApplicationName("Morvelin");
    auto files = [](const fs::path& folder, int count) {
        fs::create_directories(folder);
        for (int i = 0; i < count; ++i)
            tqtest::writeFile(folder / ("f" + std::to_string(i)), "");
    };
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> full;  // (User n, files in it)
        int taken;                              // the n of the path; 0 for none
    } cases[] = {
        {"User1 with 40 files and no User2", {{1, 40}}, 2},
        {"User1 with 31 files", {{1, 31}}, 1},
        {"a gap after User1", {{1, 32}, {3, 0}}, 2},
        {"User1 full, User2 with room", {{1, 32}, {2, 5}}, 2},
        {"all 31 full", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = tqtest::makeTempDir("dest");
        if (c.taken == 0)
            for (int n = 1; n <= 31; ++n)
                files(root / ("User" + std::to_string(n)), 32);
        for (const auto& [n, count] : c.full)
            files(root / ("User" + std::to_string(n)), count);
        ASSERT_TRUE(setkeyvalue("export folder", root.c_str()));
        std::string out = "unchanged";
        EXPECT_EQ(getDestinationPath(out, "wav", "take", "export folder"), c.taken != 0);
        if (c.taken == 0) {
            EXPECT_EQ(out, "unchanged");
            EXPECT_FALSE(fs::exists(root / "User32"));
            continue;
        }
        const fs::path folder = root / ("User" + std::to_string(c.taken));
        EXPECT_EQ(out, (folder / "take.wav").string());
        EXPECT_TRUE(fs::is_directory(folder));
    }

    // Sub-folders do not count; a separator already there is kept.
    const fs::path root = tqtest::makeTempDir("dest");
    for (int i = 0; i < 40; ++i)
        fs::create_directories(root / "User1" / std::to_string(i));
    ASSERT_TRUE(setkeyvalue("export folder", (root.string() + "/").c_str()));
    std::string out;
    ASSERT_TRUE(getDestinationPath(out, "mid", "song", "export folder"));
    EXPECT_EQ(out, (root / "User1" / "song.mid").string());

    // A folder name longer than 1,024 bytes.
    fs::path deep = tqtest::makeTempDir("deep");
    for (int i = 0; i < 6; ++i)
        deep /= std::string(200, char('a' + i));
    fs::create_directories(deep);
    ASSERT_GT(deep.string().size(), 1024u);
    ASSERT_TRUE(setkeyvalue("export folder", deep.c_str()));
    ASSERT_TRUE(getDestinationPath(out, "wav", "take", "export folder"));
    EXPECT_EQ(out, (deep / "User1" / "take.wav").string());
    EXPECT_TRUE(fs::is_directory(deep / "User1"));

    // A missing or empty setting gives no path and makes no folder.
    out = "unchanged";
    EXPECT_FALSE(getDestinationPath(out, "wav", "take", "no such key"));
    ASSERT_TRUE(setkeyvalue("empty folder", ""));
    EXPECT_FALSE(getDestinationPath(out, "wav", "take", "empty folder"));
    EXPECT_EQ(out, "unchanged");
    EXPECT_FALSE(fs::exists("User1"));
}
