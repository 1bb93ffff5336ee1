// Sample-rate set-up, coefficient rebuild, suspend and resume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "TQUniClientTestHost.h"
#include "foundation/TQBPMChangeManager.h"
#include "Platform/runloop/Sleeper.h"

using enginetest::makeEngine;

namespace {

// Records every setParameter that reaches it.
class RecordingEngine : public TQUniClient {
public:
    RecordingEngine() : TQUniClient(enginetest::callback, 1, false) {}
    // While the base constructor runs, virtual calls do not reach this override, so seen starts
    // with the first call after construction. The index is stored before the call is passed on, so
    // a parameter set from inside another's case lands after the outer one.
    void setParameter(int index, float value) override {
        seen.push_back(index);
        TQUniClient::setParameter(index, value);
    }
    std::vector<int> seen;
};

}  // namespace

TEST(UniClientSampleRate, ReappliesTheParametersInOrder) {
    auto engine = std::unique_ptr<RecordingEngine>(new RecordingEngine());
    engine->setSampleRate(48000.0f);
    // 293 passes its choice to 328, 322 its value to 330 and 523 closes 332 from inside their own
    // cases.
    std::vector<int> ids;
    // True when entry i is inner and directly follows outer, the place a nested call takes. The
    // same id re-applied on its own has another id before it and stays: 328 is kept after 327 and
    // dropped after 293.
    const auto nested = [&](size_t i, int inner, int outer) {
        return engine->seen[i] == inner && i > 0 && engine->seen[i - 1] == outer;
    };
    for (size_t i = 0; i < engine->seen.size(); ++i)
        if (!nested(i, 328, 293) && !nested(i, 332, 523) && !nested(i, 330, 322))
            ids.push_back(engine->seen[i]);
    ASSERT_EQ(ids.size(), 195u);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 195u);
    EXPECT_EQ((std::vector<int>(ids.begin(), ids.begin() + 4)), (std::vector<int>{327, 328, 329, 63}));
    EXPECT_EQ(ids.back(), 326);
    const auto at = [&](int id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    // 322 passes its value on to 330, so it has to come second; the other way round, 330's own
    // stored value would have the last word on the algorithm.
    EXPECT_LT(at(330), at(322));
    // The host parameters left out are 69 and 73 to 84.
    std::vector<int> hostMissing;
    // at() gives ids.size() for an id that is absent. 13 of the 89 ids from 0 to 88 are left out.
    for (int id = 0; id <= 88; ++id)
        if (at(id) == (long)ids.size())
            hostMissing.push_back(id);
    EXPECT_EQ(hostMissing, (std::vector<int>{69, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84}));
    for (int id : ids)
        EXPECT_TRUE(TQUniClient::isHandled(id)) << id;
    // Values are sent as stored: nothing changes.
    EXPECT_EQ(engine->storedValue(kCmdWindowDisplay), 3.0f);
    EXPECT_EQ(engine->storedValue(kCmdReverbAlgorithm),
              1.0f);  // 322 (default 1) names the algorithm after every set-up
}

