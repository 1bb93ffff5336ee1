// The "Spring" and "Shimmer" algorithms on their own: worked values and impulse responses.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "TQNoteTable.h"
#include "Plugin/effects/TQUniClientReverbShimmer.h"
#include "Plugin/effects/TQUniClientReverbSpring.h"
#include "foundation/TQDSPHelpers.h"

namespace {

using reverbtest::NoteTable;

struct Spring {
    explicit Spring(float rate) : blocks(rate * 0.001f / 32.0f) {
        const int32_t lengths[8] = {(int32_t)(4410 * rate / 44100),
                                    (int32_t)(4410 * rate / 44100),
                                    (int32_t)(4410 * rate / 44100),
                                    (int32_t)rate,
                                    (int32_t)rate,
                                    (int32_t)rate,
                                    (int32_t)(192000 * rate / 44100),
                                    (int32_t)(192000 * rate / 44100)};
        TQSpringLine lines[2][8];
        for (int b = 0; b < 2; ++b)
            for (int k = 0; k < 8; ++k) {
                store[b][k].assign((size_t)lengths[k], 0.0f);
                lines[b][k] = {store[b][k].data(), lengths[k]};
            }
        float highPass[2];
        TQReverbSpring::highPassConstants(rate, highPass);
        spring.prepare(rate, highPass);
        spring.bindLines(lines);
    }
    void set(float size, float tail, float color) {
        spring.setSize(0.2f + 0.8f * size, blocks);
        spring.setTail(tail, notes.t);
        spring.setColor(color);
    }
    void run(size_t n, float impulseAt, std::vector<float>& l, std::vector<float>& r) {
        l.resize(n);
        r.resize(n);
        for (size_t i = 0; i < n; ++i) {
            if (counter++ % 32 == 0)
                spring.control(blocks);
            const float x = (float)i == impulseAt ? 1.0f : 0.0f;
            spring.process(x, x, l[i], r[i]);
        }
    }
    NoteTable notes;
    std::vector<float> store[2][8];
    TQReverbSpring spring;
    float blocks;
    long counter = 0;
};

struct Shimmer {
    explicit Shimmer(float rate) : blocks(rate * 0.001f / 32.0f) {
        const int32_t n = (int32_t)rate;
        const int32_t pitch = nextPow2((int32_t)(192000.0f * rate / 44100.0f));
        float* ap[8];
        float* mainA[4];
        float* p[4];
        for (int j = 0; j < 8; ++j) {
            allpass[j].assign((size_t)n, 0.0f);
            ap[j] = allpass[j].data();
        }
        for (int k = 0; k < 4; ++k) {
            mains[k].assign((size_t)n, 0.0f);
            pitches[k].assign((size_t)pitch, 0.0f);
            mainA[k] = mains[k].data();
            p[k] = pitches[k].data();
        }
        float highPass[2];
        TQReverbShimmer::highPassConstants(rate, highPass);
        shimmer.prepare(rate, highPass);
        shimmer.bindLines(ap, n, mainA, n, p, pitch);
    }
    void set(float size, float tail, float color) {
        shimmer.setSize(0.2f + 0.8f * size, notes.t, blocks);
        shimmer.setTail(tail, notes.t);
        shimmer.setColor(color, blocks);
    }
    void run(size_t n, float impulseAt, std::vector<float>& l, std::vector<float>& r) {
        l.resize(n);
        r.resize(n);
        for (size_t i = 0; i < n; ++i) {
            if (counter++ % 32 == 0)
                shimmer.control(blocks);
            const float x = (float)i == impulseAt ? 1.0f : 0.0f;
            shimmer.process(x, x, l[i], r[i]);
        }
    }
    NoteTable notes;
    std::vector<float> allpass[8], mains[4], pitches[4];
    TQReverbShimmer shimmer;
    float blocks;
    long counter = 0;
};

double energy(const std::vector<float>& x, size_t from, size_t to) {
    double e = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        e += (double)x[i] * x[i];
    return e;
}

// Finite everywhere, audible after the impulse, and quieter at the end than after the impulse.
void expectDecayingTail(const std::vector<float>& x, size_t n, const char* what) {
    for (float v : x)
        ASSERT_TRUE(std::isfinite(v)) << what;
    const double early = energy(x, 0, n / 4);
    const double late = energy(x, 3 * n / 4, n);
    EXPECT_GT(early, 1e-6) << what;
    EXPECT_LT(late, 0.1 * early) << what;
}

}  // namespace

