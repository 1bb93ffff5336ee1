// tq-audio: reads and writes audio files through the library's audio-file classes.
//   tq-audio info FILE
//   tq-audio convert IN OUT
//   tq-audio preview FILE OUT.wav [--synced] [--speed S]
//   tq-audio cycles FILE [--mode M]
//   tq-audio grain FILE OUT.wav [--pitch P] [--position FRAME] [--seconds S]
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/audiofile/Decoder.h"
#include "Platform/audiofile/Reader.h"
#include "Platform/files/AtomicFile.h"
#include "samples/TQAudioFileAIFF.h"
#include "samples/TQAudioFileDecoder.h"
#include "samples/TQAudioFileWAV.h"
#include "samples/TQAudioFiles.h"
#include "samples/TQAudiofile.h"
#include "samples/TQPreview.h"
#include "samples/TQSamplerPlus.h"
#include "samples/TQSamplerPlusData.h"
#include "samples/TQYinPitchDetector.h"
#include "foundation/TQSystemInfo.h"
#include "Platform/cli/ToolCli.h"

namespace af = platform::audiofile;

namespace {

constexpr float kReadRate = 44100.0f;  // the rate the library's loaders ask for
// Upper limit on the frames passed to one setData call; convert and grain hand their output over
// in pieces of this size.
constexpr unsigned kPieceFrames = 65536;
// A device or pipe named as the output is written in place, as a reader waiting on it expects.
constexpr auto kInPlace = platform::files::NotRegularTarget::writeInPlace;

const char kUsage[] =
    "usage: tq-audio info FILE\n"
    "       tq-audio convert IN OUT\n"
    "       tq-audio preview FILE OUT.wav [--synced] [--speed S]\n"
    "       tq-audio cycles FILE [--mode M]\n"
    "       tq-audio grain FILE OUT.wav [--pitch P] [--position FRAME] [--seconds S]\n"
    "       tq-audio --help\n"
    "\n"
    "info     reads FILE as the library's loaders do and prints its format code, frames, rate,\n"
    "         channels, bits and the class that read it. A name ending in f/F (.aif, .aiff) is\n"
    "         read as AIFF or AIFC, one ending in v/V (.wav) as WAV, any other by the decoder\n"
    "         (stereo at 44100 Hz).\n"
    "convert  reads IN the same way and writes OUT as a 16-bit stereo file at the rate IN was\n"
    "         read at: WAV when OUT ends in 'v' (.wav), AIFF when it ends in 'f' (.aif, .aiff).\n"
    "         OUT appears only once it is complete.\n"
    "preview  plays FILE (16/24-bit WAV or AIFF) through the preview player in blocks of 512 and\n"
    "         writes what it plays to OUT.wav (16-bit stereo at FILE's rate): straight, or with\n"
    "         --synced as grains fitted to whole 4-beat bars at 120 BPM at the file's pitch.\n"
    "         --speed S (0.05 to 1) then sets the stretch value after the fitting: the read\n"
    "         position moves 2 S + 0.0002 grains per grain. The stored \"synced preview\"\n"
    "         setting is left as it was.\n"
    "cycles   analyses the left channel of FILE for cycle starts, as the grain sampler does\n"
    "         (mode M 0 to 3: bit 0 skips quiet blocks, bit 1 spreads the cycles; default 0),\n"
    "         and prints the frames, the rate, the number of cycles found and a histogram of\n"
    "         their lengths in frames. Nothing is written.\n"
    "grain    plays FILE with one grain voice at the defaults (grains of 3528 frames every\n"
    "         881 samples, 44100 Hz) held at frame FRAME (default 0) with pitch P (default\n"
    "         1.0) for S seconds (default 2) and writes OUT.wav (16-bit stereo, 44100 Hz).\n"
    "         The analysis is cached beside FILE as NAME.tqaf, as the sampler does.\n"
    "\n"
    "exit status: 0 done, 1 a file could not be read or written, 2 wrong arguments\n";

int usageError(const char* what) { return toolcli::usageError("tq-audio", what, kUsage); }

// Names the class by its dynamic type. A null pointer fails all three casts and gives "none", so
// the error messages can call this even when no reader was made.
const char* className(const TQAudioFileBase* file) {
    if (dynamic_cast<const TQAudioFileWAV*>(file))
        return "TQAudioFileWAV";
    if (dynamic_cast<const TQAudioFileAIFF*>(file))
        return "TQAudioFileAIFF";
    if (dynamic_cast<const TQAudioFileDecoder*>(file))
        return "TQAudioFileDecoder";
    return "none";
}

const char* codeText(int code) {
    // Indexed directly by the format code, so the order of the texts matters. Entry 9, stereo
    // 16-bit integer, is the code convert and grain pass to writeFile.
    static const char* const names[] = {"none",
                                        "mono, 8-bit integer",
                                        "mono, 16-bit integer",
                                        "mono, 24-bit integer",
                                        "mono, 32-bit integer",
                                        "mono, 32-bit float",
                                        "mono, 64-bit integer",
                                        "mono, 64-bit float",
                                        "stereo, 8-bit integer",
                                        "stereo, 16-bit integer",
                                        "stereo, 24-bit integer",
                                        "stereo, 32-bit integer",
                                        "stereo, 32-bit float",
                                        "stereo, 64-bit integer",
                                        "stereo, 64-bit float"};
    // The range test keeps the index within the 15 entries; a code such as -1 or 15 gives
    // "unknown".
    return code >= 0 && code <= 14 ? names[code] : "unknown";
}

// Why the reader chosen for path gave no frames, asked of the platform layer directly.
std::string whyUnread(const std::string& path, const TQAudioFileBase* file) {
    // The decoder has its own route: it is opened again at the same rate the loaders ask for, so
    // that it meets the same failure and can name it.
    if (dynamic_cast<const TQAudioFileDecoder*>(file)) {
        af::Decoder decoder;
        const af::Status status = decoder.open(path, int(kReadRate));
        if (status != af::Status::Ok)
            return std::string(af::statusText(status)) + " (" + decoder.error() + ")";
        return "it holds no sample frames";
    }
    af::Reader reader;
    const af::Status status = reader.open(path);
    // Unsupported is let through here because the description can still give a more exact reason,
    // such as the wrong container or too many channels.
    if (status != af::Status::Ok && status != af::Status::Unsupported)
        return std::string(af::statusText(status)) + " (" + reader.error() + ")";
    const af::Description& d = reader.description();
    const bool wav = dynamic_cast<const TQAudioFileWAV*>(file) != nullptr;
    // The reader was chosen by the file's name, so the container found inside can disagree with
    // it: an AIFF file named x.wav ends here.
    if (wav && d.container != af::Container::Wav)
        return std::string("not a RIFF/WAVE file (") + af::containerName(d.container) + ")";
    if (!wav && d.container != af::Container::Aiff && d.container != af::Container::Aifc)
        return std::string("not an AIFF or AIFC file (") + af::containerName(d.container) + ")";
    if (d.channels > 2)
        return std::to_string(d.channels) + " channels (only mono and stereo are read)";
    // Tested after the container and the channel count, so those reasons win when several apply.
    if (status == af::Status::Unsupported || d.encoding == af::Encoding::Unsupported)
        return "its sample encoding is not supported";
    if (d.frames == 0)
        return "it holds no sample frames";
    // Reached only when the container, channels, encoding and frame count all passed the tests
    // above; size is the reason left to report.
    return "its sample data is too large (2 GB or more)";
}

// Why the library's writer could not write a file (its own reason), or why it made none.
std::string whyUnwritten(const TQAudioFileBase* file) {
    // No file object means that the writer found no class for the name, so there is no writeError
    // to read.
    if (file == nullptr)
        return "the library writes only names ending in .wav, .aif or .aiff";
    return file->writeError.empty() ? "the library's writer failed" : file->writeError;
}

// Opens the file without reading its samples into buffers and prints what the reader object holds.
// The caller owns files.audioFile, which is why both ways out delete it.
int info(const std::string& path) {
    TQAudioFiles files;
    const int frames = files.openFile(path.c_str(), nullptr, kReadRate);
    TQAudioFileBase* file = files.audioFile;
    // A count of 0 or less is the failure signal. The object is deleted only after className and
    // whyUnread have looked at its type.
    if (frames <= 0) {
        std::fprintf(stderr, "tq-audio: cannot read '%s' with %s: %s\n", path.c_str(), className(file),
                     whyUnread(path, file).c_str());
        delete file;
        return 1;
    }
    std::printf("reader: %s\n", className(file));
    std::printf("format code: %d (%s)\n", file->formatCode, codeText(file->formatCode));
    std::printf("frames: %d\n", frames);
    std::printf("rate: %u\n", file->sampleRate);
    std::printf("channels: %u\n", file->numChannels);
    std::printf("bits: %u\n", file->bitsPerSample);
    delete file;
    return 0;
}

// Holds the whole input in memory as two float channels, then writes it in pieces. Nothing is
// resampled here: the rate of the source is passed on to the writer.
int convert(const std::string& in, const std::string& out) {
    TQAudioFiles reading;
    const int frames = reading.openFile(in.c_str(), nullptr, kReadRate);
    TQAudioFileBase* source = reading.audioFile;
    if (frames <= 0) {
        std::fprintf(stderr, "tq-audio: cannot read '%s' with %s: %s\n", in.c_str(), className(source),
                     whyUnread(in, source).c_str());
        delete source;
        return 1;
    }
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    float* channels[2] = {left.data(), right.data()};
    const bool read = source->getData(channels);
    // The rate is copied out first because the source is deleted on the next line, whether or not
    // the read succeeded.
    const unsigned rate = source->sampleRate;
    delete source;
    if (!read) {
        std::fprintf(stderr, "tq-audio: cannot read '%s': its sample data ends early or cannot be read\n", in.c_str());
        return 1;
    }

    // Only the last character decides the output type, and only in lower case: "a.wav" and "a.aif"
    // pass, "a.WAV" does not. The test comes before the writer is opened, so a refused name
    // creates no output.
    const char last = out.empty() ? 0 : out.back();
    if (last != 'v' && last != 'f') {
        std::fprintf(stderr,
                     "tq-audio: cannot write '%s': the name must end in 'v' (.wav) or 'f' (.aif, .aiff), "
                     "in lower case\n",
                     out.c_str());
        return 1;
    }
    TQAudioFiles writing;
    // On failure the writer object may still hold the reason, so the message is built before the
    // object is deleted.
    if (!writing.writeFile(out.c_str(), static_cast<unsigned>(frames), rate, 9, kInPlace)) {
        std::fprintf(stderr, "tq-audio: cannot write '%s': %s\n", out.c_str(), whyUnwritten(writing.audioFile).c_str());
        delete writing.audioFile;
        return 1;
    }
    // From here on the unique_ptr owns the writer, and the later returns need no delete.
    std::unique_ptr<TQAudioFileBase> target(writing.audioFile);
    bool ok = true;
    // Feeds the writer until a piece fails or all frames are passed. 150000 frames go out as
    // 65536, 65536 and 18928.
    for (unsigned done = 0; ok && done < unsigned(frames);) {
        const unsigned n = unsigned(frames) - done < kPieceFrames ? unsigned(frames) - done : kPieceFrames;
        float* piece[2] = {left.data() + done, right.data() + done};
        // Advanced before the call so that the last argument of setData is true for the final
        // piece alone; piece already holds the start addresses, so they are unaffected.
        done += n;
        ok = target->setData(piece, n, done == unsigned(frames));
    }
    if (!ok) {
        // Taken while the writer still exists, as the reason is stored in it.
        const std::string why = whyUnwritten(target.get());
        std::fprintf(stderr, "tq-audio: writing '%s' failed (%s)%s\n", out.c_str(), why.c_str(),
                     platform::files::nothingWrittenNote(why));
        return 1;
    }
    std::fprintf(toolcli::reportStream(out), "%s: %d frames, %u Hz, 16-bit stereo %s\n", out.c_str(), frames, rate,
                 last == 'v' ? "WAV" : "AIFF");
    return 0;
}

// The usage text promises blocks of 512, so a change here needs a change there.
constexpr int kPreviewBlock = 512;

// Renders the player's output into memory first and opens OUT only after playback is over, so an
// unreadable input never touches the output. A speed of 0 means that the option was not given.
int preview(const std::string& in, const std::string& out, bool synced, float speed) {
    std::vector<float> left, right;
    int rate = 44100;
    {
        TQPreview player;
        // The player starts with the stored setting and writes its current value back on
        // destruction. The old value is therefore kept here and put back on both ways out of the
        // block.
        const bool stored = player.synced;
        player.synced = synced;
        if (player.play(in.c_str()) != 1) {
            // This return destroys the player too, so the setting has to be restored before it.
            player.synced = stored;
            std::fprintf(stderr, "tq-audio: cannot read '%s': not a 16- or 24-bit mono or stereo WAV or AIFF file\n",
                         in.c_str());
            return 1;
        }
        // Copied out because the player is gone by the time the writer needs the rate.
        rate = player.file.getsrate();
        const size_t fileFrames = size_t(player.frames);
        // Comes after play() so that it replaces the value the fitting chose. Main accepts nothing
        // below 0.05, so 0 cannot be a requested speed.
        if (speed > 0.0f)
            player.setspeed(speed);
        // Straight playback ends after the file's frames; grains after frames / (advance / 1.0002)
        // or so: the bound only guards against a player that never ends.
        const double limit = 8.0 * (double)player.frames + 4.0 * 88200.0;
        float l[kPreviewBlock], r[kPreviewBlock];
        // The bound is tested between blocks: for a file of 44100 frames it is 352800 + 352800 =
        // 705600, and a player that never stopped would end after 1379 blocks, or 706048 frames.
        while (player.playing && (double)left.size() < limit) {
            // Cleared for each block, so any part the player leaves untouched is silence and not a
            // repeat of the block before.
            std::fill(l, l + kPreviewBlock, 0.0f);
            std::fill(r, r + kPreviewBlock, 0.0f);
            player.process(l, r, kPreviewBlock);
            left.insert(left.end(), l, l + kPreviewBlock);
            right.insert(right.end(), r, r + kPreviewBlock);
        }
        // Straight playback writes exactly the file's frames; the rest of its last block is unused.
        if (!synced && left.size() > fileFrames) {
            // A file of 1000 frames takes two blocks, or 1024 frames, and is cut back to 1000
            // here. Synced output keeps its full last block.
            left.resize(fileFrames);
            right.resize(fileFrames);
        }
        player.synced = stored;  // the destructor writes the setting back as it was read
    }
    TQAudiofile writer(rate);
    // The three steps must each return 1 and run in this order; the first failure skips the rest.
    // The result of close() counts as well, so success is reported only after it.
    if (writer.openafwrite(out.c_str(), kInPlace) != 1 ||
        writer.writefloat(left.data(), right.data(), (int)left.size()) != 1 || writer.close() != 1) {
        const std::string why = writer.getwriteerror();
        std::fprintf(stderr, "tq-audio: cannot write '%s': %s\n", out.c_str(),
                     why.empty() ? "the library's writer failed" : why.c_str());
        return 1;
    }
    std::fprintf(toolcli::reportStream(out), "%s: %zu frames, %d Hz, 16-bit stereo WAV\n", out.c_str(), left.size(),
                 rate);
    return 0;
}

// Reads NAME VALUE pairs from argv[first] on into out, which holds the known names; the reason
// they do not fit, or an empty text.
std::string options(int argc, char** argv, int first, std::map<std::string, std::string>& out) {
    // Walks the arguments in pairs, the name at i and its value at i + 1. A repeated option keeps
    // its last value: "--pitch 2 --pitch 3" leaves 3.
    for (int i = first; i < argc; i += 2) {
        const std::string name = argv[i];
        // The keys the caller put in with their defaults are the list of known options. The lookup
        // uses count() because operator[] would add the unknown name.
        if (out.count(name) == 0)
            return name.size() > 1 && name[0] == '-' ? "unknown option '" + name + "'"
                                                     : "unexpected argument '" + name + "'";
        if (i + 1 >= argc)
            return name + " needs a value";
        // The value is taken as it stands, even with a leading minus: "--pitch -1" passes here and
        // is refused by the range test in main.
        out[name] = argv[i + 1];
    }
    return "";
}

// The reason one of the count words from argv[first] on is an option, not a name; empty when none is.
std::string optionAsName(int argc, char** argv, int first, int count) {
    // The test against argc allows a count larger than the number of words present.
    for (int k = first; k < argc && k < first + count; ++k)
        if (toolcli::isOption(argv[k]))
            return std::string("'") + argv[k] + "' stands where a file name belongs";
    return "";
}

// Accepts text only if strtod uses all of it and gives a finite value, so "1.5x", "nan" and
// "1e999" are refused. The value is written even on failure, so callers test the result before
// they look at it.
bool number(const std::string& text, double& value) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an older error would otherwise
    // count against this number.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0' && errno == 0 && std::isfinite(value);
}

