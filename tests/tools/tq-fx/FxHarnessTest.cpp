// The effect harness: measurements on signals of known content, the driver's order of calls,
// and every registered effect run through the same checks.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "effects/TQEffect.h"
#include "foundation/TQLIB.h"
#include "support/AllocationCounter.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxRegistry.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

constexpr double kRate = 44100.0;

std::span<const float> part(const std::vector<float>& x, std::size_t from, std::size_t n) {
    return std::span<const float>(x).subspan(from, n);
}

}  // namespace

TEST(FxMeasure, LevelsAndFrequenciesOfKnownSignals) {
    const auto s = tqfx::sine(44100, kRate, 1000.0, 0.5f);
    EXPECT_NEAR(tqfx::rmsDb(s), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.01);
    EXPECT_NEAR(tqfx::peakDb(s), 20 * std::log10(0.5), 0.01);
    EXPECT_NEAR(tqfx::goertzelDb(s, kRate, 1000.0), 20 * std::log10(0.5), 0.05);
    EXPECT_LT(tqfx::goertzelDb(s, kRate, 3000.0), -80.0);
    EXPECT_EQ(tqfx::rmsDb(tqfx::dc(100, 0.0f)), -INFINITY);

    for (double hz : {55.0, 440.0, 1234.5, 9000.0})
        EXPECT_NEAR(tqfx::zeroCrossingHz(tqfx::sine(22050, kRate, hz), kRate), hz, hz * 1e-4) << hz;
    for (double hz : {110.0, 220.0, 523.25})
        EXPECT_NEAR(tqfx::autocorrelationHz(tqfx::sine(8192, kRate, hz), kRate, 50.0, 2000.0), hz, hz * 0.002) << hz;
    // A rich tone: the fundamental, not an overtone.
    std::vector<float> rich(8192);
    for (std::size_t i = 0; i < rich.size(); ++i)
        rich[i] = (float)(std::sin(2 * M_PI * 220 * i / kRate) + 0.8 * std::sin(2 * M_PI * 440 * i / kRate) +
                          0.6 * std::sin(2 * M_PI * 660 * i / kRate));
    EXPECT_NEAR(tqfx::autocorrelationHz(rich, kRate, 50.0, 2000.0), 220.0, 0.5);

    // An exponential sweep starts and ends at its frequencies.
    const auto sw = tqfx::sweep(88200, kRate, 100.0, 6400.0);
    EXPECT_NEAR(tqfx::zeroCrossingHz(part(sw, 0, 2205), kRate), 100.0 * std::pow(64.0, 0.0125), 2.0);
    EXPECT_NEAR(tqfx::zeroCrossingHz(part(sw, 44100 - 441, 882), kRate), 800.0, 8.0);
    EXPECT_NEAR(tqfx::zeroCrossingHz(part(sw, 88200 - 441, 441), kRate), 6400.0 / std::pow(64.0, 0.0025), 40.0);
}

TEST(FxMeasure, TimingOfEchoesAndDelays) {
    auto clicks = tqfx::clickTrain(5000, 1000, 0.8f, 100);
    EXPECT_EQ(tqfx::arrivals(clicks, 0.5f), (std::vector<std::size_t>{100, 1100, 2100, 3100, 4100}));
    EXPECT_EQ(tqfx::firstArrival(clicks, 0.5f), 100);
    EXPECT_EQ(tqfx::firstArrival(clicks, 0.9f), -1);
    // An echo smeared over neighbouring samples counts once, at its largest sample.
    std::vector<float> smeared(200, 0.0f);
    smeared[50] = 0.4f;
    smeared[51] = -0.6f;
    smeared[53] = 0.3f;
    smeared[150] = 0.5f;
    EXPECT_EQ(tqfx::arrivals(smeared, 0.2f, 4), (std::vector<std::size_t>{51, 150}));

    const auto a = tqfx::noise(20000, 1);
    std::vector<float> b(20000, 0.0f);
    for (std::size_t i = 1234; i < b.size(); ++i)
        b[i] = 0.5f * a[i - 1234];
    EXPECT_EQ(tqfx::crossCorrelationLag(a, b, 5000), 1234);
    EXPECT_EQ(tqfx::crossCorrelationLag(a, a, 5000), 0);

    // Noise decaying by 60 dB in T60 seconds.
    for (double t60 : {0.5, 1.2}) {
        auto tail = tqfx::noise((std::size_t)(kRate * t60 * 2), 2);
        for (std::size_t i = 0; i < tail.size(); ++i)
            tail[i] *= (float)std::exp(-6.907755 * (double)i / kRate / t60);
        EXPECT_NEAR(tqfx::decayTime(tail, kRate), t60, t60 * 0.05) << t60;
    }
    EXPECT_EQ(tqfx::decayTime(tqfx::dc(1000, 0.0f), kRate), 0.0);  // silence has no decay
}

