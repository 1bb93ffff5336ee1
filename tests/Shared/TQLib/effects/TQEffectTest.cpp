// The effect base: parameter table, texts into bounded buffers, dry/wet law, sync rule, reset
// helpers and the registration protocol.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effects/TQEffect.h"
#include "foundation/TQBPMChangeManager.h"
#include "foundation/TQLibStartup.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQSync.h"
#include "foundation/TQSystemInfo.h"

namespace {

// The managers stand before info, so they are built before their addresses are handed over and
// destroyed after it. An effect declared after a Context goes first of all, while the managers its
// destructor may need still exist.
struct Context {
    TQMemoryManager memory;
    TQBPMChangeManager tempo;
    TQSystemInfo info{1, &memory, &tempo, nullptr};
};

// Three parameters, the last one left unnamed; records what reaches its slots.
struct Three : TQEffect {
    explicit Three(TQSystemInfo& info, TQPowerSyncList* sync = nullptr) : TQEffect(7, 3, info, sync) {
        defineParameter(0, "Rate", 0.25f);
        defineParameter(1, "Depth", 0.5f);
    }
    // The base stores the value or drops it, then the call is recorded either way, so sent also
    // holds indices outside the table. Tests clear it just before the step they measure.
    void setParameter(unsigned index, float value) override {
        TQEffect::setParameter(index, value);
        sent.push_back({index, value});
    }
    int prepare() override {
        ++prepared;
        return 5;
    }
    // Copies the two timing values as they stand during the tick, because bruteForceReset()
    // changes them only for its own duration and a test could not see them afterwards.
    void clock() override {
        seenInverse = sysInfo->controlLengthInv;
        seenTicks = sysInfo->controlStepsPerMs;
        // A ramp formed as (target - current) x the reciprocal interval, snapped when tiny.
        const float stepSize = (values[0] - level) * sysInfo->controlLengthInv;
        // A reciprocal of 0 makes the step 0 for every target, and this branch then puts the level
        // on the target at once. Without it the brute-force reset would leave the ramp where it
        // was.
        if (std::fabs(stepSize) < 1e-7f)
            level = values[0];
        else
            level += stepSize;
    }
    std::vector<std::pair<unsigned, float>> sent;
    int prepared = 0;
    // The start values lie outside what the reset test expects (0 for the inverse, a negative tick
    // count), so a clock() that never ran cannot pass.
    float level = 0.0f, seenInverse = -1.0f, seenTicks = 0.0f;
};

// Parameter 0 is tempo-synced while attribute 0 is 1.
struct Synced : TQEffect {
    Synced(TQSystemInfo& info, TQPowerSyncList* sync) : TQEffect(1, 1, info, sync) {}
    void setAttribute(int id, int value) override {
        if (id == 0)
            synced = value == 1;
    }
    // The period is worked out only here, after the base has stored the value. Flipping attribute
    // 0 or changing the tempo leaves the old period until the value is sent again, which
    // setSyncMode() does for the whole table.
    void setParameter(unsigned index, float value) override {
        TQEffect::setParameter(index, value);
        if (index == 0 && synced)
            period = getSyncSamples(value);
    }
    using TQEffect::getParameterValueString;
    // Declaring this overload hides the base's others, hence the using line. The short form
    // without a value reads the stored one and arrives here, so it shows the sync label too.
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override {
        if (index == 0 && synced)
            std::snprintf(out, capacity, "%s", getSyncLabel(value));
        else
            TQEffect::getParameterValueString(index, value, out, capacity);
    }
    float getNumSteps(unsigned index, int) const override { return index == 0 && synced ? getSyncNumSteps() : 0.0f; }
    // Leaves the vector as it came when the parameter is not synced; 0 from getNumSteps() is the
    // matching answer for a continuous parameter.
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override {
        if (index == 0 && synced)
            fillSyncMenu(out);
    }
    bool synced = false;
    double period = 0.0;
};

}  // namespace

