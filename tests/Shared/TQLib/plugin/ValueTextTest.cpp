// The eight-character value texts. Expected texts come from truncating the exact value of the
// single-precision input (computed outside the code), the dB values from log10f in single precision.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "TestEffects.h"

using namespace tqtest;

namespace {

enum class Fn { Float, Int, dB, Hz, ms };

// The value is kept as double so that one column serves all converters; run() narrows it to what
// the chosen one takes.
struct Case {
    Fn fn;
    double value;
    int maxLen;
    const char* expected;
};

const float kNaN = std::nanf("");

// Rate rows assume 44100 Hz: 44100 / 100 gives "441.0000", and 441 samples last 10 ms. In the Int
// rows the sign changes the outcome at length 8: 100000000 is refused as "Huge!", while -100000000
// is cut to "-1000000". Negative values are refused only from -1000000000 on.
const Case kCases[] = {
    {Fn::Float, 1.5, 8, "1.500000"},
    {Fn::Float, -1.5, 8, "-1.50000"},
    {Fn::Float, 0.0, 8, "0.000000"},
    {Fn::Float, -0.0, 8, "0.000000"},
    {Fn::Float, 123.456, 8, "123.4560"},
    {Fn::Float, 2.675, 8, "2.674999"},  // truncated, never rounded
    {Fn::Float, 1234567.5, 8, "1234567."},
    {Fn::Float, 123.456, 4, "123."},
    {Fn::Float, 0.1, 8, "0.100000"},
    {Fn::Float, -0.1, 8, "-0.10000"},
    {Fn::Float, 3.14159, 8, "3.141590"},
    {Fn::Float, 99.99, 8, "99.98999"},
    {Fn::Float, -12345.678, 8, "-12345.6"},
    {Fn::Float, 9999999.0, 8, "9999999."},
    {Fn::Float, -999999.5, 8, "-999999."},
    {Fn::Float, 0.000001, 8, "0.000000"},
    // Integer parts that do not fit into eight characters, and NaN.
    {Fn::Float, 12345678.0, 8, "Huge!"},
    {Fn::Float, 100000000.0, 8, "Huge!"},
    {Fn::Float, -1234567.0, 8, "Huge!"},
    {Fn::Float, -1e20, 8, "Huge!"},
    {Fn::Float, HUGE_VAL, 8, "Huge!"},
    {Fn::Float, kNaN, 8, "NaN"},
    {Fn::Float, kNaN, 2, "Na"},

    {Fn::Int, 0, 8, ""},
    {Fn::Int, -5, 8, "-5"},
    {Fn::Int, 7, 8, "7"},
    {Fn::Int, 1000, 8, "1000"},
    {Fn::Int, 99999999, 8, "99999999"},
    {Fn::Int, 100000000, 8, "Huge!"},
    {Fn::Int, -100000000, 10, "-100000000"},
    {Fn::Int, -120030005, 10, "-120030005"},
    {Fn::Int, -100000000, 8, "-1000000"},
    {Fn::Int, -999999999, 10, "-999999999"},
    {Fn::Int, -1000000000, 8, "Huge!"},
    {Fn::Int, INT_MIN, 8, "Huge!"},
    {Fn::Int, 12345, 3, "123"},

    {Fn::dB, 0.5, 8, "-6.02060"},  // a double log10 would give -6.02059
    {Fn::dB, 2.0, 8, "6.020600"},
    {Fn::dB, 1.0, 8, "0.000000"},
    {Fn::dB, 0.001, 8, "-60.0000"},
    {Fn::dB, 0.0, 8, "-oo"},
    {Fn::dB, -1.0, 8, "-oo"},
    {Fn::dB, kNaN, 8, "-oo"},
    {Fn::dB, 0.0, 2, "-o"},

    {Fn::Hz, 100.0, 8, "441.0000"},
    {Fn::Hz, 0.0, 8, "0.000000"},
    {Fn::Hz, kNaN, 8, "0.000000"},
    {Fn::Hz, 3.0, 8, "14700.00"},
    {Fn::Hz, 1e-30, 8, "Huge!"},

    {Fn::ms, 441.0, 8, "10.00000"},
    {Fn::ms, 0.0, 8, "0.000000"},
};

// The Int case converts straight from the double. Going through the float v would turn 99999999
// into 100000000 and change the expected text to "Huge!".
void run(PlainEffect& effect, const Case& c, char* text) {
    const float v = static_cast<float>(c.value);
    switch (c.fn) {
    case Fn::Float: effect.float2string(v, text, c.maxLen); break;
    case Fn::Int: effect.int2string(static_cast<int>(c.value), text, c.maxLen); break;
    case Fn::dB: effect.dB2string(v, text, c.maxLen); break;
    case Fn::Hz: effect.Hz2string(v, text, c.maxLen); break;
    case Fn::ms: effect.ms2string(v, text, c.maxLen); break;
    }
}

}  // namespace

TEST(ValueText, TextsAtDefaultSampleRate) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.fn)) + " " + std::to_string(c.value) + " maxLen " +
                     std::to_string(c.maxLen));
        // A new effect without a host for each row, so no row depends on an earlier one and the
        // sample rate is the default.
        PlainEffect effect(nullptr);
        char text[32];
        // The filler exposes stray writes and a missing end. Even a short text such as "7" with
        // length 8 must put a NUL at text[8], which zeroed memory would hide.
        std::memset(text, '#', sizeof(text));
        run(effect, c, text);
        EXPECT_STREQ(text, c.expected);
        // maxLen characters and the NUL at text[maxLen]; nothing beyond.
        EXPECT_EQ(text[c.maxLen], '\0');
        for (std::size_t i = static_cast<std::size_t>(c.maxLen) + 1; i < sizeof(text); ++i)
            ASSERT_EQ(text[i], '#') << i;
    }
}

TEST(ValueText, RateTextsFollowTheVirtualSampleRate) {
    // Overrides the virtual getter only, so the texts can change only if the converters call it
    // instead of reading a stored rate.
    struct At48k : PlainEffect {
        using PlainEffect::PlainEffect;
        float getSampleRate() override { return 48000.0f; }
    };
    At48k effect(nullptr);
    char text[16];
    // 48000 / 7 is 6857.142857, but the nearest single-precision value is about 6857.14307, which
    // truncates to "6857.143".
    effect.Hz2string(7.0f, text, 8);
    EXPECT_STREQ(text, "6857.143");
    effect.ms2string(1000.0f, text, 8);
    EXPECT_STREQ(text, "20.83333");
}

// The dB call uses 0, which takes the "-oo" path, so the null check has to cover the fixed texts
// as well as the digits. With length -1 not even a NUL may be written, or "abc" would be
// shortened.
TEST(ValueText, NoBufferOrNegativeLengthWritesNothing) {
    PlainEffect effect(nullptr);
    char text[4] = "abc";
    effect.float2string(1.0f, nullptr, 8);
    effect.int2string(1, nullptr, 8);
    effect.dB2string(0.0f, nullptr, 8);
    effect.float2string(1.0f, text, -1);
    effect.int2string(1, text, -1);
    EXPECT_STREQ(text, "abc");
}