TEST(UniClientSampleRate, DerivedValuesAtTwoRates) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    // d refers to the engine's own struct, so it shows the new values after each setSampleRate
    // without being fetched again.
    const TQRateDerived& d = e.rate;
    // Expected values computed independently in single precision.
    const struct {
        float rate;
        int detector;
        // The g numbers count from 1, the array from 0: g1 is reverbGroupLength[0] and g18 is
        // reverbGroupLength[17].
        int g1, g3, g4, g6, g18;
        int ring;
        int tenth;
        float bypass, msPerSample, controlEnv0, controlEnv1, recordEnv1;
        float band0[4];
        float band7[4];
        float split240[2];
        float onePole49[2];
        float shelf[5];
    } cases[] = {
        {44100.0f,
         1280,
         22000,
         4410,
         44100,
         192000,
         262144,
         1920000,
         4410,
         0.0022675737f,
         0.022675736f,
         0.44830367f,
         0.07971926f,
         0.0019788463f,
         {0.007119499f, -0.007119499f, 1.9986578f, -0.9988608f},
         {0.2640762f, -0.2640762f, 1.6483315f, -0.95774776f},
         {0.9663774f, 0.016811315f},
         {0.9965215f, -0.9965093f},
         {0.99807143f, -1.9821221f, 0.98413765f, -1.9820949f, 0.9822362f}},
        {96000.0f,
         2786,
         47891,
         9600,
         96000,
         417959,
         524288,
         4179592,
         9600,
         0.0010416667f,
         0.010416666f,
         0.20593949f,
         0.036621034f,
         0.00090903242f,
         {0.0032716147f, -0.0032716147f, 1.9994338f, -0.99947655f},
         {0.1280836f, -0.1280836f, 1.9120566f, -0.97950667f},
         {0.98441416f, 0.0077929357f},
         {0.9983991f, -0.99839646f},
         {0.99911314f, -1.991776f, 0.99268138f, -1.9917703f, 0.9918002f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        e.setSampleRate(c.rate);
        // The detector's length and g1 grow with rate / 44100 and lose their fraction: 1280 *
        // 96000 / 44100 = 2786.4 gives 2786, and 22000 gives 47891.
        EXPECT_EQ(d.detectorDelayLength, c.detector);
        EXPECT_EQ(d.reverbGroupLength[0], c.g1);
        EXPECT_EQ(d.reverbGroupLength[2], c.g3);
        EXPECT_EQ(d.reverbGroupLength[3], c.g4);
        EXPECT_EQ(d.reverbGroupLength[5], c.g6);
        EXPECT_EQ(d.reverbGroupLength[17], c.g18);
        // g18 is a power of two at both rates, 262144 and 524288, so length - 1 has all its low
        // bits set and can wrap a position with one AND.
        EXPECT_EQ(d.shimmerMask, c.g18 - 1);
        EXPECT_EQ(d.delayRingLength, c.ring);
        EXPECT_EQ(d.delayAuxLength, c.ring);
        EXPECT_EQ(d.tenthSecondSamples, c.tenth);
        // Compared exactly. The step is 1 over a whole number of samples, 441 at 44.1 kHz and 960
        // at 96 kHz, so a ramp from 0 to 1 lasts 10 ms at either rate.
        EXPECT_EQ(d.bypassRampStep, c.bypass);
        EXPECT_FLOAT_EQ(d.msPerSample, c.msPerSample);
        EXPECT_FLOAT_EQ(d.controlEnvCoefs[0], c.controlEnv0);
        EXPECT_FLOAT_EQ(d.controlEnvCoefs[1], c.controlEnv1);
        EXPECT_FLOAT_EQ(d.recordEnvCoefs[1], c.recordEnv1);
        const float got0[4] = {d.detectorBandB0[0], d.detectorBandB2[0], d.detectorBandA1[0], d.detectorBandA2[0]};
        const float got7[4] = {d.detectorBandB0[7], d.detectorBandB2[7], d.detectorBandA1[7], d.detectorBandA2[7]};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(got0[i], c.band0[i]) << i;
            EXPECT_FLOAT_EQ(got7[i], c.band7[i]) << i;
        }
        EXPECT_FLOAT_EQ(d.enhanceSplitCoefs[0][0], c.split240[0]);
        EXPECT_FLOAT_EQ(d.enhanceSplitCoefs[0][1], c.split240[1]);
        EXPECT_FLOAT_EQ(d.outputOnePole[0], c.onePole49[0]);
        EXPECT_FLOAT_EQ(d.outputOnePole[1], c.onePole49[1]);
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(d.reverbShelfCoefs[i], c.shelf[i]) << i;
        // Rate-independent values.
        EXPECT_EQ(d.bufferMargin, 73);
        EXPECT_EQ(d.bufferMarginShort, 41);
    }
}

