// The summary of a golden render and the report of a mismatch. Hash values from python3 (struct).
#include <gtest/gtest.h>

#include <cmath>

#include "GoldenCase.h"
#include "GoldenSummary.h"

namespace {

// Both channels start at exactly 0 and depend on nothing but the frame number, so building the
// same length again gives the same samples; the comparisons below rely on that.
golden::Audio sine(size_t frames) {
    golden::Audio a;
    a.channels = 2;
    a.rate = 44100;
    a.samples.resize(frames * 2);
    for (size_t n = 0; n < frames; ++n) {
        a.samples[2 * n] = 0.5f * std::sin(0.01f * float(n));
        a.samples[2 * n + 1] = 0.25f * std::sin(0.02f * float(n));
    }
    return a;
}

}  // namespace

TEST(GoldenSummary, HashesRmsWindowsAndTheFileRoundTrip) {
    EXPECT_EQ(golden::sampleHash({0.0f, 1.0f, -0.5f}), 0xe15a09d3be4b8545ull);
    golden::Audio a;
    a.channels = 1;
    // Windows last 50 ms, so 40 frames per second times 0.05 s gives 2 frames. The five samples
    // then split into windows of 2, 2 and 1.
    a.rate = 40;  // two-frame windows
    a.samples = {0.25f, -0.25f, 3.0f, 4.0f, 1.0f};
    const golden::Summary s = golden::summarize(a);
    ASSERT_EQ(s.windowFrames, 2u);
    ASSERT_EQ(s.windows(), 3u);
    EXPECT_EQ(s.windowHash[0][0], 0x4b9a3ae5u);
    EXPECT_DOUBLE_EQ(s.rms[0][0], 0.25);
    // The mean square is (9 + 16) / 2 = 12.5.
    EXPECT_DOUBLE_EQ(s.rms[0][1], std::sqrt(12.5));
    // The mean is taken over the one frame present; dividing by the full window of 2 would give
    // about 0.707.
    EXPECT_DOUBLE_EQ(s.rms[0][2], 1.0);  // a short last window

    const golden::Summary big = golden::summarize(sine(44100));
    golden::Summary back;
    std::string error;
    ASSERT_TRUE(golden::parse(golden::format(big, {"a comment"}), back, error)) << error;
    EXPECT_EQ(back.hash, big.hash);
    EXPECT_EQ(back.frames, 44100u);
    EXPECT_EQ(back.windows(), 20u);
    EXPECT_EQ(back.windowHash, big.windowHash);
    // Levels pass through decimal text, so they get a relative tolerance, while the hashes above
    // must come back bit for bit.
    for (int c = 0; c < 2; ++c)
        for (size_t w = 0; w < 20; ++w)
            EXPECT_NEAR(back.rms[size_t(c)][w], big.rms[size_t(c)][w], 1e-6 * big.rms[size_t(c)][w]);
    // A summary read back from text must count as unchanged even if its levels lost digits on the
    // way.
    EXPECT_TRUE(golden::compare(back, big, nullptr, sine(44100)).empty());

    // Each text breaks one rule, and the second field is a fragment the message must contain. The
    // second entry, for example, has 4 frames in windows of 2, which needs 2 windows, but lists
    // one.
    const struct {
        const char* text;
        const char* error;
    } damaged[] = {
        {"frames 2\nchannels 1\nrate 40\nwindow 2\nw 0  1.0 00000000\n", "frames, channels, rate, hash and window"},
        {"frames 4\nchannels 1\nrate 40\nhash 0123456789abcdef\nwindow 2\nw 0  1.0 00000000\n", "expected 2 windows"},
        {"frames 2\nchannels 1\nrate 40\nhash 0123\nwindow 2\n", "16 hex digits"},
        {"frames 2\nchannels 1\nrate 40\nhash 0123456789abcdef\nwindow 2\nw 1  1.0 00000000\n", "out of order"},
        {"loudness 3\n", "unknown key"},
    };
    for (const auto& d : damaged) {
        EXPECT_FALSE(golden::parse(d.text, back, error)) << d.text;
        EXPECT_NE(error.find(d.error), std::string::npos) << error;
    }
}