TEST(FxMeasure, FiniteCheckCountsEveryKind) {
    const std::vector<float> x = {0.0f, -0.0f, 1.0f, NAN, INFINITY, -INFINITY, 1e-40f, FLT_MIN, -1e-39f, 3.0f};
    const tqfx::FiniteReport r = tqfx::checkFinite(x);
    EXPECT_EQ(r.nan, 1u);
    EXPECT_EQ(r.infinite, 2u);
    EXPECT_EQ(r.subnormal, 2u);
    EXPECT_EQ(r.firstBad, 3);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(tqfx::checkFinite(tqfx::noise(1000, 3)).ok());
}

TEST(FxSignals, ShapesAndRepeatableNoise) {
    EXPECT_EQ(tqfx::impulse(4, 2, 0.5f), (std::vector<float>{0, 0, 0.5f, 0}));
    EXPECT_EQ(tqfx::impulse(4, 9), (std::vector<float>(4, 0.0f)));
    EXPECT_EQ(tqfx::dc(3, 0.25f), (std::vector<float>(3, 0.25f)));
    EXPECT_EQ(tqfx::clickTrain(7, 3, 1.0f, 1), (std::vector<float>{0, 1, 0, 0, 1, 0, 0}));
    const auto n1 = tqfx::noise(20000, 7, 0.5f);
    EXPECT_EQ(n1, tqfx::noise(20000, 7, 0.5f));
    EXPECT_NE(n1, tqfx::noise(20000, 8, 0.5f));
    double sum = 0.0, peak = 0.0;
    for (float v : n1) {
        sum += v;
        peak = std::max(peak, (double)std::fabs(v));
    }
    EXPECT_LE(peak, 0.5);
    EXPECT_NEAR(sum / n1.size(), 0.0, 0.01);
    EXPECT_NEAR(tqfx::rmsDb(n1), 20 * std::log10(0.5 / std::sqrt(3.0)), 0.1);  // uniform
}

namespace {

// Logs the calls that reach it.
struct Probe : TQEffect {
    Probe(TQSystemInfo& info, bool clock, std::string* log) : TQEffect(0, 2, info, nullptr), clocked(clock), log(log) {
        defineParameter(0, "a", 0.25f);
        defineParameter(1, "b", 0.75f);
        registerWithTempoManager();
    }
    void setParameter(unsigned i, float v) override {
        TQEffect::setParameter(i, v);
        *log += "P" + std::to_string(i) + "=" + std::to_string(v).substr(0, 4) + " ";
    }
    void setAttribute(int id, int v) override { *log += "A" + std::to_string(id) + "=" + std::to_string(v) + " "; }
    void setdrywet(float v) override { *log += "D=" + std::to_string(v).substr(0, 4) + " "; }
    void onBPMChange() override { *log += "bpm" + std::to_string((int)sysInfo->tempo) + " "; }
    void onSRATEChange() override { *log += "rate" + std::to_string(sysInfo->sampleRateInt) + " "; }
    int prepare() override {
        *log += "prepare ";
        return 1;
    }
    bool needsClock() const override { return clocked; }
    void clock() override { *log += "clock "; }
    void blockprocess(float*, float*, int n) override { *log += "block" + std::to_string(n) + " "; }
    void blockprocessWet(float*, float*, int n) override { *log += "wet" + std::to_string(n) + " "; }
    bool clocked;
    std::string* log;
};

}  // namespace

