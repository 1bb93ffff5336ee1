// tq-fx: lists, describes and renders the library's effects through the effect harness.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/aaxhost/AudioFile.h"
#include "Platform/cli/ToolCli.h"
#include "effects/TQEffect.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxRegistry.h"
#include "tools/tq-fx/FxSignals.h"

namespace {

// Printed by the help options and handed over with usage errors. The limits and defaults quoted
// here are written out again in Options, parseOptions and render, so a change to one needs the
// same change in the other.
const char* kUsage =
    "usage: tq-fx COMMAND [OPTIONS]\n"
    "\n"
    "Runs the library's effects outside the product, the way an engine drives them.\n"
    "TQEffectContainer holds two delays with the first selected and is driven wet only.\n"
    "\n"
    "commands:\n"
    "  list                      the effect classes, their display names and parameter counts\n"
    "  describe CLASS [--attr ID=V]... [--rate HZ] [--tempo BPM]\n"
    "                            parameters (names, defaults, value texts at 0, 0.5 and 1, step\n"
    "                            counts, menus) and attributes, after the given attributes\n"
    "  render CLASS SOURCE --out OUT.wav [OPTIONS]\n"
    "                            renders a signal through the effect into a 32-bit float WAV\n"
    "\n"
    "render sources (exactly one):\n"
    "  --in IN.wav               a mono or stereo WAV file\n"
    "  --impulse                 one sample of 1.0 at the start, both channels\n"
    "  --sine HZ                 a sine of amplitude 0.5\n"
    "  --noise                   white noise of amplitude 0.5 (always the same)\n"
    "\n"
    "render options:\n"
    "  --seconds S               length (default: the input's, 2 for generated signals)\n"
    "  --param I=V               parameter I to V (0..1) from the start; the others get their\n"
    "                            defaults\n"
    "  --param-at SEC:I=V        parameter I to V at SEC seconds\n"
    "  --attr ID=V               attribute ID to the integer V before the parameters\n"
    "  --drywet X                dry/wet amount 0..1 (default: the effect's)\n"
    "  --rate HZ                 sample rate, 11050 to 196000 (default: the input's, else 44100);\n"
    "                            an input at another rate is refused\n"
    "  --tempo BPM               tempo 1 to 999 (default 120)\n"
    "  --tempo-at SEC=BPM        tempo change at SEC seconds\n"
    "  --control N               control interval in samples (default 200; the engine uses 32)\n"
    "  --block N                 block size for effects without a clock (default: the control\n"
    "                            interval); effects with a clock always get one control interval\n"
    "\n"
    "Changes take effect at the first control interval (or block) that starts at or after their\n"
    "time. Exit status: 0 done, 1 failed (files, effect not ready, output not finite), 2 usage.\n";

// Thrown while the command line is being parsed and caught only in main, which turns it into the
// usage message and exit status. Parsers can therefore give up at any depth without passing an
// error back.
struct UsageError {
    std::string text;
};

// Because it cannot return, callers need no return value after it; main's last branch relies on
// this.
[[noreturn]] void usageError(const std::string& text) { throw UsageError{text}; }

double parseNumber(const std::string& text, const char* what) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // For empty text strtod stops at the terminator, which looks like a complete parse, so
    // emptiness is tested separately. *end catches trailing characters as in "0.5x", errno catches
    // overflow as in "1e999", and isfinite refuses "inf" and "nan", which strtod accepts.
    if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(v))
        usageError(std::string(what) + " '" + text + "' is not a number");
    return v;
}

long parseInteger(const std::string& text, const char* what) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Base 10 means "010" is ten and "0x10" is refused at the x. The limit of one million either
    // way keeps the value inside an int, so the later casts from long lose nothing.
    if (text.empty() || errno != 0 || *end != '\0' || v < -1000000 || v > 1000000)
        usageError(std::string(what) + " '" + text + "' is not a whole number");
    return v;
}

// Splits "A<sep>B"; a missing separator is a usage error.
std::pair<std::string, std::string> split(const std::string& text, char sep, const char* option) {
    // Only the first separator counts. "1.5:2=0.7" is cut at ':' into "1.5" and "2=0.7", and a
    // second call cuts the rest at '='. An empty half passes here and is refused by the number
    // parsers.
    const auto at = text.find(sep);
    if (at == std::string::npos)
        usageError(std::string(option) + " '" + text + "' lacks '" + sep + "'");
    return {text.substr(0, at), text.substr(at + 1)};
}

