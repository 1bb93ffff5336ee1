/*
 * Reduces a render to a short text that can be kept as a golden file, and explains how a later
 * render differs from it. summarize hashes the samples as a whole and again in short windows per
 * channel, with the RMS of each window; format writes that as lines and parse reads them back.
 * compare decides by the whole hash and the layout alone. The window values, and the earlier
 * samples if the caller still has them, serve to say where and by how much the sound moved.
 */
#include "GoldenSummary.h"
#include "support/FloatBits.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace golden {

namespace {

// These are the FNV-1a constants for 64 and 32 bits. The golden files store hashes made with them,
// so changing one makes the stored hashes fail to match.
constexpr uint64_t kFnv64Offset = 14695981039346656037ull;
constexpr uint64_t kFnv64Prime = 1099511628211ull;
constexpr uint32_t kFnv32Offset = 2166136261u;
constexpr uint32_t kFnv32Prime = 16777619u;

using tqtest::bitsOf;

// Stereo channels are called L and R; with any other count they are numbered from 1, so a mono
// render reports channel "1".
std::string channelName(int c, int channels) {
    if (channels == 2)
        return c == 0 ? "L" : "R";
    return std::to_string(c + 1);
}

// Frame 11025 at 44100 Hz gives "0.2500 s". A rate of zero gives 0 instead of a division by zero.
std::string seconds(size_t frame, int rate) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4f s", rate > 0 ? double(frame) / rate : 0.0);
    return b;
}

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
std::string textf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string textf(const char* format, ...) {
    // Longer text is cut to 511 characters, so this suits single short lines; the list of windows,
    // which can grow long, is built by ranges instead.
    char b[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(b, sizeof b, format, args);
    va_end(args);
    return b;
}

// "3-7, 9, 12-29" from sorted indexes.
std::string ranges(const std::vector<size_t>& v) {
    std::string out;
    for (size_t i = 0; i < v.size();) {
        // j walks to the end of the run that starts at i. For {3, 4, 5, 9} the first pass stops at
        // the 5 and writes "3-5", the second writes "9".
        size_t j = i;
        while (j + 1 < v.size() && v[j + 1] == v[j] + 1)
            ++j;
        if (!out.empty())
            out += ", ";
        out += std::to_string(v[i]);
        if (j > i)
            out += "-" + std::to_string(v[j]);
        i = j + 1;
    }
    return out;
}

}  // namespace

uint64_t sampleHash(const std::vector<float>& samples) {
    uint64_t h = kFnv64Offset;
    for (float f : samples) {
        const uint32_t u = bitsOf(f);
        for (int k = 0; k < 4; ++k) {
            h ^= (u >> (8 * k)) & 0xffu;
            h *= kFnv64Prime;
        }
    }
    return h;
}

Summary summarize(const Audio& a) {
    Summary s;
    s.frames = a.frames();
    s.channels = a.channels;
    s.rate = a.rate;
    s.hash = sampleHash(a.samples);
    // A window is a twentieth of a second, 2205 frames at 44100 Hz. Below 20 Hz the division gives
    // 0, and the next lines raise it to 1 so that the window count can be divided by it.
    s.windowFrames = size_t(a.rate) / 20;
    if (s.windowFrames == 0)
        s.windowFrames = 1;
    // Rounds up, so frames left over get a window of their own: 66150 frames make 30 windows and
    // 66151 make 31, the last holding one frame.
    const size_t windows = (s.frames + s.windowFrames - 1) / s.windowFrames;
    s.rms.assign(size_t(a.channels), std::vector<double>(windows, 0.0));
    s.windowHash.assign(size_t(a.channels), std::vector<uint32_t>(windows, kFnv32Offset));
    for (int c = 0; c < a.channels; ++c) {
        for (size_t w = 0; w < windows; ++w) {
            const size_t begin = w * s.windowFrames, end = std::min(s.frames, begin + s.windowFrames);
            double sum = 0.0;
            uint32_t h = kFnv32Offset;
            for (size_t n = begin; n < end; ++n) {
                const float x = a.samples[n * size_t(a.channels) + size_t(c)];
                sum += double(x) * double(x);
                const uint32_t u = bitsOf(x);
                for (int k = 0; k < 4; ++k) {
                    h ^= (u >> (8 * k)) & 0xffu;
                    h *= kFnv32Prime;
                }
            }
            // Divides by the frames really in the window, so a short last window is not reported
            // as quieter than it is.
            s.rms[size_t(c)][w] = end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
            s.windowHash[size_t(c)][w] = h;
        }
    }
    return s;
}

