// The chorus, measured on its output. A rising ramp (x[n] = n) through the ring comes back as
// n - delay, so the output tells the delay of every sample exactly (the interpolation is linear)
// and with it the LFO value: delay = 511 - (0.9 K + 1) x 256 x depth.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MixCheck.h"
#include "effects/TQChorus.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

constexpr double kPi = 3.141592653589793;

struct Settings {
    float rate = 0.0f;
    float depth = 1.0f;
    float type = 0.0f;  // sine
    float width = 0.0f;
    float drywet = 1.0f;
    int sync = 0;
    bool wetOnly = true;
};

std::unique_ptr<FxDriver> chorus(const Settings& s, double tempo = 120.0) {
    auto d = std::make_unique<FxDriver>(44100.0f, tempo);
    std::string error;
    EXPECT_TRUE(d->create("TQChorus", error)) << error;
    d->setAttribute(0, s.sync);
    d->setParameter(0, s.rate);
    d->setParameter(1, s.depth);
    d->setParameter(2, s.type);
    d->setParameter(3, s.width);
    d->setDryWet(s.drywet);
    d->setWetOnly(s.wetOnly);
    return d;
}

std::vector<float> ramp(std::size_t frames) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = (float)i;
    return x;
}

// The LFO value behind each output sample of a ramp at depth 1 (valid once the ring is full).
std::vector<double> lfoOf(const std::vector<float>& out) {
    std::vector<double> k(out.size(), 0.0);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double delay = (double)n - (double)out[n];
        k[n] = ((511.0 - delay) / 256.0 - 1.0) / 0.9;
    }
    return k;
}

// The four shapes, written independently of the kernels: periodic in 2 pi.
double shape(int type, double x) {
    const double tri = 2.0 / kPi * std::asin(std::sin(x));
    switch (type) {
    case 0: return std::sin(x);
    case 1: return tri;
    case 2: return tri * tri * tri;
    default: {
        double y = std::fmod(x + kPi / 2.0, 2.0 * kPi);
        if (y < 0.0)
            y += 2.0 * kPi;
        const double t = 1.0 - std::fabs(y / kPi - 1.0);
        return 2.0 * t * t * t - 1.0;
    }
    }
}

constexpr float kTypeValue[4] = {0.1f, 0.4f, 0.6f, 0.9f};

// The LFO starts on the sine at phase 0; choosing another shape carries the value 0 over, which
// cubic2 first gives, rising, at 2 t^3 - 1 = 0: phase cbrt(0.5) pi - pi/2.
double startPhase(int type) { return type == 3 ? std::cbrt(0.5) * kPi - kPi / 2.0 : 0.0; }

// 5 Hz: the phase step of free rate 0.5 (40 x 0.125 Hz).
constexpr double kStep = 2.0 * kPi * 5.0 / 44100.0;

}  // namespace