TEST(ReverbSpring, WorkedValuesAndRateScaling) {
    Spring s(44100.0f);
    s.set(0.5f, 0.5f, 0.5f);
    std::vector<float> l, r;
    s.run(44100 / 4, -1.0f, l, r);  // glides settle
    EXPECT_NEAR(s.spring.L1, 0.017447f, 2e-6f);
    EXPECT_NEAR(s.spring.lengthGlide[0].current, 475.5f, 0.1f);
    EXPECT_NEAR(s.spring.lengthGlide[1].current, 293.9f, 0.1f);
    EXPECT_NEAR(s.spring.ramp[TQReverbSpring::kAp1].value, 237.8f, 0.1f);
    EXPECT_NEAR(s.spring.ap2Glide[0].current, 4005.1f, 1.0f);
    EXPECT_NEAR(s.spring.ap3Glide[0].current, 2475.3f, 1.0f);

    struct Case {
        float tail, G, h;
    };
    for (const Case& c : {Case{0.0f, 0.6450f, 0.8031f}, Case{0.5f, 0.8962f, 0.9467f}, Case{1.0f, 0.9730f, 0.9864f}}) {
        s.spring.setTail(c.tail, s.notes.t);
        EXPECT_NEAR(s.spring.G, c.G, 2e-4f) << c.tail;
        EXPECT_NEAR(s.spring.h, c.h, 2e-4f) << c.tail;
    }

    // The branch allpasses follow the rate once: twice the rate, twice the samples.
    Spring fast(88200.0f);
    fast.set(0.5f, 0.5f, 0.5f);
    fast.run(88200 / 4, -1.0f, l, r);
    EXPECT_NEAR(fast.spring.ap2Glide[0].current, 2.0f * 4005.1f, 2.0f);
    EXPECT_NEAR(fast.spring.ap3Glide[0].current, 2.0f * 2475.3f, 2.0f);
}

TEST(ReverbSpring, TailsDecayAtBothRatesAndChannelsDiffer) {
    for (float rate : {44100.0f, 192000.0f}) {
        Spring s(rate);
        s.set(1.0f, 0.6f, 0.5f);
        const size_t n = (size_t)(rate * 3);
        std::vector<float> l, r;
        s.run(n, 1000.0f, l, r);
        expectDecayingTail(l, n, "left");
        expectDecayingTail(r, n, "right");
        EXPECT_GT(energy(l, 0, n) + energy(r, 0, n), 0.0);
        double diff = 0.0;
        for (size_t i = 0; i < n; ++i)
            diff += std::fabs(l[i] - r[i]);
        EXPECT_GT(diff, 0.01) << rate;
    }
}

// An impulse that enters the diffusers just before their lines wrap gives the same response as
// one that enters mid-line: the stage reads stay whole samples behind, also across the wrap.
TEST(ReverbSpring, DiffuserDelaysHoldAcrossTheLineWrap) {
    std::vector<float> response[2];
    int k = 0;
    for (size_t at : {2 * 4410 + 2000, 2 * 4410 + 4400}) {
        Spring s(44100.0f);
        s.set(0.5f, 0.5f, 0.5f);
        std::vector<float> l, r;
        s.run(at + 3000, (float)at, l, r);
        response[k++].assign(l.begin() + (long)at, l.end());
    }
    double energy = 0.0;
    for (size_t i = 0; i < response[0].size(); ++i) {
        ASSERT_NEAR(response[0][i], response[1][i], 1e-6f) << i;
        energy += (double)response[0][i] * response[0][i];
    }
    EXPECT_GT(energy, 1e-4);
}

TEST(ReverbShimmer, PrimeLengthsDecayAndFixedTap) {
    Shimmer s(44100.0f);
    struct Case {
        float size;
        float mains[8];
    };
    for (const Case& c :
         {Case{0.5f, {409, 433, 461, 479, 509, 523, 563, 593}}, Case{0.0f, {163, 173, 181, 193, 199, 211, 223, 233}},
          Case{1.0f, {1039, 1097, 1153, 1217, 1283, 1327, 1427, 1499}}}) {
        s.shimmer.setSize(0.2f + 0.8f * c.size, s.notes.t, s.blocks);
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(s.shimmer.lengthTarget[j], c.mains[j]) << c.size << " " << j;
    }
    s.set(0.5f, 0.5f, 0.0f);
    const float allpasses[8] = {89, 103, 113, 131, 151, 173, 199, 227};
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(s.shimmer.allpassTarget[j], allpasses[j]) << j;
    EXPECT_NEAR(s.shimmer.D, 1.5113f, 2e-4f);
    std::vector<float> l, r;
    s.run(44100 / 4, -1.0f, l, r);
    EXPECT_NEAR(s.shimmer.decayA[0][0], 0.006516f, 2e-6f);
    EXPECT_NEAR(s.shimmer.decayG[0][0], 0.95225f, 2e-5f);
    EXPECT_NEAR(s.shimmer.fixedTap[0].value, 19051.2f, 0.1f);  // 44.1 x (433 - 1)
    EXPECT_EQ(s.shimmer.wetGain.value, 0.0f);
}