TEST(TQEffect, FreshEffectAnswersItsTable) {
    Context c;
    Three fx(c.info);
    char out[32];
    const struct {
        unsigned index;
        const char* name;
    } names[] = {{0, "Rate"}, {1, "Depth"}, {2, "no name set"}, {3, "unused"}, {100, "unused"}};
    for (const auto& n : names) {
        // Seeds the buffer so that a call that writes nothing fails the comparison. Past the table
        // this form does write, with "unused".
        std::strcpy(out, "x");
        fx.getParameterName(n.index, out, sizeof out);
        EXPECT_STREQ(out, n.name) << n.index;
    }
    EXPECT_STREQ(fx.getParameterName(2), "no name set");
    // The form that returns a pointer answers "fail" outside the table, where the buffer form
    // answers "unused".
    EXPECT_STREQ(fx.getParameterName(3), "fail");
    // The index is signed here, so negatives have to be turned away as well as 3 and above; both
    // give 0. Parameter 2 was never defined and still has the default 0.5.
    const struct {
        int index;
        float value;
    } defaults[] = {{0, 0.25f}, {1, 0.5f}, {2, 0.5f}, {3, 0.0f}, {-1, 0.0f}, {-100000, 0.0f}};
    for (const auto& d : defaults)
        EXPECT_EQ(fx.getDefaultValue(d.index), d.value) << d.index;
    EXPECT_STREQ(fx.name, "TQEffect unspecified");
    EXPECT_EQ(fx.dryGain, 0.70710677f);
    EXPECT_EQ(fx.wetGain, 0.70710677f);
    EXPECT_EQ(fx.dryWet, 0.5f);
    // Defining a parameter records its default without applying it: Rate has the default 0.25 but
    // its live value starts at 0.
    EXPECT_EQ(fx.values[0], 0.0f);
    EXPECT_EQ(fx.memoryManager, &c.memory);
    EXPECT_EQ(fx.getFX(-1), &fx);
    EXPECT_EQ(fx.getFX(12), &fx);
    EXPECT_EQ(fx.getSilenceValue(0), -1.0f);
    EXPECT_FALSE(fx.needsClock());
    // The base registers nothing by itself.
    EXPECT_TRUE(c.tempo.clients.empty());
    EXPECT_TRUE(c.memory.entries.empty());

    // With no parameters there is no value array at all, so index 0 must already be rejected
    // before anything is read.
    TQEffect none(0, 0, c.info, nullptr);
    EXPECT_EQ(none.values, nullptr);
    EXPECT_STREQ(none.getParameterName(0), "fail");
}

// The wet gain is the square root of the amount and the dry gain that of the remainder, so their
// squares add up to 1: 0.25 gives 0.5 and sqrt(0.75) = 0.866.
TEST(TQEffect, DryWetIsEqualPower) {
    Context c;
    Three fx(c.info);
    const struct {
        float amount, wet, dry, stored;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 0.0f},
        {1.0f, 1.0f, 0.0f, 1.0f},
        {0.5f, 0.70710677f, 0.70710677f, 0.5f},
        {0.25f, 0.5f, 0.8660254f, 0.25f},
        {1e-39f, 0.0f, 1.0f, 1e-39f},  // below the smallest normal float: no wet gain
        // Outside 0..1 the nearer end, a value that is not a number 0 (no NaN gains).
        {-0.5f, 0.0f, 1.0f, 0.0f},
        {2.0f, 1.0f, 0.0f, 1.0f},
        {NAN, 0.0f, 1.0f, 0.0f},
    };
    for (const auto& k : cases) {
        fx.setdrywet(k.amount);
        EXPECT_NEAR(fx.wetGain, k.wet, 1e-7f) << k.amount;
        EXPECT_NEAR(fx.dryGain, k.dry, 1e-7f) << k.amount;
        // Compared exactly, since the stored amount is the clamped input and not the gain's view
        // of it: 1e-39 is kept although its wet gain is 0, while NaN is stored as 0.
        EXPECT_EQ(fx.dryWet, k.stored) << k.amount;
    }
}

