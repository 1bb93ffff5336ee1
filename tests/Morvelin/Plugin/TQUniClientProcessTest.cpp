// The block frame: control clock, MIDI queue timing, exits, bypass crossfade, transport.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TQEngineRender.h"
#include "support/TestEnv.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

using rendertest::dcBlocked;
using rendertest::Render;
using rendertest::transport;

namespace {

struct BpmCounter : TQBPMChangeClient {
    int calls = 0;
    void onBPMChange() override { ++calls; }
    void onSRATEChange() override {}
    void onBlockSizeChange() override {}
};

}  // namespace

TEST(UniClientProcess, ControlClockRunsEvery32SamplesAcrossBlocksAndWritesAWav) {
    Render r;
    TQUniClient& e = *r.engine;
    // The very first sample runs a control block.
    r.run(5, 5);
    ASSERT_EQ(r.controlSamples, std::vector<int32_t>({0}));

    // Counter 20 and a block of 48: control blocks at 12 and 44.
    r.controlSamples.clear();
    e.sysInfo.controlCounter = 20;
    r.run(48, 48);
    EXPECT_EQ(r.controlSamples, std::vector<int32_t>({12, 44}));

    // Odd block sizes keep the 32-sample grid of the stream.
    r.controlSamples.clear();
    e.sysInfo.controlCounter = 32;
    const auto in = rendertest::sine(1000, 440.0f, 44100.0f, 0.5f);
    std::vector<float> outL, outR;
    r.render(in, in, outL, outR, 7);
    ASSERT_EQ(r.controlSamples.size(), 32u);
    for (size_t k = 0; k < r.controlSamples.size(); ++k)
        EXPECT_EQ(r.controlSamples[k], (int32_t)(32 * k));
    EXPECT_EQ(transport().lastFilter, 0x1e02);

    const std::string path = (tqtest::makeTempDir() / "render.wav").string();
    ASSERT_TRUE(rendertest::writeWav(path, outL, outR, 44100));
    const std::string wav = tqtest::readFile(path);
    ASSERT_EQ(wav.size(), 44u + 8u * 1000u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    float first;
    std::memcpy(&first, wav.data() + 44 + 8 * 500, 4);
    EXPECT_EQ(first, outL[500]);
}

TEST(UniClientProcess, QueuedEventsRunAtControlBlockResolution) {
    Render r;
    TQUniClient& e = *r.engine;
    r.run(32);  // the start block
    auto queue = [&e](std::initializer_list<int> deltas) {
        e.midiQueue.readIndex = 0;
        e.midiQueue.writeIndex = 0;
        for (int d : deltas) {
            e.midiQueue.events[e.midiQueue.writeIndex].delta = d;
            e.midiQueue.events[e.midiQueue.writeIndex].type = 200;
            ++e.midiQueue.writeIndex;
        }
    };

    queue({40, 40});
    r.run(32);  // block 1
    EXPECT_EQ(e.midiQueue.readIndex, 0);
    EXPECT_EQ(e.midiQueue.events[0].delta, 8);
    EXPECT_EQ(e.midiQueue.events[1].delta, 40);
    r.run(32);  // block 2: the first runs, the second is at 16
    EXPECT_EQ(e.midiQueue.readIndex, 1);
    EXPECT_EQ(e.midiQueue.events[1].delta, 16);
    r.run(32);  // block 3: the second runs, the queue is empty
    EXPECT_EQ(e.midiQueue.readIndex, 0);
    EXPECT_EQ(e.midiQueue.writeIndex, 0);

    queue({5, 10});
    r.run(32);
    EXPECT_EQ(e.midiQueue.readIndex, 0);
    EXPECT_EQ(e.midiQueue.writeIndex, 0);
}

TEST(UniClientProcess, ExitsWriteSilenceAndRestoreTheFloatingPointState) {
    Render r;
    TQUniClient& e = *r.engine;
    std::vector<float> l(64, 0.25f), rr(64, 0.25f);
    float* io[2] = {l.data(), rr.data()};

    e.dcBlockerState[0] = 1.0f;
    e.workerState = 1;  // a preset load by the worker
    e.processReplacing(io, io, 64);
    for (float v : l)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(e.dcBlockerState[0], 0.0f);
    e.workerState = 0;

    std::fill(l.begin(), l.end(), 0.25f);
    e.engineLock = 1;
    e.processReplacing(io, io, 64);
    for (float v : l)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(e.audioBusy.load(), 0);
    e.engineLock = 0;

    std::fill(l.begin(), l.end(), 0.25f);
    e.offlineRender = 1;
    e.processReplacing(io, io, 64);
    for (float v : l)
        ASSERT_EQ(v, 0.0f);
    e.offlineRender = 0;

#if defined(__x86_64__) || defined(__i386__)
    const unsigned before = _mm_getcsr() & ~0x8000u;
    _mm_setcsr(before);
    e.processReplacing(io, io, 0);
    EXPECT_EQ(_mm_getcsr(), before);
    e.processReplacing(io, io, 64);
    EXPECT_EQ(_mm_getcsr(), before);
#endif
    EXPECT_EQ(e.audioBusy.load(), 0);
}

TEST(UniClientProcess, BypassCrossfadesOver10MsAndOtherwiseIsTheBlockedInput) {
    // Blocks larger than the input copies exercise the split path.
    Render r(44100.0f);
    const int block = 1000;
    const size_t n = 6000;
    const auto in = rendertest::sine(n, 997.0f, 44100.0f, 0.5f);
    std::vector<float> outL, outR;
    r.render(in, in, outL, outR, block);

    // Stages stubbed, "Dry Wet" 0: the dry gain rises from 0 to 1 over the first control block.
    std::vector<float> expected(in);
    for (int i = 0; i < 32; ++i)
        expected[i] *= (float)(i + 1) / 32.0f;
    expected = dcBlocked(expected);
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR(outL[i], expected[i], 1e-6f) << i;

    // Bypass on: processed to dry over 441 samples, then exactly the input.
    r.engine->setBypass(true);
    std::vector<float> on, onR;
    r.render(in, in, on, onR, block);
    for (size_t i = 445; i < n; ++i)
        ASSERT_EQ(on[i], in[i]) << i;
    EXPECT_NE(on[200], in[200]);
    EXPECT_TRUE(r.engine->engineBypass);

    // Bypass off: back to the processed signal within 441 samples.
    r.engine->setBypass(false);
    std::vector<float> off, offR;
    r.render(in, in, off, offR, block);
    EXPECT_FALSE(r.engine->engineBypass);
    EXPECT_FALSE(r.engine->fadeRunning);
    EXPECT_NE(off[445], in[445]);
    // Halfway the output lies between the input and the blocked signal.
    double sum = 0.0;
    for (size_t i = 440; i < n; ++i)
        sum += std::fabs(off[i] - in[i]);
    EXPECT_GT(sum, 0.0);
}

// The bypass crossfade along its length, on each channel: entering, out = wet + (dry - wet) * p;
// leaving, out = dry + (wet - dry) * p; p starts at 0 and grows by 1 / trunc(0.01 * rate) per
// sample across host blocks. At the sample where p reaches 1 the output is the input from there on
// when entering; when leaving, the processed signal after that sample. The right channel carries
// an offset that the DC blocker takes out of the processed signal, so there wet and dry differ by
// far more than on the left one.
TEST(UniClientProcess, BypassRampFollowsItsLawOnEachChannel) {
    const size_t warm = 6000, part = 3000;
    std::vector<float> in[2] = {rendertest::sine(warm + 2 * part, 997.0f, 44100.0f, 0.5f), {}};
    in[1].resize(in[0].size());
    for (size_t i = 0; i < in[1].size(); ++i)
        in[1][i] = 0.4f + 0.3f * (float)std::sin(0.05 * (double)i);
    // What a new engine plays without bypass: the dry path.
    const std::vector<float> wet[2] = {rendertest::dryOutput(in[0]), rendertest::dryOutput(in[1])};

    Render r(44100.0f);
    r.engine->setParameter(kParamFxLevel, 0.0f);  // no grain is heard: the engine plays the dry path
    r.engine->setParameter(kParamDryWet, 0.0f);
    auto piece = [&](int c, size_t from, size_t n) {
        return std::vector<float>(in[c].begin() + (std::ptrdiff_t)from, in[c].begin() + (std::ptrdiff_t)(from + n));
    };
    std::vector<float> out[3][2];
    r.render(piece(0, 0, warm), piece(1, 0, warm), out[0][0], out[0][1], 1000);
    r.engine->setBypass(true);
    r.render(piece(0, warm, part), piece(1, warm, part), out[1][0], out[1][1], 300);
    r.engine->setBypass(false);
    r.render(piece(0, warm + part, part), piece(1, warm + part, part), out[2][0], out[2][1], 300);

    const float step = 1.0f / 441.0f;  // 10 ms at 44.1 kHz
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c == 0 ? "left" : "right");
        for (size_t i = 0; i < warm; ++i)
            ASSERT_NEAR(out[0][c][i], wet[c][i], 1e-6f) << i;
        for (int leaving = 0; leaving < 2; ++leaving) {
            const size_t at = warm + (size_t)leaving * part;
            float p = 0.0f;
            bool ramp = true;
            size_t end = 0;
            for (size_t k = 0; k < part; ++k) {
                const float x = in[c][at + k];
                const float w = wet[c][at + k];
                const float o = out[1 + leaving][c][k];
                if (!ramp) {
                    if (leaving)
                        ASSERT_NEAR(o, w, 1e-6f) << "after leaving, sample " << k;
                    else
                        ASSERT_EQ(o, x) << "bypassed, sample " << k;
                    continue;
                }
                const float expected = leaving ? x + (w - x) * p : w + (x - w) * p;
                p += step;
                ramp = !(p >= 1.0f);
                if (!ramp)
                    end = k;
                if (!ramp && !leaving)
                    ASSERT_EQ(o, x) << "the ramp's last sample, entering, " << k;
                else
                    ASSERT_NEAR(o, expected, 1e-6f) << (leaving ? "leaving" : "entering") << ", sample " << k;
            }
            EXPECT_EQ(end, 440u) << "441 samples";
        }
    }
    EXPECT_FALSE(r.engine->engineBypass);
    EXPECT_FALSE(r.engine->fadeRunning);
}

