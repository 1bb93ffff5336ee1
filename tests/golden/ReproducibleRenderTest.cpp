// morvelin-host render --seed N through the plug-in bundle: the same command writes the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "GoldenCase.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

golden::Tools tools() { return {MORVELIN_HOST_PROGRAM, MORVELIN_PRODUCT_BUNDLE}; }

// The demo preset of scripts/run (recording in host sync, one-beat buffer) with full jitter, and
// MIDI controller 20 bound to the random moon motion, pressed and released during the render.
golden::Case jitterAndMoons(uint32_t seed) {
    golden::Case c;
    c.name = "jitter";
    c.seed = seed;
    c.seconds = 1.5;
    c.preset = {"229=0", "85=0", "88=0", "67=0.4", "9=1", "cc:20=242"};
    c.midi = {"0.55 cc 1 20 127", "0.6 cc 1 20 0"};
    return c;
}

std::vector<std::string> chunkIds(const std::string& wav) {
    std::vector<std::string> ids;
    if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0)
        return ids;
    for (size_t at = 12; at + 8 <= wav.size();) {
        uint32_t size;
        std::memcpy(&size, wav.data() + at + 4, 4);
        ids.push_back(wav.substr(at, 4));
        at += 8 + size + (size & 1u);
    }
    return ids;
}

}  // namespace

TEST(ReproducibleRender, TheSameSeedWritesTheSameFileAndNoPeakChunk) {
    const fs::path a = tqtest::makeTempDir("a"), b = tqtest::makeTempDir("b"), c = tqtest::makeTempDir("c"),
                   d = tqtest::makeTempDir("d");
    golden::Audio first, second, otherSeed, fromEnvironment;
    std::string error;
    ASSERT_TRUE(golden::render(jitterAndMoons(7), tools(), a, first, error)) << error;
    ASSERT_TRUE(golden::render(jitterAndMoons(7), tools(), b, second, error)) << error;
    const std::string bytes = tqtest::readFile(a / "jitter.wav");
    EXPECT_EQ(bytes, tqtest::readFile(b / "jitter.wav"));
    EXPECT_GT(first.frames(), 0u);

    // The WAV holds the format and the samples: no PEAK chunk, which carries a time stamp.
    const auto ids = chunkIds(bytes);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "PEAK"), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "data"), 1);

    // Another seed gives other grains.
    ASSERT_TRUE(golden::render(jitterAndMoons(8), tools(), c, otherSeed, error)) << error;
    EXPECT_NE(first.samples, otherSeed.samples);

    // Without --seed the plug-in takes the seed from the environment variable when it is set.
    golden::Case env = jitterAndMoons(7);
    env.seedOption = false;
    env.environment = "TQ_RANDOM_SEED=7";
    ASSERT_TRUE(golden::render(env, tools(), d, fromEnvironment, error)) << error;
    EXPECT_EQ(first.samples, fromEnvironment.samples);
}

TEST(ReproducibleRender, TheDemoAndASessionWithTheSameSeedAreTheSame) {
    // The demo phrase as scripts/run renders it, twice with one seed.
    golden::Case demo;
    demo.name = "demo";
    demo.seed = 7;
    demo.seconds = 3.0;
    demo.preset = {"229=0", "85=0", "88=0", "67=0.4"};
    const fs::path a = tqtest::makeTempDir("a"), b = tqtest::makeTempDir("b");
    golden::Audio first, second;
    std::string error;
    ASSERT_TRUE(golden::render(demo, tools(), a, first, error)) << error;
    ASSERT_TRUE(golden::render(demo, tools(), b, second, error)) << error;
    EXPECT_EQ(tqtest::readFile(a / "demo.wav"), tqtest::readFile(b / "demo.wav"));

    // session takes the seed too.
    const std::string host = tqtest::shellQuote(MORVELIN_HOST_PROGRAM) + " ";
    const std::string bundle = " --bundle " + tqtest::shellQuote(MORVELIN_PRODUCT_BUNDLE);
    for (const fs::path& dir : {a, b}) {
        const auto r = tqtest::runCommand(host + "session save " + tqtest::shellQuote((dir / "s.chunk").string()) +
                                          bundle + " --seed 7 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    EXPECT_EQ(tqtest::readFile(a / "s.chunk"), tqtest::readFile(b / "s.chunk"));
}