// Loads the whole file, runs the analysis on the left channel alone and prints statistics on the
// cycles it found.
int cycles(const std::string& path, int mode) {
    TQAudioFiles files;
    const int frames = files.openFile(path.c_str(), nullptr, kReadRate);
    // Takes ownership at once, before the frame count is tested, so the failure return also frees
    // the reader.
    std::unique_ptr<TQAudioFileBase> file(files.audioFile);
    if (frames <= 0) {
        std::fprintf(stderr, "tq-audio: cannot read '%s' with %s: %s\n", path.c_str(), className(file.get()),
                     whyUnread(path, file.get()).c_str());
        return 1;
    }
    std::vector<float> left(static_cast<size_t>(frames) + 1), right(static_cast<size_t>(frames) + 1);
    float* channels[2] = {left.data(), right.data()};
    if (!file->getData(channels)) {
        std::fprintf(stderr, "tq-audio: cannot read '%s': its sample data ends early or cannot be read\n",
                     path.c_str());
        return 1;
    }
    const unsigned rate = file->sampleRate;
    // Has one entry per frame for the analysis to fill; the report below uses only the list in
    // found.
    std::vector<int32_t> map(static_cast<size_t>(frames));
    std::vector<TQYinCycle> found;
    doYinAnalyse(left.data(), map.data(), uint64_t(frames), unsigned(mode), float(rate), &found);
    std::printf("frames: %d\n", frames);
    std::printf("rate: %u\n", rate);
    std::printf("mode: %d\n", mode);
    std::printf("cycles: %zu\n", found.size());
    // Returning here also keeps the averages below from dividing by a count or a sum of zero.
    if (found.empty()) {
        const TQYinBlock block = yinBlockConstants(float(rate));
        // Tells a file that cannot fill a block from one that was analysed without result. A file
        // of exactly L frames still counts as too short.
        if (block.W == 0 || uint64_t(frames) <= block.L)
            std::printf("(too short for one analysis block of %u frames)\n", block.L);
        return 0;
    }
    // An ordered map, so the histogram comes out from the shortest length to the longest.
    std::map<int, size_t> lengths;
    double sum = 0.0;
    for (const TQYinCycle& c : found) {
        ++lengths[c.length];
        sum += c.length;
    }
    // The frequency is the rate divided by the mean length, rearranged as rate x count / sum. At
    // 44100 Hz, lengths of 100, 100 and 103 give a mean of 101.00 frames and 436.63 Hz.
    std::printf("mean length: %.2f frames (%.2f Hz)\n", sum / double(found.size()),
                double(rate) * double(found.size()) / sum);
    std::printf("length  count\n");
    for (const auto& [length, count] : lengths)
        std::printf("%6d  %zu\n", length, count);
    return 0;
}

