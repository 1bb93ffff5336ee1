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

#include "Platform/view/ViewScript.h"

namespace platform::aaxhost {

struct TimedMidi {
    int64_t frame = 0;
    uint32_t length = 0;
    unsigned char bytes[3] = {0, 0, 0};
};

// Numbers of the scripts and of the command line are read the same way.
using platform::view::parseNumber;

// Events in time order (equal times keep the script's order). On error names the line.
bool parseMidiScript(const std::string& text, double sampleRate, std::vector<TimedMidi>& events, std::string& error);

}  // namespace platform::aaxhost
