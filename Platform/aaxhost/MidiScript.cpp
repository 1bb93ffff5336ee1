/*
 * Turns script text into MIDI events stamped with sample frames. Each line loses its comment, is
 * split into words and becomes either a raw message or a named one built from a small table. The
 * first bad line ends the parse with its number in the error. Events gather in a local list that
 * is sorted and handed over at the end, so a failed parse leaves the caller's list as it was.
 */
#include "Platform/aaxhost/MidiScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace platform::aaxhost {

namespace {

bool parseInt(const std::string& s, long lo, long hi, int base, long& out) {
    // strtol would read an empty string as 0 with end at the terminator, which would pass the test
    // below.
    if (s.empty())
        return false;
    // strtol reports overflow only through errno and never clears it, so an old value must be
    // wiped first.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

}  // namespace

bool parseMidiScript(const std::string& text, double sampleRate, std::vector<TimedMidi>& events, std::string& error) {
    std::vector<TimedMidi> out;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "MIDI script line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;)
            w.push_back(x);
        if (w.empty())
            continue;
        if (w.size() < 2)
            return fail("expected TIME MESSAGE ...");

        double seconds = 0.0;
        // The negated comparison also refuses NaN.
        if (!parseNumber(w[0], seconds) || !(seconds >= 0.0) || seconds > 86400.0)
            return fail("bad time '" + w[0] + "' (seconds from 0 to 86400)");
        TimedMidi e;
        // Nearest frame: 0.5 seconds at 48000 Hz is frame 24000.
        e.frame = int64_t(std::floor(seconds * sampleRate + 0.5));

        const std::string& kind = w[1];
        if (kind == "raw") {
            if (w.size() < 3 || w.size() > 5)
                return fail("raw takes one to three hexadecimal bytes");
            for (size_t i = 2; i < w.size(); ++i) {
                long b;
                if (!parseInt(w[i], 0, 255, 16, b))
                    return fail("bad byte '" + w[i] + "'");
                e.bytes[i - 2] = (unsigned char)b;
            }
            // The top bit marks a status byte, so "90 3c 64" passes and "3c 64" does not.
            if (!(e.bytes[0] & 0x80))
                return fail("raw message must start with a status byte");
            e.length = uint32_t(w.size() - 2);
            out.push_back(e);
            continue;
        }

        struct Kind {
            const char* name;
            unsigned char status;
            size_t minArgs, maxArgs;
        };
        // clang-format off
    static const Kind kinds[] = {{"on", 0x90, 3, 3},      {"off", 0x80, 2, 3},
                                 {"cc", 0xB0, 3, 3},      {"program", 0xC0, 2, 2},
                                 {"bend", 0xE0, 2, 2},    {"pressure", 0xD0, 2, 2}};
        // clang-format on
        const Kind* k = nullptr;
        for (auto& c : kinds)
            if (kind == c.name)
                k = &c;
        if (!k)
            return fail("unknown message '" + kind + "'");
        size_t args = w.size() - 2;
        // The table limits keep the writes below inside the three bytes of an event, and the
        // minimum of two guarantees that w[2] and w[3] exist.
        if (args < k->minArgs || args > k->maxArgs)
            return fail("'" + kind + "' takes " + std::to_string(k->minArgs) +
                        (k->minArgs == k->maxArgs ? "" : " or " + std::to_string(k->maxArgs)) + " numbers");
        long channel;
        if (!parseInt(w[2], 1, 16, 10, channel))
            return fail("channel must be 1 to 16");
        // The low four bits hold the channel counted from 0: "on" for channel 10 gives 0x99.
        e.bytes[0] = (unsigned char)(k->status | (channel - 1));
        if (kind == "bend") {
            long v;
            if (!parseInt(w[3], 0, 16383, 10, v))
                return fail("bend value must be 0 to 16383");
            // The 14-bit value goes out low seven bits first: 8192 becomes 0x00, 0x40.
            e.bytes[1] = (unsigned char)(v & 0x7F);
            e.bytes[2] = (unsigned char)(v >> 7);
            e.length = 3;
        } else {
            for (size_t i = 3; i < w.size(); ++i) {
                long v;
                if (!parseInt(w[i], 0, 127, 10, v))
                    return fail("value '" + w[i] + "' must be 0 to 127");
                e.bytes[i - 2] = (unsigned char)v;
            }
            // Program and pressure messages carry one data byte, the others two.
            e.length = (k->status == 0xC0 || k->status == 0xD0) ? 2 : 3;
            // An "off" without a velocity gets 64, the middle of the range.
            if (kind == "off" && args == 2)
                e.bytes[2] = 64;
        }
        out.push_back(e);
    }
    // The sort must be stable, or an "off" and an "on" at the same frame could change places.
    std::stable_sort(out.begin(), out.end(), [](const TimedMidi& a, const TimedMidi& b) { return a.frame < b.frame; });
    events = std::move(out);
    return true;
}

}  // namespace platform::aaxhost
