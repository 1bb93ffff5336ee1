// Filter and Enhance on the engine: the effect chain is fed a test signal in place of the grains,
// with the control path's effect stage every 32 samples.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "TQEngineRender.h"

using rendertest::Render;

namespace {

// Runs the filter stage over in (both channels) the way the block does: its coefficients at every
// 32nd sample, then the ramps and the filter.
struct Chain {
    explicit Chain(TQUniClient& e) : e(e) {
        e.grains.destinations[8] = 0.5f;  // no cutoff modulation
        e.setParameter(kParamFilterModChoice, 0.0f);
    }
    void run(const std::vector<float>& in, std::vector<float>& l, std::vector<float>& r) {
        l.resize(in.size());
        r.resize(in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            if (counter++ % 32 == 0)
                e.filterControl();
            e.ramps.advance();
            float a = in[i], b = in[i];
            e.filterAudio(a, b);
            l[i] = a;
            r[i] = b;
        }
    }
    std::vector<float> run(const std::vector<float>& in) {
        std::vector<float> l, r;
        run(in, l, r);
        return l;
    }
    TQUniClient& e;
    long counter = 0;
};

// Frequency of the largest DFT magnitude of x between lo and hi (Hz).
double peakFrequency(const std::vector<float>& x, double rate, double lo, double hi, double step) {
    double best = 0.0, bestF = lo;
    for (double f = lo; f <= hi; f += step) {
        const double w = 2.0 * M_PI * f / rate;
        double re = 0.0, im = 0.0;
        for (size_t n = 0; n < x.size(); ++n) {
            re += x[n] * std::cos(w * (double)n);
            im -= x[n] * std::sin(w * (double)n);
        }
        const double m = re * re + im * im;
        if (m > best) {
            best = m;
            bestF = f;
        }
    }
    return bestF;
}

std::vector<float> impulseResponse(Chain& c, size_t n) {
    c.run(std::vector<float>(8192, 0.0f));  // the cutoff glide settles
    std::vector<float> in(n, 0.0f);
    in[0] = 1.0f;
    return c.run(in);
}

}  // namespace

// The resonance of the band-pass at full "Reso" sits at the cutoff: note 36 for "Cutoff" 0 and
// note 135 for "Cutoff" 1 (measured at 192 kHz, where the grid places it closely).
TEST(UniClientFilter, CutoffRangeMeasuredAtTheResonance) {
    struct Case {
        float rate, cutoff;
        double hz, lo, hi, step;
        size_t length;
    };
    for (const Case& k : {Case{44100.0f, 0.0f, 65.41, 50.0, 80.0, 0.05, 44100},
                          Case{192000.0f, 1.0f, 19912.0, 17000.0, 23000.0, 5.0, 16384}}) {
        Render r(k.rate);
        Chain c(*r.engine);
        r.engine->setParameter(kParamFilters, 1.0f);
        r.engine->setParameter(kParamReso, 1.0f);
        r.engine->setParameter(kParamFilterDW, 1.0f);
        r.engine->setParameter(kParamEnhance, 0.0f);
        r.engine->setParameter(kParamCutoff, k.cutoff);
        const auto ir = impulseResponse(c, k.length);
        EXPECT_NEAR(peakFrequency(ir, k.rate, k.lo, k.hi, k.step), k.hz, 0.025 * k.hz) << k.rate;
    }
}

TEST(UniClientFilter, ResonanceRowsAndTheBandRejectPair) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    Chain c(e);
    e.setParameter(kParamFilters, 0.0f);
    e.setParameter(kParamCutoff, 0.5f);  // note 85.5, 1141.7 Hz
    // Expected blends computed from the two grids (four decimals) outside the engine.
    struct Case {
        float reso, k, q;
    };
    for (const Case& k :
         {Case{0.0f, 0.145909f, 1.854091f}, Case{0.25f, 0.151750f, 1.014573f}, Case{1.0f, 0.161246f, 0.081337f}}) {
        e.setParameter(kParamReso, k.reso);
        c.run(std::vector<float>(2048, 0.0f));
        EXPECT_NEAR(e.filterFx.k[0], k.k, 3e-4f) << k.reso;
        EXPECT_NEAR(e.filterFx.q[0], k.q, 3e-4f) << k.reso;
    }
    // Band-reject at 19.9 kHz: the upper filter stops at 16 kHz, the lower one sits at f / 2.
    e.setParameter(kParamReso, 0.0f);
    e.setParameter(kParamFilters, 2.0f);
    e.setParameter(kParamCutoff, 1.0f);
    c.run(std::vector<float>(4096, 0.0f));
    EXPECT_NEAR(e.filterFx.k[0], 0.985758f, 3e-4f);
    EXPECT_NEAR(e.filterFx.q[0], 1.014242f, 3e-4f);
    EXPECT_NEAR(e.filterFx.frequency, 19912.1f, 0.5f);
}