// The lanes' decay coefficients follow a change of the decay time (the "Tail") at the next control
// step, as an algorithm set up with that time from the start has them.
TEST(ReverbShimmer, ATailChangeReachesEveryLanesDecay) {
    Shimmer changed(44100.0f), direct(44100.0f);
    changed.set(0.5f, 0.5f, 0.0f);
    direct.set(0.5f, 0.9f, 0.0f);
    std::vector<float> l, r;
    changed.run(44100 / 4, -1.0f, l, r);
    direct.run(44100 / 4, -1.0f, l, r);
    const float before = changed.shimmer.decayG[1][3];
    changed.shimmer.setTail(0.9f, changed.notes.t);
    changed.run(64, -1.0f, l, r);
    direct.run(64, -1.0f, l, r);
    EXPECT_NE(changed.shimmer.decayG[1][3], before);
    for (int group = 0; group < 2; ++group)
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(changed.shimmer.decayA[group][k], direct.shimmer.decayA[group][k]) << group << " " << k;
            EXPECT_EQ(changed.shimmer.decayG[group][k], direct.shimmer.decayG[group][k]) << group << " " << k;
        }
}

TEST(ReverbShimmer, TailsDecayAtBothRates) {
    for (float rate : {44100.0f, 192000.0f}) {
        for (float color : {0.0f, 1.0f}) {
            Shimmer s(rate);
            s.set(0.5f, 0.3f, color);
            const size_t n = (size_t)(rate * 4);
            std::vector<float> l, r;
            s.run(n, 1000.0f, l, r);
            expectDecayingTail(l, n, "left");
            expectDecayingTail(r, n, "right");
        }
    }
}

// A branch line without memory or length keeps the algorithm silent (and off the line memory)
// until every line is bound again.
TEST(ReverbSpring, AMissingLineSilencesUntilAllAreBound) {
    struct Case {
        int b, k;
        bool noMemory;
    };
    for (const Case& c : {Case{0, 0, true}, Case{1, TQReverbSpring::kEntry, false}, Case{1, 7, true},
                          Case{0, TQReverbSpring::kDelay, false}}) {
        Spring s(44100.0f);
        s.set(0.5f, 0.5f, 0.5f);
        TQSpringLine lines[2][TQReverbSpring::kLinesPerBranch];
        for (int b = 0; b < 2; ++b)
            for (int k = 0; k < TQReverbSpring::kLinesPerBranch; ++k)
                lines[b][k] = {s.store[b][k].data(), (int32_t)s.store[b][k].size()};
        TQSpringLine kept = lines[c.b][c.k];
        if (c.noMemory)
            lines[c.b][c.k].data = nullptr;
        else
            lines[c.b][c.k].length = 0;
        s.spring.bindLines(lines);
        std::vector<float> l, r;
        s.run(4000, 10.0f, l, r);
        EXPECT_EQ(energy(l, 0, l.size()) + energy(r, 0, r.size()), 0.0) << c.b << " " << c.k;

        lines[c.b][c.k] = kept;
        s.spring.bindLines(lines);
        s.run(4000, 10.0f, l, r);
        EXPECT_GT(energy(l, 0, l.size()), 1e-6) << c.b << " " << c.k;
    }
}

