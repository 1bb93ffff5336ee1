// Main knobs and grain options: the knob array, the switch and index records, "List c c", the
// reverb routing switches, the slice switches, the hidden menus, and the "Assign" routing heard
// on the output.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "Plugin/editor/TQUniClientEditor.h"
#include "TQEngineRender.h"

using rendertest::Render;

namespace {

using rendertest::rms;

}  // namespace

TEST(UniClientMainKnobs, ParameterCases) {
    Render r;
    TQUniClient& e = *r.engine;

    // Every knob lands in its cell and in the knob array; "Grain Size" touches only entry 2.
    for (int i = 0; i < 12; ++i)
        e.setParameter(kParamDensity + i, 0.05f * (float)(i + 1));
    e.setParameter(kParamGrainSize, 0.9f);
    for (int i = 0; i < 12; ++i) {
        const float expected = i == 2 ? 0.9f : 0.05f * (float)(i + 1);
        EXPECT_EQ(e.knobs.knobs[i], expected) << i;
        EXPECT_EQ(e.storedValue(kParamDensity + i), expected) << i;
    }

    // Switches are on from 0.5.
    for (int index : {kParamQuantGrainSize, kParamQuantSpeed, kParamQuantPosition, kParamReverbMode,
                      kParamSlicePosition, kParamMidiSlice, kParamRVM, kParamPMM}) {
        for (auto [v, s] : {std::pair{0.49f, 0}, std::pair{0.5f, 1}, std::pair{1.0f, 1}, std::pair{0.0f, 0}}) {
            e.setParameter(index, v);
            const TQParamRecord* rec = e.recordFor(index);
            EXPECT_EQ(rec->value, v) << index;
            EXPECT_EQ(rec->stepped, (float)s) << index << " " << v;
            EXPECT_EQ(rec->step, s) << index << " " << v;
        }
    }

    // "List c c" passes a new entry to the window menus once.
    const int updates = e.uniEditor->updateCount();
    e.setParameter(kParamListCC, 5.0f);
    EXPECT_EQ(e.uniEditor->updateCount(), updates + 2);
    EXPECT_EQ(e.grains.window, 5);
    EXPECT_EQ(e.knobs.windowDisplay, 5);
    e.setParameter(kParamListCC, 5.0f);
    EXPECT_EQ(e.uniEditor->updateCount(), updates + 2);
    e.setParameter(kParamListCC, 6.0f);
    EXPECT_EQ(e.uniEditor->updateCount(), updates + 4);
    EXPECT_EQ(e.grains.window, 6);

    // "Reverb Mode" (insert) silences the reverb-add path whatever "RVM" is.
    struct Routing {
        float mode, rvm, add, ret;
    };
    const Routing routings[] = {{0, 0, 0, 1}, {0, 1, 1, 0}, {1, 1, 0, 0}, {1, 0, 0, 1}};
    for (const Routing& c : routings) {
        for (bool modeFirst : {true, false}) {
            e.setParameter(modeFirst ? kParamReverbMode : kParamRVM, modeFirst ? c.mode : c.rvm);
            e.setParameter(modeFirst ? kParamRVM : kParamReverbMode, modeFirst ? c.rvm : c.mode);
            EXPECT_EQ(e.mix.reverbAddTarget, c.add) << c.mode << " " << c.rvm << " " << modeFirst;
            EXPECT_EQ(e.knobs.reverbReturnTarget, c.ret) << c.mode << " " << c.rvm;
        }
    }

    // Slicing: MIDI slicing needs both switches; the lamps light up to the slice count.
    e.rec.sliceCount = 3.0f;
    struct Slice {
        float slice, midi, flag;
    };
    const Slice slices[] = {{1, 0, 0}, {1, 1, 1}, {0, 1, 0}, {0, 0, 0}};
    for (const Slice& c : slices) {
        e.setParameter(kParamSlicePosition, c.slice);
        e.setParameter(kParamMidiSlice, c.midi);
        EXPECT_EQ(e.knobs.midiSliceFlag, c.flag) << c.slice << " " << c.midi;
        EXPECT_EQ(e.knobs.recorderMidiSlice, c.flag);
        EXPECT_EQ(e.knobs.midiSliceOff, 1.0f - c.flag);
        // Quant Position while Slice Position is off, MIDI Slice while it is on, the Position
        // knob unless both are on, the slice mouse areas while both are on.
        EXPECT_EQ(e.state.grainParams.movers[0].visibility, 1.0f - c.slice);
        EXPECT_EQ(e.state.grainParams.movers[1].visibility, c.slice);
        EXPECT_EQ(e.state.grainParams.movers[2].visibility, 1.0f - c.flag);
        EXPECT_EQ(e.state.grainParams.movers[3].visibility, c.flag);
        EXPECT_EQ(e.knobs.midiSliceGroupOffset, 98.0f * c.flag);
        EXPECT_EQ(e.knobs.sliceOffset, 102.0f * c.slice);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(e.knobs.sliceLamps[i], i <= 3 ? 102.0f * c.slice : 0.0f) << i;
    }
    e.harvesterMode = 1.0f;
    e.setParameter(kParamMidiSlice, 1.0f);
    EXPECT_EQ(e.knobs.midiSliceOffset, 123.0f);

    // Index records and the hidden menus; out-of-range indexes from presets are limited.
    for (auto [v, window, interp, display, algorithm] : {std::tuple{3.0f, 3, 2, 3, 2},
                                                         {-4.0f, 0, 0, 0, 0},
                                                         {100.0f, 7, 2, 7, 2},
                                                         {std::nanf(""), 0, 0, 0, 0},
                                                         {1.7f, 1, 1, 1, 1}}) {
        e.setParameter(kCmdGrainWindow, v);
        e.setParameter(kCmdInterpolation, v);
        e.setParameter(kCmdWindowDisplay, v);
        e.setParameter(kCmdReverbAlgorithm, v);
        EXPECT_EQ(e.grains.window, window) << v;
        EXPECT_EQ(e.grains.interpolation, interp) << v;
        EXPECT_EQ(e.knobs.windowDisplay, display) << v;
        EXPECT_EQ(e.knobs.reverbAlgorithm, algorithm) << v;
    }
    for (auto [v, selector, arp] : {std::tuple{2.0f, 2, false},
                                    {6.0f, 6, false},
                                    {7.0f, 6, true},
                                    {-5.0f, 0, false},
                                    {std::nanf(""), 0, false}}) {
        e.setParameter(kParamScale, v);
        EXPECT_EQ(e.pitch.selector, selector) << v;
        EXPECT_EQ(e.pitch.arp, arp) << v;
    }
    e.setParameter(kParamModTimeTarget, 3.9f);
    EXPECT_EQ(e.recordFor(kParamModTimeTarget)->stepped, 3.9f);
    EXPECT_EQ(e.recordFor(kParamModTimeTarget)->step, 3);
}