TEST(TQChorus, DepthZeroDelaysBy511Samples) {
    // Reading at the write index + 0, just after it advanced, reads the entry written 511 samples
    // before; whatever the rate and the shape.
    const struct {
        float rate, type, width;
        bool wetOnly;
    } cases[] = {{0.0f, 0.0f, 0.0f, true}, {1.0f, 0.4f, 0.5f, true}, {0.5f, 0.9f, 1.0f, false}};
    for (const auto& c : cases) {
        Settings s;
        s.rate = c.rate;
        s.depth = 0.0f;
        s.type = c.type;
        s.width = c.width;
        s.wetOnly = c.wetOnly;
        auto d = chorus(s);
        // At dry/wet 1 the first block fades the ring input in: the impulse comes later.
        Stereo audio(tqfx::impulse(3000, 1000), tqfx::impulse(3000, 1200, 0.5f));
        ASSERT_TRUE(d->render(audio));
        EXPECT_EQ(tqfx::arrivals(audio.left, 0.01f), std::vector<std::size_t>{1511}) << c.rate;
        EXPECT_EQ(tqfx::arrivals(audio.right, 0.01f), std::vector<std::size_t>{1711}) << c.rate;
        EXPECT_EQ(audio.left[1511], 1.0f);
        EXPECT_EQ(audio.right[1711], 0.5f);
    }

    // A frozen LFO between whole samples. Depth 0.3 (a sweep of 76.8): the sine at phase 0 reads
    // 76.8 past the write index, 434.2 samples late; the right channel, a quarter cycle on
    // (Width 0.5, K = 1), 1.9 x 76.8 past it, 365.08 samples late.
    {
        Settings s;
        s.depth = 0.3f;
        s.width = 0.5f;
        auto d = chorus(s);
        Stereo audio = Stereo::both(tqfx::impulse(2000, 1000));
        ASSERT_TRUE(d->render(audio));
        EXPECT_NEAR(audio.left[1434], 0.8f, 1e-5f);
        EXPECT_NEAR(audio.left[1435], 0.2f, 1e-5f);
        EXPECT_NEAR(audio.right[1365], 0.92f, 1e-5f);
        EXPECT_NEAR(audio.right[1366], 0.08f, 1e-5f);
        EXPECT_EQ(tqfx::arrivals(audio.left, 0.01f), std::vector<std::size_t>{1434});
        EXPECT_EQ(tqfx::arrivals(audio.right, 0.01f), std::vector<std::size_t>{1365});
    }

    // reset() clears the depth (and the rate): 511 again until the values are sent again.
    Settings s;
    s.rate = 0.5f;
    auto d = chorus(s);
    Stereo first = Stereo::both(ramp(4000));
    ASSERT_TRUE(d->render(first));
    EXPECT_GT(std::fabs((double)first.left[3000] - 2489.0), 20.0);  // sweeping, not 511 late
    d->effect()->reset();
    Stereo audio = Stereo::both(tqfx::impulse(2000, 100));
    d->process(audio.left.data(), audio.right.data(), audio.frames());
    EXPECT_EQ(tqfx::arrivals(audio.left, 0.01f), std::vector<std::size_t>{611});
}

TEST(TQChorus, TheFourShapesSweepTheDelayAndWidthOffsetsTheRight) {
    // Free rate 1: 40 Hz, the phase step taken before each read; two and a half cycles, short
    // enough for the float phase to stay close to the exact one. A delay one sample off moves
    // the value by 1 / 230.
    const double step = 2.0 * kPi * 40.0 / 44100.0;
    for (int type = 0; type < 4; ++type) {
        for (float width : {0.0f, 0.5f, 1.0f}) {
            Settings s;
            s.rate = 1.0f;
            s.type = kTypeValue[type];
            s.width = width;
            auto d = chorus(s);
            Stereo audio = Stereo::both(ramp(3400));
            ASSERT_TRUE(d->render(audio));
            const std::vector<double> left = lfoOf(audio.left);
            const std::vector<double> right = lfoOf(audio.right);
            double worst = 0.0;
            for (std::size_t n = 600; n < 3400; ++n) {
                const double phase = startPhase(type) + (double)(n + 1) * step;
                worst = std::max(worst, std::fabs(left[n] - shape(type, phase)));
                worst = std::max(worst, std::fabs(right[n] - shape(type, phase + width * kPi)));
            }
            EXPECT_LT(worst, 3e-4) << "type " << type << " width " << width;
        }
    }
    // 40 v^3 Hz: the sweep of rate 1 crosses its centre 80 times a second.
    Settings s;
    s.rate = 1.0f;
    auto d = chorus(s);
    Stereo audio = Stereo::both(ramp(44100));
    ASSERT_TRUE(d->render(audio));
    const std::vector<double> k = lfoOf(audio.left);
    const std::vector<float> lfo(k.begin() + 600, k.end());
    EXPECT_NEAR(tqfx::zeroCrossingHz(lfo, 44100.0), 40.0, 0.05);
}

