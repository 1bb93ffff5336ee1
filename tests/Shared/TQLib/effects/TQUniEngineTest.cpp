// The engine base: its own context, empty defaults, and initialisation on rate and tempo changes.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/TQUniEngine.h"

namespace {

// Counts the calls that reach the virtual init(), so a test can tell whether a base class method
// ran the derived override.
struct Counting : TQUniEngine {
    void init() override { ++inits; }
    int inits = 0;
};

}  // namespace

TEST(TQUniEngine, OwnsADefaultContextWithoutManagers) {
    TQUniEngine engine;
    const TQSystemInfo& info = engine.sysInfo;
    EXPECT_EQ(info.tempo, 120.0);
    EXPECT_EQ(info.sampleRate, 44100.0f);
    EXPECT_EQ(info.sampleRateInt, 44100);
    EXPECT_EQ(info.blockSize, 1024);
    EXPECT_EQ(info.voiceCount, 4.0f);
    EXPECT_EQ(info.memoryManager, nullptr);
    EXPECT_EQ(info.tempoChangeManager, nullptr);
    EXPECT_EQ(info.undoManager, nullptr);

    for (int index : {-1, 0, 3, 1000})
        EXPECT_EQ(engine.getParameter(index), 0.0f) << index;
    // The text getters share one prefilled buffer: a default that wrote anything, even just a
    // terminator, would change "keep".
    char text[8] = "keep";
    engine.getParameterLabel(0, text, sizeof text);
    engine.getParameterDisplay(0, text, sizeof text);
    engine.getParameterName(0, text, sizeof text);
    EXPECT_STREQ(text, "keep");
    float left[2] = {0.5f, -0.5f}, right[2] = {0.25f, 1.0f};
    engine.blockprocess(left, right, 2);
    EXPECT_EQ(left[0], 0.5f);
    EXPECT_EQ(right[1], 1.0f);
}

TEST(TQUniEngine, RateAndTempoChangesRunTheDerivedInit) {
    Counting engine;
    TQUniEngine& base = engine;
    // Called through the base, as a host of engines would. Each change adds exactly one init, 1
    // then 2, while clock and both parameter setters leave the count at 2.
    base.onBPMChanged();
    EXPECT_EQ(engine.inits, 1);
    base.onSRateChanged();
    EXPECT_EQ(engine.inits, 2);
    base.clock();
    base.setParameter(0, 1.0f);
    base.setparameter(0, 1.0f);
    EXPECT_EQ(engine.inits, 2);
}
