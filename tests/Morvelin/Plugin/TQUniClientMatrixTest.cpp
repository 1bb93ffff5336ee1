// The modulation matrix: destinations from knobs and slot outputs, ring frames, switches and the
// random on/off, warp and the harvester mix, random source picks from the shared generator, the
// clear commands, damaged indexes and the lamps of the selected clock.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "TQEngineRender.h"

using rendertest::Render;

namespace {

// The shared generator, independently: x := x * 16807 mod 2^32, value int32(x) * 2^-31.
struct Lcg {
    uint32_t x;
    double next() {
        x = (uint32_t)((uint64_t)x * 16807u);
        return (double)(int32_t)x / 2147483648.0;
    }
};

const float kKnobs[12] = {0.1f, 0.2f, 0.3f, 0.9f, 0.5f, 0.6f, 0.7f, 0.05f, 0.9f, 0.45f, 0.35f, 0.0f};

// Keeps the generator's state at the start of each control block, before any stage draws.
struct SeedProbe {
    explicit SeedProbe(Render& r) : engine(*r.engine) {
        engine.proc.controlObserver = [](void* user, int32_t) {
            auto* p = static_cast<SeedProbe*>(user);
            p->seed = p->engine.sysInfo.randomSeed;
        };
        engine.proc.observerUser = this;
    }
    // The n-th value the matrix draws in this block (1 = its first draw).
    double draw(int n = 1) const {
        Lcg g{seed};
        double v = 0.0;
        for (int i = 0; i < n; ++i)
            v = g.next();
        return v;
    }
    TQUniClient& engine;
    uint32_t seed = 0;
};

// One control block of the matrix step alone (with its lamps), announced to the block observer
// like a full block: the source cells the tests set stay as set, where a full block would have
// the modulation sources write them first.
void matrixBlock(Render& r) {
    TQUniClient& e = *r.engine;
    if (e.proc.controlObserver)
        e.proc.controlObserver(e.proc.observerUser, 0);
    e.matrixControl();
    e.matrixLamps();
}

void setKnobs(TQUniClient& e) {
    for (int i = 0; i < 12; ++i)
        e.setParameter(kParamDensity + i, kKnobs[i]);
}

// A slot with a source (menu index), on/off and amount.
void setSlot(TQUniClient& e, int slot, int source, float on, float amount) {
    e.setParameter(kParamModSource1 + slot, (float)source);
    e.setParameter(kParamModOnOff1 + slot, on);
    e.setParameter(kParamModAmount1 + slot, amount);
}

// The three random-assign lists: 0 on/off, 1 amount, 2 source.
std::array<float*, 3> assignLists(TQUniClient& e) {
    return {e.state.modMatrix.modassign1.data, e.state.modMatrix.modassign2.data, e.state.modMatrix.modassign3.data};
}

}  // namespace

TEST(UniClientMatrix, DestinationsAreKnobsPlusSlotOutputsWithRingFrames) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    TQMatrixState& m = e.matrix;
    setKnobs(e);
    // Every source busy, every slot on with amount 0.5: no modulation at all.
    for (int j = 0; j < 12; ++j) {
        setSlot(e, j, j % 7, 1.0f, 0.5f);
        m.randomValues[j] = 0.9f;
        m.harvester[j] = 0.7f;
    }
    m.envelopeOutput = m.lfoOutput = m.modSequencerOutput = 1.0f;
    matrixBlock(r);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(e.destinations()[i], kKnobs[i]) << i;
        EXPECT_EQ(e.grains.destinations[i], kKnobs[i]) << i;
    }
    EXPECT_EQ(m.modTime, kKnobs[7]);

    // Slot 3 on "LFO" at full positive amount: 0.9 + 0.5 clamps to 1.
    setSlot(e, 3, 3, 1.0f, 1.0f);
    m.lfoOutput = 0.5f;
    // Slot 8 on "Envelope" at full negative amount: 0.9 - 0.5.
    setSlot(e, 8, 2, 1.0f, 0.0f);
    m.envelopeOutput = 0.5f;
    // Slot 7 ("Mod Time") on "Random Bipolar" at amount 0.75: 0.05 + 0.5 x (-0.2).
    setSlot(e, 7, 1, 1.0f, 0.75f);
    m.randomValues[7] = -0.2f;
    matrixBlock(r);
    EXPECT_EQ(e.destinations()[3], 1.0f);
    EXPECT_EQ(m.ringUpper[3], 128.0f * 114.0f);
    EXPECT_EQ(m.ringLower[3], 115.0f * 114.0f);
    EXPECT_FLOAT_EQ(e.destinations()[8], 0.4f);
    EXPECT_EQ(m.ringUpper[8], 115.0f * 114.0f);
    EXPECT_EQ(m.ringLower[8], 51.0f * 114.0f);  // trunc(0.4 x 128)
    EXPECT_EQ(m.ringUpperCopy[8], m.ringUpper[8]);
    EXPECT_EQ(m.ringLowerCopy[8], m.ringLower[8]);
    EXPECT_EQ(e.destinations()[7], 0.0f);  // 0.05 - 0.1 clamps to 0
    EXPECT_EQ(m.modTime, 0.0f);
    EXPECT_FLOAT_EQ(m.slotOutput[7], -0.1f);

    // "Random Unipolar" reads the absolute value; slot 4 defaults to amount 1.0.
    e.setParameter(kParamModSource1 + 4, 0.1f);
    e.setParameter(kParamModOnOff1 + 4, 1.0f);
    e.setParameter(kParamModAmount1 + 4, 1.0f);
    m.randomValues[4] = -0.25f;
    matrixBlock(r);
    EXPECT_FLOAT_EQ(e.destinations()[4], 0.75f);
}