// One entry for --param (at 0 seconds) or --param-at. The index is still unchecked at this stage,
// since the parameter count is known only once render has created the effect.
struct ParamChange {
    double seconds;
    long index;
    double value;
};

// Defaults double as "not given" marks: an empty in, and 0 for sineHz, seconds, rate and block,
// are values the parser would refuse or has no use for. An amount of 0 is a valid dry/wet setting,
// so that field uses -1 instead.
struct Options {
    std::string className;
    std::string in, out;
    bool impulse = false, noise = false;
    double sineHz = 0.0;
    double seconds = 0.0;
    std::vector<ParamChange> params;
    std::vector<std::pair<long, long>> attrs;
    double drywet = -1.0;
    double rate = 0.0;
    double tempo = 120.0;
    std::vector<std::pair<double, double>> tempoChanges;
    long control = 200;
    long block = 0;
};

double checkedValue(const std::string& text, const char* what) {
    const double v = parseNumber(text, what);
    if (v < 0.0 || v > 1.0)
        usageError(std::string(what) + " " + text + " lies outside 0..1");
    return v;
}

double checkedTempo(const std::string& text) {
    const double bpm = parseNumber(text, "tempo");
    if (bpm < 1.0 || bpm > 999.0)
        usageError("tempo " + text + " lies outside 1 to 999 BPM");
    return bpm;
}

// Walks the arguments once, with the class name allowed anywhere among the options. With render
// false only --attr, --rate and --tempo are known, and the render options fall through to the
// unknown-option error. Repeating --attr, --param, --param-at or --tempo-at adds entries, while
// for other options with a value the last one wins.
Options parseOptions(int argc, char** argv, int first, bool render) {
    Options o;
    bool sawSeconds = false;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures i by reference and advances it, so the loop does not read the value again as an
        // argument. Only a double dash marks an option: "-0.5" is taken as a value and left to the
        // range checks.
        auto value = [&]() -> std::string {
            // Another option in the value's place leaves this one without its value.
            if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)
                usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--attr") {
            auto [id, v] = split(value(), '=', "--attr");
            o.attrs.push_back({parseInteger(id, "attribute id"), parseInteger(v, "attribute value")});
        } else if (arg == "--rate") {
            o.rate = parseNumber(value(), "rate");
            if (o.rate < 11050.0 || o.rate > 196000.0)
                usageError("--rate must be 11050 to 196000 Hz");
        } else if (arg == "--tempo") {
            o.tempo = checkedTempo(value());
        } else if (render && arg == "--in") {
            o.in = value();
        } else if (render && arg == "--out") {
            o.out = value();
        } else if (render && arg == "--impulse") {
            o.impulse = true;
        } else if (render && arg == "--noise") {
            o.noise = true;
        } else if (render && arg == "--sine") {
            o.sineHz = parseNumber(value(), "sine frequency");
            if (o.sineHz <= 0.0)
                usageError("--sine needs a frequency above 0 Hz");
        } else if (render && arg == "--seconds") {
            o.seconds = parseNumber(value(), "seconds");
            if (o.seconds <= 0.0 || o.seconds > 3600.0)
                usageError("--seconds must be above 0 and at most 3600");
            sawSeconds = true;
        } else if (render && arg == "--param") {
            auto [index, v] = split(value(), '=', "--param");
            o.params.push_back({0.0, parseInteger(index, "parameter index"), checkedValue(v, "parameter value")});
        } else if (render && arg == "--param-at") {
            auto [when, change] = split(value(), ':', "--param-at");
            auto [index, v] = split(change, '=', "--param-at");
            const double seconds = parseNumber(when, "time");
            if (seconds < 0.0)
                usageError("--param-at needs a time of 0 or more seconds");
            o.params.push_back({seconds, parseInteger(index, "parameter index"), checkedValue(v, "parameter value")});
        } else if (render && arg == "--drywet") {
            o.drywet = checkedValue(value(), "dry/wet amount");
        } else if (render && arg == "--tempo-at") {
            auto [when, bpm] = split(value(), '=', "--tempo-at");
            const double seconds = parseNumber(when, "time");
            if (seconds < 0.0)
                usageError("--tempo-at needs a time of 0 or more seconds");
            o.tempoChanges.push_back({seconds, checkedTempo(bpm)});
        } else if (render && arg == "--control") {
            o.control = parseInteger(value(), "control interval");
            if (o.control < 1 || o.control > 8192)
                usageError("--control must be 1 to 8192 samples");
        } else if (render && arg == "--block") {
            o.block = parseInteger(value(), "block size");
            if (o.block < 1 || o.block > 65536)
                usageError("--block must be 1 to 65536 samples");
        } else if (arg.rfind("--", 0) == 0) {
            // Has to follow the known options, since it matches whatever begins with two dashes. A
            // word with a single dash goes on to be taken as the class name.
            usageError("unknown option " + arg);
        } else if (o.className.empty()) {
            o.className = arg;
        } else {
            usageError("unexpected argument '" + arg + "'");
        }
    }
    if (o.className.empty())
        usageError("which effect class? (see tq-fx list)");
    // The later code depends on this check: describe dereferences the result of findFxClass, and
    // both commands use the created effect, without testing for null.
    if (!tqfx::findFxClass(o.className))
        usageError("unknown effect class '" + o.className + "' (see tq-fx list)");
    if (render) {
        // Counts kinds of source, not how often one is given: --impulse with --noise makes 2 and
        // is refused, while --sine given twice is one source with the last frequency.
        const int sources = (o.in.empty() ? 0 : 1) + (o.impulse ? 1 : 0) + (o.noise ? 1 : 0) + (o.sineHz > 0.0 ? 1 : 0);
        if (sources != 1)
            usageError("choose exactly one source: --in, --impulse, --sine or --noise");
        if (o.out.empty())
            usageError("render needs --out OUT.wav");
        if (!sawSeconds)
            o.seconds = 0.0;
    }
    return o;
}

