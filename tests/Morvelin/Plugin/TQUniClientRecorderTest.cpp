// The recorder: record length, completion, divider, arming, inhibit, recorded contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TQEngineRender.h"

using rendertest::Render;

TEST(UniClientRecorder, RecordLengthAndCompletionThreshold) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 0.5f);  // index 3: 1.333333 beats
    e.setParameter(kParamRecTriggerMode, 0.0f);
    EXPECT_EQ(e.rate.bufferSizeChoice, 3);
    const float L = 1.333333f * 22050.0f;
    EXPECT_NEAR(e.rate.bufferSamples, 29399.99f, 0.01f);
    EXPECT_EQ(e.rate.bufferSamples, L);
    EXPECT_EQ(e.rate.bufferUsableShort, L - 41.0f);

    // Stopped, unarmed, host-sync mode: no restart, the write index runs from 0. The flag is
    // raised at the control block after the first one whose write index passed L - 41.
    const int firstPast = ((int)(L - 41.0f) / 32 + 1) * 32;  // 29376
    ASSERT_GT((float)firstPast, L - 41.0f);
    ASSERT_LT(firstPast - 32, 29359);
    r.run((size_t)firstPast + 1);
    EXPECT_EQ(e.rec.completion, 0.0f);
    r.run(31);
    r.run(1);
    EXPECT_EQ(e.rec.completion, 1.0f);
    EXPECT_EQ(e.rec.restarts, 0);
}

TEST(UniClientRecorder, TransientModeDividesTriggersAndHonoursTheInhibitFlag) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 0.0f);      // a quarter beat: 5512.5 samples
    e.setParameter(kParamRecTriggerMode, 0.5f);  // mode 1
    e.setParameter(kParamRecTrigDivide, 0.3f);   // N = 3
    ASSERT_EQ(e.rec.mode, 1.0f);
    ASSERT_EQ(e.rec.divide, 3);
    r.run(8000);

    auto fire = [&] {
        e.detector.gate = 1.0f;  // the detector passes its gate on each block
        r.run(32);
        e.detector.gate = 0.0f;
        r.run(8000 - 32);
    };
    std::vector<int> restartedOn;
    for (int t = 1; t <= 8; ++t) {
        const auto before = e.rec.restarts;
        fire();
        if (e.rec.restarts != before)
            restartedOn.push_back(t);
    }
    EXPECT_EQ(restartedOn, std::vector<int>({1, 4, 7}));

    e.recordingFreeze = 1.0f;
    const auto before = e.rec.restarts;
    for (int t = 0; t < 6; ++t)
        fire();
    EXPECT_EQ(e.rec.restarts, before);
}

TEST(UniClientRecorder, ArmingTogglesAtBoundariesAndRecordsTheInput) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    float& armed = e.state.recorder.recB.data[0];
    e.setParameter(kParamBufferSize, 0.4f);      // index 2: one beat
    e.setParameter(kParamRecTriggerMode, 0.0f);  // host sync
    const float start = armed;
    EXPECT_EQ(e.rate.recorderFlag, 0.0f);

    // Two presses before a boundary change nothing; one press toggles the armed state only.
    for (float b : {1.0f, 0.0f, 1.0f, 0.0f}) {
        e.setParameter(kParamRecordButton, b);
        r.run(32);
    }
    EXPECT_EQ(armed, start);
    EXPECT_EQ(e.rate.recorderFlag, 0.0f);
    e.setParameter(kParamRecordButton, 1.0f);
    r.run(32);
    e.setParameter(kParamRecordButton, 0.0f);
    r.run(32);
    EXPECT_EQ(armed, 1.0f - start);
    EXPECT_EQ(e.rate.recorderFlag, 0.0f);
    if (armed == 0.0f) {
        e.setParameter(kParamRecordButton, 1.0f);
        r.run(32);
        e.setParameter(kParamRecordButton, 0.0f);
        r.run(32);
    }
    ASSERT_EQ(armed, 1.0f);
    bool blinked = false;
    for (int k = 0; k < 2000; ++k) {
        r.run(32);
        blinked = blinked || e.rec.led == 2.0f;
    }
    EXPECT_TRUE(blinked);
    EXPECT_EQ(e.grains.maskChoice, 0);  // silent until the first boundary

    // Playing from 0: the boundary at beat 1 takes the armed state and restarts the recording
    // at the first control block at or after 22050 samples (22080).
    r.play(0.0, 120.0);
    const size_t n = 30000;
    std::vector<float> in(n);
    for (size_t i = 0; i < n; ++i)
        in[i] = (float)i * 1e-5f;
    std::vector<float> outL, outR;
    r.render(in, in, outL, outR, 256);
    EXPECT_EQ(e.rate.recorderFlag, 1.0f);
    EXPECT_EQ(e.grains.maskChoice, 2);
    EXPECT_EQ(e.rec.led, 1.0f);
    for (size_t i = 0; i < n - 22080; ++i)
        ASSERT_EQ(e.state.recorder.left[i], in[22080 + i]) << i;
    // The envelope follower tracks the rising level from below.
    const float env = e.state.recorder.envelope[1000];
    EXPECT_GT(env, 0.0f);
    EXPECT_LE(env, in[22080 + 1000]);
}