TEST(FxDriver, KeepsTheEngineOrderOfCalls) {
    std::string log;
    FxDriver d(44100.0f, 120.0, 200);
    d.adopt(std::make_unique<Probe>(d.context(), true, &log));
    // Scripted out of order; at 0 the context first, then attributes, every parameter, dry/wet.
    d.setDryWet(0.5f);
    d.setParameter(1, 0.5f);
    d.setAttribute(3, 1);
    d.setTempo(90.0, 0);
    d.setParameter(0, 0.125f, 250);  // waits for the boundary at 400
    d.setDryWet(1.0f, 400);
    d.setSampleRate(48000.0f, 400);
    d.setAttribute(1, 2, 400);
    d.setTempo(100.0, 400);
    ASSERT_TRUE(d.prepare());
    EXPECT_EQ(log, "bpm90 A3=1 P0=0.25 P1=0.50 D=0.50 prepare ");
    log.clear();
    std::vector<float> l(700), r(700);
    d.process(l.data(), r.data(), 150);  // a call that ends inside an interval
    d.process(l.data(), r.data(), 550);
    EXPECT_EQ(log,
              "clock block150 block50 clock block200 "
              "rate48000 bpm100 A1=2 P0=0.12 D=1.00 clock block200 clock block100 ");
    EXPECT_EQ(d.position(), 700u);
    EXPECT_EQ(d.context().sampleRateInt, 48000);
    EXPECT_EQ(d.context().tempo, 100.0);
}

TEST(FxDriver, EffectsWithoutAClockTakeFreeBlocks) {
    std::string log;
    FxDriver d(44100.0f, 120.0, 32);
    d.adopt(std::make_unique<Probe>(d.context(), false, &log));
    d.setBlockSize(100);
    d.setWetOnly(true);
    d.setParameter(1, 1.0f, 150);  // applied at 200
    Stereo audio(250);
    ASSERT_TRUE(d.render(audio));
    EXPECT_EQ(log, "P0=0.25 P1=0.75 prepare wet100 wet100 P1=1.00 wet50 ");
    EXPECT_EQ(d.context().controlLengthInt, 32);
    EXPECT_EQ(d.context().controlLength, 32.0f);
    EXPECT_EQ(d.context().controlLengthInv, 1.0f / 32.0f);

    std::string error;
    EXPECT_FALSE(d.create("Delay", error));  // a display name, not a class
    EXPECT_NE(error.find("Delay"), std::string::npos);
}

namespace {

// Halves its input and notes the floating-point mode it ran under.
struct Halver : TQEffect {
    explicit Halver(TQSystemInfo& info) : TQEffect(0, 0, info, nullptr) {}
    void blockprocess(float* left, float* right, int n) override {
        seen = _mm_getcsr();
        for (int i = 0; i < n; ++i) {
            left[i] *= 0.5f;
            right[i] *= 0.5f;
        }
    }
    unsigned seen = 0;
};

}  // namespace

TEST(FxDriver, BlocksRunWithSubnormalNumbersFlushedAsInTheEngine) {
    // A subnormal input (DAZ) and a result that would be subnormal (FTZ) both give 0; the caller's
    // mode is back afterwards (the exception flags, bits 0 to 5, aside). With flushing turned off
    // both stay subnormal.
    const float tiny = 1e-39f, smallest = FLT_MIN;
    const unsigned caller = _mm_getcsr() & ~0x807Fu;
    for (bool flush : {true, false}) {
        FxDriver d(44100.0f, 120.0, 200);
        d.setFlushDenormals(flush);
        auto& h = static_cast<Halver&>(d.adopt(std::make_unique<Halver>(d.context())));
        ASSERT_TRUE(d.prepare());
        Stereo audio(std::vector<float>{tiny, smallest}, std::vector<float>{smallest, 1.0f});
        const unsigned saved = _mm_getcsr();
        _mm_setcsr(caller);
        d.process(audio.left.data(), audio.right.data(), 2);
        const unsigned after = _mm_getcsr();
        _mm_setcsr(saved);
        EXPECT_EQ(after & ~0x3Fu, caller);
        EXPECT_EQ(h.seen & 0x8040u, flush ? 0x8040u : 0u);
        EXPECT_EQ(audio.left[0], flush ? 0.0f : tiny * 0.5f);
        EXPECT_EQ(audio.left[1], flush ? 0.0f : smallest * 0.5f);
        EXPECT_EQ(audio.right[0], flush ? 0.0f : smallest * 0.5f);
        EXPECT_EQ(audio.right[1], 0.5f);
    }
}

