// The MIDI script reader: messages, timing, order and refused lines.
#include <gtest/gtest.h>

#include "Platform/aaxhost/MidiScript.h"

using platform::aaxhost::parseMidiScript;
using platform::aaxhost::TimedMidi;

// Feeds short scripts to parseMidiScript and compares the resulting events, or the refusal, with
// tables. The reading tests check frame, length and bytes at 48000 frames a second. This one
// writes the 0.5 line before the 0 line, so the events must be sorted, and those sharing a time
// must stay in script order. The last test checks the message and the untouched list after a
// refusal.
TEST(MidiScript, ReadsEveryMessageKindInTimeOrder) {
    const std::string script =
        "# a phrase\n"
        "0.5 off 1 60        # default release velocity 64\n"
        "0   on 1 60 100\n"
        "0.25 cc 16 74 127\n"
        "0.25 program 2 5\n"
        "1 bend 1 8192\n"
        "1 pressure 3 7\n"
        "2 raw 90 3c 7f\n"
        "\n";
    std::vector<TimedMidi> e;
    std::string error;
    ASSERT_TRUE(parseMidiScript(script, 48000.0, e, error)) << error;
    // Frames are seconds times the rate, so 0.25 gives 12000. Channels count from 1 in the script
    // and from 0 in the status byte, so cc on 16 is 0xBF. Bend 8192 splits into 7-bit halves, low
    // first: 0x00, 0x40.
    struct Want {
        int64_t frame;
        uint32_t length;
        unsigned char b0, b1, b2;
    };
    // clang-format off
  const Want want[] = {{0, 3, 0x90, 60, 100},     {12000, 3, 0xBF, 74, 127}, {12000, 2, 0xC1, 5, 0},
                       {24000, 3, 0x80, 60, 64},  {48000, 3, 0xE0, 0x00, 0x40},
                       {48000, 2, 0xD2, 7, 0},    {96000, 3, 0x90, 0x3c, 0x7f}};
    // clang-format on
    ASSERT_EQ(e.size(), std::size(want));
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].frame, want[i].frame) << i;
        EXPECT_EQ(e[i].length, want[i].length) << i;
        EXPECT_EQ(e[i].bytes[0], want[i].b0) << i;
        EXPECT_EQ(e[i].bytes[1], want[i].b1) << i;
        // Compared for two-byte messages as well, so their unused third byte must be zero.
        EXPECT_EQ(e[i].bytes[2], want[i].b2) << i;
    }
}

TEST(MidiScript, TimesTooSmallToHoldReadAsTheStart) {
    std::vector<TimedMidi> e;
    std::string error;
    // 1e-320 lies below the smallest normal double, so a number conversion may report a range
    // error, as it may for the refused 1e400.
    ASSERT_TRUE(parseMidiScript("1e-320 on 1 60 100\n-1e-320 off 1 60\n0.5 on 1 61 1\n", 48000.0, e, error)) << error;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].frame, 0);
    EXPECT_EQ(e[1].frame, 0);
    EXPECT_EQ(e[2].frame, 24000);
}

TEST(MidiScript, RefusesBadLinesNamingTheLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"0 on 1 60 100\nx on 1 60 100\n", "line 2: bad time 'x'"},
        {"-1 on 1 60 100\n", "line 1: bad time"},
        {"1e400 on 1 60 100\n", "line 1: bad time"},
        {"nan on 1 60 100\n", "line 1: bad time"},
        {"0 on 17 60 100\n", "line 1: channel must be 1 to 16"},
        {"0 on 1 128 100\n", "line 1: value '128' must be 0 to 127"},
        {"0 on 1 60\n", "line 1: 'on' takes 3 numbers"},
        {"0 hum 1 60\n", "line 1: unknown message 'hum'"},
        {"0 bend 1 16384\n", "line 1: bend value must be 0 to 16383"},
        {"0 raw 3c\n", "line 1: raw message must start with a status byte"},
        {"0 raw zz\n", "line 1: bad byte 'zz'"},
        {"0\n", "line 1: expected TIME MESSAGE"},
    };
    for (const Case& c : cases) {
        // Starts with one event, so a list that was cleared or added to shows in its size.
        std::vector<TimedMidi> e{TimedMidi{}};
        std::string error;
        EXPECT_FALSE(parseMidiScript(c.script, 44100.0, e, error)) << c.script;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(e.size(), 1u) << "a refused script leaves the list as it was";
    }
}