// Each channel is recorded into its own array, and the envelope follower tracks the magnitude of
// the mono sum (L + R) / 2: e += (|m| - e) x (rising ? ln 2 / max(rate x 9.998610948969144e-06, 1)
// : ln 2 / max(rate x 0.007942819967865944, 1)), checked sample by sample over steps up and down.
TEST(UniClientRecorder, EnvelopeFollowerRisesAndFallsByItsCoefficients) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    float& armed = e.state.recorder.recB.data[0];
    e.setParameter(kParamBufferSize, 0.4f);      // one beat
    e.setParameter(kParamRecTriggerMode, 0.0f);  // host sync
    for (int press = 0; press < 2 && armed != 1.0f; ++press) {
        e.setParameter(kParamRecordButton, 1.0f);
        r.run(32);
        e.setParameter(kParamRecordButton, 0.0f);
        r.run(32);
    }
    ASSERT_EQ(armed, 1.0f);

    // Silence up to the restart at the boundary of beat 1 (22080), then steps of the mono level:
    // 0.5, 0.1 (a fall), -0.7 (a rise from there), 0.01.
    const size_t start = 22080, n = 8000;
    std::vector<float> inL(start + n, 0.0f), inR(start + n, 0.0f);
    const struct {
        size_t until;
        float l, r;
    } steps[] = {{300, 0.8f, 0.2f}, {2300, 0.3f, -0.1f}, {2500, -0.9f, -0.5f}, {n, 0.02f, 0.0f}};
    size_t k = 0;
    for (const auto& s : steps)
        for (; k < s.until; ++k) {
            inL[start + k] = s.l;
            inR[start + k] = s.r;
        }
    r.play(0.0, 120.0);
    std::vector<float> outL, outR;
    r.render(inL, inR, outL, outR, 256);
    ASSERT_EQ(e.rate.recorderFlag, 1.0f);

    const double ln2 = 0.6931470037;
    const double rise = ln2 / std::max(44100.0 * 9.998610948969144e-06, 1.0);
    const double fall = ln2 / std::max(44100.0 * 0.007942819967865944, 1.0);
    double env = 0.0;
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(e.state.recorder.left[i], inL[start + i]) << i;
        ASSERT_EQ(e.state.recorder.right[i], inR[start + i]) << i;
        const double m = std::fabs(0.5 * ((double)inL[start + i] + (double)inR[start + i]));
        env += (m - env) * (m > env ? rise : fall);
        ASSERT_NEAR(e.state.recorder.envelope[i], env, 1e-5) << i;
    }
}

TEST(UniClientRecorder, MidiModeTakesLowNotesOnlyWhenAllNotesAreChosen) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 0.0f);      // a quarter beat
    e.setParameter(kParamRecTriggerMode, 1.0f);  // MIDI
    e.setParameter(kParamRecTrigDivide, 0.0f);   // every trigger
    e.setParameter(kParamMidiSlice, 0.0f);       // no MIDI slicing
    ASSERT_EQ(e.rec.mode, 2.0f);
    r.run(8000);

    struct Case {
        float allNotes;
        char note;
        bool restarts;
    };
    const Case cases[] = {{0.0f, 5, false}, {0.0f, 60, true}, {1.0f, 5, true}, {1.0f, 60, true}};
    for (const Case& c : cases) {
        e.setParameter(kParamMgoCC, c.allNotes);
        const auto before = e.rec.restarts;
        e.sendmiditovst(0x90, 0, c.note, 100, 0);
        r.run(64);
        e.sendmiditovst(0x80, 0, c.note, 0, 0);
        r.run(8000);
        EXPECT_EQ(e.rec.restarts != before, c.restarts) << c.allNotes << " " << (int)c.note;
    }
}