TEST(UniClientProcess, TransportFollowsTheHostCycleJumpsAndTempo) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    const double spb = 22050.0;

    // Cycle 4..8 from 7.9: wraps at the first sample whose position reaches 8.
    r.play(7.9, 120.0);
    r.cycle(4.0, 8.0);
    const int frames = 4096;
    r.run(frames, frames);
    const double step = (7.9 + frames / spb - 7.9) / frames;
    int k = 0;
    while ((float)(7.9 + (k + 1) * step) < 8.0f)
        ++k;
    EXPECT_NEAR(e.sysInfo.songPositionExact, 4.0 + (frames - 1 - k) * step, 1e-9);
    EXPECT_EQ(e.sysInfo.transportRunning, 1.0f);

    // The host just past the cycle end: no jump, one beat per samples-per-beat.
    const double before = e.sysInfo.songPositionExact;
    r.play(8.1, 120.0);
    r.run(512, 512);
    EXPECT_NEAR(e.sysInfo.songPositionExact, before + 512 / spb, 1e-9);

    // A jump of 0.4 beat is absorbed by the step, 0.6 jumps.
    transport().info.flags &= ~(4 | 0x1000);
    struct Probe {
        TQUniClient* e;
        double first = -1;
    } probe{&e};
    e.proc.observerUser = &probe;
    e.proc.controlObserver = [](void* u, int32_t) {
        auto* p = static_cast<Probe*>(u);
        if (p->first < 0)
            p->first = p->e->sysInfo.songPositionExact;
    };
    for (double jump : {0.4, 0.6}) {
        r.play(20.0, 120.0);
        r.run(4096, 4096);  // settle at 20 + 4096 / spb
        const double pos = e.sysInfo.songPositionExact;
        probe.first = -1;
        const int toControl = 32 - e.sysInfo.controlCounter;
        r.play(pos + jump, 120.0);
        r.run(1024, 1024);
        const double smooth = pos + toControl * (pos + jump + 1024 / spb - pos) / 1024;
        const double jumped = pos + jump + toControl / spb;
        EXPECT_NEAR(probe.first, jump < 0.5 ? smooth : jumped, 1e-9) << jump;
        EXPECT_NEAR(e.sysInfo.songPositionExact, pos + jump + 1024 / spb, 1e-9);
    }

    // Tempo below 45 is raised; 500 and above is never taken and informs at every block.
    r.play(30.0, 30.0);
    r.run(64, 64);
    EXPECT_EQ(e.sysInfo.tempo, 45.0);
    BpmCounter counter;
    e.tempoChangeManager.addClient(&counter);
    r.play(40.0, 600.0);
    r.run(4096, 4096);
    EXPECT_EQ(e.sysInfo.tempo, 45.0);
    EXPECT_EQ(counter.calls, 128);
    e.tempoChangeManager.removeClient(&counter);

    // Stopped: position 0, not playing; the ACID host follows the position anyway.
    r.stop(120.0);
    transport().info.ppqPos = 3.0;
    r.run(64, 64);
    EXPECT_EQ(e.sysInfo.songPositionExact, 0.0);
    EXPECT_EQ(e.sysInfo.transportRunning, 0.0f);
    e.hostIsAcid = true;
    r.run(64, 64);
    EXPECT_EQ(e.sysInfo.transportRunning, 1.0f);
    EXPECT_NEAR(e.sysInfo.songPositionExact, 3.0 + 64 / spb, 1e-9);

    // No time info: the position stands still.
    e.hostIsAcid = false;
    transport().present = false;
    const double held = e.sysInfo.songPositionExact;
    r.run(256, 256);
    EXPECT_EQ(e.sysInfo.songPositionExact, held);
    transport().present = true;
}