// Knob values outside 0..1 (a preset can carry any float) give the frames of their truncated
// values, however large.
TEST(UniClientMatrix, RingFramesOfKnobValuesOutsideTheRange) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    TQMatrixState& m = e.matrix;
    for (int j = 0; j < 12; ++j)
        setSlot(e, j, 0, 0.0f, 0.5f);
    setSlot(e, 5, 3, 1.0f, 1.0f);  // "LFO" at full amount: +0.5
    m.lfoOutput = 0.5f;
    struct Case {
        int slot;
        float knob, destination, upper, lower;
    };
    // trunc(128 x) x 114 in float, worked out with python (struct float32).
    const Case cases[] = {
        {0, 1e10f, 1.0f, 1.45920004e14f, 128.0f * 114.0f},
        {1, -3.0f, 0.0f, 0.0f, 0.0f},
        {3, 0.5f, 0.5f, 64.0f * 114.0f, 64.0f * 114.0f},
        {5, -1e10f, 0.0f, 0.0f, -1.45920004e14f},  // a rising slot's lower frame is the knob's
        {6, 3e9f, 1.0f, 4.37760012e13f, 128.0f * 114.0f},
    };
    for (const Case& c : cases)
        e.state.grainParams.destinations[c.slot].value = c.knob;
    matrixBlock(r);
    for (const Case& c : cases) {
        EXPECT_EQ(e.destinations()[c.slot], c.destination) << c.slot;
        EXPECT_EQ(m.ringUpper[c.slot], c.upper) << c.slot;
        EXPECT_EQ(m.ringLower[c.slot], c.lower) << c.slot;
    }
}

TEST(UniClientMatrix, SwitchedOffSlotsContributeOnlyThroughARandomOn) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    TQMatrixState& m = e.matrix;
    setKnobs(e);
    setSlot(e, 0, 3, 0.0f, 1.0f);  // "LFO", switched off, full amount
    m.lfoOutput = 0.3f;
    matrixBlock(r);
    EXPECT_FLOAT_EQ(e.destinations()[0], 0.1f);

    // Assigned to clock 1: a rising pulse draws once; a positive number turns the slot on from
    // the next block.
    SeedProbe probe(r);
    float* onList = e.state.modMatrix.modassign1.data;
    onList[0] = 1.0f;
    e.sysInfo.randomSeed = 1;  // first draw 16807 / 2^31 > 0
    m.clockPulses[0] = 1.0f;
    matrixBlock(r);
    EXPECT_EQ(probe.seed, 1u);
    EXPECT_FLOAT_EQ(m.lastRandom[0][0], 16807.0f / 2147483648.0f);
    EXPECT_EQ(m.randomOn[0], 1.0f);
    EXPECT_FLOAT_EQ(e.destinations()[0], 0.1f);  // still the value before the draw
    matrixBlock(r);
    EXPECT_FLOAT_EQ(e.destinations()[0], 0.4f);
    // The falling pulse draws again but keeps the choice.
    m.clockPulses[0] = 0.0f;
    matrixBlock(r);
    EXPECT_FLOAT_EQ(m.lastRandom[0][0], (float)probe.draw());
    EXPECT_EQ(m.randomOn[0], 1.0f);
    // A list entry of 0 gives the slot its own (off) switch back; the random state stays.
    onList[0] = 0.0f;
    matrixBlock(r);
    EXPECT_FLOAT_EQ(e.destinations()[0], 0.1f);
    EXPECT_EQ(m.randomOn[0], 1.0f);

    // A random amount: list "modassign2" on clock 2, the amount case uses the drawn amount.
    e.setParameter(kParamModOnOff1, 1.0f);
    e.state.modMatrix.modassign2.data[0] = 2.0f;
    m.clockPulses[1] = 1.0f;
    matrixBlock(r);
    const float drawn = (float)std::fabs(probe.draw());
    EXPECT_FLOAT_EQ(m.randomAmount[0], drawn);
    EXPECT_FLOAT_EQ(m.bipolarAmount[0], 2.0f * drawn - 1.0f);
    e.setParameter(kParamModAmount1, 0.5f);  // the amount case keeps the random amount in effect
    EXPECT_FLOAT_EQ(m.effectiveAmount[0], drawn);
    EXPECT_FLOAT_EQ(m.inverse[1][0], -1.0f);
}