TEST(FxRegistry, EveryEffectRunsCleanlyThroughTheHarness) {
    const auto& classes = tqfx::fxClasses();
    ASSERT_FALSE(classes.empty());
    std::set<std::string> names;
    for (std::size_t k = 0; k < classes.size(); ++k) {
        names.insert(classes[k].className);
        if (k > 0) {
            EXPECT_LT(std::string(classes[k - 1].className), std::string(classes[k].className));
        }
        EXPECT_EQ(tqfx::findFxClass(classes[k].className), &classes[k]);
    }
    EXPECT_EQ(names.size(), classes.size());
    EXPECT_EQ(tqfx::findFxClass("nothing"), nullptr);

    // Each effect, at its defaults, on noise with a silent tail: ready, finite, no allocation
    // while processing, and both managers as they were once it is gone.
    for (const tqfx::FxClass& c : classes) {
        for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
            for (int control : {200, 32}) {
                FxDriver d(rate, 120.0, control);
                const auto entries = d.memory().entries.size();
                const auto clients = d.tempoManager().clients.size();
                std::string error;
                ASSERT_TRUE(d.create(c.className, error)) << error;
                d.setDryWet(0.7f);
                std::vector<float> in = tqfx::noise((std::size_t)rate / 2, 5, 0.5f);
                in.resize((std::size_t)rate, 0.0f);
                Stereo audio = Stereo::both(in);
                ASSERT_TRUE(d.prepare()) << c.className;
                tqtest::AllocationCounter allocations;
                d.process(audio.left.data(), audio.right.data(), audio.frames());
                const long made = allocations.count();
                allocations.pause();
                EXPECT_EQ(made, 0) << c.className << " " << rate << " " << control;
                EXPECT_EQ(tqfx::checkFinite(audio.left).nan + tqfx::checkFinite(audio.left).infinite, 0u);
                EXPECT_EQ(tqfx::checkFinite(audio.right).nan + tqfx::checkFinite(audio.right).infinite, 0u);
                d.destroyEffect();
                EXPECT_EQ(d.memory().entries.size(), entries) << c.className;
                EXPECT_EQ(d.tempoManager().clients.size(), clients) << c.className;
            }
        }
    }
}

namespace {

// Renders a signal through a fresh instance of the class at its defaults, dry/wet 0.7, from the
// same start of the library's shared random seed.
Stereo renderThrough(const tqfx::FxClass& c, Stereo audio) {
    FxDriver d(44100.0f, 120.0, 200);
    std::string error;
    EXPECT_TRUE(d.create(c.className, error)) << error;
    d.setDryWet(0.7f);
    TQLIB::randStart.store(64523);
    EXPECT_TRUE(d.render(audio)) << c.className;
    return audio;
}

}  // namespace

TEST(FxRegistry, NonFiniteInputCountsAsSilence) {
    // Noise, 16 samples of NaN, 16 of noise, 16 of +infinity (on the left; -infinity on the
    // right), then 2 s of noise. Every output sample is finite and equals the output for the same
    // noise with those samples at 0: no state keeps a trace of the bursts.
    constexpr std::size_t kBurst = 11025, kLength = kBurst + 48 + 88200;
    const std::vector<float> noise = tqfx::noise(kLength, 11, 0.5f);
    Stereo zeroed = Stereo::both(noise);
    Stereo hostile = Stereo::both(noise);
    for (std::size_t i = 0; i < 16; ++i) {
        for (Stereo* s : {&zeroed, &hostile}) {
            s->left[kBurst + i] = s->right[kBurst + i] = 0.0f;
            s->left[kBurst + 32 + i] = s->right[kBurst + 32 + i] = 0.0f;
        }
        hostile.left[kBurst + i] = hostile.right[kBurst + i] = NAN;
        hostile.left[kBurst + 32 + i] = INFINITY;
        hostile.right[kBurst + 32 + i] = -INFINITY;
    }
    for (const tqfx::FxClass& c : tqfx::fxClasses()) {
        const Stereo out = renderThrough(c, hostile);
        const Stereo reference = renderThrough(c, zeroed);
        for (const auto* ch : {&out.left, &out.right}) {
            const tqfx::FiniteReport r = tqfx::checkFinite(*ch);
            EXPECT_EQ(r.nan + r.infinite, 0u) << c.className << " first at " << r.firstBad;
        }
        EXPECT_TRUE(out.left == reference.left && out.right == reference.right) << c.className;
    }
}