TEST(TQEffect, IndicesOutsideTheTableStoreAndWriteNothing) {
    Context c;
    Three fx(c.info);
    fx.setParameter(1, 0.75f);
    fx.setParameter(3, 9.0f);
    // The largest unsigned value; a bounds check made in signed arithmetic would see -1 and let it
    // through.
    fx.setParameter((unsigned)-1, 9.0f);
    EXPECT_EQ(fx.values[0], 0.0f);
    EXPECT_EQ(fx.values[1], 0.75f);
    EXPECT_EQ(fx.values[2], 0.0f);

    char out[16];
    // Unlike the name lookup, the value text leaves the buffer alone for an index outside the
    // table, so the seeded word must survive both overloads.
    std::strcpy(out, "keep");
    fx.getParameterValueString(3, 0.5f, out, sizeof out);
    EXPECT_STREQ(out, "keep");
    fx.getParameterValueString(3, out, sizeof out);
    EXPECT_STREQ(out, "keep");
    fx.getParameterValueString(1, out, sizeof out);
    EXPECT_STREQ(out, "0.750000");
}

TEST(TQEffect, TextsStayInsideTheirBuffers) {
    Context c;
    Three fx(c.info);
    char guard[24];
    // Fills the buffer without a terminator, so the string comparison also proves that the call
    // wrote one. With capacity 4 the digits take bytes 0 to 2, the terminator byte 3, and byte 4
    // must still be '#'.
    std::memset(guard, '#', sizeof guard);
    fx.getParameterValueString(0, 0.5f, guard, 4);  // "0.500000" cut to 3 characters
    EXPECT_STREQ(guard, "0.5");
    EXPECT_EQ(guard[4], '#');
    std::memset(guard, '#', sizeof guard);
    fx.getParameterName(1, guard, 3);
    EXPECT_STREQ(guard, "De");
    EXPECT_EQ(guard[3], '#');
    fx.getParameterName(1, guard, 0);  // capacity 0: nothing written
    EXPECT_EQ(guard[0], 'D');

    // A name longer than 35 characters is cut.
    const std::string longName(50, 'n');
    fx.setName(longName.c_str());
    EXPECT_EQ(std::string(fx.name), std::string(35, 'n'));
    fx.setName("Chorus");
    EXPECT_STREQ(fx.name, "Chorus");
    // Every mode of the display gives the base's one text.
    for (char mode : {0, 1, 7, -3}) {
        char a[32] = "", b[32] = "";
        fx.getParameterValueStringWithMode(0, mode, 0.125f, a, sizeof a);
        fx.getParameterValueString(0, 0.125f, b, sizeof b);
        EXPECT_STREQ(a, b);
    }
}

TEST(TQEffect, ResendingValuesAndPrepareDispatch) {
    Context c;
    Three fx(c.info);
    fx.setParameter(0, 0.1f);
    fx.setParameter(2, 0.3f);
    fx.sent.clear();
    // Re-sent once each, in index order, even when the mode does not change.
    fx.setSyncMode(kSyncFilterFull);
    // Index 1 was never set and comes back as 0, not as its default 0.5: the stored values are
    // sent again, and resetParameter() below does the same rather than restoring defaults.
    const std::vector<std::pair<unsigned, float>> expected = {{0, 0.1f}, {1, 0.0f}, {2, 0.3f}};
    EXPECT_EQ(fx.sent, expected);
    EXPECT_EQ(fx.syncMode, kSyncFilterFull);
    fx.sent.clear();
    fx.setSyncMode(kSyncFilterWithDotted);
    EXPECT_EQ(fx.sent, expected);
    EXPECT_EQ(fx.syncMode, kSyncFilterWithDotted);
    fx.sent.clear();
    fx.resetParameter();
    EXPECT_EQ(fx.sent, expected);

    // The run-time arguments do not change the outcome here: the call reaches the overridden
    // prepare() once and passes its 5 back.
    EXPECT_EQ(fx.prepareWithTotalRunTime(12.5, true), 5);
    EXPECT_EQ(fx.prepared, 1);
}

