/*
 * Tests the static state behind TQLIB: the application record, two flags, the version check at
 * init and two random generators. All of it is global to the process, so the tests are tied to
 * their order: the first one reads the values present at load, and the shared seed test needs a
 * seed nobody has advanced. Messages from init are caught by a Recorder set as the notify backend.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "Platform/notify/Notify.h"
#include "foundation/TQLIB.h"

TEST(TQLIB, GlobalsStartWithTheirLoadValuesAndInitCopiesTheRecord) {
    EXPECT_STREQ(TQLIB::getApplicationName(), "undefined");
    EXPECT_STREQ(TQLIB::getVersion(), "0.0.0.0");
    EXPECT_EQ(TQLIB::getPresetVersion(), 0);
    EXPECT_FALSE(TQLIB::needsOwnTimer());
    EXPECT_FALSE(TQLIB::getMultiScroll());
    // The seed test further down starts from this same number, so neither init nor the xorshift
    // draws in between may advance it.
    EXPECT_EQ(TQLIB::randStart.load(), 64523);

    platform::notify::Recorder rec;
    platform::notify::setBackend(&rec);
    TQAppData data{"1.0.0.000", 9, "Morvelin"};
    // Passing the library's own compiled values means there is no mismatch, so the recorder must
    // stay empty.
    TQLIB::init(data, TQLIB::getCompiledVersion(), TQLIB::getCompiledVersionVst3());
    const char* name = TQLIB::getApplicationName();
    EXPECT_STREQ(name, "Morvelin");
    EXPECT_STREQ(TQLIB::getVersion(), "1.0.0.000");
    EXPECT_EQ(TQLIB::getPresetVersion(), 9);
    EXPECT_TRUE(rec.calls().empty());
    // A second instance hands over the same record: the name stays where it was.
    TQLIB::init(data);
    // Compares pointers, not text: a name fetched earlier has to stay valid after another init.
    EXPECT_EQ(TQLIB::getApplicationName(), name);

    TQLIB::setNeedsOwnTimer();
    TQLIB::setMultiScroll(true);
    EXPECT_TRUE(TQLIB::needsOwnTimer());
    EXPECT_TRUE(TQLIB::getMultiScroll());
    TQLIB::deinit();
    // The recorder is a local object, so it is taken out of use before it goes out of scope.
    platform::notify::setBackend(nullptr);
}

TEST(TQLIB, InitReportsVersionMismatchesAndGoesOn) {
    platform::notify::Recorder rec;
    platform::notify::setBackend(&rec);
    TQAppData data{"1.0.0.000", 9, "Morvelin"};
    // Both version arguments are wrong here. Each gives its own message, and the record is still
    // taken over, as the preset version at the end shows.
    TQLIB::init(data, 2, false);
    platform::notify::setBackend(nullptr);
    const auto calls = rec.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].title, "Morvelin");
    EXPECT_EQ(calls[0].text, "compiled lib version does not match!");
    EXPECT_EQ(calls[1].text, "vstgui mismatch compiled 1 , init 0  ");
    EXPECT_EQ(TQLIB::getPresetVersion(), 9);
}

TEST(TQLIB, XorshiftGeneratorSteps) {
    // Sums of the successive states from s0 = 1, s1 = 2, computed independently in python.
    TQLIB::setRandomState(1, 2);
    // Each draw is the sum of the two states scaled by 2^-64; the first is 1 + 2 = 3. These sums
    // are small enough for a double to hold exactly.
    for (double sum : {3.0, 8388645.0, 33816707.0})
        EXPECT_EQ(TQLIB::getRandValuexoroshiro(), static_cast<float>(std::ldexp(sum, -64)));
    // Setting the state again repeats the first draw, now mapped from v to 2v - 1.
    TQLIB::setRandomState(1, 2);
    EXPECT_EQ(TQLIB::getRandValue1_1xoroshiro(), 2.0f * static_cast<float>(std::ldexp(3.0, -64)) - 1.0f);

    // Seeded from rand(): values stay within [0, 1].
    TQAppData data{"1", 9, "Morvelin"};
    TQLIB::init(data);
    for (int i = 0; i < 1000; ++i) {
        const float v = TQLIB::getRandValuexoroshiro();
        ASSERT_GE(v, 0.0f);
        // 1 itself is allowed, because a sum close to 2^64 rounds up to 1.0f.
        ASSERT_LE(v, 1.0f);
    }
}

TEST(TQLIB, XorshiftGeneratorServesSeveralThreads) {
    // Engines on different audio threads draw from the one generator (a race detector build checks
    // that they share it without a data race).
    TQLIB::setRandomState(1, 2);
    auto draw = [] {
        for (int i = 0; i < 20000; ++i) {
            const float v = TQLIB::getRandValuexoroshiro();
            // Written as a negated range so that NaN fails too. The lambda returns a result
            // instead of asserting, and the main thread checks it after both joins.
            if (!(v >= 0.0f && v <= 1.0f))
                return false;
        }
        return true;
    };
    bool okA = false, okB = false;
    std::thread a([&] { okA = draw(); });
    std::thread b([&] { okB = draw(); });
    a.join();
    b.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
}

TEST(TQLIB, SharedSeedSteps) {
    // Expected values computed in python with 32-bit wrap and a truncating remainder.
    // clang-format off
  const struct {
    // The cases fit in * 16807 + 2201717 wrapped to 32 bits: 64523 gives 1084438061 + 2201717 =
    // 1086639778. Zero therefore does not get stuck at zero.
    int32_t in, out;
  } cases[] = {
      {64523, 1086639778},       {1086639778, 956007971}, {155515978, -1875839301},
      {-1875839301, 2125989746}, {-1, 2184910},           {2147483647, -2145298738},
      {INT32_MIN, -2145281931},  {0, 2201717},
  };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(TQLIB::randStep(c.in), c.out) << c.in;

    // The seed is stepped first and then scaled: (1086639778 / 2^31 + 1) / 2 is about 0.753.
    EXPECT_EQ(TQLIB::getRandStartValue(), 0.7530030012130737f);
    EXPECT_EQ(TQLIB::randStart.load(), 1086639778);
    TQLIB::getRandStartValue();
    EXPECT_EQ(TQLIB::randStart.load(), 956007971);
}

TEST(TQLIB, ApplicationIdsNumberTheMakersProductsFrom101) {
    struct Case {
        const char* name;
        int id;
    };
    // Names must match exactly; a different case, a trailing space or an unknown name gives 0.
    for (const Case& c : {Case{"Quillbeam", 101}, Case{"Ostrakon", 105}, Case{"Kestrel Loop", 109}, Case{"Morvelin", 0},
                          Case{"quillbeam", 0}, Case{"Quillbeam ", 0}, Case{"", 0}, Case{"undefined", 0}})
        EXPECT_EQ(TQLIB::getApplicationId(c.name), c.id) << c.name;
}
