// Main knobs and grain options: the knob array, the switch and index records, "List c c", the
// reverb routing switches, the slice switches, the hidden menus, and the "Assign" routing heard
// on the output.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "Plugin/TQUniClientEditor.h"
#include "TQEngineRender.h"

using rendertest::Render;

namespace {

enum Param { kDryWet = 0, kFxLevel = 1, kGrainPan = 2, kAssignKnob = 13, kReverbMode = 21, kSlicePosition = 85,
             kMidiSlice = 88, kRVM = 290, kListCC = 301, kScale = 317, kAssign = 320 };

using rendertest::rms;

}  // namespace

TEST(UniClientMainKnobs, ParameterCases) {
    Render r;
    TQUniClient& e = *r.engine;

    // Every knob lands in its cell and in the knob array; "Grain Size" touches only entry 2.
    for (int i = 0; i < 12; ++i)
        e.setParameter(4 + i, 0.05f * (float)(i + 1));
    e.setParameter(6, 0.9f);
    for (int i = 0; i < 12; ++i) {
        const float expected = i == 2 ? 0.9f : 0.05f * (float)(i + 1);
        EXPECT_EQ(e.knobs.knobs[i], expected) << i;
        EXPECT_EQ(e.storedValue(4 + i), expected) << i;
    }

    // Switches are on from 0.5.
    for (int index : {17, 18, 19, 21, 85, 88, 290, 291}) {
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
    e.setParameter(kListCC, 5.0f);
    EXPECT_EQ(e.uniEditor->updateCount(), updates + 2);
    EXPECT_EQ(e.grains.window, 5);
    EXPECT_EQ(e.knobs.windowDisplay, 5);
    e.setParameter(kListCC, 5.0f);
    EXPECT_EQ(e.uniEditor->updateCount(), updates + 2);
    e.setParameter(kListCC, 6.0f);
    EXPECT_EQ(e.uniEditor->updateCount(), updates + 4);
    EXPECT_EQ(e.grains.window, 6);

    // "Reverb Mode" (insert) silences the reverb-add path whatever "RVM" is.
    struct Routing {
        float mode, rvm, add, ret;
    };
    const Routing routings[] = {{0, 0, 0, 1}, {0, 1, 1, 0}, {1, 1, 0, 0}, {1, 0, 0, 1}};
    for (const Routing& c : routings) {
        for (bool modeFirst : {true, false}) {
            e.setParameter(modeFirst ? kReverbMode : kRVM, modeFirst ? c.mode : c.rvm);
            e.setParameter(modeFirst ? kRVM : kReverbMode, modeFirst ? c.rvm : c.mode);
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
        e.setParameter(kSlicePosition, c.slice);
        e.setParameter(kMidiSlice, c.midi);
        EXPECT_EQ(e.knobs.midiSliceFlag, c.flag) << c.slice << " " << c.midi;
        EXPECT_EQ(e.knobs.recorderMidiSlice, c.flag);
        EXPECT_EQ(e.knobs.midiSliceOff, 1.0f - c.flag);
        EXPECT_EQ(e.state.grainParams.movers[0].visibility, 1.0f - c.flag);
        EXPECT_EQ(e.state.grainParams.movers[1].visibility, c.flag);
        EXPECT_EQ(e.knobs.midiSliceGroupOffset, 98.0f * c.flag);
        EXPECT_EQ(e.knobs.sliceOffset, 102.0f * c.slice);
        EXPECT_EQ(e.state.grainParams.movers[2].visibility, 1.0f - c.slice);
        EXPECT_EQ(e.knobs.slicingMover.visibility, c.slice);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(e.knobs.sliceLamps[i], i <= 3 ? 102.0f * c.slice : 0.0f) << i;
    }
    e.harvesterMode = 1.0f;
    e.setParameter(kMidiSlice, 1.0f);
    EXPECT_EQ(e.knobs.midiSliceOffset, 123.0f);

    // Index records and the hidden menus; out-of-range indexes from presets are limited.
    for (auto [v, window, interp, display, algorithm] :
         {std::tuple{3.0f, 3, 2, 3, 2}, {-4.0f, 0, 0, 0, 0}, {100.0f, 7, 2, 7, 2}, {std::nanf(""), 0, 0, 0, 0},
          {1.7f, 1, 1, 1, 1}}) {
        e.setParameter(329, v);
        e.setParameter(328, v);
        e.setParameter(327, v);
        e.setParameter(330, v);
        EXPECT_EQ(e.grains.window, window) << v;
        EXPECT_EQ(e.grains.interpolation, interp) << v;
        EXPECT_EQ(e.knobs.windowDisplay, display) << v;
        EXPECT_EQ(e.knobs.reverbAlgorithm, algorithm) << v;
    }
    for (auto [v, selector, arp] : {std::tuple{2.0f, 2, false}, {6.0f, 6, false}, {7.0f, 6, true},
                                    {-5.0f, 0, false}, {std::nanf(""), 0, false}}) {
        e.setParameter(kScale, v);
        EXPECT_EQ(e.pitch.selector, selector) << v;
        EXPECT_EQ(e.pitch.arp, arp) << v;
    }
    e.setParameter(318, 3.9f);
    EXPECT_EQ(e.recordFor(318)->stepped, 3.9f);
    EXPECT_EQ(e.recordFor(318)->step, 3);
}

TEST(UniClientMainKnobs, AssignRoutesItsDestinationEachBlock) {
    Render r;
    TQUniClient& e = *r.engine;
    struct Case {
        float assign, knob;
        float targets[3];
    };
    const Case cases[] = {{2, 0.5f, {0, 0, 0}},      {0, 1.0f, {0, 0, 1}},  {1, 0.0f, {0, -1, 0}},
                          {2, 0.75f, {0.5f, 0, 0}},  {3, 1.0f, {1, 0, 0}},  // out of range: limited to 2
                          {-1, 1.0f, {0, 0, 1}},     {std::nanf(""), 1.0f, {1, 0, 0}}};
    for (const Case& c : cases) {
        e.setParameter(kAssign, c.assign);
        e.setParameter(kAssignKnob, c.knob);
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
        e.setParameter(67, 0.4f);   // one beat of recording
        e.setParameter(229, 0.0f);  // host-sync restarts
        e.setParameter(kDryWet, 1.0f);
        e.setParameter(kFxLevel, 0.5f);
        e.setParameter(62, 0.0f);
        e.setParameter(61, 0.0f);
        e.setParameter(4, 1.0f);
        e.setParameter(5, 1.0f);
        e.setParameter(6, 0.3f);
        e.setParameter(kGrainPan, 0.0f);
        e.setParameter(kAssign, 2.0f);
        e.setParameter(kAssignKnob, knob);
        e.setParameter(14, 0.0f);  // no reverb and no delay: both spread a channel into the other
        e.setParameter(15, 0.0f);
        e.setParameter(52, 0.0f);  // "Filter D W": the filter's dry path keeps the level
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