TEST(TQEffect, BruteForceResetLandsRampsAndRestoresTheContext) {
    Context c;
    Three fx(c.info);
    const float ticks = c.info.controlStepsPerMs;
    const float inverse = c.info.controlLengthInv;
    fx.setParameter(0, 0.8f);
    // With the reciprocal at 0.005 one tick covers 0.8 x 0.005 = 0.004 of the way, which leaves
    // the ramp far from its target before the reset.
    fx.clock();  // an ordinary tick moves the ramp one interval's worth only
    EXPECT_NEAR(fx.level, 0.8f * 0.005f, 1e-7f);
    fx.sent.clear();
    fx.bruteForceReset();
    EXPECT_EQ(fx.level, 0.8f);
    EXPECT_EQ(fx.seenInverse, 0.0f);
    EXPECT_EQ(fx.seenTicks, -ticks);
    EXPECT_EQ(fx.sent.size(), 3u);
    // Effects hold this context by reference, so a value left at 0 or negated after the reset
    // would reach every other effect that shares it.
    EXPECT_EQ(c.info.controlStepsPerMs, ticks);
    EXPECT_EQ(c.info.controlLengthInv, inverse);
}

// The value picks an entry across the filtered list, so the same value means different notes in
// different modes: 0.2 is entry 3 of the 16 in the full list, "1/2T", but entry 1 of the 8
// straight ones, "1/2". The period is the note's share of a four-beat bar: 1/16 of 88200 samples
// is 5512.5. This list has no dotted notes, so the dotted mode leaves just the straight 8.
TEST(TQEffect, SyncedParameterFollowsTheChosenList) {
    Context c;  // 120 BPM at 44.1 kHz: 22050 samples per beat
    // The default effect list: "bar", "1/1T", "1/2", "1/2T", "1/4", ... "1/128T"; its straight
    // part "bar", "1/2", "1/4", ... "1/128".
    Synced fx(c.info, getDefaultPowerSyncListOneBeatNoP());
    fx.setAttribute(0, 1);
    const struct {
        int mode;
        float value;
        const char* label;
        double samples;
        float steps;
    } cases[] = {
        {kSyncFilterFull, 0.0f, "bar", 88200.0, 16.0f},
        {kSyncFilterFull, 0.2f, "1/2T", 22050.0 * 4 * 0.33333333, 16.0f},
        {kSyncFilterFull, 0.5f, "1/16", 5512.5, 16.0f},
        {kSyncFilterFull, 1.0f, "1/128T", 22050.0 * 4 * 0.00520833333, 16.0f},
        {kSyncFilterStraight, 0.2f, "1/2", 44100.0, 8.0f},
        {kSyncFilterStraight, 1.0f, "1/128", 22050.0 / 32, 8.0f},
        {kSyncFilterWithTriplets, 0.2f, "1/2T", 22050.0 * 4 * 0.33333333, 16.0f},
        {kSyncFilterWithDotted, 0.2f, "1/2", 44100.0, 8.0f},
        // A mode outside 0..3 reads the full list; values outside 0..1 the nearer end.
        {9, 0.5f, "1/16", 5512.5, 16.0f},
        {kSyncFilterFull, -1.0f, "bar", 88200.0, 16.0f},
        {kSyncFilterFull, 7.0f, "1/128T", 22050.0 * 4 * 0.00520833333, 16.0f},
        {kSyncFilterFull, NAN, "bar", 88200.0, 16.0f},
    };
    for (const auto& k : cases) {
        // The value is first applied under the previous case's mode; the mode change that follows
        // sends it again, and that second pass sets the period checked below.
        fx.setParameter(0, k.value);
        fx.setSyncMode((TQSyncFilter)k.mode);  // re-applies the stored value from the new list
        char text[32] = "";
        fx.getParameterValueString(0, text, sizeof text);
        EXPECT_STREQ(text, k.label) << k.mode << " " << k.value;
        EXPECT_NEAR(fx.period, k.samples, 1e-3) << k.mode << " " << k.value;
        EXPECT_EQ(fx.getNumSteps(0, 0), k.steps);
    }
    fx.setSyncMode(kSyncFilterStraight);
    std::vector<std::string> menu;
    fx.fillParamMenu(0, menu);
    const std::vector<std::string> straight = {"bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128"};
    EXPECT_EQ(menu, straight);

    // The period follows the tempo (samples per beat in double precision).
    c.info.applyTempo(97.0);
    fx.setSyncMode(kSyncFilterFull);
    fx.setParameter(0, 0.0f);
    // About 109113.4 samples. A float near that size has steps of 1/128, so this tolerance holds
    // only if the whole calculation stays in double.
    EXPECT_NEAR(fx.period, 4 * 44100.0 * 60.0 / 97.0, 1e-6);
    // The two effects below share this context, and the 44100 samples expected for "1/2" are two
    // beats at 120 BPM.
    c.info.applyTempo(120.0);

    // The first default list starts at "Off"; the third at "1/2".
    Synced first(c.info, getDefaultPowerSyncList());
    first.setAttribute(0, 1);
    first.setParameter(0, 0.0f);
    char text[32] = "";
    first.getParameterValueString(0, text, sizeof text);
    EXPECT_STREQ(text, "Off");
    EXPECT_EQ(first.getNumSteps(0, 0), 16.0f);
    Synced third(c.info, getDefaultPowerSyncListOneQuarterNoP());
    third.setAttribute(0, 1);
    third.setParameter(0, 0.0f);
    EXPECT_EQ(third.period, 44100.0);
    EXPECT_EQ(third.getNumSteps(0, 0), 10.0f);

    // Without a sync list the rule answers nothing.
    Synced none(c.info, nullptr);
    none.setAttribute(0, 1);
    none.setParameter(0, 0.5f);
    EXPECT_EQ(none.period, 0.0);
    EXPECT_EQ(none.getSyncIndex(0.5f), -1);
    EXPECT_STREQ(none.getSyncLabel(0.5f), "");
}