// Equal input gives equal text, which lets the test leave an unchanged file alone. A comment must
// not contain a line break, since the text after it would have no '#' and parse would take it for
// a key.
std::string format(const Summary& s, const std::vector<std::string>& comments) {
    std::ostringstream out;
    for (const std::string& c : comments)
        out << "# " << c << "\n";
    out << "frames " << s.frames << "\n";
    out << "channels " << s.channels << "\n";
    out << "rate " << s.rate << "\n";
    // The zeros in front matter: parse accepts a hash of exactly 16 characters, and a window hash
    // of exactly 8.
    out << textf("hash %016" PRIx64 "\n", s.hash);
    out << "window " << s.windowFrames << "\n";
    out << "# window: the RMS and the hash of its samples, per channel\n";
    for (size_t w = 0; w < s.windows(); ++w) {
        out << "w " << w;
        // The RMS is rounded to seven significant digits, so a value read back may differ a little
        // from the one computed. Only the hashes are compared for equality.
        for (int c = 0; c < s.channels; ++c)
            out << textf("  %.6e %08" PRIx32, s.rms[size_t(c)][w], s.windowHash[size_t(c)][w]);
        out << "\n";
    }
    return out.str();
}

// s is reset first and filled line by line, so after a failure it may hold part of the file and
// must not be used.
bool parse(const std::string& text, Summary& s, std::string& error) {
    s = Summary{};
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool haveHash = false;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // A '#' counts as a comment only as the first character of a line.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "frames") {
            if (!(words >> s.frames))
                return fail("frames needs a count");
        } else if (key == "channels") {
            if (!(words >> s.channels) || s.channels < 1 || s.channels > 64)
                return fail("channels needs 1 to 64");
            // Sizes the per-channel lists and empties them, so the channels line has to come
            // before the first window line.
            s.rms.assign(size_t(s.channels), {});
            s.windowHash.assign(size_t(s.channels), {});
        } else if (key == "rate") {
            if (!(words >> s.rate) || s.rate < 1)
                return fail("rate needs a positive number");
        } else if (key == "hash") {
            std::string hex;
            words >> hex;
            char* end = nullptr;
            s.hash = std::strtoull(hex.c_str(), &end, 16);
            // The length is checked because an empty word also leaves end on the terminator and
            // would otherwise pass as hash 0.
            if (hex.size() != 16 || *end != '\0')
                return fail("hash needs 16 hex digits");
            haveHash = true;
        } else if (key == "window") {
            if (!(words >> s.windowFrames) || s.windowFrames < 1)
                return fail("window needs a positive count");
        } else if (key == "w") {
            size_t index = 0;
            // The index must equal the number of windows read so far, so a line that is missing,
            // repeated or swapped is caught at once. The test of channels comes first because
            // without a channels line there is no list to add to.
            if (s.channels < 1 || !(words >> index) || index != s.windows())
                return fail("windows out of order");
            for (int c = 0; c < s.channels; ++c) {
                double r = 0.0;
                std::string hex;
                if (!(words >> r >> hex))
                    return fail("a window needs an RMS and a hash per channel");
                char* end = nullptr;
                const unsigned long h = std::strtoul(hex.c_str(), &end, 16);
                if (hex.size() != 8 || *end != '\0')
                    return fail("a window hash needs 8 hex digits");
                s.rms[size_t(c)].push_back(r);
                s.windowHash[size_t(c)].push_back(uint32_t(h));
            }
        } else {
            return fail("unknown key '" + key + "'");
        }
    }
    if (!haveHash || s.channels < 1 || s.rate < 1 || s.windowFrames < 1) {
        error = "frames, channels, rate, hash and window are all needed";
        return false;
    }
    // The same rounding up as in summarize. It catches a file that was cut off: 66150 frames with
    // a window of 2205 need 30 window lines. The check above keeps the divisor from being zero.
    const size_t expected = (s.frames + s.windowFrames - 1) / s.windowFrames;
    if (s.windows() != expected) {
        error = "expected " + std::to_string(expected) + " windows, found " + std::to_string(s.windows());
        return false;
    }
    return true;
}