TEST(UniClientRecorder, SliceTableKeepsSixtyFourSlotsPastManyTransients) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 1.0f);  // four beats
    e.setParameter(kParamRecTriggerMode, 0.0f);
    e.setParameter(kParamRecTrigDivide, 1.0f);  // restarts every 32 beats
    e.state.recorder.recB.data[0] = 1.0f;
    r.play(0.0, 120.0);
    r.run(4 * 22050 + 64);  // the boundary at beat 4 starts recording
    ASSERT_EQ(e.rate.recorderFlag, 1.0f);
    ASSERT_GT(e.rate.recordFlagIfFits, 0.0f);

    for (int t = 0; t < 70; ++t) {
        e.detector.gate = 1.0f;  // the detector turns the opening into a pulse
        r.run(32);
        e.detector.gate = 0.0f;
        r.run(1000);
    }
    EXPECT_EQ(e.rec.transientsSinceRestart, 70.0f);
    EXPECT_EQ(e.rec.sliceCount, 63.0f);
    EXPECT_EQ(e.rec.slices[63], e.rec.lastTransientWrite);
    EXPECT_GT(e.rec.slices[10], 0.0f);
    EXPECT_LT(e.rec.slices[10], e.rec.slices[20]);
    EXPECT_EQ(e.notes.sliceTable, e.rec.slices);
}

// While the armed state waits for a boundary the record lamp blinks every half beat, dark first:
// the press sets the half-beat counter to 0, an even count shows 0 and an odd one 2.
TEST(UniClientRecorder, RecordLampBlinksDarkFirstAfterAPress) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 1.0f);      // four beats: no boundary during the test
    e.setParameter(kParamRecTriggerMode, 0.0f);  // host sync, stopped: R stays 0
    e.state.recorder.recB.data[0] = 0.0f;
    r.run(320);
    ASSERT_EQ(e.rec.led, 0.0f);                // A = R = 0: the lamp shows A
    e.setParameter(kParamRecordButton, 1.0f);  // A becomes 1 at the next control block
    r.run(32, 32);
    e.setParameter(kParamRecordButton, 0.0f);
    ASSERT_EQ(e.state.recorder.recB.data[0], 1.0f);
    // Half a beat is 344.53 control blocks at 120 BPM.
    const struct {
        int block;
        float led;
    } cases[] = {{10, 0.0f}, {340, 0.0f}, {350, 2.0f}, {680, 2.0f}, {695, 0.0f}, {1040, 2.0f}};
    int at = 1;
    for (const auto& c : cases) {
        r.run((size_t)(c.block - at) * 32, 32);
        at = c.block;
        EXPECT_EQ(e.rec.led, c.led) << c.block;
    }
}

// A change of the record request (the record button plus the playing state) restarts the
// divider: with N = 3, two triggers, a press of the record button, then a trigger that counts as
// the first again and restarts the recording.
TEST(UniClientRecorder, RecordRequestChangeRestartsTheDivider) {
    for (bool press : {false, true}) {
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        e.setParameter(kParamBufferSize, 0.0f);      // a quarter beat
        e.setParameter(kParamRecTriggerMode, 0.5f);  // transient mode
        e.setParameter(kParamRecTrigDivide, 0.3f);   // N = 3
        r.run(8000);
        auto fire = [&] {
            e.detector.gate = 1.0f;
            r.run(32);
            e.detector.gate = 0.0f;
            r.run(8000 - 32);
        };
        fire();
        fire();
        ASSERT_EQ(e.rec.restarts, 1);  // the first of three
        if (press) {
            e.setParameter(kParamRecordButton, 1.0f);
            r.run(64);
        }
        const auto before = e.rec.restarts;
        fire();
        EXPECT_EQ(e.rec.restarts - before, press ? 1 : 0) << press;
    }
}
