// What the loop effects share: synced lengths and the Size menu, the Gate rule, texts, the
// gliding dry/wet amount and its per-block gains, the history ring and the decay law.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/TQLooperBase.h"
#include "effects/TQLooperX.h"
#include "foundation/TQSystemInfo.h"
#include "tools/tq-fx/FxDriver.h"

using tqfx::FxDriver;

namespace {

// The smallest member of the family: a Gate as its last parameter, counting triggers and stops.
class GateProbe : public TQLooperBase {
public:
    explicit GateProbe(TQSystemInfo& info) : TQLooperBase(0, 2, info, nullptr, 1e-7f) {}
    void setParameter(unsigned index, float value) override {
        TQLooperBase::setParameter(index, value);
        if (index == 1)
            applyGate(value);
    }
    int internalprepare() override {
        ++triggers;
        return 1;
    }
    void unprepare() override { ++stops; }
    int triggers = 0;
    int stops = 0;
};

std::string text(TQEffect& fx, unsigned index, float value) {
    char out[64] = "untouched";
    fx.getParameterValueString(index, value, out, sizeof out);
    return out;
}

}  // namespace

TEST(TQLooperFamily, SizeRunsFromTheLastEntryOfTheSyncListToTheFirst) {
    // The default effect list: "bar" (4 beats) first, "1/128T" (4 x 0.00520833333 beats) last.
    const struct {
        double tempo;
        float size;
        const char* label;
        int length;
    } cases[] = {
        {120.0, 1.0f, "bar", 88200},        {120.0, 0.0f, "1/128T", 459},  // 22050 x 0.02083333332
        {120.0, 0.6f, "1/8", 11025},                                       // (int)(15 x 0.4 + 0.5) = 6
        {120.0, 11.0f / 15, "1/4", 22050},                                 // entry 4
        {120.0, 14.0f / 15, "1/1T", 58799},                                // 22050 x 2.666664
        {90.0, 1.0f, "bar", 117600},        {90.0, 0.0f, "1/128T", 612},
    };
    for (const auto& c : cases) {
        FxDriver d(44100.0f, c.tempo);
        TQLooperX fx(0, d.context(), nullptr);
        EXPECT_EQ(text(fx, 0, c.size), c.label) << c.size;
        EXPECT_EQ(fx.loopSyncLength(c.size), c.length) << c.size << " at " << c.tempo;
    }

    FxDriver d;
    TQLooperX fx(0, d.context(), nullptr);
    std::vector<std::string> menu;
    fx.fillParamMenu(0, menu);
    ASSERT_EQ(menu.size(), 16u);
    EXPECT_EQ(menu.front(), "1/128T");
    EXPECT_EQ(menu.back(), "bar");
    for (unsigned m = 0; m < 16; ++m)
        EXPECT_EQ(menu[m], text(fx, 0, (float)m / 15.0f)) << m;
    EXPECT_EQ(fx.getNumSteps(0, 0), 16.0f);
    for (unsigned index = 1; index < 5; ++index) {
        EXPECT_EQ(fx.getNumSteps(index, 0), 0.0f);
        std::vector<std::string> none;
        fx.fillParamMenu(index, none);
        EXPECT_TRUE(none.empty());
    }
}

TEST(TQLooperFamily, GateTriggersOnChangesOnly) {
    const struct {
        std::vector<float> gates;
        int triggers, stops;
    } cases[] = {
        {{1.0f, 1.0f}, 1, 0},
        {{1.0f, 0.5f}, 2, 0},
        {{0.0f}, 0, 0},  // equals the last gate value of a fresh effect
        {{1.0f, 0.0f, 0.0f}, 1, 1},
        {{0.3f, 0.0f, 0.7f, 0.0f}, 2, 2},
    };
    FxDriver d;
    for (const auto& c : cases) {
        GateProbe probe(d.context());
        for (float g : c.gates)
            probe.setParameter(1, g);
        EXPECT_EQ(probe.triggers, c.triggers);
        EXPECT_EQ(probe.stops, c.stops);
        EXPECT_EQ(probe.values[1], c.gates.back());
    }
}

