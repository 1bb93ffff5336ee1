// tq-slice: cuts an audio file into slices as the slice sampler does and renders one slice.
//   tq-slice markers FILE (--sens S | --rand | --math)
//   tq-slice play FILE OUT.wav --slice I [--sens S | --rand | --math] [--pitch P] [--reverse]
//                                        [--attack A] [--hold H] [--release R]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/files/AtomicFile.h"
#include "foundation/TQSystemInfo.h"
#include "samples/TQAudioFiles.h"
#include "samples/TQSliceSampler.h"
#include "Platform/cli/ToolCli.h"

namespace {

// The arguments are first parsed into an Options, so wrong ones are refused before a file is
// opened. Both commands then build a sampler on a TQSystemInfo and let loadAndSlice load the file
// and place the markers by the chosen method. From there markers prints the positions, while play
// triggers the slice between two neighbouring markers, collects the sampler's output blocks until
// no reader is active, and hands the result to the library's WAV writer. Marker positions count
// frames of the source file, whereas the rendered length counts samples at 44100 Hz.
const char kUsage[] =
    "usage: tq-slice markers FILE (--sens S | --rand | --math)\n"
    "       tq-slice play FILE OUT.wav --slice I [--sens S | --rand | --math] [--pitch P] [--reverse]\n"
    "                [--attack A] [--hold H] [--release R]\n"
    "       tq-slice --help\n"
    "\n"
    "markers  loads FILE into the slice sampler and places its markers: by onsets with the\n"
    "         sensitivity S (0 to 1, higher finds more), at random positions (the library's\n"
    "         shared seed from its start value), or at 16 equal steps. Prints the marker count,\n"
    "         then one marker (a frame position) per line.\n"
    "play     places the markers the same way (onsets at sensitivity 0.5 when no method is\n"
    "         given), triggers slice I (0 to 15) and renders it block by block at 44100 Hz until\n"
    "         the voice ends; writes OUT as a 16-bit stereo WAV file. P is in semitones (-24 to\n"
    "         24); A, H and R shape the envelope (0 to 1; defaults 0, 1 and 0: the whole slice).\n"
    "         FILE must have a sample rate of at least 8000 Hz (a slice renders 44100 / rate\n"
    "         samples per frame).\n"
    "\n"
    "exit status: 0 done, 1 a file could not be read or written or the slice does not play,\n"
    "2 wrong arguments\n";

// The lowest sample rate of a file that play renders.
constexpr double kLowestRate = 8000.0;

int usageError(const char* what) { return toolcli::usageError("tq-slice", what, kUsage); }

// Takes a text only if strtod uses all of it and the value lies in low to high, both ends
// included. "0.5x" stops at the x and is refused, and so is "nan", which the two range comparisons
// alone would let through. On failure out keeps its old value. A null text stands for an option
// with no argument after it.
bool number(const char* text, double low, double high, double& out) {
    if (text == nullptr || *text == 0)
        return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (*end != 0 || !std::isfinite(v) || v < low || v > high)
        return false;
    out = v;
    return true;
}

struct Options {
    enum Method { kNone, kSens, kRand, kMath } method = kNone;
    double sens = 0.5;
    // -1 means not given; parse lets through 0 to 15 only, so the user cannot enter it. It is a
    // double because the shared number reader fills doubles.
    double slice = -1;
    double pitch = 0;
    double attack = 0;
    double hold = 1;
    double release = 0;
    bool reverse = false;
};

// Parses the options from argv[first] on; an error text, empty when all is well.
std::string parse(int argc, char** argv, int first, bool play, Options& o) {
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        // Reads the argument after the option and steps over it, so the loop goes on behind the
        // value. No test for a leading dash is made, which lets "--pitch -3" work: -3 is read as
        // the value and not as an option.
        auto value = [&](double low, double high, double& out) {
            if (!number(next, low, high, out))
                return false;
            ++i;
            return true;
        };
        // Accepts the first method and refuses a second, even the same one again. For --sens this
        // runs before its value is read, so a repeated --sens is reported as a second method.
        auto method = [&](Options::Method m) {
            if (o.method != Options::kNone)
                return false;
            o.method = m;
            return true;
        };
        if (a == "--sens") {
            if (!method(Options::kSens))
                return "only one slicing method may be given";
            if (!value(0, 1, o.sens))
                return "--sens needs a value from 0 to 1";
        } else if (a == "--rand") {
            if (!method(Options::kRand))
                return "only one slicing method may be given";
        } else if (a == "--math") {
            if (!method(Options::kMath))
                return "only one slicing method may be given";
        } else if (play && a == "--slice") {
            // 2.5 passes the range test and is caught by the comparison with floor. It is already
            // stored by then, but the caller drops the options when an error text comes back.
            if (!value(0, 15, o.slice) || o.slice != std::floor(o.slice))
                return "--slice needs a whole number from 0 to 15";
        } else if (play && a == "--pitch") {
            if (!value(-24, 24, o.pitch))
                return "--pitch needs a number of semitones from -24 to 24";
        } else if (play && a == "--attack") {
            if (!value(0, 1, o.attack))
                return "--attack needs a value from 0 to 1";
        } else if (play && a == "--hold") {
            if (!value(0, 1, o.hold))
                return "--hold needs a value from 0 to 1";
        } else if (play && a == "--release") {
            if (!value(0, 1, o.release))
                return "--release needs a value from 0 to 1";
        } else if (play && a == "--reverse") {
            o.reverse = true;
        } else {
            // With markers, the options that belong to play, such as --pitch or --reverse, end up
            // here as well.
            return "unknown argument '" + a + "'";
        }
    }
    if (!play && o.method == Options::kNone)
        return "markers needs --sens S, --rand or --math";
    // Still below zero means that --slice was not among the arguments.
    if (play && o.slice < 0)
        return "play needs --slice I";
    return "";
}