// Renders the voice into memory and then writes it in pieces, as convert does. Unlike convert it
// checks the output name first, so a wrong name costs no loading or analysis.
int grain(const std::string& in, const std::string& out, double pitch, double position, double seconds) {
    if (out.empty() || out.back() != 'v') {
        std::fprintf(stderr, "tq-audio: cannot write '%s': the name must end in 'v' (.wav)\n", out.c_str());
        return 1;
    }
    TQSamplerPlusData data;
    data.init(1);
    if (!data.loadFile(in.c_str(), false, nullptr)) {
        // After a failed load the kind of failure is read from the start of data.name; rfind with
        // position 0 matches only there. A name with neither prefix is reported as a file too
        // short to analyse.
        if (data.name.rfind("not found:", 0) == 0)
            std::fprintf(stderr, "tq-audio: cannot read '%s'\n", in.c_str());
        else if (data.name.rfind("!!", 0) == 0)
            std::fprintf(stderr, "tq-audio: cannot read the sample data of '%s'\n", in.c_str());
        else
            std::fprintf(stderr, "tq-audio: '%s' is too short for the cycle analysis (%llu frames at %llu Hz)\n",
                         in.c_str(), static_cast<unsigned long long>(data.frames),
                         static_cast<unsigned long long>(data.fileRate));
        return 1;
    }
    TQSystemInfo system(64, nullptr, nullptr, nullptr);
    TQSamplerPlus voice;
    voice.init(0, &system, &data);
    // Position and pitch are set after init(), so they replace the defaults the voice starts with.
    voice.position = uint64_t(position);
    voice.setPitch(pitch);
    // Only a warning: the run goes on, writes the file and still ends with status 0.
    if (voice.grainLength > data.frames)
        std::fprintf(stderr,
                     "tq-audio: warning: the sample (%llu frames) is shorter than a grain (%llu frames); "
                     "the output is silent\n",
                     static_cast<unsigned long long>(data.frames), static_cast<unsigned long long>(voice.grainLength));
    // A fraction of a frame is dropped. The default 2 seconds give 88200 frames; the 600 second
    // limit gives 26460000, which fits an unsigned.
    const unsigned total = unsigned(seconds * 44100.0);
    std::vector<float> left(total), right(total);
    // Renders in steps of the system's control length, or 200 frames when that is not positive. A
    // step of 0 would keep the loop below from advancing.
    const int block = system.controlLengthInt > 0 ? system.controlLengthInt : 200;
    for (unsigned done = 0; done < total; done += unsigned(block)) {
        // The last block is shortened to what is left, so the voice does not write past the end of
        // the buffers.
        const int n = int(std::min<unsigned>(unsigned(block), total - done));
        voice.process(left.data() + done, right.data() + done, n);
    }
    TQAudioFiles writing;
    if (!writing.writeFile(out.c_str(), total, 44100, 9, kInPlace)) {
        std::fprintf(stderr, "tq-audio: cannot write '%s': %s\n", out.c_str(), whyUnwritten(writing.audioFile).c_str());
        delete writing.audioFile;
        return 1;
    }
    std::unique_ptr<TQAudioFileBase> target(writing.audioFile);
    bool ok = true;
    // The same piecewise hand-over as in convert: the default 88200 frames go out as 65536 and
    // 22664, the second marked as last.
    for (unsigned done = 0; ok && done < total;) {
        const unsigned n = total - done < kPieceFrames ? total - done : kPieceFrames;
        float* piece[2] = {left.data() + done, right.data() + done};
        done += n;
        ok = target->setData(piece, n, done == total);
    }
    if (!ok) {
        const std::string why = whyUnwritten(target.get());
        std::fprintf(stderr, "tq-audio: writing '%s' failed (%s)%s\n", out.c_str(), why.c_str(),
                     platform::files::nothingWrittenNote(why));
        return 1;
    }
    std::fprintf(toolcli::reportStream(out), "%s: %u frames, 44100 Hz, 16-bit stereo WAV (position %llu, pitch %g)\n",
                 out.c_str(), total, static_cast<unsigned long long>(voice.position), voice.pitch);
    return 0;
}

}  // namespace