TEST(UniClientMatrix, WarpCrossfadesAndHarvesterModeSelectsTheHarvester) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    TQMatrixState& m = e.matrix;
    setKnobs(e);
    for (int j = 0; j < 12; ++j) {
        setSlot(e, j, 4, 1.0f, 1.0f);  // "Mod Sequencer", +full
        m.harvester[j] = 0.01f * (float)(j + 1);
    }
    m.modSequencerOutput = 0.2f;
    struct Case {
        float warp, mix, page;
        bool harvesterOnly, matrixOnly;
    } cases[] = {
        {1.0f, 1.0f, 0.0f, true, false},
        {1.0f, 0.0f, 1.0f, false, true},  // warp ignores harvester mode
        {0.0f, 0.3f, 0.0f, false, true},
        {0.0f, 0.3f, 1.0f, true, false},
    };
    for (const Case& c : cases) {
        e.setParameter(kParamModWarp, c.warp);
        e.setParameter(kParamModMix, c.mix);
        e.harvesterMode = c.page;
        matrixBlock(r);
        for (int j = 0; j < 12; ++j) {
            const float M = c.harvesterOnly ? m.harvester[j] : 0.2f;
            EXPECT_FLOAT_EQ(e.destinations()[j], std::min(kKnobs[j] + M, 1.0f)) << j << " warp " << c.warp;
        }
    }
    // Harvester mode lives in the "page" owner, which presets carry; commands 282 and 281 set it.
    e.setParameter(kParamHarvesterOff, 1.0f);
    EXPECT_EQ(e.state.recorder.page.data[0], 0.0f);
    e.setParameter(kParamHarvesterOn, 1.0f);
    EXPECT_EQ(e.state.recorder.page.data[0], 1.0f);
    e.setParameter(kParamModWarp, 1.0f);
    e.setParameter(kParamModMix, 0.25f);
    matrixBlock(r);
    EXPECT_FLOAT_EQ(m.crossfaded[5], 0.2f + (0.06f - 0.2f) * 0.25f);
    EXPECT_EQ(m.warpOffset, -96.0f);
    // Mod Warp shows the Mod Mix knob's container and hides the picture in its place; the About
    // panel does not follow it.
    const float about = e.state.modMatrix.aboutMover.visibility;
    EXPECT_EQ(e.state.modMatrix.warpMovers[0].visibility, 1.0f);
    EXPECT_EQ(e.state.modMatrix.warpMovers[1].visibility, 0.0f);
    e.setParameter(kParamModWarp, 0.2f);
    EXPECT_EQ(e.state.modMatrix.warpMovers[0].visibility, 0.0f);
    EXPECT_EQ(e.state.modMatrix.warpMovers[1].visibility, 1.0f);
    EXPECT_EQ(e.state.modMatrix.aboutMover.visibility, about);
}

TEST(UniClientMatrix, HarvesterSourceOfSlotJReadsMoonJ) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    setKnobs(e);
    for (int j = 0; j < 12; ++j) {
        setSlot(e, j, 5, 1.0f, 1.0f);
        e.matrix.harvester[j] = 0.001f * (float)(j + 1);
    }
    matrixBlock(r);
    for (int j = 0; j < 12; ++j)
        EXPECT_FLOAT_EQ(e.destinations()[j], std::min(kKnobs[j] + 0.001f * (float)(j + 1), 1.0f)) << j;
}

