#pragma once
// A small text script of timed MIDI messages, one per line:
//   TIME on CHANNEL NOTE VELOCITY       TIME off CHANNEL NOTE [VELOCITY]
//   TIME cc CHANNEL CONTROLLER VALUE    TIME program CHANNEL NUMBER
//   TIME bend CHANNEL VALUE(0..16383)   TIME pressure CHANNEL VALUE
//   TIME raw BYTE [BYTE [BYTE]]         (hexadecimal bytes, e.g. 90 3c 64)
// TIME is in seconds from the start; channels count from 1 to 16; '#' starts a comment.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::aaxhost {

struct TimedMidi {
    int64_t frame = 0;
    uint32_t length = 0;
    unsigned char bytes[3] = {0, 0, 0};
};

// Reads a whole decimal number that is finite; one too small to hold (e.g. 1e-320) reads as 0.
// The command line reads its numbers the same way.
bool parseNumber(const std::string& text, double& out);

// Events in time order (equal times keep the script's order). On error names the line.
bool parseMidiScript(const std::string& text, double sampleRate, std::vector<TimedMidi>& events, std::string& error);

}  // namespace platform::aaxhost