TEST(TQLooperFamily, PercentAndBipolarTexts) {
    FxDriver d;
    TQLooperX fx(0, d.context(), nullptr);
    // clang-format off
    const struct {
        unsigned index;  // 1 Direction (bipolar), 2 XFade (percent)
        float value;
        const char* text;
    } cases[] = {
        {1, 0.0f, "-100 %"},  {1, 0.00005f, "-100 %"}, {1, 1.0f, "100 %"}, {1, 0.999995f, "100 %"},
        {1, 0.5f, "0.0 %"},   {1, 0.25f, "-50.0 %"},   {1, 0.75f, "50.0 %"}, {2, 0.05f, "5.00 %"},
        {2, 0.5f, "50.0 %"},  {2, 1.0f, "100 %"},      {2, 0.0f, "0.00 %"},  {2, 0.0999f, "9.99 %"},
        {2, 0.999f, "99.9 %"}, {2, 0.1f, "10.0 %"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(text(fx, c.index, c.value), c.text) << c.index << " " << c.value;
    // Decay and Gate write nothing.
    EXPECT_EQ(text(fx, 3, 0.5f), "untouched");
    EXPECT_EQ(text(fx, 4, 1.0f), "untouched");
    EXPECT_TRUE(fx.getBipolarDisplay(1));
    EXPECT_FALSE(fx.getBipolarDisplay(0));
    EXPECT_FALSE(fx.getBipolarDisplay(2));
}

TEST(TQLooperFamily, AmountGlidesTowardsTheTargetAndLandsOnIt) {
    // Clocks of the default interval (1/200) over blocks of 100 frames: each block covers half
    // of what is left, until the step falls inside the snap band and the amount takes the target.
    // Upwards the band ends at 1e-8 (20th clock), downwards at -1e-7 (17th clock).
    FxDriver d;
    TQLooperX fx(0, d.context(), nullptr);
    fx.setParameter(4, 1.0f);            // looping: the amount moves only then
    EXPECT_EQ(fx.wetGain, 0.70710677f);  // the base's start value is the first target
    std::vector<float> left(100, 0.0f), right(100, 0.0f);
    const struct {
        float target;
        int snapAt;
    } cases[] = {{1.0f, 20}, {0.0f, 17}};
    for (const auto& c : cases) {
        fx.setdrywet(c.target);
        EXPECT_EQ(fx.wetGain, c.target);
        int clocks = 0;
        while (clocks < 40) {
            const float a = fx.currentAmount;
            fx.clock();
            ++clocks;
            if (fx.amountStep == 0.0f)
                break;
            EXPECT_EQ(fx.amountStep, (c.target - a) * 0.005f) << clocks;
            fx.blockprocess(left.data(), right.data(), 100);
            EXPECT_FLOAT_EQ(fx.currentAmount, a + 100.0f * fx.amountStep) << clocks;
        }
        EXPECT_EQ(clocks, c.snapAt) << c.target;
        EXPECT_EQ(fx.currentAmount, c.target);  // exactly
    }
    fx.setdrywet(2.0f);
    EXPECT_EQ(fx.wetGain, 1.0f);
    fx.setdrywet(std::nanf(""));
    EXPECT_EQ(fx.wetGain, 0.0f);
}

TEST(TQLooperFamily, BlockGainsMoveLinearlyOrStayConstant) {
    // From 0.3 towards 0.8 over 200 frames: frame i uses gain(0.3) + (i + 1) / 201 of the way to
    // gain(0.8).
    float current = 0.3f;
    tqloop::TQLoopDryWetRamp ramp(current, 0.0025f, 200);
    EXPECT_NEAR(current, 0.8f, 1e-6f);
    // (The gains are summed frame by frame in single precision: a few ulps of drift.)
    const double w0 = std::sqrt(0.3), w1 = std::sqrt(0.8), d0 = std::sqrt(0.7), d1 = std::sqrt(0.2);
    for (int i = 0; i < 200; ++i) {
        ramp.next();
        ASSERT_NEAR(ramp.wet, w0 + (i + 1) / 201.0 * (w1 - w0), 1e-5) << i;
        ASSERT_NEAR(ramp.dry, d0 + (i + 1) / 201.0 * (d1 - d0), 1e-5) << i;
    }
    // Limited to 0..1.
    float high = 0.9f;
    tqloop::TQLoopDryWetRamp up(high, 0.01f, 200);
    EXPECT_EQ(high, 1.0f);

    // A still amount: the same gains on every frame.
    float still = 0.3f;
    tqloop::TQLoopDryWetRamp flat(still, 0.0f, 64);
    for (int i = 0; i < 64; ++i) {
        flat.next();
        ASSERT_EQ(flat.wet, std::sqrt(0.3f));
        ASSERT_EQ(flat.dry, std::sqrt(0.7f));
    }
    EXPECT_EQ(still, 0.3f);
}

TEST(TQLooperFamily, HistoryRingGivesTheLastFramesOldestFirst) {
    tqloop::TQLoopHistoryRing ring;
    ring.setup(nullptr);
    ASSERT_TRUE(ring.alloc(12, 5));
    std::vector<float> in(13), inR(13);
    for (int k = 0; k < 13; ++k) {
        in[k] = (float)(k + 1);
        inR[k] = -(float)(k + 1);
    }
    // 13 frames in blocks of 3, 7 and 3 across the seam of a ring of 5.
    ring.write(in.data(), inR.data(), 3);
    ring.write(in.data() + 3, inR.data() + 3, 7);
    ring.write(in.data() + 10, inR.data() + 10, 3);
    EXPECT_EQ(ring.writePosition, 3u);
    std::vector<float> l(5), r(5);
    ring.readOldestFirst(l.data(), r.data());
    EXPECT_EQ(l, (std::vector<float>{9, 10, 11, 12, 13}));
    EXPECT_EQ(r, (std::vector<float>{-9, -10, -11, -12, -13}));

    // A shorter length in use sends a write position beyond it back to 0; a longer one grows.
    ASSERT_TRUE(ring.resize(3));
    EXPECT_EQ(ring.writePosition, 0u);
    ASSERT_TRUE(ring.resize(20));
    EXPECT_GE(ring.channel[0].capacity, 20u);
    EXPECT_EQ(ring.length(), 20u);
}

TEST(TQLooperFamily, DecayLaw) {
    FxDriver d44(44100.0f), d96(96000.0f);
    const struct {
        FxDriver* driver;
        float value;
        double seconds;  // 0: no decay
    } cases[] = {
        {&d44, 0.0f, 0.045}, {&d96, 0.0f, 0.045}, {&d44, 0.5f, 0.515 * 1.5},
        {&d44, 1.0f, 0.0},   {&d44, 0.99f, 0.0},  // factor 0.9903: no decay
    };
    for (const auto& c : cases) {
        const float x = tqloop::decayFactor(c.value);
        EXPECT_FLOAT_EQ(x, 0.97f * c.value + 0.03f);
        const float step = tqloop::decayStep(x, c.driver->context());
        if (c.seconds == 0.0) {
            EXPECT_EQ(step, 0.0f);
        } else {
            const double frames = -1.0 / (double)step;
            EXPECT_NEAR(frames / c.driver->context().sampleRate, c.seconds, 1e-6) << c.value;
        }
    }
}