TEST(UniClientMatrix, RandomSourcePicksFollowTheSharedGenerator) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    TQMatrixState& m = e.matrix;
    float* sourceList = e.state.modMatrix.modassign3.data;
    sourceList[2] = 2.0f;  // slot 2 on clock 2
    sourceList[9] = 4.0f;  // slot 9 on clock 3 (4 reads clock 3 too)
    SeedProbe probe(r);

    const int ticks = 6000;
    std::array<int, 7> counts{};
    for (int t = 0; t < ticks; ++t) {
        m.clockPulses[1] = 1.0f;
        matrixBlock(r);
        const int expected = (int)std::trunc(std::fabs((float)probe.draw()) * 6.0f + 0.74f);
        ASSERT_EQ(m.randomSource[2], (float)expected) << t;
        ++counts[(size_t)expected];
        m.clockPulses[1] = 0.0f;
        matrixBlock(r);
        ASSERT_EQ(m.lastRandom[2][2], (float)probe.draw()) << t;  // the fall draws too
        ASSERT_EQ(m.randomSource[2], (float)expected) << t;
    }
    EXPECT_EQ(m.randomSource[9], 0.0f);  // clock 3 never ticked
    // Index 0 with 0.26/6, index 6 with 0.74/6, the others 1/6 each.
    const double p[7] = {0.26 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6, 0.74 / 6};
    for (int i = 0; i < 7; ++i) {
        const double expect = p[i] * ticks;
        EXPECT_NEAR(counts[(size_t)i], expect, 5.0 * std::sqrt(expect)) << i;
    }

    // The picked source takes effect one block after the pick.
    setKnobs(e);
    m.lfoOutput = 0.5f;
    e.setParameter(kParamModOnOff1 + 2, 1.0f);
    e.setParameter(kParamModAmount1 + 2, 1.0f);
    m.randomSource[2] = 3.0f;  // "LFO"
    m.clockPulses[2] = 1.0f;   // slot 9 now draws; slot 2 keeps its pick
    matrixBlock(r);
    EXPECT_FLOAT_EQ(e.destinations()[2], 0.8f);
    EXPECT_NE(m.lastRandom[2][9], 0.0f);
}

TEST(UniClientMatrix, ClearCommandsAndDamagedIndexes) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    TQMatrixState& m = e.matrix;
    const std::array<float*, 3> lists = assignLists(e);
    const int first[3] = {470, 484, 496};
    for (int l = 0; l < 3; ++l) {
        for (int k = 0; k < 12; ++k) {
            lists[l][k] = 3.0f;
            m.clearFlags[l][k] = (k % 3 == l) ? 1.0f : 0.0f;
        }
        e.setParameter(first[l] + 5, 0.7f);
        EXPECT_EQ(e.storedValue(first[l] + 5), 0.7f);
        for (int k = 0; k < 12; ++k) {
            EXPECT_EQ(lists[l][k], k % 3 == l ? 0.0f : 3.0f) << l << " " << k;
            EXPECT_EQ(m.clearMirror[l][k], m.clearFlags[l][k]);
        }
    }

    // Values a damaged preset could carry index inside the tables.
    setKnobs(e);
    e.notes.noteOffsetScaled = 0.25f;
    setSlot(e, 0, 9, 1.0f, 1.0f);  // selection 9: the last row, "Key Range"
    EXPECT_EQ(e.recordFor(kParamModSource1)->step, 7);
    for (float* list : lists)
        list[0] = 0.0f;
    lists[2][1] = 40.0f;  // list value 40: clock 3
    lists[2][2] = -3.0f;  // negative: no trigger
    e.state.modMatrix.assign.data[0] = 12.0f;
    m.clockPulses[2] = 1.0f;
    e.sysInfo.randomSeed = 1;
    matrixBlock(r);
    EXPECT_FLOAT_EQ(e.destinations()[0], 0.35f);
    EXPECT_NE(m.lastRandom[2][1], 0.0f);
    EXPECT_EQ(m.lastRandom[2][2], 0.0f);
    EXPECT_EQ(m.lamps[3], 1.0f);
}