// Each command tests its argument count first, then that no option stands where a file name
// belongs, then its options, and only then runs. Wrong arguments therefore end with status 2
// before a file is opened.
int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    if (argc < 2)
        return usageError("no command given");
    const std::string command = argv[1];
    std::string why;
    if (command == "info") {
        if (argc != 3)
            return usageError("info takes one FILE");
        // The reason is assigned and tested in one step; an empty text means that the names are
        // fine.
        if (!(why = optionAsName(argc, argv, 2, 1)).empty())
            return usageError(why.c_str());
        return info(argv[2]);
    }
    if (command == "convert") {
        if (argc != 4)
            return usageError("convert takes IN and OUT");
        if (!(why = optionAsName(argc, argv, 2, 2)).empty())
            return usageError(why.c_str());
        return convert(argv[2], argv[3]);
    }
    if (command == "preview") {
        if (argc < 4)
            return usageError("preview takes FILE and OUT.wav");
        if (!(why = optionAsName(argc, argv, 2, 2)).empty())
            return usageError(why.c_str());
        bool synced = false;
        float speed = 0.0f;
        // Read by hand and not through options(), because --synced has no value and would break
        // the walk in pairs.
        for (int i = 4; i < argc; ++i) {
            if (std::strcmp(argv[i], "--synced") == 0) {
                synced = true;
            } else if (std::strcmp(argv[i], "--speed") == 0) {
                if (i + 1 >= argc)
                    return usageError("--speed needs a value");
                char* end = nullptr;
                const double s = std::strtod(argv[++i], &end);
                // Refuses a text with no number, one with anything after the number, and values
                // out of range. The range is written as a negated "inside" test so that NaN, which
                // fails every comparison, is refused too.
                if (end == argv[i] || *end != 0 || !(s >= 0.05 && s <= 1.0))
                    return usageError("--speed takes a number from 0.05 to 1");
                speed = float(s);
            } else {
                return usageError(("unknown option '" + std::string(argv[i]) + "'").c_str());
            }
        }
        return preview(argv[2], argv[3], synced, speed);
    }
    if (command == "cycles") {
        std::map<std::string, std::string> opt{{"--mode", "0"}};
        if (argc < 3)
            return usageError("cycles takes FILE and --mode M");
        // The file name is checked before the pairs that follow it, and the || stops at the first
        // problem, so why holds the earliest reason.
        if (!(why = optionAsName(argc, argv, 2, 1)).empty() || !(why = options(argc, argv, 3, opt)).empty())
            return usageError(why.c_str());
        double mode;
        // The floor comparison refuses fractions such as 1.5, so the conversion to int below loses
        // nothing.
        if (!number(opt["--mode"], mode) || mode < 0 || mode > 3 || mode != std::floor(mode))
            return usageError("--mode takes 0, 1, 2 or 3");
        return cycles(argv[2], int(mode));
    }
    if (command == "grain") {
        std::map<std::string, std::string> opt{{"--pitch", "1"}, {"--position", "0"}, {"--seconds", "2"}};
        if (argc < 4)
            return usageError("grain takes FILE, OUT.wav, --pitch P, --position FRAME and --seconds S");
        if (!(why = optionAsName(argc, argv, 2, 2)).empty() || !(why = options(argc, argv, 4, opt)).empty())
            return usageError(why.c_str());
        double pitch, position, seconds;
        if (!number(opt["--pitch"], pitch) || pitch <= 0 || pitch > 64)
            return usageError("--pitch takes a number above 0 and up to 64");
        // The upper limit keeps the frame number well inside the range where a double holds whole
        // numbers exactly, so its conversion to uint64_t in grain is exact.
        if (!number(opt["--position"], position) || position < 0 || position != std::floor(position) || position > 4e9)
            return usageError("--position takes a frame number from 0");
        if (!number(opt["--seconds"], seconds) || seconds <= 0 || seconds > 600)
            return usageError("--seconds takes a number above 0 and up to 600");
        return grain(argv[2], argv[3], pitch, position, seconds);
    }
    return usageError(("unknown command '" + command + "'").c_str());
}