TEST(GoldenSummary, AMismatchNamesTheFirstSampleTheLargestDifferenceAndTheWindows) {
    const golden::Audio before = sine(44100);
    golden::Audio after = before;
    // Samples are interleaved, so the right channel of frame n sits at 2n + 1. 3000 / 2205 = 1.36
    // falls in window 1, and 30000 / 2205 = 13.6 in window 13.
    after.samples[2 * 3000 + 1] += 0.01f;  // frame 3000, right: window 1
    after.samples[2 * 30000] -= 0.2f;      // frame 30000, left: window 13
    // A smaller change in the same window: the count of differing samples rises to 3 while the
    // moved windows stay at 2.
    after.samples[2 * 30001] -= 0.125f;
    const golden::Summary g = golden::summarize(before), now = golden::summarize(after);

    const std::string exact = golden::compare(g, now, &before, after);
    EXPECT_NE(exact.find("first differing sample: frame 3000 (0.0680 s), channel R"), std::string::npos) << exact;
    // The sample moves from about -0.5 to about -0.7, and storing the result rounds it to the
    // float grid there, so the measured difference is not quite 0.2.
    EXPECT_NE(exact.find("largest difference: 0.199999988 at frame 30000 (0.6803 s), channel L"), std::string::npos)
        << exact;
    EXPECT_NE(exact.find("differing samples: 3 of 88200"), std::string::npos) << exact;
    EXPECT_NE(exact.find("windows that moved (2205 frames each, 2 of 20): 1, 13"), std::string::npos) << exact;
    EXPECT_NE(exact.find("largest change of level: window 13, channel L"), std::string::npos) << exact;

    // Without the golden render's samples (or with samples that are not the golden render's) the
    // windows still tell where the change begins.
    golden::Audio other = before;
    // This sample was 0, so the reference no longer hashes to g.hash and must be treated like a
    // missing one.
    other.samples[0] = 1.0f;
    for (const golden::Audio* ref : {(const golden::Audio*)nullptr, (const golden::Audio*)&other}) {
        const std::string coarse = golden::compare(g, now, ref, after);
        EXPECT_EQ(coarse.find("first differing sample: frame"), std::string::npos) << coarse;
        EXPECT_NE(coarse.find("first moved window: 1 (0.0500 s to 0.1000 s)"), std::string::npos) << coarse;
        EXPECT_NE(coarse.find("windows that moved (2205 frames each, 2 of 20): 1, 13"), std::string::npos) << coarse;
    }

    // A render of another length.
    golden::Audio shorter = before;
    // Cuts 100 whole frames; the size counts samples, two per frame.
    shorter.samples.resize(2 * 44000);
    const std::string layout = golden::compare(g, golden::summarize(shorter), &before, shorter);
    EXPECT_NE(layout.find("layout: golden 44100 frames x 2 channels at 44100 Hz, now 44000 x 2"), std::string::npos)
        << layout;
}

TEST(GoldenCases, ParseAndRefuse) {
    std::vector<golden::Case> cases;
    std::string error;
    ASSERT_TRUE(
        golden::parseCases("# comment\ncase a-1\n about x y\n seed 9\n seconds 1\n input noise 3\n"
                           " preset 1=0.5 cc:20=242\n preset run=0.1\n host --tempo 96\n"
                           " midi 0.5 on 1 60 100\ncase b\n",
                           cases, error))
        << error;
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].about, "x y");
    EXPECT_EQ(cases[0].seed, 9u);
    // Repeated preset lines add to one list in file order, whereas a midi line stays whole as one
    // entry.
    EXPECT_EQ(cases[0].preset, (std::vector<std::string>{"1=0.5", "cc:20=242", "run=0.1"}));
    EXPECT_EQ(cases[0].input, (std::vector<std::string>{"noise", "3"}));
    EXPECT_EQ(cases[0].midi, (std::vector<std::string>{"0.5 on 1 60 100"}));
    // A case without an input line falls back to the demo input.
    EXPECT_EQ(cases[1].input, (std::vector<std::string>{"demo"}));
    // In order: a key before any case, a repeated name, a second word after the name, a zero
    // length, an unknown input and an unknown key.
    const char* bad[] = {
        "seed 1\n",           "case a\ncase a\n", "case a b\n", "case a\n seconds 0\n", "case a\n input tape\n",
        "case a\n volume 3\n"};
    for (const char* text : bad)
        EXPECT_FALSE(golden::parseCases(text, cases, error)) << text;
}