TEST(UniClientFilter, TypeChangeCrossfadesOverFiveMilliseconds) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    Chain c(e);
    e.setParameter(kParamFilters, 0.0f);
    e.setParameter(kParamReso, 0.0f);
    e.setParameter(kParamFilterDW, 1.0f);
    e.setParameter(kParamCutoff, 1.0f);
    const auto sine = rendertest::sine(8192 + 400, 200.0f, 44100.0f, 0.8f);
    std::vector<float> first(sine.begin(), sine.begin() + 8192), second(sine.begin() + 8192, sine.end());
    const auto a = c.run(first);
    const float held = a.back();
    ASSERT_GT(std::fabs(held), 0.05f);
    e.setParameter(kParamFilters, 3.0f);  // the high-pass all but stops 200 Hz
    const auto b = c.run(second);
    // The frozen low-pass output fades out linearly over 220.5 samples.
    for (int k : {0, 50, 100, 150, 200}) {
        const float w = (float)(218 - k) / 220.5f;
        EXPECT_NEAR(b[k], held * w, 0.01f) << k;
    }
    for (int k = 220; k < 400; ++k)
        ASSERT_LT(std::fabs(b[k]), 0.01f) << k;
}

TEST(UniClientFilter, DryPathIsTheHighPassAndEnhanceStaysBounded) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    Chain c(e);
    e.setParameter(kParamFilterDW, 0.0f);
    e.setParameter(kParamEnhance, 0.4994f);
    EXPECT_EQ(e.filterFx.enhanceOn, 0);
    const auto in = rendertest::sine(4096, 110.0f, 44100.0f, 0.5f);
    const auto out = c.run(in);
    // A 49 Hz one-pole high-pass computed here in double precision.
    const double w = M_PI * 49.0 / 44100.0;
    const double t = w + w * w * w / 3.0 + 1.333333 * std::pow(w, 5);
    double v1 = 0.0;
    for (size_t i = 0; i < in.size(); ++i) {
        const double v = (in[i] - (t - 1.0) * v1) / (1.0 + t);
        EXPECT_NEAR(out[i], v - v1, 1e-4) << i;
        v1 = v;
        if (HasFailure())
            break;
    }

    // Enhance on changes the sound; a full-scale sine stays within +-1 after the saturator.
    e.setParameter(kParamEnhance, 0.4995f);
    EXPECT_EQ(e.filterFx.enhanceOn, 1);
    const auto enhanced = c.run(in);
    double change = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
        change += std::fabs(enhanced[i] - out[i]);
    EXPECT_GT(change, 10.0);
    float peak = 0.0f;
    for (float hz : {100.0f, 1000.0f, 5000.0f}) {
        for (float v : rendertest::sine(8192, hz, 44100.0f, 1.0f)) {
            float x[2] = {v, v};
            e.filterFx.enhance(x, e.rate.enhanceSplitCoefs, e.rate.enhanceEnvCoefs);
            peak = std::max(peak, std::max(std::fabs(x[0]), std::fabs(x[1])));
        }
    }
    EXPECT_LE(peak, 1.02f);  // the decimator rings by about 1 % on a hard-clipped stream
    EXPECT_GT(peak, 0.9f);

    // The oversampled clipper alone: 2.0 in gives 1.0 out.
    TQOversampledClipper clip;
    float y = 0.0f;
    for (int i = 0; i < 16; ++i)
        y = clip.process(2.0f, tqEnhanceClip);
    EXPECT_NEAR(y, 1.0f, 1e-3f);
}

// "FilterMod" scales the bipolar "Filter Mod" destination by its source before it moves the note.
TEST(UniClientFilter, CutoffModulationFollowsItsSource) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    Chain c(e);
    e.setParameter(kParamCutoff, 0.2f);
    e.grains.destinations[8] = 0.75f;  // m = 0.5
    e.matrix.envelopeOutput = 0.5f;
    e.matrix.lfoOutput = -1.0f;
    e.matrix.modSequencerOutput = 0.25f;
    auto hz = [](double note) {
        const double lo = std::floor(note);
        const double a = 440.0 * std::pow(2.0, (lo - 69.0) / 12.0), b = 440.0 * std::pow(2.0, (lo - 68.0) / 12.0);
        return a + (note - lo) * (b - a);
    };
    struct Case {
        float choice;
        double note;
    };
    for (const Case& k : {Case{0.0f, 105.3}, Case{1.0f, 80.55}, Case{2.0f, 36.0}, Case{3.0f, 68.175}}) {
        e.setParameter(kParamFilterModChoice, k.choice);
        c.run(std::vector<float>(4096, 0.0f));
        EXPECT_NEAR(e.filterFx.frequency, hz(k.note), 1e-3 * hz(k.note)) << k.choice;
    }
}