// One driver serves all classes in turn. Each effect is destroyed before the next is created, so
// its name and counts have to be printed while it still exists.
int list() {
    tqfx::FxDriver driver;
    for (const tqfx::FxClass& c : tqfx::fxClasses()) {
        std::string error;
        driver.create(c.className, error);
        const TQEffect& fx = *driver.effect();
        std::printf("%-24s %-20s %2d parameters%s\n", c.className, fx.name, fx.paramCount,
                    fx.needsClock() ? ", clock" : "");
        driver.destroyEffect();
    }
    return 0;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Creates the effect and queries it without rendering audio. The attributes are set before
// anything is read, because names, value texts and menus may depend on them.
int describe(const Options& o) {
    tqfx::FxDriver driver(o.rate > 0.0 ? (float)o.rate : 44100.0f, o.tempo);
    std::string error;
    driver.create(o.className, error);
    TQEffect& fx = *driver.effect();
    for (auto [id, v] : o.attrs)
        fx.setAttribute((int)id, (int)v);
    std::printf("class %s\nname %s\nclock %s\nstate %d\nparameters %d\n", o.className.c_str(), fx.name,
                fx.needsClock() ? "yes" : "no", fx.state, fx.paramCount);
    for (int i = 0; i < fx.paramCount; ++i) {
        // Starts empty, as the value text below does, so a parameter that writes nothing prints as
        // "" rather than as leftover memory.
        char nameText[TQEffect::kParamNameSize] = "";
        fx.getParameterName((unsigned)i, nameText, sizeof nameText);
        std::string texts;
        for (float v : {0.0f, 0.5f, 1.0f}) {
            char text[128] = "";
            fx.getParameterValueString((unsigned)i, v, text, sizeof text);
            texts += "  " + quoted(text);
        }
        std::printf("  %2d %-20s default %-8g steps %-4g%s%s\n", i, quoted(nameText).c_str(),
                    (double)fx.getDefaultValue(i), (double)fx.getNumSteps((unsigned)i, 0),
                    fx.getBipolarDisplay((unsigned)i) ? " bipolar " : " ", ("texts" + texts).c_str());
        std::vector<std::string> menu;
        fx.fillParamMenu((unsigned)i, menu);
        if (!menu.empty()) {
            std::string line;
            for (const std::string& m : menu)
                line += " " + quoted(m);
            std::printf("     menu%s\n", line.c_str());
        }
    }
    const tqfx::FxClass& c = *tqfx::findFxClass(o.className);
    std::printf("attributes\n");
    for (const tqfx::FxAttributeNote& a : c.attributes)
        std::printf("  %2d %s\n", a.id, a.text);
    // Asks the effect itself, in addition to the registry's notes above. The scan starts at -1
    // because the notes use that as a real id; ids with neither options nor an attribute are left
    // out, and those above 31 are not looked at.
    for (int id = -1; id < 32; ++id) {
        std::vector<std::string> options;
        fx.getAttributeOptions(id, options);
        if (options.empty() && !fx.hasAttribute(id))
            continue;
        std::string line;
        // The number before each name is its position in the effect's option list, counted from 0.
        for (std::size_t k = 0; k < options.size(); ++k)
            line += " " + std::to_string(k) + "=" + quoted(options[k]);
        std::printf("  %2d value %d, options%s\n", id, fx.getAttribute(id), line.empty() ? " none" : line.c_str());
    }
    if (fx.hasEffectAttribute())
        std::printf("effect attribute %d\n", fx.getEffectAttribute());
    return 0;
}

// Returns the exit status as well as printing, so that a caller can end with "return fail(...)".
int fail(const std::string& text) {
    std::fprintf(stderr, "tq-fx: %s\n", text.c_str());
    return 1;
}

// Fills a stereo signal from the file or a generator, queues the changes on a driver, renders over
// that same signal and writes it out. Problems that need the file or the effect to be known are
// found here rather than in parseOptions.
int render(Options o) {
    namespace host = platform::aaxhost;
    tqfx::Stereo audio;
    double rate = o.rate > 0.0 ? o.rate : 44100.0;
    if (!o.in.empty()) {
        host::AudioBuffer input;
        std::string error;
        if (!host::readAudioFile(o.in, input, error))
            return fail(error);
        // Rates up to half a hertz apart count as equal, and the file's own rate is then the one
        // used: --rate 44100 accepts a file at 44100.4 Hz.
        if (o.rate > 0.0 && std::fabs(o.rate - input.sampleRate) > 0.5)
            return fail(o.in + " runs at " + std::to_string((long)input.sampleRate) + " Hz but --rate asks " +
                        std::to_string((long)o.rate) + " Hz; tq-fx does not resample");
        rate = input.sampleRate;
        // The range check in parseOptions covers only --rate, so a rate that comes from the file
        // is tested here.
        if (rate < 11050.0 || rate > 196000.0)
            return fail(o.in + " runs at " + std::to_string((long)rate) + " Hz; effects run at 11050 to 196000 Hz");
        if (input.channels < 1 || input.channels > 2)
            return fail(o.in + " has " + std::to_string(input.channels) + " channels; 1 or 2 are supported");
        const std::size_t frames = input.frames();
        audio = tqfx::Stereo(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            audio.left[i] = input.at(i, 0);
            // The last channel is channel 0 again for a mono file, which puts the same signal on
            // both sides, and channel 1 for a stereo file.
            audio.right[i] = input.at(i, input.channels - 1);
        }
        if (o.seconds > 0.0) {
            // Cuts a longer input and pads a shorter one with silence, which gives echoes and
            // reverberation time to ring out. At 44100 Hz, 3 seconds make 132300 frames.
            const std::size_t want = (std::size_t)std::llround(o.seconds * rate);
            audio.left.resize(want, 0.0f);
            audio.right.resize(want, 0.0f);
        }
    } else {
        const std::size_t frames = (std::size_t)std::llround((o.seconds > 0.0 ? o.seconds : 2.0) * rate);
        if (o.impulse)
            audio = tqfx::Stereo::both(tqfx::impulse(frames));
        else if (o.noise)
            audio = tqfx::Stereo::both(tqfx::noise(frames, 1, 0.5f));
        else {
            // A sampled signal cannot hold a sine at or above half its rate; it would fold down to
            // another frequency. At 44100 Hz the limit is 22050. The test waits until here because
            // the rate is settled only now.
            if (o.sineHz >= rate / 2.0)
                return fail("--sine " + std::to_string(o.sineHz) + " Hz lies at or above half the sample rate");
            audio = tqfx::Stereo::both(tqfx::sine(frames, rate, o.sineHz, 0.5f));
        }
    }
    // A very short --seconds ends here too: 0.00001 s at 44100 Hz is 0.441 frames, which rounds to
    // 0.
    if (audio.frames() == 0)
        return fail("nothing to render: the input holds no samples");

    tqfx::FxDriver driver((float)rate, o.tempo, (int)o.control);
    std::string error;
    driver.create(o.className, error);
    TQEffect& fx = *driver.effect();
    // Converts a time to the nearest frame: 1.5 s at 44100 Hz is frame 66150.
    auto at = [&](double seconds) { return (std::size_t)std::llround(seconds * rate); };
    for (const ParamChange& p : o.params) {
        // Negative indices parse as whole numbers and are caught here, before the cast to unsigned
        // would make them huge. A wrong index is a mistake on the command line, so it is answered
        // with the usage text rather than through fail.
        if (p.index < 0 || p.index >= fx.paramCount) {
            const std::string why = "parameter index " + std::to_string(p.index) + " out of range: " + o.className +
                                    " has " + std::to_string(fx.paramCount) + " parameters (0 to " +
                                    std::to_string(fx.paramCount - 1) + ")";
            return toolcli::usageError("tq-fx", why.c_str(), kUsage);
        }
        driver.setParameter((unsigned)p.index, (float)p.value, at(p.seconds));
    }
    for (auto [id, v] : o.attrs)
        driver.setAttribute((int)id, (int)v);
    // A negative amount means --drywet was not given, and the effect then keeps its own setting.
    if (o.drywet >= 0.0)
        driver.setDryWet((float)o.drywet);
    for (auto [seconds, bpm] : o.tempoChanges)
        driver.setTempo(bpm, at(seconds));
    driver.setBlockSize((int)o.block);

    // The result replaces the input in audio, so the lines below read the output from the same
    // object. The effect's state is read only after a failure, for the message.
    if (!driver.render(audio))
        return fail(o.className + " is not ready (prepare failed; state " + std::to_string(fx.state) + ")");

    host::AudioBuffer output;
    output.channels = 2;
    output.sampleRate = rate;
    // Samples are interleaved, left first: frame 5 goes to positions 10 and 11.
    output.samples.resize(audio.frames() * 2);
    for (std::size_t i = 0; i < audio.frames(); ++i) {
        output.samples[2 * i] = audio.left[i];
        output.samples[2 * i + 1] = audio.right[i];
    }
    // Checked here but reported only after the file is written, so a render with bad samples still
    // leaves its WAV for inspection while the command exits with 1.
    const tqfx::FiniteReport left = tqfx::checkFinite(audio.left);
    const tqfx::FiniteReport right = tqfx::checkFinite(audio.right);
    if (!host::writeAudioFile(o.out, output, error))
        return fail(error);
    std::fprintf(toolcli::reportStream(o.out), "wrote %s: %zu frames at %ld Hz, stereo 32-bit float, peak %.2f dB\n",
                 o.out.c_str(), audio.frames(), (long)rate,
                 std::max(tqfx::peakDb(audio.left), tqfx::peakDb(audio.right)));
    // Subnormal samples fail the render as well, although they are finite numbers.
    if (!left.ok() || !right.ok())
        return fail("the output holds samples that are not finite normal numbers (NaN " +
                    std::to_string(left.nan + right.nan) + ", infinite " +
                    std::to_string(left.infinite + right.infinite) + ", subnormal " +
                    std::to_string(left.subnormal + right.subnormal) + ")");
    return 0;
}

// Scans all arguments, so --help or -h wins even where an option expects its value. The bare word
// "help" counts only in the command's place, which leaves it usable elsewhere.
bool wantsHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return true;
    return argc >= 2 && !std::strcmp(argv[1], "help");
}

}  // namespace

// Help is answered before any parsing, so it works beside otherwise invalid arguments. Parsing of
// options starts at index 2, after the program name and the command.
int main(int argc, char** argv) {
    if (wantsHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        if (argc < 2)
            usageError("no command given");
        const std::string command = argv[1];
        if (command == "list") {
            if (argc > 2)
                usageError("list takes no arguments");
            return list();
        }
        if (command == "describe")
            return describe(parseOptions(argc, argv, 2, false));
        if (command == "render")
            return render(parseOptions(argc, argv, 2, true));
        // The try block has no return after this call because usageError throws; the handler below
        // supplies the exit status.
        usageError("unknown command '" + command + "'");
    } catch (const UsageError& e) {
        return toolcli::usageError("tq-fx", e.text.c_str(), kUsage);
    }
}