TEST(TQChorus, AShapeChangeKeepsTheValueAndTheSlope) {
    // At 5 Hz (8820 samples a cycle) every shape goes to every other in the middle of each quarter
    // of the cycle (on the block boundary nearest to it); the LFO value carries over within the
    // motion of one sample and keeps its direction.
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) {
            if (to == from)
                continue;
            for (int quarter = 0; quarter < 4; ++quarter) {
                double middle = ((quarter + 0.5) * kPi / 2.0 - startPhase(from)) / kStep;
                while (middle < 1000.0)
                    middle += 8820.0;
                const std::size_t n = (std::size_t)std::lround(middle / 200.0) * 200;
                Settings s;
                s.rate = 0.5f;
                s.type = kTypeValue[from];
                auto d = chorus(s);
                d->setParameter(2, kTypeValue[to], n);
                Stereo audio = Stereo::both(ramp(n + 200));
                ASSERT_TRUE(d->render(audio));
                const std::vector<double> k = lfoOf(audio.left);
                const std::string what =
                    std::to_string(from) + "->" + std::to_string(to) + " q" + std::to_string(quarter);
                EXPECT_NEAR(k[n], k[n - 1], 3e-3) << what;
                const double before = k[n - 1] - k[n - 41];
                const double after = k[n + 40] - k[n];
                EXPECT_GT(before * after, 0.0) << what << " " << before << " " << after;
                // The new shape from there on: its value 100 samples on matches the independent
                // shape at the phase that gives the carried value.
                double best = 1e9;
                for (int i = 0; i < 20000; ++i) {
                    const double p = 2.0 * kPi * i / 20000.0;
                    if (std::fabs(shape(to, p) - k[n]) < 2e-3 && (shape(to, p + 1e-3) - shape(to, p)) * after > 0.0)
                        best = std::min(best, std::fabs(shape(to, p + 100.0 * kStep) - k[n + 100]));
                }
                EXPECT_LT(best, 5e-3) << what;
            }
        }
    }

    // Sine to triangle at phase pi/4 (sin = 0.7071): the triangle takes over at 0.7071 x pi/2.
    // Rate v with 40 v^3 Hz = 44100 / (8 x 1200) puts the phase at pi/4 after 1200 samples.
    Settings s;
    s.rate = (float)std::cbrt(44100.0 / (8.0 * 1200.0) / 40.0);
    auto d = chorus(s);
    d->setParameter(2, 0.4f, 1200);
    Stereo audio = Stereo::both(ramp(1600));
    ASSERT_TRUE(d->render(audio));
    const std::vector<double> k = lfoOf(audio.left);
    EXPECT_NEAR(k[1199], 0.7071, 2e-3);
    EXPECT_NEAR(k[1200], 0.7071, 2e-3);
    // The triangle rises by (2 / pi) x step per sample from there.
    EXPECT_NEAR(k[1599] - k[1200], 399.0 * (2.0 / kPi) * (2.0 * kPi / 9600.0), 2e-3);
}