// A cycle end against one block of half a beat, from 7.5 to 8 (11025 samples at 120 BPM): a wrap
// is pending when the block starts before the end and ends at or after it, and the position goes to
// the cycle's start at the first sample that reaches the end, the block's last one included.
TEST(UniClientProcess, CycleEndAtTheBlocksEdges) {
    const double sample = 1.0 / 22050.0;
    const struct {
        double end, position;
    } cases[] = {
        {8.0, 4.0},                            // the last sample reaches it
        {8.0 + sample, 8.0},                   // one sample after the block
        {7.5 + sample, 4.0 + 11024 * sample},  // the first sample reaches it
        {7.5, 8.0},                            // the block's start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cycle end " << c.end);
        Render r(44100.0f);
        r.play(7.5, 120.0);
        r.cycle(4.0, c.end);
        r.run(11025, 11025);
        EXPECT_NEAR(r.engine->sysInfo.songPositionExact, c.position, 1e-9);
    }
}

// A damaged preset can hand any parameter a value that is not a number or is infinite: every
// block still runs inside its tables, and the outputs are written.
TEST(UniClientProcess, WildParameterValuesNeverBreakTheBlock) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    r.play(0.0, 120.0);
    std::vector<float> in(256), oL, oR;
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.5f * std::sin(0.05f * (float)i);
    for (float v : {std::nanf(""), INFINITY, -INFINITY}) {
        for (int id = 0; id <= 523; ++id) {
            e.setParameter(id, v);
            r.render(in, in, oL, oR, 128);
            ASSERT_EQ(oL.size(), in.size()) << id << " " << v;
        }
    }
}