// Loads file into layer 0 and places the markers; false (with a message) when it does not load.
bool loadAndSlice(TQSliceSampler& s, const char* file, const Options& o) {
    // The load flag in the system info is read after the failure to tell the two causes apart:
    // set, the file got as far as decoding; clear, it was turned down earlier.
    if (!s.loadFile(file, true, 0, false)) {
        std::fprintf(stderr, "tq-slice: cannot load '%s': %s\n", file,
                     s.systemInfo->sliceLoadFlag ? "it could not be decoded"
                                                 : "it is missing, unreadable or shorter than 3649 frames");
        return false;
    }
    // kNone arrives here from play alone, as parse refuses it for markers. It shares the onset
    // branch, where sens still has its default of 0.5.
    switch (o.method) {
    case Options::kRand: s.doRandSlice(); break;
    case Options::kMath: s.doMathSlice(); break;
    case Options::kSens:
    case Options::kNone: s.doSensSlice((float)o.sens); break;
    }
    return true;
}

int markers(const char* file, const Options& o) {
    // Declared ahead of the sampler, which is built on it, so that it is destroyed after it.
    TQSystemInfo info(1, nullptr, nullptr, nullptr);
    TQSliceSampler s(info, 0, true);
    if (!loadAndSlice(s, file, o))
        return 1;
    std::printf("%llu markers\n", (unsigned long long)s.markerCount[0]);
    for (uint64_t m = 0; m < s.markerCount[0]; ++m)
        std::printf("%llu\n", (unsigned long long)s.markers[0][m]);
    return 0;
}

// Why the library's writer could not write a file (its own reason), or why it made none.
std::string whyUnwritten(const TQAudioFileBase* file) {
    if (file == nullptr)
        return "the name must end in .wav";
    return file->writeError.empty() ? "the library's writer failed" : file->writeError;
}