TEST(UniClientMatrix, ClockSelectionLampFallsBackToClockOne) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    float& selected = e.state.modMatrix.assign.data[0];
    selected = 2.0f;
    matrixBlock(r);
    EXPECT_EQ(std::vector<float>(e.matrix.lamps, e.matrix.lamps + 4), std::vector<float>({0, 0, 1, 0}));
    selected = 0.0f;  // the deselect
    matrixBlock(r);
    EXPECT_EQ(std::vector<float>(e.matrix.lamps, e.matrix.lamps + 4), std::vector<float>({1, 0, 0, 0}));
    EXPECT_EQ(selected, 1.0f);
    matrixBlock(r);
    EXPECT_EQ(std::vector<float>(e.matrix.lamps, e.matrix.lamps + 4), std::vector<float>({0, 1, 0, 0}));
}

TEST(UniClientMatrix, DrawOrderIsSourcesThenOnOffThenAmountsSlotBySlot) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    TQMatrixState& m = e.matrix;
    SeedProbe probe(r);
    const std::array<float*, 3> lists = assignLists(e);
    for (float* list : lists)
        list[0] = list[1] = 1.0f;
    m.clockPulses[0] = 1.0f;
    matrixBlock(r);
    // List index: 0 on/off, 1 amount, 2 source.
    const int order[6][2] = {{2, 0}, {2, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(m.lastRandom[order[n][0]][order[n][1]], (float)probe.draw(n + 1)) << n;
}

// A list entry changed between blocks takes effect in the next block in every group of four slots:
// its inverse cells, the trigger its slot reads, and no trigger again once it is back at 0. The
// editor's ring cells follow the destinations block after block.
TEST(UniClientMatrix, ListChangesAndEditorCellsFollowBlockByBlock) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    TQMatrixState& m = e.matrix;
    SeedProbe probe(r);
    const std::array<float*, 3> lists = assignLists(e);
    matrixBlock(r);
    for (int l = 0; l < 3; ++l)
        for (int j = 0; j < 12; ++j)
            ASSERT_EQ(m.inverse[l][j], 1.0f) << l << " " << j;

    for (int slot : {1, 6, 11}) {
        for (int l = 0; l < 3; ++l) {
            SCOPED_TRACE(::testing::Message() << "list " << l << " slot " << slot);
            // Clock 2 (entry 2) rises with the entry set: this slot alone draws, once.
            lists[l][slot] = 2.0f;
            m.clockPulses[1] = 1.0f;
            matrixBlock(r);
            EXPECT_EQ(m.inverse[l][slot], -1.0f);
            EXPECT_EQ(m.inverseCopy[l][slot], -1.0f);
            EXPECT_EQ(m.inverse[l][slot ^ 1], 1.0f);
            EXPECT_EQ(m.lastRandom[l][slot], (float)probe.draw());
            EXPECT_EQ(m.lastTrigger[l][slot], 1.0f);
            // Entry 3 moves the slot to clock 3, which is low: a change, so a draw.
            lists[l][slot] = 3.0f;
            matrixBlock(r);
            EXPECT_EQ(m.inverse[l][slot], -2.0f);
            EXPECT_EQ(m.lastRandom[l][slot], (float)probe.draw());
            EXPECT_EQ(m.lastTrigger[l][slot], 0.0f);
            // Back at 0 the slot has no trigger: clock 3 rising draws nothing for it.
            lists[l][slot] = 0.0f;
            m.clockPulses[1] = 0.0f;
            m.clockPulses[2] = 1.0f;
            const float kept = m.lastRandom[l][slot];
            matrixBlock(r);
            EXPECT_EQ(m.inverse[l][slot], 1.0f);
            EXPECT_EQ(m.inverseCopy[l][slot], 1.0f);
            EXPECT_EQ(m.lastRandom[l][slot], kept);
            m.clockPulses[2] = 0.0f;
            matrixBlock(r);
        }
    }

    // Ring cells: knob 5 from 0.25 to 0.5 and back, unmodulated: trunc(128 v) frames of 114.
    for (float v : {0.25f, 0.5f, 0.25f}) {
        e.setParameter(kParamDensity + 5, v);
        matrixBlock(r);
        EXPECT_EQ(m.ringUpperCopy[5], 128.0f * v * 114.0f) << v;
        EXPECT_EQ(m.ringLowerCopy[5], 128.0f * v * 114.0f) << v;
    }
}