TEST(TQEffect, LeavesTheTempoManagerAsItFoundIt) {
    Context c;
    struct Registered : Three {
        // Registration is a separate step that the derived constructor takes, while removal comes
        // with destruction, so the inner scopes below need no matching call.
        explicit Registered(TQSystemInfo& info) : Three(info) { registerWithTempoManager(); }
    };
    struct Other : TQBPMChangeClient {
        void onBPMChange() override {}
        void onSRATEChange() override {}
        void onBlockSizeChange() override {}
    } other;
    // This client is registered first and outlives both effects, which shows that each effect
    // removes its own entry and leaves the rest in order.
    c.tempo.addClient(&other);
    {
        Registered a(c.info);
        {
            Registered b(c.info);
            const std::vector<TQBPMChangeClient*> both = {&other, &a, &b};
            EXPECT_EQ(c.tempo.clients, both);
        }
        const std::vector<TQBPMChangeClient*> one = {&other, &a};
        EXPECT_EQ(c.tempo.clients, one);
    }
    EXPECT_EQ(c.tempo.clients, std::vector<TQBPMChangeClient*>{&other});

    // A context without a tempo manager is fine.
    TQSystemInfo bare(1, nullptr, nullptr, nullptr);
    // Both registering and the later destruction have to cope with the null tempo manager; the
    // destructor runs at the end of the test.
    Registered alone(bare);
    EXPECT_EQ(alone.memoryManager, nullptr);
}