// The rate constants the stages run on, against values worked out in double with the set-up's
// formulas (python3). Each rate follows another, so a stage left with an earlier rate's value fails.
TEST(UniClientSampleRate, StagesRunOnTheSetUpsRateConstants) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    const TQRateDerived& d = e.rate;
    const struct {
        float rate;
        double shelf[5];
        double lfoStep, quadCoef;
        double spring[2], shimmer[2], delay[2];
        double cutoffScale;
    } cases[] = {
        {48000.0f,
         {0.998227787, -1.98357113, 0.985416875, -1.98354812, 0.983667645},
         6.875e-06,
         -0.999956804,
         {0.990749562, -0.990663192},
         {0.99934593, -0.999345502},
         {0.991691835, -0.991622231},
         0.000416666667},
        {96000.0f,
         {0.999113147, -1.99177611, 0.99268141, -1.99177031, 0.991800318},
         3.4375e-06,
         -0.999978402,
         {0.99535339, -0.995331698},
         {0.999672858, -0.999672751},
         {0.995828662, -0.995811189},
         0.000208333333},
        {44100.0f,
         {0.998071348, -1.98212187, 0.984137571, -1.98209463, 0.982236129},
         7.4829932e-06,
         -0.999952984,
         {0.989939672, -0.989837433},
         {0.999288128, -0.999287621},
         {0.990963699, -0.9908813},
         0.000453514739},
    };
    // Absolute for the filter coefficients, whose magnitudes lie near 1 or 2. lfoStep and
    // cutoffScale are far smaller, so they use it as a relative bound: a plain 1e-6 around
    // 6.875e-06 would pass an error of 14 percent.
    const double tolerance = 1e-6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        e.setSampleRate(c.rate);
        const TQReverbTank& tank = e.reverbFx.tank;
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(d.reverbShelfCoefs[i], c.shelf[i], tolerance) << i;
            // The tank has to hold the very number the set-up derived, hence exact equality here
            // and a tolerance against the table.
            EXPECT_EQ(tank.shelf[i], d.reverbShelfCoefs[i]) << i;
        }
        EXPECT_NEAR(d.reverbLfoStep, c.lfoStep, c.lfoStep * tolerance);
        EXPECT_NEAR(d.reverbAllpassCoef, c.quadCoef, tolerance);
        EXPECT_EQ(tank.lfoStep, d.reverbLfoStep);
        EXPECT_EQ(tank.quadCoef, d.reverbAllpassCoef);
        const float springGot[2] = {e.reverbFx.spring.hpInv, e.reverbFx.spring.hpTm1};
        const float shimmerGot[2] = {e.reverbFx.shimmer.hpInv, e.reverbFx.shimmer.hpTm1};
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(d.springHighPass[i], c.spring[i], tolerance) << i;
            EXPECT_NEAR(d.shimmerHighPass[i], c.shimmer[i], tolerance) << i;
            EXPECT_NEAR(d.delayHighPass[i], c.delay[i], tolerance) << i;
            EXPECT_EQ(springGot[i], d.springHighPass[i]) << i;
            EXPECT_EQ(shimmerGot[i], d.shimmerHighPass[i]) << i;
        }
        EXPECT_NEAR(d.cutoffScale, c.cutoffScale, c.cutoffScale * tolerance);

        // The tank's LFO runs at the new rate: one sample moves its phase by the new step.
        TQReverbTank& running = e.reverbFx.tank;
        const float before = running.phase;
        float l = 0.0f, r = 0.0f;
        running.process(0.0f, 0.0f, l, r);
        // The smallest gap between two of the steps is about 6e-07 (44.1 against 48 kHz), so 1e-9
        // tells them apart: a tank still at an earlier rate fails.
        EXPECT_NEAR(running.phase - before, c.lfoStep, 1e-9);
    }
}

// Counts the sample-rate notices and lets the tempo and block-size ones pass uncounted.
struct RateClient : TQBPMChangeClient {
    void onBPMChange() override {}
    void onSRATEChange() override { ++told; }
    void onBlockSizeChange() override {}
    int told = 0;
};

// Rates from 11050 to 196000, both ends included, reach the context; the others leave it on the
// last accepted one, while getSampleRate still returns what was passed. The rows build on each
// other: 11049 and 50 meet the 196000 accepted in the fourth.
TEST(UniClientSampleRate, RefusedRatesKeepTheLastAcceptedOne) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    RateClient client;
    e.tempoChangeManager.addClient(&client);
    const struct {
        float rate;
        float context;
        // The bypass step follows the passed rate even when it is refused. It is 1 over the whole
        // part of rate / 100, so 11049.9 and 11050 both give 1/110, and 50, whose whole part is 0,
        // gives 1.
        float bypass;
    } cases[] = {{11049.9f, 44100.0f, 1.0f / 110.0f},  {196000.1f, 44100.0f, 1.0f / 1960.0f},
                 {11050.0f, 11050.0f, 1.0f / 110.0f},  {196000.0f, 196000.0f, 1.0f / 1960.0f},
                 {11049.0f, 196000.0f, 1.0f / 110.0f}, {50.0f, 196000.0f, 1.0f}};
    for (const auto& c : cases) {
        e.setSampleRate(c.rate);
        EXPECT_EQ(e.getSampleRate(), c.rate);
        EXPECT_EQ(e.sysInfo.sampleRate, c.context) << c.rate;
        EXPECT_EQ(e.rate.bypassRampStep, c.bypass) << c.rate;
        // The line length follows the context instead: after the refused 11049.9 it is still the
        // one for 44100.
        EXPECT_EQ(e.rate.detectorDelayLength, (int)(1280.0f * (c.context * 2.2675737e-5f))) << c.rate;
    }
    // Told of every rate that differs from the context's, refused or not; not of the same rate.
    EXPECT_EQ(client.told, 6);
    // The last call passed 50, but the notice depends on the context, which still holds 196000, so
    // this call tells no one.
    e.setSampleRate(196000.0f);
    EXPECT_EQ(client.told, 6);
    // client is destroyed before the engine, so it has to leave the manager's list first.
    e.tempoChangeManager.removeClient(&client);
}