// An empty result means the renders match, and the test takes it so. reference may be null;
// current must hold the samples that now was made from.
std::string compare(const Summary& g, const Summary& now, const Audio* reference, const Audio& current) {
    if (g.hash == now.hash && g.frames == now.frames && g.channels == now.channels && g.rate == now.rate)
        return {};
    std::ostringstream out;
    out << textf("the samples differ from the golden render (hash %016" PRIx64 ", now %016" PRIx64 ")\n", g.hash,
                 now.hash);
    if (g.frames != now.frames || g.channels != now.channels || g.rate != now.rate) {
        out << "  layout: golden " << g.frames << " frames x " << g.channels << " channels at " << g.rate << " Hz, now "
            << now.frames << " x " << now.channels << " at " << now.rate << " Hz\n";
    }
    const int channels = std::min(g.channels, now.channels);

    // Exact positions need the golden render's own samples.
    if (reference && reference->channels == g.channels && reference->frames() == g.frames &&
        sampleHash(reference->samples) == g.hash) {
        // Reached only if the reference hashes to the golden value, so a kept WAV from an older
        // golden render is not used. Frames beyond the shorter render are left to the layout line
        // and the window list.
        const size_t frames = std::min(g.frames, now.frames);
        bool found = false;
        size_t firstFrame = 0;
        int firstChannel = 0;
        // Starts below any real difference, so the first differing sample is taken even if its
        // difference is 0, as between 0.0 and -0.0.
        double largest = -1.0;
        size_t largestFrame = 0;
        int largestChannel = 0;
        size_t differing = 0;
        for (size_t n = 0; n < frames; ++n)
            for (int c = 0; c < channels; ++c) {
                // Each side is indexed with its own channel count, because the interleaving
                // differs when the layouts do.
                const float a = reference->samples[n * size_t(g.channels) + size_t(c)];
                const float b = current.samples[n * size_t(now.channels) + size_t(c)];
                // Compares bits as the hash does, so a sample counts as different here exactly
                // when it feeds other bytes to the hash.
                if (bitsOf(a) == bitsOf(b))
                    continue;
                ++differing;
                const double d = std::fabs(double(b) - double(a));
                if (!found) {
                    found = true;
                    firstFrame = n;
                    firstChannel = c;
                }
                if (!(d <= largest)) {
                    largest = d;
                    largestFrame = n;
                    largestChannel = c;
                }
            }
        // Nothing is found when the shared samples are equal and the renders differ only in
        // length, channel count or rate.
        if (found) {
            const float a = reference->samples[firstFrame * size_t(g.channels) + size_t(firstChannel)];
            const float b = current.samples[firstFrame * size_t(now.channels) + size_t(firstChannel)];
            out << "  first differing sample: frame " << firstFrame << " (" << seconds(firstFrame, g.rate)
                << "), channel " << channelName(firstChannel, g.channels) << textf(": golden %.9g, now %.9g\n", a, b);
            out << textf("  largest difference: %.9g", largest) << " at frame " << largestFrame << " ("
                << seconds(largestFrame, g.rate) << "), channel " << channelName(largestChannel, g.channels) << "\n";
            out << "  differing samples: " << differing << " of " << frames * size_t(channels) << "\n";
        }
    } else {
        out << "  (no samples of the golden render are kept here: the first differing window stands for the first"
               " differing sample)\n";
    }

    // Windows whose samples changed, and the largest change of level among them.
    const size_t windows = std::min(g.windows(), now.windows());
    std::vector<size_t> moved;
    double largestRms = -1.0;
    size_t largestWindow = 0;
    int largestChannel = 0;
    for (size_t w = 0; w < windows; ++w) {
        bool changed = false;
        for (int c = 0; c < channels; ++c) {
            if (g.windowHash[size_t(c)][w] == now.windowHash[size_t(c)][w])
                continue;
            changed = true;
            // The hash decides whether a window moved; the RMS only measures the change of level,
            // which can be almost nothing when the samples merely changed sign.
            const double d = std::fabs(now.rms[size_t(c)][w] - g.rms[size_t(c)][w]);
            if (d > largestRms) {
                largestRms = d;
                largestWindow = w;
                largestChannel = c;
            }
        }
        if (changed)
            moved.push_back(w);
    }
    // Windows that only the longer render has count as moved: with 30 golden windows and 32 now,
    // 30 and 31 are added. They go in after the shared ones, so the list stays sorted, as ranges
    // and front() need.
    for (size_t w = windows; w < std::max(g.windows(), now.windows()); ++w)
        moved.push_back(w);
    if (!moved.empty()) {
        const size_t first = moved.front();
        out << "  windows that moved (" << g.windowFrames << " frames each, " << moved.size() << " of "
            << std::max(g.windows(), now.windows()) << "): " << ranges(moved) << "\n";
        // With 2205 frames at 44100 Hz, window 3 is shown as 0.1500 s to 0.2000 s. The end is that
        // of a full window, even if the last one is shorter.
        out << "  first moved window: " << first << " (" << seconds(first * g.windowFrames, g.rate) << " to "
            << seconds((first + 1) * g.windowFrames, g.rate) << ")\n";
        // Still -1 if no shared window changed, for example when the render only grew longer;
        // there is then no pair of levels to print.
        if (largestRms >= 0.0)
            out << textf("  largest change of level: window %zu, channel %s, RMS %.6g -> %.6g\n", largestWindow,
                         channelName(largestChannel, g.channels).c_str(), g.rms[size_t(largestChannel)][largestWindow],
                         now.rms[size_t(largestChannel)][largestWindow]);
    }
    return out.str();
}

}  // namespace golden