TEST(TQChorus, TheRateFollowsTheTempoStepsTheTempoAndTheSampleRate) {
    const struct {
        float rate;
        double tempo;
        double period;
    } cases[] = {
        {9.0f / 15.0f, 120.0, 22050.0},  // "1/4"
        {0.5f, 120.0, 33075.0},          // "1/2 T": 1.5 beats
        {9.0f / 15.0f, 90.0, 29400.0},
    };
    for (const auto& c : cases) {
        Settings s;
        s.sync = 1;
        s.rate = c.rate;
        auto d = chorus(s, c.tempo);
        Stereo audio = Stereo::both(ramp(100000));
        ASSERT_TRUE(d->render(audio));
        const std::vector<double> k = lfoOf(audio.left);
        const std::vector<float> lfo(k.begin() + 600, k.end());
        // The float phase drifts a little: within 0.1 %.
        EXPECT_NEAR(44100.0 / tqfx::zeroCrossingHz(lfo, 44100.0), c.period, 1e-3 * c.period) << c.period;
    }
    // A tempo change reaches the synced LFO: "1/4" from 120 to 90 BPM.
    Settings s;
    s.sync = 1;
    s.rate = 9.0f / 15.0f;
    auto d = chorus(s);
    d->setTempo(90.0, 1);
    Stereo audio = Stereo::both(ramp(100000));
    ASSERT_TRUE(d->render(audio));
    const std::vector<double> k = lfoOf(audio.left);
    const std::vector<float> lfo(k.begin() + 600, k.end());
    EXPECT_NEAR(44100.0 / tqfx::zeroCrossingHz(lfo, 44100.0), 29400.0, 29.4);

    // A new sample rate keeps a free rate in hertz: 40 Hz at 88.2 kHz.
    {
        Settings s;
        s.rate = 1.0f;
        auto d = chorus(s);
        d->setSampleRate(88200.0f, 1);
        Stereo audio = Stereo::both(ramp(44100));
        ASSERT_TRUE(d->render(audio));
        const std::vector<double> k = lfoOf(audio.left);
        const std::vector<float> lfo(k.begin() + 600, k.end());
        EXPECT_NEAR(tqfx::zeroCrossingHz(lfo, 88200.0), 40.0, 0.05);
    }

    // Step 0 "OFF" holds the LFO at phase 0: the delay stays at 511 - 256.
    s.rate = 0.0f;
    auto off = chorus(s);
    Stereo still = Stereo::both(ramp(3000));
    ASSERT_TRUE(off->render(still));
    for (std::size_t n = 600; n < 3000; ++n)
        ASSERT_EQ(still.left[n], (float)n - 255.0f) << n;
}

TEST(TQChorus, TheMixGlidesOverABlockAndTheRingInputFadesWithIt) {
    // Depth 0 (511 samples late), DC 1 at dry/wet 1 from a fresh effect: the first block glides the
    // mix from 0 and fades the ring input in, (k + 1) / 200 on sample k; 511 samples later the
    // ring gives that fade back.
    {
        Settings s;
        s.depth = 0.0f;
        s.wetOnly = false;
        auto d = chorus(s);
        Stereo audio = Stereo::both(tqfx::dc(1200, 1.0f));
        ASSERT_TRUE(d->render(audio));
        for (std::size_t k = 0; k < 200; ++k) {
            ASSERT_NEAR(audio.left[k], 1.0 - (double)(k + 1) / 200.0, 1e-5) << k;
            ASSERT_NEAR(audio.left[511 + k], (double)(k + 1) / 200.0, 1e-5) << k;
        }
        for (std::size_t k = 200; k < 511; ++k)
            ASSERT_EQ(audio.left[k], 0.0f) << k;
        for (std::size_t k = 711; k < 1200; ++k)
            ASSERT_NEAR(audio.left[k], 1.0f, 1e-6) << k;
    }
    // From dry/wet 0.25 (wet gain 0.5) to 1 at sample 1000: the ring input stays whole and the mix
    // rises linearly to 1 over that block; the delayed signal is the wet path's.
    Settings s;
    s.rate = 0.7f;
    s.type = 0.4f;
    s.width = 0.3f;
    s.drywet = 0.25f;
    s.wetOnly = false;
    auto mixed = chorus(s);
    mixed->setDryWet(1.0f, 1000);
    s.wetOnly = true;
    auto wet = chorus(s);
    const auto mix = [](std::size_t n) { return n < 1200 ? 0.5 + 0.5 * (double)(n - 999) / 200.0 : 1.0; };
    ASSERT_NO_FATAL_FAILURE(mixcheck::expectMixOfWetPath(*mixed, *wet, tqfx::noise(1600, 9, 0.5f), 1000, mix));
}