TEST(UniClientSampleRate, RebuildsReuseBuffersAndKeepPositionsInRange) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    // The highest rate of the test comes first, so the buffers have their full size before the
    // allocations are counted.
    e.setSampleRate(96000.0f);
    const float* ring = e.state.delay.line.data;
    const size_t entries = e.memoryManager.entries.size();
    const long allocations = TQUniClient::bufferAllocations.load();
    for (float r : {96000.0f, 44100.0f, 96000.0f})
        e.setSampleRate(r);
    EXPECT_EQ(TQUniClient::bufferAllocations.load(), allocations);
    EXPECT_EQ(e.memoryManager.entries.size(), entries);
    EXPECT_EQ(e.state.delay.line.data, ring);

    // Positions: reset only when past the new length.
    e.rate.detectorDelayIndex = 1500;
    e.setSampleRate(44100.0f);
    EXPECT_EQ(e.rate.detectorDelayIndex, 0);
    e.rate.detectorDelayIndex = 1000;
    e.setSampleRate(96000.0f);
    EXPECT_EQ(e.rate.detectorDelayIndex, 1000);

    // CalcInit ignores its flag.
    e.CalcInit(false);
    TQRateDerived first = e.rate;
    e.CalcInit(true);
    EXPECT_EQ(std::memcmp(&first, &e.rate, sizeof first), 0);

    // The note state: no note below 12; a note of 40 at velocity 0.5 opens the gates.
    e.sysInfo.lastNote = 10.0f;
    // The velocity stays at 0.5 for both notes, so the note alone decides: 10 keeps the gate at 0,
    // 40 opens it to the velocity.
    e.sysInfo.lastVelocity = 0.5f;
    e.CalcInit(false);
    EXPECT_EQ(e.notes.noteGate, 0.0f);
    EXPECT_EQ(e.notes.noteOnFlag, 0.0f);
    e.sysInfo.lastNote = 40.0f;
    e.CalcInit(false);
    EXPECT_EQ(e.notes.noteGate, 0.5f);
    EXPECT_EQ(e.notes.noteOnFlag, 1.0f);
    EXPECT_EQ(e.notes.velocityFlag, 1.0f);
    EXPECT_EQ(e.notes.lowNoteGate, 0.0f);
}

// A write position exactly at its line's new length after a change to a lower rate starts the
// line again at 0; the last sample of the new length is kept. Lengths at 44.1 kHz: the detector's
// delay lines 1280, the delay's two lines 1920000.
TEST(UniClientSampleRate, WritePositionAtTheNewLengthStartsTheLineAgain) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    const struct {
        const char* line;
        int32_t TQRateDerived::* position;
        int32_t TQRateDerived::* length;
        int32_t at44100;
    } lines[] = {
        {"detector", &TQRateDerived::detectorDelayIndex, &TQRateDerived::detectorDelayLength, 1280},
        {"delay, left", &TQRateDerived::delayAuxPosition, &TQRateDerived::delayAuxLength, 1920000},
        {"delay, right", &TQRateDerived::delayRingPosition, &TQRateDerived::delayRingLength, 1920000},
    };
    for (const auto& c : lines) {
        // Traced for the detector: position 1279 is the last sample of the new length and stays,
        // 1280 is one past it and goes to 0.
        for (int32_t below : {1, 0}) {
            e.setSampleRate(96000.0f);
            ASSERT_GT(e.rate.*c.length, c.at44100) << c.line;
            e.rate.*c.position = c.at44100 - below;
            e.setSampleRate(44100.0f);
            ASSERT_EQ(e.rate.*c.length, c.at44100) << c.line;
            EXPECT_EQ(e.rate.*c.position, below ? c.at44100 - 1 : 0) << c.line << ", " << below << " below the length";
        }
    }
}