// A cutoff that is not a number (a host's or a damaged preset's value) reads the lowest note
// instead of an entry far outside the table.
TEST(UniClientFilter, CutoffThatIsNoNumberStaysInsideTheNoteTable) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    EXPECT_EQ(tqNoteTableAt(e.sysInfo.noteFrequencies, std::nanf("")), e.sysInfo.noteFrequencies[0].value);
    Chain c(e);
    e.setParameter(kParamCutoff, std::nanf(""));
    c.run(std::vector<float>(1024, 0.0f));
    EXPECT_TRUE(std::isfinite(e.filterFx.frequency));
}

// The four band followers of Enhance, each with its own attack and release time, against a model
// of the written crossovers and followers in double precision: a step of 1.0 for 400 samples,
// then silence, so every band rises with its attack and falls with its release.
TEST(UniClientFilter, EnhanceBandFollowersKeepTheirOwnTimes) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    TQFilterState f{};
    const double rate = 44100.0;
    const double cutoffs[3] = {240.0, 800.0, 2200.0};
    const double attack[4] = {0.003980807, 0.003547893, 0.003162058, 0.002511705};
    const double release[4] = {0.1995224, 0.1412504, 0.09999723, 0.07943040};
    double a[3], b[3], xoIn[3] = {}, xoOut[3] = {}, env[4] = {};
    for (int c = 0; c < 3; ++c) {
        const double w = M_PI * cutoffs[c] / rate;
        const double t = w + 0.333333 * w * w * w + 0.133333 * std::pow(w, 5);
        a[c] = (1.0 - t) / (1.0 + t);
        b[c] = t / (1.0 + t);
    }
    double worst[4] = {};
    for (int n = 0; n < 12000; ++n) {
        const double in = n < 400 ? 1.0 : 0.0;
        double bands[4], u = in;
        for (int c = 0; c < 3; ++c) {
            const double y = a[c] * xoOut[c] + b[c] * (u + xoIn[c]);
            xoIn[c] = u;
            xoOut[c] = y;
            bands[c] = y;
            u -= y;
        }
        bands[3] = u;
        for (int k = 0; k < 4; ++k) {
            const double d = bands[k] - env[k];
            const double time = d > 0.0 ? attack[k] : release[k];
            env[k] += d * (0.6931470 / std::max(time * rate, 1.0));
        }
        float x[2] = {(float)in, (float)in};
        f.enhance(x, e.rate.enhanceSplitCoefs, e.rate.enhanceEnvCoefs);
        for (int k = 0; k < 4; ++k)
            worst[k] = std::max(worst[k], std::fabs((double)f.envelope[k] - env[k]));
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(worst[k], 2e-4) << "band " << k + 1;
    // The lowest band holds the step: it crossed half its level about 0.2 s into the release.
    EXPECT_GT(f.envelope[0], 0.0f);
}

// The per-sample path of each filter type on both channels (Enhance off, no type crossfade):
// high-pass, state-variable filter(s), the type's output and the dry/wet mix, against a float32
// model computed apart (python3, every operation rounded to single precision) after six samples.
TEST(UniClientFilter, EachTypeFollowsAFloatModelOnBothChannels) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    const float inL[6] = {1.0f, -0.5f, 0.25f, 0.8f, -0.3f, 0.1f};
    const float inR[6] = {-0.2f, 0.6f, 0.9f, -1.0f, 0.4f, 0.0f};
    const float want[4][2] = {{0.114986464f, 0.0549859256f},
                              {-0.0212379508f, -0.0174211785f},
                              {-0.0906900018f, -0.119446725f},
                              {-0.119550087f, -0.135257006f}};
    for (int type = 0; type < 4; ++type) {
        e.filterFx = TQFilterState{};
        TQFilterState& f = e.filterFx;
        f.type = type;
        f.k[0] = 0.3f;
        f.q[0] = 0.7f;
        f.k[1] = 0.12f;
        f.q[1] = 1.3f;
        e.rate.outputOnePole[0] = 0.95f;
        e.rate.outputOnePole[1] = -0.9f;
        e.ramps.value[2] = 0.75f;  // the filter's dry/wet
        float l = 0.0f, rr = 0.0f;
        for (int i = 0; i < 6; ++i) {
            l = inL[i];
            rr = inR[i];
            e.filterAudio(l, rr);
        }
        EXPECT_EQ(l, want[type][0]) << type;
        EXPECT_EQ(rr, want[type][1]) << type;
    }
}