TEST(UniClientMainKnobs, AssignRoutesItsDestinationEachBlock) {
    Render r;
    TQUniClient& e = *r.engine;
    struct Case {
        float assign, knob;
        float targets[3];
    };
    // clang-format off
    const Case cases[] = {{2, 0.5f, {0, 0, 0}},      {0, 1.0f, {0, 0, 1}},  {1, 0.0f, {0, -1, 0}},
                          {2, 0.75f, {0.5f, 0, 0}},  {3, 1.0f, {1, 0, 0}},  // out of range: limited to 2
                          {-1, 1.0f, {0, 0, 1}},     {std::nanf(""), 1.0f, {1, 0, 0}}};
    // clang-format on
    for (const Case& c : cases) {
        e.setParameter(kParamAssignTarget, c.assign);
        e.setParameter(kParamAssign, c.knob);
        r.run(32, 32);
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ(e.knobs.assignTargets[t], c.targets[t]) << c.assign << " " << c.knob << " " << t;
        EXPECT_EQ(e.grains.panCentreTarget, c.targets[0]);
        int marked = 0;
        for (int t = 0; t < 3; ++t)
            marked += e.knobs.assignMarkers[t] == 34.0f ? 1 : 0;
        EXPECT_EQ(marked, 1);
        EXPECT_EQ(e.knobs.assignMarkers[e.knobs.assignTarget], 34.0f);
    }
}

// "Assign" on the pan centre with the knob at either end puts every grain on one side.
TEST(UniClientMainKnobs, AssignPansTheCloud) {
    const size_t n = 66150;
    std::vector<float> in(n);
    for (size_t i = 0; i < n; ++i)
        in[i] = 0.5f * (float)std::sin(2.0 * M_PI * 330.0 * (double)i / 44100.0);
    for (float knob : {1.0f, 0.0f}) {
        Render r;
        TQUniClient& e = *r.engine;
        e.setParameter(kParamBufferSize, 0.4f);      // one beat of recording
        e.setParameter(kParamRecTriggerMode, 0.0f);  // host-sync restarts
        e.setParameter(kParamDryWet, 1.0f);
        e.setParameter(kParamFxLevel, 0.5f);
        e.setParameter(kParamFxLevelEnv, 0.0f);
        e.setParameter(kParamDWEnvTrgSource, 0.0f);
        e.setParameter(kParamDensity, 1.0f);
        e.setParameter(kParamDMode, 1.0f);
        e.setParameter(kParamGrainSize, 0.3f);
        e.setParameter(kParamGrainPan, 0.0f);
        e.setParameter(kParamAssignTarget, 2.0f);
        e.setParameter(kParamAssign, knob);
        e.setParameter(kParamReverb, 0.0f);  // no reverb and no delay: both spread a channel into the other
        e.setParameter(kParamDelay, 0.0f);
        e.setParameter(kParamFilterDW, 0.0f);  // "Filter D W": the filter's dry path keeps the level
        e.state.recorder.recB.data[0] = 1.0f;
        r.play(0.0, 120.0);
        std::vector<float> l, rr;
        r.render(in, in, l, rr, 256);
        const double left = rms(l, 33000), right = rms(rr, 33000);
        const double loud = knob > 0.5f ? right : left, quiet = knob > 0.5f ? left : right;
        EXPECT_GT(loud, 0.05) << knob;
        EXPECT_LT(quiet, 1e-4) << knob;
    }
}