TEST(UniClientSampleRate, RebuildWaitsWhileABlockRuns) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    e.audioBusy = 1;
    int waits = 0;
    // Each wait of the rebuild calls this in place of sleeping, so the second wait ends the block.
    // Exactly 2 waits show that the rebuild goes ahead as soon as audioBusy falls.
    platform::runloop::ManualSleeper sleeper(nullptr, [&](int64_t) {
        if (++waits == 2)
            e.audioBusy = 0;
    });
    platform::runloop::Sleeper* previous = platform::runloop::setSleeper(&sleeper);
    e.setSampleRate(48000.0f);
    platform::runloop::setSleeper(previous);
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(e.engineLock.load(), 0);
}

TEST(UniClientSampleRate, RebuildNeverRunsUnderABusyBlockOrBesideAnotherHolder) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    ASSERT_EQ(e.sysInfo.sampleRate, 44100.0f);
    struct Case {
        const char* name;
        bool busy;    // a block stays inside its processing
        bool locked;  // another loader holds the engine lock
    } cases[] = {{"busy block", true, false}, {"other holder", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        e.audioBusy = c.busy ? 1 : 0;
        e.engineLock = c.locked ? 1 : 0;
        const long allocations = TQUniClient::bufferAllocations.load();
        const float stepBefore = e.rate.bypassRampStep;
        // With no callback nothing frees the engine during the waits, so both calls below wait
        // until they give up; totalMs() then tells how long they would have slept.
        platform::runloop::ManualSleeper sleeper;
        platform::runloop::Sleeper* previous = platform::runloop::setSleeper(&sleeper);
        e.setSampleRate(96000.0f);
        e.CalcInit(false);
        platform::runloop::setSleeper(previous);
        // Nothing of the rebuild ran: the context, the buffers and the derived values are as they were.
        EXPECT_EQ(e.sysInfo.sampleRate, 44100.0f) << c.name;
        EXPECT_EQ(TQUniClient::bufferAllocations.load(), allocations) << c.name;
        // Even the bypass step, which a refused rate does change, is left for the deferred set-up.
        EXPECT_EQ(e.rate.bypassRampStep, stepBefore) << c.name;
        EXPECT_TRUE(e.rebuildDeferred()) << c.name;
        // It waited longer than the 500 ms of the old rule, and left the other holder's lock alone.
        EXPECT_GE(sleeper.totalMs(), 2 * TQUniClient::kHoldTries) << c.name;
        // A lock held by another must still read 1: releasing it here would let a block run into
        // the other loader's work.
        EXPECT_EQ(e.engineLock.load(), c.locked ? 1 : 0) << c.name;

        // The next safe point runs the deferred set-up, with the rate the host passed.
        e.audioBusy = 0;
        e.engineLock = 0;
        e.setBlockSize(512);
        EXPECT_EQ(e.sysInfo.sampleRate, 96000.0f) << c.name;
        EXPECT_FLOAT_EQ(e.rate.bypassRampStep, 1.0f / 960.0f) << c.name;
        EXPECT_FALSE(e.rebuildDeferred()) << c.name;
        EXPECT_EQ(e.engineLock.load(), 0) << c.name;
        // Back to 44100, so that the next case again asks for a rate the engine does not have.
        e.setSampleRate(44100.0f);
        ASSERT_EQ(e.sysInfo.sampleRate, 44100.0f);
    }

    // A holder that lets go within the wait: the set-up takes the lock itself and runs at once.
    e.engineLock = 1;
    e.audioBusy = 1;
    int waits = 0;
    platform::runloop::ManualSleeper sleeper(nullptr, [&](int64_t) {
        ++waits;
        if (waits == 700)
            e.engineLock = 0;  // the other loader finishes
        if (waits == 1500)
            e.audioBusy = 0;  // the block ends
    });
    platform::runloop::Sleeper* previous = platform::runloop::setSleeper(&sleeper);
    e.setSampleRate(48000.0f);
    platform::runloop::setSleeper(previous);
    // Freeing the lock at wait 700 is not enough: the set-up goes on waiting until the block ends
    // at 1500, then runs inside the same call, with nothing deferred.
    EXPECT_EQ(waits, 1500);
    EXPECT_EQ(e.sysInfo.sampleRate, 48000.0f);
    EXPECT_FALSE(e.rebuildDeferred());
    EXPECT_EQ(e.engineLock.load(), 0);
}