TEST(TQChorus, WetZeroOnTwoBlocksPassesTheInputAndEmptiesTheRings) {
    // Noise at dry/wet 0.7, then 0 from sample 1000: the block at 1000 glides out; from 1200 the
    // output is the input itself and the rings take zeros. Back at dry/wet 1 over silence from
    // 2000, the rings give nothing back.
    Settings s;
    s.rate = 0.6f;
    s.drywet = 0.7f;
    s.wetOnly = false;
    auto d = chorus(s);
    d->setDryWet(0.0f, 1000);
    d->setDryWet(1.0f, 2000);
    std::vector<float> in = tqfx::noise(2000, 4, 0.5f);
    in.resize(3400, 0.0f);
    Stereo audio = Stereo::both(in);
    ASSERT_TRUE(d->render(audio));
    bool glided = false;
    for (std::size_t n = 1000; n < 1200; ++n)
        glided = glided || audio.left[n] != in[n];
    EXPECT_TRUE(glided);
    for (std::size_t n = 1200; n < 2000; ++n)
        ASSERT_EQ(audio.left[n], in[n]) << n;
    for (std::size_t n = 2000; n < 3400; ++n) {
        ASSERT_EQ(audio.left[n], 0.0f) << n;
        ASSERT_EQ(audio.right[n], 0.0f) << n;
    }
}

TEST(TQChorus, TheRingInputFadesOutWithTheMix) {
    // Depth 0 (511 samples late), DC 1: dry/wet 1, then 0 at sample 1000 (the ring input falls as
    // 1 - (j + 1) / 200 over that block), then 1 again at 1400 (the mix rises from 0). From sample
    // 1511 the ring gives back the fall of the block at 1000.
    Settings s;
    s.depth = 0.0f;
    s.wetOnly = false;
    auto d = chorus(s);
    d->setDryWet(0.0f, 1000);
    d->setDryWet(1.0f, 1400);
    Stereo audio = Stereo::both(tqfx::dc(1600, 1.0f));
    ASSERT_TRUE(d->render(audio));
    for (std::size_t k = 111; k < 200; ++k) {
        const double mix = (double)(k + 1) / 200.0;
        const double fall = 1.0 - (double)(k - 111 + 1) / 200.0;
        ASSERT_NEAR(audio.left[1400 + k], (1.0 - mix) + fall * mix, 1e-5) << k;
        ASSERT_NEAR(audio.right[1400 + k], (1.0 - mix) + fall * mix, 1e-5) << k;
    }
}

TEST(TQChorus, NamesAndTexts) {
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQChorus", error));
    TQEffect& fx = *d.effect();
    EXPECT_STREQ(fx.name, "Chorus");
    const char* const names[4] = {"Rate", "Depth", "Lfo Type", "Width"};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_STREQ(fx.getParameterName(i), names[i]);
        EXPECT_EQ(fx.getDefaultValue((int)i), 0.5f);
        EXPECT_EQ(fx.values[i], 0.0f);
    }
    EXPECT_FALSE(fx.needsClock());
    // clang-format off
    const struct {
        unsigned index;
        float value;
        const char* text;
    } texts[] = {
        {2, 0.0f, "SINE"},    {2, 0.25f, "SINE"},  {2, 0.26f, "TRI"},   {2, 0.5f, "TRI"},
        {2, 0.75f, "CUBIC"},  {2, 0.76f, "CUBIC2"}, {2, 1.0f, "CUBIC2"}, {3, 0.5f, "90.000000"},
        {3, 1.0f, "180.000000"}, {0, 0.2f, "20.00"}, {1, 0.333f, "33.30"},
    };
    // clang-format on
    char text[32];
    for (const auto& t : texts) {
        fx.getParameterValueString(t.index, t.value, text, sizeof text);
        EXPECT_STREQ(text, t.text) << t.index << " " << t.value;
    }
    fx.setAttribute(0, 1);
    for (const auto& [value, label] : {std::pair{0.0f, "OFF"}, {0.5f, "1/2 T"}, {0.6f, "1/4"}, {1.0f, "1/32"}}) {
        fx.getParameterValueString(0, value, text, sizeof text);
        EXPECT_STREQ(text, label);
    }
}