// A host that gives one buffer for both outputs: the buffer holds the right channel, and the DC
// blocker's left filter runs over it before the right one, each over its own past.
TEST(UniClientProcess, OneBufferForBothOutputsGoesThroughBothDcFilters) {
    const size_t n = 2000;
    std::vector<float> inL(n), inR(n);
    for (size_t i = 0; i < n; ++i) {
        inL[i] = 0.3f + 0.4f * (float)std::sin(0.01 * (double)i);
        inR[i] = -0.2f + 0.5f * (float)std::sin(0.023 * (double)i);
    }
    Render apart, shared;
    std::vector<float> outL(n), outR(n), one(n);
    for (size_t at = 0; at < n; at += 500) {
        float* in[2] = {inL.data() + at, inR.data() + at};
        float* two[2] = {outL.data() + at, outR.data() + at};
        apart.engine->processReplacing(in, two, 500);
        float* same[2] = {one.data() + at, one.data() + at};
        shared.engine->processReplacing(in, same, 500);
    }
    ASSERT_GT(tqtest::rms(outR), 0.1);
    const std::vector<float> twice = dcBlocked(outR);
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(one[i], twice[i]) << i;
}

// The stages after the grains run stage by stage over each run between control blocks; host
// blocks of one sample run them one sample at a time. Both give the same samples, for each
// filter type (and a switch of type with its crossfade), Enhance, each reverb algorithm as a
// send and as an insert, the delay modes and both dry/wet laws, with the transport playing.
TEST(UniClientProcess, StagesOverARunGiveTheSamplesOfOneSampleAtATime) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> sets, later;
    };
    const Case cases[] = {
        {"low-pass, Reverb send, delay 0",
         {{kParamFilters, 0.0f},
          {kParamFilterDW, 1.0f},
          {kParamCutoff, 0.3f},
          {kParamReso, 0.7f},
          {kParamReverbModeMenu, 0.0f},
          {kParamDelayModeC, 0.0f},
          {kParamDelFeedback, 0.7f}},
         {{kParamFilters, 2.0f}}},
        {"band-pass, Enhance, Spring insert, delay 3",
         {{kParamFilters, 1.0f},
          {kParamFilterDW, 0.8f},
          {kParamEnhance, 1.0f},
          {kParamReverbModeMenu, 1.0f},
          {kParamReverbMode, 1.0f},
          {kParamDelayModeC, 3.0f},
          {kParamDelFeedback, 0.9f}},
         {{kParamEnhance, 0.0f}}},
        {"band-reject, Shimmer send, law 1, delay 1",
         {{kParamFilters, 2.0f},
          {kParamFilterDW, 1.0f},
          {kParamReverbModeMenu, 2.0f},
          {kParamDWM, 1.0f},
          {kParamDryWet, 0.6f},
          {kParamDelayModeC, 1.0f},
          {kParamDelColor, 0.3f}},
         {{kParamReverbMode, 1.0f}}},
        {"high-pass, Reverb insert, delay 5",
         {{kParamFilters, 3.0f},
          {kParamFilterDW, 1.0f},
          {kParamReverbModeMenu, 0.0f},
          {kParamReverbMode, 1.0f},
          {kParamDelayModeC, 5.0f},
          {kParamDelFeedback, 1.0f}},
         {{kParamFilters, 0.0f}, {kParamEnhance, 1.0f}}},
    };
    // Two halves, each a whole number of 441-sample blocks; the grains sound after about half a
    // second.
    const size_t half = 441 * 60;
    std::vector<float> inL(2 * half), inR(2 * half);
    for (size_t i = 0; i < inL.size(); ++i) {
        const float burst = (i % 4000) < 300 ? 0.6f : 0.05f;
        inL[i] = burst * (float)std::sin(0.031 * (double)i) + 0.2f * (float)std::sin(0.0021 * (double)i);
        inR[i] = burst * (float)std::sin(0.047 * (double)i + 1.0);
    }
    const std::vector<float> firstL(inL.begin(), inL.begin() + half), firstR(inR.begin(), inR.begin() + half);
    const std::vector<float> secondL(inL.begin() + half, inL.end()), secondR(inR.begin() + half, inR.end());
    for (const Case& c : cases) {
        std::vector<float> out[2][4];
        // The wet meters and the song position as they stand at the end.
        float shown[2][5];
        for (int k = 0; k < 2; ++k) {
            Render r;
            r.busyPatch();
            r.engine->setParameter(kParamReverb, 1.0f);
            r.engine->setParameter(kParamDelay, 1.0f);
            for (const auto& [id, v] : c.sets)
                r.engine->setParameter(id, v);
            r.play(0.0, 120.0);
            const int block = k == 0 ? 1 : 441;
            r.render(firstL, firstR, out[k][0], out[k][1], block);
            for (const auto& [id, v] : c.later)
                r.engine->setParameter(id, v);
            r.render(secondL, secondR, out[k][2], out[k][3], block);
            const TQEditorFeed& f = r.engine->feed;
            const float state[5] = {f.meterPeak[0], f.meterPeak[1], f.meterDisplay[0], f.meterDisplay[1],
                                    r.engine->sysInfo.songPosition};
            std::copy(state, state + 5, shown[k]);
        }
        for (int q = 0; q < 5; ++q)
            EXPECT_EQ(shown[0][q], shown[1][q]) << c.name << " " << q;
        for (int p = 0; p < 4; ++p) {
            ASSERT_GT(tqtest::rms(out[1][p]), 0.01) << c.name << " part " << p;
            for (size_t i = 0; i < half; ++i)
                ASSERT_EQ(out[0][p][i], out[1][p][i]) << c.name << " part " << p << " sample " << i;
        }
    }
}