// Taps read where their delays put them, lane by lane, whether a delay lies within one ring length
// or beyond it, is negative, not a number, or beyond the int range; one odd lane among plain ones
// leaves the others right. Every line holds its index + 1 and is written at position 100 with 0
// (silent input), so a read shows the index it took. On the baseline and (where the processor has
// it) the AVX2 path.
TEST(ReverbShimmer, TapsReadTheirIndexForAnyDelay) {
    const float nan = std::nanf("");
    struct Case {
        float allpass[8], expectAllpass[8];
        float main[4], expectMain[4];
    };
    // Ring of 44100: 100 - 110250 wraps to 22150; 100 + 50000 to 6000; 100 - 88300 to 0; a position below the int
    // range reads at INT_MIN, which wraps to 9952; a main delay that is not a number reads at 0. A main read
    // 100.5 behind steps from the last sample of the ring to the first; 50.5 behind, from 50 to 51.
    for (const Case& c : {
             Case{{10, 0.5f, 0, -0.5f, 99.5f, 100, 100.5f, 44099},
                  {91, 100, 0, 0, 1, 1, 44100, 102},
                  {10.25f, 100.5f, 0, 1},
                  {90.75f, 22050.5f, 0, 100}},
             Case{{10, 0.5f, 0, -0.5f, 99.5f, 100, 100.5f, 44099},
                  {91, 100, 0, 0, 1, 1, 44100, 102},
                  {10.25f, 50.5f, 0, 1},
                  {90.75f, 50.5f, 0, 100}},
             Case{{110250, -50000.5f, nan, 1e12f, 10, 10, 10, 10},
                  {22151, 6001, 1, 9953, 91, 91, 91, 91},
                  {110250.25f, nan, -7, 10.25f},
                  {22150.75f, 0, 0, 90.75f}},
             Case{{110250, -50000.5f, 88300, 10, 10, 10, 10, 10},
                  {22151, 6001, 1, 91, 91, 91, 91, 91},
                  {10.25f, 100.5f, 10.25f, 10.25f},
                  {90.75f, 22050.5f, 90.75f, 90.75f}},
             Case{{10, 10, 10, 10, 10, 10, 10, 10},
                  {91, 91, 91, 91, 91, 91, 91, 91},
                  {10.25f, 10.25f, 110250.25f, 10.25f},
                  {90.75f, 90.75f, 22150.75f, 90.75f}},
             Case{{10, 10, 10, 10, 10, 10, 10, nan},
                  {91, 91, 91, 91, 91, 91, 91, 1},
                  {10.25f, 10.25f, 10.25f, 10.25f},
                  {90.75f, 90.75f, 90.75f, 90.75f}},
         })
        for (const bool wide : {false, true}) {
            if (tqShimmerWidePath(wide) != wide)
                continue;
            SCOPED_TRACE(wide ? "AVX2 path" : "baseline path");
            Shimmer s(44100.0f);
            for (auto& l : s.allpass)
                for (size_t i = 0; i < l.size(); ++i)
                    l[i] = (float)(i + 1);
            for (auto& l : s.mains)
                for (size_t i = 0; i < l.size(); ++i)
                    l[i] = (float)(i + 1);
            TQReverbShimmer& h = s.shimmer;
            h.allpassPos = h.mainPos = 100;
            for (int j = 0; j < 8; ++j)
                h.allpassDelay[j] = {c.allpass[j], 0.0f};
            for (int k = 0; k < 4; ++k) {
                h.mainDelay[k] = {c.main[k], 0.0f};
                h.decayG[0][k] = 1.0f;  // yA holds the main read
                h.decayA[0][k] = 0.0f;
            }
            float l, r;
            h.process(0.0f, 0.0f, l, r);
            for (int j = 0; j < 8; ++j)
                EXPECT_EQ(h.allpassPrev[j], c.expectAllpass[j]) << "allpass " << j << " delay " << c.allpass[j];
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(h.yA[k], c.expectMain[k]) << "main " << k << " delay " << c.main[k];
        }
    tqShimmerWidePath(true);
}