TEST(UniClientSampleRate, TheRebuildHoldsTheEngineLockWhileItRuns) {
    // Every parameter the rebuild re-applies is set while the lock is held, so a block that
    // starts meanwhile writes silence instead of reading half-rebuilt state.
    class Watching : public TQUniClient {
    public:
        Watching() : TQUniClient(enginetest::callback, 1, false) {}
        void setParameter(int index, float value) override {
            // The comma makes both counts one statement under the if, so neither moves while watch
            // is false.
            if (watch)
                unlocked += engineLock.load() == 0 ? 1 : 0, ++seen;
            TQUniClient::setParameter(index, value);
        }
        bool watch = false;
        int unlocked = 0, seen = 0;
    };
    TQLIB::setApplicationName("Morvelin");
    auto engine = std::make_unique<Watching>();
    engine->watch = true;
    engine->setSampleRate(48000.0f);
    engine->CalcInit(false);
    engine->watch = false;
    // Each of the two calls re-applies kReapplyCount parameters, and nested calls are counted as
    // well, hence "at least". This also keeps the next check from passing on an empty run.
    EXPECT_GE(engine->seen, 2 * TQUniClient::kReapplyCount);
    EXPECT_EQ(engine->unlocked, 0);
    EXPECT_EQ(engine->engineLock.load(), 0);
}

TEST(UniClientSuspendResume, SuspendClearsAndResumeSizesTheInputCopies) {
    // The vendor is set before the engine is built, and cleared at the end because the test host
    // outlives this test.
    enginetest::host().vendor = "Ableton AG";
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    ASSERT_EQ(e.getHostVendorCode(), 8);

    // Suspend clears every registered buffer the audio path wrote (the mark stands for a block).
    e.memoryManager.audioWrote();
    e.state.transient.delayLines[3].data[7] = 1.0f;
    e.state.delay.line.data[100] = -2.0f;
    e.suspend();
    EXPECT_EQ(e.state.transient.delayLines[3].data[7], 0.0f);
    EXPECT_EQ(e.state.delay.line.data[100], 0.0f);

    // The host's list starts empty here, so that entry 1 below is the 35 of the first resume.
    enginetest::host().calls.clear();
    e.dcBlockerState[1] = 0.3f;
    e.setBlockSize(1024);
    e.resume();
    EXPECT_EQ(e.dcBlockerState[1], 0.0f);
    ASSERT_EQ(e.inputBufferCapacity, 1024);
    // The input copies grow and do not shrink: a block size of 512 keeps the buffer and its
    // capacity of 1024, and 2048 enlarges it.
    const float* left = e.inputBufferLeft;
    e.setBlockSize(512);
    e.resume();
    EXPECT_EQ(e.inputBufferLeft, left);
    EXPECT_EQ(e.inputBufferCapacity, 1024);
    e.setBlockSize(2048);
    e.resume();
    EXPECT_EQ(e.inputBufferCapacity, 2048);

    // Each resume sends 6, then the 'AbLi' record through 35.
    std::vector<int> opcodes;
    for (const auto& c : enginetest::host().calls)
        opcodes.push_back(c.opcode);
    EXPECT_EQ(opcodes, (std::vector<int>{6, 35, 6, 35, 6, 35}));
    const std::vector<unsigned char> record = enginetest::host().calls[1].record;
    const unsigned char expected[24] = {0x69, 0x4C, 0x62, 0x41, 5, 0, 0, 0, 4, 0, 0, 0,
                                        0,    0,    0,    0,    4, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(record.size(), 24u);
    // The first 20 of the 24 bytes are compared, starting with 'AbLi' stored low byte first; the
    // last four are left open.
    EXPECT_EQ(std::memcmp(record.data(), expected, 20), 0);
    enginetest::host().vendor.clear();
}

TEST(UniClientSuspendResume, ResumeOnTheAudioThreadNeverAllocates) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    float l[64] = {}, r[64] = {};
    float* outs[2] = {l, r};
    std::thread audio([&] {
        // Processing a block makes this thread the audio thread for the engine, so the calls after
        // it count as made from there.
        e.processReplacing(outs, outs, 64);
        e.setBlockSize(4096);
        // Read after setBlockSize, so the count covers the resume; the capacity of 512 checked
        // below covers both calls.
        const long before = TQUniClient::bufferAllocations.load();
        e.resume();
        EXPECT_EQ(TQUniClient::bufferAllocations.load(), before);
        EXPECT_EQ(e.inputBufferCapacity, 512);
    });
    audio.join();
    // The next call off the audio thread takes the size.
    e.setBlockSize(4096);
    // The size is the same 4096 as before, but the calling thread is not the audio one, so
    // setBlockSize enlarges the copies by itself, without a resume.
    EXPECT_EQ(e.inputBufferCapacity, 4096);
}