TEST(FxRegistry, InputNearTheFloatMaximumLeavesNoNaNBehind) {
    // 100 samples near the float maximum (3e38 on both channels, or 3e38 on the left and +-3e38
    // alternating on the right: sums, differences and gains of such samples overflow) at the start
    // (where the loopers record their first loop) or after half a second of noise, then 1.5 s of
    // silence or of noise. From one second after the burst on, every output sample is finite:
    // at the effect's own defaults, at dry/wet 0.7, and fully wet with every parameter at 0.75.
    constexpr std::size_t kBurstLength = 100, kAfter = 66150;
    enum Setting { kOwn, kMixed, kWet };
    for (std::size_t burst : {std::size_t(0), std::size_t(22050)}) {
        const std::size_t length = burst + kBurstLength + kAfter, checkFrom = burst + kBurstLength + 44100;
        for (bool alternating : {false, true}) {
            for (bool quiet : {true, false}) {
                std::vector<float> l = tqfx::noise(length, 3, 0.5f), r = tqfx::noise(length, 4, 0.5f);
                for (std::size_t i = burst; i < burst + kBurstLength; ++i) {
                    l[i] = 3e38f;
                    r[i] = alternating && i % 2 ? -3e38f : 3e38f;
                }
                if (quiet)
                    for (std::size_t i = burst + kBurstLength; i < length; ++i)
                        l[i] = r[i] = 0.0f;
                for (const tqfx::FxClass& c : tqfx::fxClasses()) {
                    for (Setting setting : {kOwn, kMixed, kWet}) {
                        FxDriver d(44100.0f, 120.0, 200);
                        std::string error;
                        ASSERT_TRUE(d.create(c.className, error)) << error;
                        if (setting != kOwn)
                            d.setDryWet(setting == kWet ? 1.0f : 0.7f);
                        if (setting == kWet)
                            for (int i = 0; i < d.effect()->paramCount; ++i)
                                d.setParameter((unsigned)i, 0.75f);
                        TQLIB::randStart.store(64523);
                        Stereo audio(l, r);
                        ASSERT_TRUE(d.render(audio)) << c.className;
                        for (const auto* ch : {&audio.left, &audio.right}) {
                            const tqfx::FiniteReport f = tqfx::checkFinite(part(*ch, checkFrom, length - checkFrom));
                            EXPECT_EQ(f.nan + f.infinite, 0u)
                                << c.className
                                << (setting == kOwn   ? " own defaults"
                                    : setting == kWet ? " wet"
                                                      : " mixed")
                                << (alternating ? ", alternating burst at " : ", burst at ") << burst
                                << (quiet ? ", silence" : ", noise") << " after it: " << f.nan << " NaN, the first "
                                << f.firstBad << " samples past one second";
                        }
                    }
                }
            }
        }
    }
}

TEST(FxRegistry, NoSubnormalOutputAfterAnImpulse) {
    // An impulse and 60 s of silence: decaying states stay normal numbers (or exact zeros), at the
    // defaults, and fully wet with every parameter at 0.25 and at 0.75 (at 22050 Hz, where most
    // states decay in fewer samples). Without flush-to-zero: the effects' own measures.
    for (const tqfx::FxClass& c : tqfx::fxClasses()) {
        for (float value : {-1.0f, 0.25f, 0.75f}) {
            const float rate = value < 0.0f ? 44100.0f : 22050.0f;
            const std::size_t frames = 60 * (std::size_t)rate;
            FxDriver d(rate, 120.0, 200);
            d.setFlushDenormals(false);
            std::string error;
            ASSERT_TRUE(d.create(c.className, error)) << error;
            if (value >= 0.0f) {
                for (int i = 0; i < d.effect()->paramCount; ++i)
                    d.setParameter((unsigned)i, value);
                d.setDryWet(1.0f);
            }
            Stereo audio = Stereo::both(tqfx::impulse(frames));
            ASSERT_TRUE(d.render(audio)) << c.className;
            for (const auto* ch : {&audio.left, &audio.right}) {
                const tqfx::FiniteReport r = tqfx::checkFinite(*ch);
                EXPECT_TRUE(r.ok()) << c.className << " " << value << ": " << r.subnormal << " subnormal, first at "
                                    << r.firstBad;
            }
        }
    }
}