// A block of samples gives what as many single samples give, bit for bit and with the same state
// after it: blocks of any length between the control steps, with the delays gliding, with the pitch
// taps wrapping a short ring, with a main delay beyond its line that takes the general reads, and
// with allpass and main delays of a few samples, whose reads meet the latest writes. On the
// baseline and (where the processor has it) the AVX2 path.
TEST(ReverbShimmer, ABlockIsItsSamplesOneByOne) {
    struct Case {
        float rate;
        int32_t pitchLength;  // 0: as the engine sizes it
        bool farMainDelay;
        bool shortDelays = false;
    };
    const int kLengths[] = {1, 31, 32, 5, 27, 13, 7, 12, 32, 2, 30};
    for (const Case& c : {Case{48000.0f, 0, false}, Case{44100.0f, 2048, false}, Case{44100.0f, 0, true},
                          Case{48000.0f, 0, false, true}})
        for (const bool wide : {false, true}) {
            if (tqShimmerWidePath(wide) != wide)
                continue;
            SCOPED_TRACE(std::string(wide ? "AVX2 path, rate " : "baseline path, rate ") + std::to_string(c.rate));
            Shimmer single(c.rate), block(c.rate);
            for (Shimmer* s : {&single, &block}) {
                if (c.pitchLength > 0) {
                    float* ap[8];
                    float* mainA[4];
                    float* p[4];
                    for (int j = 0; j < 8; ++j)
                        ap[j] = s->allpass[j].data();
                    for (int k = 0; k < 4; ++k) {
                        mainA[k] = s->mains[k].data();
                        p[k] = s->pitches[k].data();
                    }
                    s->shimmer.bindLines(ap, (int32_t)s->allpass[0].size(), mainA, (int32_t)s->mains[0].size(), p,
                                         c.pitchLength);
                }
                s->set(0.6f, 0.8f, 0.7f);
            }
            uint32_t seed = 12345;
            std::vector<float> inL(32), inR(32), outL(32), outR(32), gotL(32), gotR(32);
            double energy = 0.0;
            size_t lengthAt = 0;
            for (int control = 0; control < 1500; ++control) {
                if (control % 125 == 0) {
                    const float t = (float)(control / 125) / 12.0f;
                    for (Shimmer* s : {&single, &block})
                        s->set(0.3f + 0.6f * t, 1.0f - t, 0.2f + 0.7f * t);
                }
                for (Shimmer* s : {&single, &block}) {
                    s->shimmer.control(s->blocks);
                    if (c.farMainDelay)
                        s->shimmer.mainDelay[2] = {110250.25f, 0.0f};
                    if (c.shortDelays) {
                        // 1 to 11 samples behind the writes, held over blocks: an allpass line for 64
                        // blocks, then a main line.
                        const float d = 1.0f + (float)(control / 4 % 11);
                        if (control / 64 % 2 == 0)
                            s->shimmer.allpassDelay[5] = {d, 0.0f};
                        else
                            s->shimmer.mainDelay[1] = {d + 0.25f, 0.0f};
                    }
                }
                for (int i = 0; i < 32; ++i) {
                    seed = seed * 1664525u + 1013904223u;
                    inL[(size_t)i] = (float)(int32_t)seed * (0.25f / 2147483648.0f);
                    inR[(size_t)i] = control % 7 == 0 ? 0.0f : -0.5f * inL[(size_t)i];
                    single.shimmer.process(inL[(size_t)i], inR[(size_t)i], outL[(size_t)i], outR[(size_t)i]);
                }
                for (int at = 0; at < 32;) {
                    const int n = std::min(kLengths[lengthAt++ % std::size(kLengths)], 32 - at);
                    block.shimmer.processBlock(&inL[(size_t)at], &inR[(size_t)at], &gotL[(size_t)at], &gotR[(size_t)at],
                                               n);
                    at += n;
                }
                for (size_t i = 0; i < 32; ++i) {
                    ASSERT_EQ(std::bit_cast<uint32_t>(gotL[i]), std::bit_cast<uint32_t>(outL[i]))
                        << "left, control block " << control << " sample " << i;
                    ASSERT_EQ(std::bit_cast<uint32_t>(gotR[i]), std::bit_cast<uint32_t>(outR[i]))
                        << "right, control block " << control << " sample " << i;
                    energy += (double)outL[i] * outL[i];
                }
            }
            EXPECT_GT(energy, 1.0);
            const TQReverbShimmer &a = single.shimmer, &b = block.shimmer;
            EXPECT_EQ(0, std::memcmp(a.allpassPrev, b.allpassPrev, sizeof a.allpassPrev));
            EXPECT_EQ(0, std::memcmp(a.fbA, b.fbA, sizeof a.fbA) + std::memcmp(a.fbB, b.fbB, sizeof a.fbB));
            EXPECT_EQ(0, std::memcmp(a.phase, b.phase, sizeof a.phase) + std::memcmp(a.hp, b.hp, sizeof a.hp));
            EXPECT_EQ(0, std::memcmp(a.window, b.window, sizeof a.window));
            EXPECT_EQ(0, std::memcmp(a.mainDelay, b.mainDelay, sizeof a.mainDelay));
            EXPECT_EQ(0, std::memcmp(a.allpassDelay, b.allpassDelay, sizeof a.allpassDelay));
            EXPECT_EQ(0, std::memcmp(a.fixedTap, b.fixedTap, sizeof a.fixedTap));
            EXPECT_EQ(std::bit_cast<uint32_t>(a.dryGain.value), std::bit_cast<uint32_t>(b.dryGain.value));
            EXPECT_EQ(std::bit_cast<uint32_t>(a.wetGain.value), std::bit_cast<uint32_t>(b.wetGain.value));
            EXPECT_EQ(a.pitchPos, b.pitchPos);
            EXPECT_EQ(a.allpassPos, b.allpassPos);
            EXPECT_EQ(a.mainPos, b.mainPos);
            for (int j = 0; j < 8; ++j)
                EXPECT_EQ(block.allpass[j], single.allpass[j]) << "allpass line " << j;
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(block.mains[k], single.mains[k]) << "main line " << k;
                EXPECT_EQ(block.pitches[k], single.pitches[k]) << "pitch line " << k;
            }
        }
    tqShimmerWidePath(true);
}