int play(const char* file, const std::string& out, const Options& o) {
    // Tested before FILE is loaded, so a refused name costs no rendering. The empty test must come
    // first because back() needs at least one character.
    if (out.empty() || out.back() != 'v') {
        std::fprintf(stderr, "tq-slice: cannot write '%s': the name must end in .wav\n", out.c_str());
        return 1;
    }
    TQSystemInfo info(1, nullptr, nullptr, nullptr);
    TQSliceSampler s(info, 0, true);
    if (!loadAndSlice(s, file, o))
        return 1;
    // A slice plays 44100 / rate output samples per frame: the lowest rate the audio readers take
    // elsewhere bounds a render at about 5.5 samples per frame of the file.
    const double fileRate = std::round((double)s.rateFactor[0] * 44100.0);
    if (fileRate < kLowestRate) {
        std::fprintf(stderr, "tq-slice: cannot play '%s': its sample rate of %.0f Hz is below %.0f Hz\n", file,
                     fileRate, kLowestRate);
        return 1;
    }
    const unsigned long slice = (unsigned long)o.slice;
    // A slice needs a marker at both ends, so 17 markers make 16 slices: slice 15 passes with 17
    // markers (16 < 17) and is refused with 16. Adding 1 to the slice, instead of taking 1 from
    // the unsigned count, keeps a count of zero from wrapping round.
    if (slice + 1 >= s.markerCount[0]) {
        std::fprintf(stderr, "tq-slice: '%s' has %llu slices; slice %lu does not exist\n", file,
                     (unsigned long long)(s.markerCount[0] > 0 ? s.markerCount[0] - 1 : 0), slice);
        return 1;
    }
    // Mind the argument order: release comes before hold, with a fixed 1.0 between them.
    s.trigger(slice, (float)o.pitch, (float)o.attack, (float)o.release, 1.0f, (float)o.hold, o.reverse, -1.0f);
    if (s.activeReaderCount == 0) {
        std::fprintf(stderr, "tq-slice: slice %lu does not play (200 frames or fewer)\n", slice);
        return 1;
    }
    std::vector<float> left, right;
    const int n = s.blockSize();
    // The output buffers are read anew after each process call, so every block must be copied
    // before the next one. Whole blocks are kept, including the one in which the voice ends, so
    // the length is a multiple of n: with n = 64, a voice of 1000 samples gives 16 blocks or 1024
    // samples. The check above ensures at least one block.
    while (s.activeReaderCount > 0) {
        s.process();
        left.insert(left.end(), s.outputLeft, s.outputLeft + n);
        right.insert(right.end(), s.outputRight, s.outputRight + n);
    }
    TQAudioFiles writing;
    const unsigned frames = (unsigned)left.size();
    // A device or pipe named as the output is written in place, as a reader waiting on it expects.
    if (!writing.writeFile(out.c_str(), frames, 44100, 9, platform::files::NotRegularTarget::writeInPlace)) {
        std::fprintf(stderr, "tq-slice: cannot write '%s': %s\n", out.c_str(), whyUnwritten(writing.audioFile).c_str());
        // The reason is read from this object in the message, so it is deleted afterwards. If the
        // writer made none, the pointer is null and delete does nothing.
        delete writing.audioFile;
        return 1;
    }
    // The writer object belongs to this function; from here on it is freed on both ways out.
    std::unique_ptr<TQAudioFileBase> target(writing.audioFile);
    // These point into the two vectors, which must not grow or shrink until setData has returned.
    float* channels[2] = {left.data(), right.data()};
    if (!target->setData(channels, frames, true)) {
        const std::string why = whyUnwritten(target.get());
        std::fprintf(stderr, "tq-slice: writing '%s' failed (%s)%s\n", out.c_str(), why.c_str(),
                     platform::files::nothingWrittenNote(why));
        return 1;
    }
    // The frame range and the sample count are in different units: 1000 frames of a 22050 Hz file
    // at pitch 0 come to about 2000 samples, before rounding up to whole blocks.
    std::fprintf(toolcli::reportStream(out), "%s: slice %lu, frames %llu to %llu, %u samples\n", out.c_str(), slice,
                 (unsigned long long)s.markers[0][slice], (unsigned long long)s.markers[0][slice + 1], frames);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    if (argc < 3)
        return usageError("missing arguments");
    const std::string command = argv[1];
    // The file names before the options.
    const int names = command == "play" ? 2 : command == "markers" ? 1 : 0;
    for (int i = 2; i < argc && i < 2 + names; ++i)
        if (toolcli::isOption(argv[i]))
            return usageError(("'" + std::string(argv[i]) + "' stands where a file name belongs").c_str());
    Options o;
    if (command == "markers") {
        const std::string error = parse(argc, argv, 3, false, o);
        if (!error.empty())
            return usageError(error.c_str());
        return markers(argv[2], o);
    }
    if (command == "play") {
        // Must come before argv[3] is used; the check at the top guarantees argv[2] only.
        if (argc < 4)
            return usageError("play needs FILE and OUT.wav");
        const std::string error = parse(argc, argv, 4, true, o);
        if (!error.empty())
            return usageError(error.c_str());
        return play(argv[2], argv[3], o);
    }
    return usageError(("unknown command '" + command + "'").c_str());
}
