/*
 * Turns a command line into one run of a plug-in bundle and gives back an exit status: 0 for
 * success, 1 for a run that failed, 2 for wrong arguments. hostMain picks the command, has
 * parseArgs sort the words into Args and sets the seed for the run before it calls describe,
 * renderCommand, session or view. Those check their options first and load the bundle after that.
 * Settings that outlive a call (the seed variable, the stored zoom, the screen size, the run
 * loop's clock) are changed through scope objects whose destructors put them back, so the order of
 * the local variables matters.
 */
#include "Platform/aaxhost/HostCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/aaxhost/AudioThread.h"
#include "Platform/aaxhost/Bundle.h"
#include "Platform/aaxhost/MidiScript.h"
#include "Platform/aaxhost/PluginInstance.h"
#include "Platform/aaxhost/Render.h"
#include "Platform/cli/ToolCli.h"
#include "Platform/prefs/Prefs.h"
#include "Platform/runloop/Clock.h"
#include "Platform/runloop/MainQueue.h"
#include "Platform/view/Compositor.h"
#include "Platform/view/EventInjector.h"
#include "Platform/view/HostView.h"
#include "Platform/view/Screen.h"
#include "Platform/view/ViewScript.h"

#ifndef MORVELIN_HOST_DEFAULT_BUNDLE
// A fallback for builds that don't define the path. Being relative, it is looked up from the
// working directory.
#define MORVELIN_HOST_DEFAULT_BUNDLE "Morvelin.aaxplugin"
#endif

namespace platform::aaxhost {

namespace {

using platform::view::ViewStep;

// Printed to the output stream with status 0 when help is asked for, and to the error stream with
// status 2 after a wrong argument. The ranges in it are written out by hand, while the checks sit
// in the command functions, so a changed limit has to be changed in both places.
const char* kUsage =
    "usage: morvelin-host COMMAND [OPTIONS]\n"
    "\n"
    "The stand-in AAX host: loads a plug-in bundle (X.aaxplugin) and drives it.\n"
    "\n"
    "commands:\n"
    "  describe [BUNDLE]                 effects, components, ids, properties and parameters\n"
    "  render [OPTIONS]                  render audio through the plug-in to a WAV file\n"
    "  session save FILE                 save a fresh instance's session chunk to FILE\n"
    "  session restore FILE [--save OUT] restore FILE into a fresh instance (and save it to OUT)\n"
    "  view [BUNDLE] [OPTIONS]           open the plug-in's view headless in a host view, run its\n"
    "                                    timer on a manual clock and print its size\n"
    "  render, session and view take --seed N (0 to 4294967295): the plug-in's random generator\n"
    "  starts from N (through the environment variable TQ_RANDOM_SEED), so the same command\n"
    "  gives the same result; without it the plug-in seeds from the clock\n"
    "\n"
    "render options:\n"
    "  --in IN.wav          input (default: a built-in demo phrase)\n"
    "  --out OUT.wav        output, 32-bit float WAV (default out.wav)\n"
    "  --preset FILE        chunk bytes (e.g. a .tqpe preset) loaded before rendering\n"
    "  --set ID=VALUE[@S]   set parameter ID to the normalised VALUE (0..1), at S seconds\n"
    "  --rate HZ            sample rate (default: the input's, 44100 for the demo)\n"
    "  --block N            frames per block (default 512)\n"
    "  --mono               use the mono component (default stereo)\n"
    "  --tempo BPM          transport tempo (default 120); the transport plays from the start\n"
    "  --position Q         transport start position in quarter notes (default 0)\n"
    "  --loop A:B           loop between quarter notes A and B\n"
    "  --stopped            transport stopped\n"
    "  --midi SCRIPT        timed MIDI messages, one per line: 'SECONDS on|off|cc|program|bend|\n"
    "                       pressure CHANNEL VALUES...' or 'SECONDS raw HEXBYTES...'\n"
    "  --seconds S          length of the render (default: the input's length)\n"
    "  --seed N             seed of the plug-in's random generator (see above)\n"
    "\n"
    "view options:\n"
    "  --ticks N            timer calls after the script (default 1)\n"
    "  --tick-ms MS         the timer's period on the manual clock (default 30): the clock moves\n"
    "                       by MS before each call, and the main queue is drained after it\n"
    "  --script FILE        input steps, one a line, coordinates in design pixels (2002 x 1362):\n"
    "                       'wait MS', 'down X Y [right] [shift] [cmd] [ctrl] [alt] [double]',\n"
    "                       'move X Y [shift] [cmd] [ctrl] [alt]', 'up X Y [right]',\n"
    "                       'wheel X Y DX DY [shift]', 'key NAME [shift] [cmd] [ctrl] [alt]' (a\n"
    "                       character, return, escape, tab, space, delete, left, right, up, down),\n"
    "                       'drop X Y PATH...'\n"
    "                       (files dropped from the desktop), 'set ID VALUE', 'png FILE';\n"
    "                       # starts a comment line\n"
    "  --png FILE           the composited window as a PNG at the end\n"
    "  --dump FILE          the window's views as text at the end, one a line: class, tag,\n"
    "                       parent, layer, frame rectangle, visible, key, bitmap, mover and,\n"
    "                       for a control, its value\n"
    "  --zoom Z             the editor's UI scale, 0.9 to 2.0 (the window is 2002 x 1362 times\n"
    "                       Z / 2), stored in its settings for the run\n"
    "  --in IN.wav          audio through the plug-in in step with the clock (silence after it;\n"
    "                       without it, silence at 44100 Hz)\n"
    "  --preset FILE        chunk bytes (e.g. a .tqpe preset) loaded before the view opens\n"
    "  --verbose            print the host's automation, the plug-in's edit gestures and value\n"
    "                       changes ('plug-in touch|set|release ID [VALUE]') and, at the end, the\n"
    "                       host's values of the parameters the plug-in edited ('host value ID V')\n"
    "\n"
    "common options:\n"
    "  --bundle PATH        the plug-in bundle (default: $MORVELIN_BUNDLE, ./Morvelin.aaxplugin,\n"
    "                       or the build's Morvelin.aaxplugin)\n"
    "  --help, -h           this text\n"
    "  --version            the product's version\n";

// The first match wins: the environment variable, then a bundle in the working directory, then the
// path set at build time. A variable that is set but empty counts as absent. A path from the
// variable is returned without a look at the disk, so a wrong one shows up as an error when the
// bundle is opened.
std::string defaultBundle() {
    if (const char* env = std::getenv("MORVELIN_BUNDLE"); env && *env)
        return env;
    // With an error code passed in, a failed lookup counts as "no such directory" instead of
    // throwing.
    std::error_code ec;
    if (std::filesystem::is_directory("Morvelin.aaxplugin", ec))
        return "Morvelin.aaxplugin";
    return MORVELIN_HOST_DEFAULT_BUNDLE;
}

// Accepts text that is a decimal number from its start to its end and lies in lo..hi, both
// included: "12x" fails because the parse stops at the x. On failure out keeps its value, which
// lets callers preset it with a default.
bool parseCount(const std::string& text, long lo, long hi, long& out) {
    if (text.empty())
        return false;
    // strtol sets errno on overflow but doesn't clear it on success, so a value left by an earlier
    // call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

const char* typeName(AAX_EParameterType t) { return t == AAX_eParameterType_Discrete ? "discrete" : "continuous"; }

// Types other than the three named here are printed as "double".
const char* className(AAX_EParameterValueType t) {
    switch (t) {
    case AAX_eParameterValueType_Bool: return "bool";
    case AAX_eParameterValueType_Int32: return "int32";
    case AAX_eParameterValueType_Float: return "float";
    default: return "double";
    }
}

// A format that is neither mono nor stereo is shown as its hex value, so an unusual one can still
// be told apart in the listing.
std::string stemName(int32_t f) {
    if (f == AAX_eStemFormat_Mono)
        return "mono";
    if (f == AAX_eStemFormat_Stereo)
        return "stereo";
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", unsigned(f));
    return b;
}

// Gives "id=value", with the value in the form that suits the property: four-character text for
// the ids, a name for the stem formats and a plain decimal for the rest.
std::string propertyText(int32_t id, int32_t value) {
    std::string v;
    switch (id) {
    case AAX_eProperty_ManufacturerID:
    case AAX_eProperty_ProductID:
    case AAX_eProperty_PlugInID_Native: v = fourCCText(uint32_t(value)); break;
    case AAX_eProperty_InputStemFormat:
    case AAX_eProperty_OutputStemFormat: v = stemName(value); break;
    default: v = std::to_string(value);
    }
    return std::to_string(id) + "=" + v;
}

std::string propertiesText(const PropertyList& list) {
    std::string s;
    for (auto& [id, value] : list)
        s += (s.empty() ? "" : " ") + propertyText(id, value);
    return s;
}

// Options of a command: named options with a value, flags, and positional words.
struct Args {
    // A repeated option keeps all its values in the order given. --set relies on this, as each
    // occurrence is a setting of its own; options read through first() use one of them.
    std::map<std::string, std::vector<std::string>> values;
    // Presence is what counts here: has() looks for the key and doesn't read the stored bool.
    std::map<std::string, bool> flags;
    std::vector<std::string> words;
    // Returns the value given last, so with "--block 64 --block 128" the result is "128". An
    // option that is absent gives an empty string, the same as one given an empty value; callers
    // that must tell these apart ask has() first.
    std::string first(const std::string& name) const {
        auto it = values.find(name);
        return it == values.end() || it->second.empty() ? std::string() : it->second.back();
    }
    bool has(const std::string& name) const { return values.count(name) || flags.count(name); }
};

// Sorts the words in one pass, so options and positional words may be mixed in any order. An
// option in neither list is an error. It stops at the first error and leaves args partly filled,
// so args must not be used after a false return.
bool parseArgs(const std::vector<std::string>& in, const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flagOptions, Args& args, std::string& error) {
    for (size_t i = 0; i < in.size(); ++i) {
        const std::string& a = in[i];
        // A bare "--" and words with a single dash, such as "-x", fall through to the positional
        // words; the command then decides whether it takes them.
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            bool isValue = false, isFlag = false;
            for (auto& v : valueOptions)
                isValue |= v == a;
            for (auto& f : flagOptions)
                isFlag |= f == a;
            if (isFlag) {
                args.flags[a] = true;
            } else if (isValue) {
                // Another option in the value's place leaves this one without its value.
                if (i + 1 >= in.size() || in[i + 1].compare(0, 2, "--") == 0) {
                    error = a + " needs a value";
                    return false;
                }
                // Moving i on here keeps the value from being read again as a word. The key is not
                // affected, because a refers to the option's own element and not to the index. A
                // value with one leading dash, such as "-5", gets this far and is left to the
                // command's range check.
                args.values[a].push_back(in[++i]);
            } else {
                error = "unknown option " + a;
                return false;
            }
        } else {
            args.words.push_back(a);
        }
    }
    return true;
}

// Reports the failure itself, so a caller that gets null just returns status 1 without a second
// message.
std::shared_ptr<Bundle> openBundle(const std::string& path, std::ostream& err) {
    std::string error;
    auto b = Bundle::open(path, error);
    if (!b)
        err << "morvelin-host: " << error << "\n";
    return b;
}

// Returns the status so that a command can report and leave in one statement. Status 1 means the
// arguments were accepted in form but the run failed; usageError gives 2.
int fail(std::ostream& err, const std::string& message) {
    err << "morvelin-host: " << message << "\n";
    return 1;
}

// A wrong argument: the reason, then the usage, and status 2.
int usageError(std::ostream& err, const std::string& message) {
    err << "morvelin-host: " << message << "\n" << kUsage;
    return 2;
}

// Puts the command in front of the reason, as in "render: --block must be 1 to 65536".
int usageError(std::ostream& err, const std::string& command, const std::string& message) {
    return usageError(err, command + ": " + message);
}

// Prints what the bundle declares, then builds an instance of each effect, since the parameter
// list and the bypass id are asked of a live instance. Output is written as it goes, so a failure
// at a later effect leaves the earlier ones already printed.
int describe(const Args& args, std::ostream& out, std::ostream& err) {
    if (args.words.size() > 1)
        return usageError(err, "describe", "takes one bundle");
    // A bundle given as a word wins over --bundle, and either wins over the default.
    std::string path = !args.words.empty()    ? args.words[0]
                       : args.has("--bundle") ? args.first("--bundle")
                                              : defaultBundle();
    auto bundle = openBundle(path, err);
    if (!bundle)
        return 1;
    const BundleDescription& d = bundle->description();
    out << "bundle: " << bundle->path() << "\n";
    out << "module: " << bundle->modulePath() << "\n";
    out << "manufacturer: " << d.manufacturer << "\n";
    for (auto& p : d.packageNames)
        out << "package: " << p << "\n";
    out << "effects: " << d.effects.size() << "\n";
    for (size_t e = 0; e < d.effects.size(); ++e) {
        const EffectDescription& ef = d.effects[e];
        out << "effect " << e + 1 << ": " << ef.name() << "\n";
        out << "  id: " << ef.id << "\n";
        // Starts at the second entry, so an effect with a single name gets no extra line.
        for (size_t n = 1; n < ef.names.size(); ++n)
            out << "  name: " << ef.names[n] << "\n";
        // Shows "-" when the effect lacks the property, so the line is present either way.
        auto prop = [&](int32_t id) {
            auto it = ef.properties.find(id);
            return it == ef.properties.end() ? std::string("-") : fourCCText(uint32_t(it->second));
        };
        out << "  manufacturer id: " << prop(AAX_eProperty_ManufacturerID) << "\n";
        out << "  product id: " << prop(AAX_eProperty_ProductID) << "\n";
        for (uint32_t c : ef.categories) {
            char b[32];
            std::snprintf(b, sizeof b, "0x%x", c);
            out << "  category: " << b << "\n";
        }
        out << "  properties: " << propertiesText(ef.properties) << "\n";
        out << "  view: " << (ef.createGUI ? "yes" : "no") << "\n";
        out << "  components: " << ef.components.size() << "\n";
        for (size_t c = 0; c < ef.components.size(); ++c) {
            const ComponentDescription& cd = ef.components[c];
            out << "  component " << c + 1 << ": " << fourCCText(cd.pluginID()) << " in "
                << stemName(cd.property(AAX_eProperty_InputStemFormat)) << " out "
                << stemName(cd.property(AAX_eProperty_OutputStemFormat)) << "\n";
            out << "    properties: " << propertiesText(cd.properties()) << "\n";
            out << "    fields: audio in " << cd.audioIn.front() << ", audio out " << cd.audioOut.front()
                << ", buffer length " << cd.bufferLength.front() << "\n";
            for (auto& p : cd.dataPorts)
                out << "    data port: field " << p.field << ", " << p.size << " bytes, type " << p.type << "\n";
            for (auto& m : cd.midiNodes) {
                char mask[16];
                std::snprintf(mask, sizeof mask, "0x%x", m.channelMask);
                out << "    MIDI node: field " << m.field << ", "
                    << (m.type == AAX_eMIDINodeType_LocalInput ? "input" : "type " + std::to_string(m.type)) << ", \""
                    << m.name << "\", channels " << mask << "\n";
            }
        }
        std::string error;
        // Built from the effect's first component with default settings, and destroyed at the end
        // of this turn of the loop before the next effect's instance is made.
        auto inst = PluginInstance::create(bundle, e, 0, InstanceSettings{}, error);
        if (!inst)
            return fail(err, error);
        auto params = inst->parameterList();
        std::string bypass = inst->bypassID();
        out << "  master bypass: \"" << bypass << "\"\n";
        out << "  parameters: " << params.size() << "\n";
        for (auto& p : params) {
            // The buffer takes just the numbers and the short type words. The id, name and display
            // text go straight to the stream, so their length can't cut the line short.
            char line[160];
            std::snprintf(line, sizeof line, " class %s  type %s  steps %d  default %.6f  value %.6f",
                          className(p.valueType), typeName(p.type), int(p.steps), p.defaultValue, p.value);
            out << "    \"" << p.id << "\" \"" << p.name << "\"" << line << "  display \"" << p.display << "\""
                << (p.automatable ? "" : "  not automatable") << "\n";
        }
    }
    for (auto& n : d.notes)
        out << "note: " << n << "\n";
    return 0;
}

// Splits at the first '=', then at the first '@' after it: "12=0.5@2" gives id "12", value 0.5 and
// 2 seconds. Without the "@" part, or with nothing after it, the time is 0. An empty id is
// refused. On failure s may be partly filled, so the caller drops it.
bool parseSet(const std::string& text, ParameterSetting& s, std::string& error) {
    auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "--set takes ID=VALUE[@SECONDS], not '" + text + "'";
        return false;
    }
    s.id = text.substr(0, eq);
    std::string value = text.substr(eq + 1), when;
    auto at = value.find('@');
    if (at != std::string::npos) {
        when = value.substr(at + 1);
        value.erase(at);
    }
    if (!parseNumber(value, s.value) || s.value < 0.0 || s.value > 1.0) {
        error = "--set " + text + ": the value must be a number from 0 to 1";
        return false;
    }
    // Set before the optional time is parsed, because an empty one skips the parse below and would
    // otherwise leave seconds as it was.
    s.seconds = 0.0;
    if (!when.empty() && (!parseNumber(when, s.seconds) || s.seconds < 0.0)) {
        error = "--set " + text + ": the time must be seconds from 0";
        return false;
    }
    return true;
}

// Fills RenderOptions from the arguments and refuses values out of range before render() is
// called. Fields whose option was not given mostly keep the defaults of RenderOptions, which is
// why the numeric ones are touched only after has().
int renderCommand(const Args& args, std::ostream& out, std::ostream& err) {
    if (!args.words.empty())
        return usageError(err, "render", "takes no word '" + args.words[0] + "'");
    RenderOptions o;
    o.bundle = args.has("--bundle") ? args.first("--bundle") : defaultBundle();
    // Left empty when --in is absent; the report further down names an empty input as the demo
    // input.
    o.input = args.first("--in");
    if (args.has("--out"))
        o.output = args.first("--out");
    o.preset = args.first("--preset");
    o.midiScript = args.first("--midi");
    o.mono = args.has("--mono");
    o.playing = !args.has("--stopped");
    // Redrawing a line in place makes sense on a terminal only. Testing descriptor 2 says
    // something about err only if err really is std::cerr, so a caller that passes another stream
    // gets false here.
    o.progressInPlace = &err == &std::cerr && isatty(2);
    std::string error;
    if (auto it = args.values.find("--set"); it != args.values.end()) {
        for (auto& s : it->second) {
            ParameterSetting ps;
            if (!parseSet(s, ps, error))
                return usageError(err, "render", error);
            o.settings.push_back(ps);
        }
    }
    // Has no value until parseCount succeeds, so it is read only after that check.
    long count;
    if (args.has("--block")) {
        if (!parseCount(args.first("--block"), 1, 65536, count))
            return usageError(err, "render", "--block must be 1 to 65536");
        o.block = int(count);
    }
    if (args.has("--rate")) {
        if (!parseNumber(args.first("--rate"), o.sampleRate) || o.sampleRate < 8000.0 || o.sampleRate > 768000.0)
            return usageError(err, "render", "--rate must be 8000 to 768000 Hz");
    }
    if (args.has("--tempo")) {
        if (!parseNumber(args.first("--tempo"), o.tempo) || o.tempo < 1.0 || o.tempo > 999.0)
            return usageError(err, "render", "--tempo must be 1 to 999 BPM");
    }
    if (args.has("--position")) {
        // Written as "not at least 0" so that NaN is refused too: a comparison with NaN is false,
        // and a plain "less than 0" would let it pass.
        if (!parseNumber(args.first("--position"), o.position) || !(o.position >= 0.0) ||
            o.position > HostTransport::kMaxQuarters)
            return usageError(err, "render", "--position must be quarter notes from 0 to " + quarterLimitText());
    }
    if (args.has("--seconds")) {
        if (!parseNumber(args.first("--seconds"), o.seconds) || o.seconds < 0.0 || o.seconds > 86400.0)
            return usageError(err, "render", "--seconds must be 0 to 86400");
    }
    if (args.has("--loop")) {
        std::string l = args.first("--loop");
        auto colon = l.find(':');
        // "4:8" gives a loop from 4 to 8. The test for the missing colon comes first, so the text
        // is not cut at a position that doesn't exist. An end equal to the start is refused as
        // well, since such a loop would have no length.
        if (colon == std::string::npos || !parseNumber(l.substr(0, colon), o.loopStart) ||
            !parseNumber(l.substr(colon + 1), o.loopEnd) || o.loopStart < 0.0 || o.loopEnd <= o.loopStart ||
            o.loopEnd > HostTransport::kMaxQuarters)
            return usageError(err, "render", "--loop takes A:B quarter notes with 0 <= A < B <= " + quarterLimitText());
    }
    RenderSummary summary;
    if (!render(o, err, summary, error))
        return fail(err, error);
    // Rendered to the standard output, the file is all that goes there.
    std::ostream& report = toolcli::reportStream({o.output}, out, err);
    char line[256];
    std::snprintf(line, sizeof line, "%.2f s at %d Hz, %d channel%s, %zu blocks of up to %d frames", summary.seconds,
                  int(summary.sampleRate), summary.channels, summary.channels == 1 ? "" : "s", summary.blocks, o.block);
    report << "rendered " << (o.input.empty() ? std::string("the demo input") : "'" + o.input + "'") << " through "
           << summary.effectName << " to '" << o.output << "': " << line << "\n";
    // A silent render has peak 0, for which the logarithm has no finite value, so it is set to
    // minus infinity directly. A peak of 0.5 gives 20 * log10(0.5), about -6.02 dBFS.
    double peakDb = summary.peak > 0.0f ? 20.0 * std::log10(double(summary.peak)) : -INFINITY;
    std::snprintf(line, sizeof line, "peak %.2f dBFS", peakDb);
    report << line;
    if (summary.midiEvents || summary.midiDropped) {
        report << ", " << summary.midiEvents << " MIDI events delivered";
        if (summary.midiDropped)
            report << ", " << summary.midiDropped << " dropped";
    }
    report << "\n";
    // Dropped events and samples that aren't finite are warnings: the file has been rendered, so
    // the status stays 0. They go to err, apart from the report.
    if (summary.midiDropped)
        err << "morvelin-host: warning: " << summary.midiDropped << " MIDI events dropped (more than "
            << kRenderMidiPerBlock << " in one block)\n";
    if (!summary.finite)
        err << "morvelin-host: warning: the output holds NaN or infinite samples\n";
    return 0;
}

// Sets the seed variable the plug-in's system context reads when an instance is built, for the
// lifetime of the scope; the previous value (or its absence) comes back afterwards.
class SeedScope {
public:
    static constexpr const char* kVariable = "TQ_RANDOM_SEED";
    // An empty seed makes the object inert. A value already in the environment then stays in force
    // for the run.
    explicit SeedScope(const std::string& seed) {
        if (seed.empty())
            return;
        // Copied into a string before setenv, because the pointer from getenv may no longer be
        // valid once the variable is changed.
        const char* old = std::getenv(kVariable);
        mHadOld = old != nullptr;
        if (old)
            mOld = old;
        setenv(kVariable, seed.c_str(), 1);
        mActive = true;
    }
    // Whether the variable existed is kept apart from its text, so a variable that was set but
    // empty comes back empty instead of being removed.
    ~SeedScope() {
        if (!mActive)
            return;
        if (mHadOld)
            setenv(kVariable, mOld.c_str(), 1);
        else
            unsetenv(kVariable);
    }
    // A copy would put the old value back a second time, possibly while the other object still
    // needs the new one.
    SeedScope(const SeedScope&) = delete;
    SeedScope& operator=(const SeedScope&) = delete;

private:
    bool mActive = false, mHadOld = false;
    std::string mOld;
};

// Opens the bundle and builds an instance of its first effect, with the component picked by
// --mono. Errors are printed here, so null means the user has been told already. The bundle goes
// back through the parameter because view still needs its path afterwards.
std::unique_ptr<PluginInstance> freshInstance(const Args& args, std::shared_ptr<Bundle>& bundle, std::ostream& err,
                                              const InstanceSettings& settings = {}) {
    bundle = openBundle(args.has("--bundle") ? args.first("--bundle") : defaultBundle(), err);
    if (!bundle)
        return nullptr;
    size_t component = 0;
    std::string error;
    if (!pickComponent(*bundle, args.has("--mono"), component, error)) {
        fail(err, error);
        return nullptr;
    }
    auto inst = PluginInstance::create(bundle, 0, component, settings, error);
    if (!inst)
        fail(err, error);
    return inst;
}

// Takes the first chunk id the plug-in lists. An empty list is an error here, as there would be
// nothing to save or restore.
bool sessionChunkID(PluginInstance& inst, AAX_CTypeID& id, std::ostream& err) {
    std::vector<AAX_CTypeID> ids;
    std::string error;
    if (!inst.chunkIDs(ids, error)) {
        fail(err, error);
        return false;
    }
    if (ids.empty()) {
        fail(err, "the plug-in keeps no session chunk");
        return false;
    }
    id = ids.front();
    return true;
}

// The file is written only if the plug-in handed over its chunk, so a failed save doesn't touch an
// existing file. Both failures leave their reason in the same error text.
bool saveSession(PluginInstance& inst, AAX_CTypeID id, const std::string& path, std::ostream& report,
                 std::ostream& err) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!inst.saveChunk(id, bytes, error) || !writeFileAtomically(path, bytes, error)) {
        fail(err, error);
        return false;
    }
    report << "saved chunk " << fourCCText(id) << " (" << bytes.size() << " bytes) to '" << path << "'\n";
    return true;
}

// Both forms work on a fresh instance: save writes its chunk to FILE, and restore loads FILE into
// it and may write the result to OUT.
int session(const Args& args, std::ostream& out, std::ostream& err) {
    if (args.words.size() != 2 || (args.words[0] != "save" && args.words[0] != "restore"))
        return usageError(err, "session", "takes save FILE or restore FILE [--save OUT]");
    if (args.words[0] == "save" && args.has("--save"))
        return usageError(err, "session", "--save belongs to session restore");
    const std::string& file = args.words[1];
    // Saved to the standard output, the file is all that goes there.
    std::ostream& report = toolcli::reportStream({args.words[0] == "save" ? file : args.first("--save")}, out, err);
    // For a restore the file is read before the bundle is opened, so a wrong path fails before any
    // plug-in code is loaded.
    std::vector<uint8_t> bytes;
    std::string error;
    if (args.words[0] == "restore" && !readWholeFile(file, bytes, error))
        return fail(err, error);
    std::shared_ptr<Bundle> bundle;
    auto inst = freshInstance(args, bundle, err);
    if (!inst)
        return 1;
    AAX_CTypeID id = 0;
    if (!sessionChunkID(*inst, id, err))
        return 1;
    if (args.words[0] == "save")
        return saveSession(*inst, id, file, report, err) ? 0 : 1;
    // The plug-in tells a refused restore on the main thread: the host's loop turns once after it.
    const bool restored = inst->restoreChunk(id, bytes, error);
    // Runs whether or not the restore worked, which is why the result is held in a variable and
    // tested afterwards.
    platform::runloop::mainQueue().drain();
    if (!restored)
        return fail(err, "'" + file + "': " + error);
    report << "restored " << bytes.size() << " bytes of chunk " << fourCCText(id) << " from '" << file << "'\n";
    // Asks the same instance for its chunk again, so OUT holds the state the plug-in has after the
    // restore and is not a plain copy of FILE.
    if (args.has("--save") && !saveSession(*inst, id, args.first("--save"), report, err))
        return 1;
    return 0;
}

// --zoom: the editor opens at the UI scale stored in its settings, so the host stores the
// asked one for the run ("resizefactor0": the absolute factor in percent, the design size being
// twice the default window) and gives itself a screen the zoomed window fits on. The setting the
// user had is put back afterwards.
class ZoomScope {
public:
    // Create it before the plug-in instance, so that the stored scale is in place by the time the
    // editor reads it, and let it outlive that instance. While inactive it touches neither the
    // settings nor the screen.
    ZoomScope(bool active, double relative) : active(active) {
        if (!active)
            return;
        previous = platform::prefs::getInteger(kDomain, kKey);
        platform::view::mainScreenSize(screenWidth, screenHeight);
        // The stored factor is a percentage of the design size, and zoom 1.0 is half of that size:
        // 1.0 is stored as 50, 2.0 as 100 and 0.9 as 45. Rounding guards against a product just
        // under a whole number being cut down by one.
        platform::prefs::setInteger(kDomain, kKey, std::lround(relative * 50.0));
        // At zoom 2.0 the window is 2002 x 1362, larger than a 1920 x 1080 screen in both
        // directions.
        platform::view::setMainScreenSize(3840, 2160);
    }
    // A key that didn't exist before is removed instead of being given some default, so the run
    // leaves no setting behind.
    ~ZoomScope() {
        if (!active)
            return;
        if (previous)
            platform::prefs::setInteger(kDomain, kKey, *previous);
        else
            platform::prefs::removeKey(kDomain, kKey);
        platform::view::setMainScreenSize(screenWidth, screenHeight);
    }
    ZoomScope(const ZoomScope&) = delete;
    ZoomScope& operator=(const ZoomScope&) = delete;

private:
    static constexpr const char* kDomain = "com.tealquarry.Morvelin";
    static constexpr const char* kKey = "resizefactor0";
    bool active;
    std::optional<long long> previous;
    int screenWidth = 1920, screenHeight = 1080;
};

// The window of the headless editor: the host view, the manual clock of its GUI timer and the
// input it injects.
class HeadlessEditor {
public:
    // Installs the manual clock while the members are being initialised. This works because clock
    // is declared before previousClock and so already exists when its address is passed on. The
    // caller keeps ownership of inst and out, and both must outlive the editor.
    HeadlessEditor(PluginInstance& inst, long tickMs, bool verbose, std::ostream& out, AudioBuffer input)
        : inst(inst), tickMs(tickMs), verbose(verbose), out(out), input(std::move(input)),
          previousClock(platform::runloop::setClock(&clock)) {
        host.setWantsLayer(true);
        inst.setEditLog(verbose);
    }
    // The view is closed first, then the work it posted is run while the host view and the manual
    // clock still exist. The earlier clock goes back last, but before the member clock is
    // destroyed; otherwise the run loop would keep a pointer to a dead object.
    ~HeadlessEditor() {
        inst.closeView();
        platform::runloop::mainQueue().drain();
        platform::runloop::setClock(previousClock);
    }
    HeadlessEditor(const HeadlessEditor&) = delete;
    HeadlessEditor& operator=(const HeadlessEditor&) = delete;

    // Must succeed before steps are run. The host view starts at 1 x 1 and gets its real size
    // here, once the opened view can tell it, and run() derives the scale of the script's
    // coordinates from that width.
    bool open(std::string& error) {
        if (!inst.openView(&host, error))
            return false;
        AAX_Point size;
        if (!inst.viewSize(size, error))
            return false;
        host.setFrame({0, 0, double(size.horz), double(size.vert)});
        platform::runloop::mainQueue().drain();
        return true;
    }
    // One period of the clock, then the view's timer, then what it posted to the main queue.
    bool tick(std::string& error) { return tickBy(tickMs, error); }
    // Audio for the period goes through the plug-in first, so the timer sees what that audio
    // produced. A failed timer call is still followed by the drain and the report, and its result
    // is returned at the end; a failure in play() returns at once, before the clock moves.
    bool tickBy(long ms, std::string& error) {
        if (!play(ms, error))
            return false;
        clock.advance(ms);
        const bool ok = inst.timer(error);
        platform::runloop::mainQueue().drain();
        ++ticks;
        report();
        return ok;
    }
    // The view's timer runs every period while ms pass; a rest shorter than a period passes too.
    bool wait(long ms, std::string& error) {
        // With a 30 ms period, waiting 100 ms makes three ticks and leaves 10 ms. The test for a
        // positive period keeps the loop from running forever on a period of 0.
        for (; ms >= tickMs && tickMs > 0; ms -= tickMs)
            if (!tick(error))
                return false;
        if (ms > 0) {
            if (!play(ms, error))
                return false;
            // The rest moves the clock and has had its audio played, but makes no timer call. The
            // next tick counts a full period from here.
            clock.skip(ms);
        }
        return true;
    }
    // Runs one script step. A wait does its own draining and reporting through tick, and a picture
    // changes nothing in the plug-in, so both return directly; the other kinds share the steps at
    // the end.
    bool run(const ViewStep& step, std::string& error) {
        namespace pv = platform::view;
        // Design pixels to window pixels.
        const double scale = host.frame().width / kDesignWidth;
        // In a window 1001 pixels wide the scale is 0.5, so a click at design point 400, 200 lands
        // at 200, 100. The width is read at each step, so a script stays right after the host view
        // has changed size.
        const pv::Point at{step.x * scale, step.y * scale};
        switch (step.kind) {
        case ViewStep::Kind::kWait: return wait(step.ms, error);
        case ViewStep::Kind::kSet:
            if (!inst.setParameter(step.text, step.value, error))
                return false;
            if (verbose)
                out << "host set " << step.text << " " << step.value << "\n";
            break;
        case ViewStep::Kind::kPng: return snapshot(step.text, error);
        default: injector.play(step, at); break;
        }
        // The queue is emptied first so that work posted by the step is done, then the plug-in's
        // requests are applied, and the edit log is printed last to include what both have caused.
        platform::runloop::mainQueue().drain();
        inst.applyPluginRequests();
        report();
        return true;
    }
    // The plug-in's description of its window, from the first view under the host view that
    // gives one (the frame's view may sit inside a scroll view while the window is zoomed).
    std::string describe() const {
        // Searches level by level, so a view nearer to the host view wins over a deeper one. The
        // list grows while it is walked, hence the index: an insert may move the elements and
        // would break an iterator. Empty text means that no view gave a description.
        std::vector<const platform::view::View*> todo(host.subviews().begin(), host.subviews().end());
        for (std::size_t i = 0; i < todo.size(); ++i) {
            std::string text = todo[i]->debugDescription();
            if (!text.empty())
                return text;
            todo.insert(todo.end(), todo[i]->subviews().begin(), todo[i]->subviews().end());
        }
        return {};
    }
    // A missing description is an error and not an empty file, so the target is left untouched in
    // that case.
    bool dump(const std::string& file, std::string& error) {
        const std::string text = describe();
        if (text.empty()) {
            error = "the plug-in's view gives no description of its window";
            return false;
        }
        return writeFileAtomically(file, std::vector<uint8_t>(text.begin(), text.end()), error);
    }
    bool snapshot(const std::string& file, std::string& error) {
        namespace pv = platform::view;
        // The picture takes the host view's current size, rounded to whole pixels, and draws the
        // layer that the constructor asked for.
        const pv::Rect f = host.frame();
        return pv::Compositor(pv::Compositor::cairoContexts())
            .writePng(*host.layer(), int(std::lround(f.width)), int(std::lround(f.height)), file, &error);
    }
    long tickCount() const { return ticks; }
    // With --verbose: the host's own values of the parameters the plug-in edited, in id order.
    void reportHostValues() {
        if (!verbose)
            return;
        std::vector<std::string> ids(edited.begin(), edited.end());
        // Shorter ids come first and equal lengths are compared as text, which puts numeric ids in
        // number order: "2" before "10", where plain text order would put "10" first.
        std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        for (const std::string& id : ids) {
            double value = 0;
            // An id whose value the host's parameters can't give is left out of the list without a
            // message.
            if (inst.parameters()->GetParameterNormalizedValue(id.c_str(), &value) == AAX_SUCCESS)
                out << "host value " << id << " " << value << "\n";
        }
    }

private:
    // The plug-in's design width, which script coordinates are given in.
    static constexpr double kDesignWidth = 2002;
    // The audio of ms milliseconds through the plug-in, in blocks: the input where it lasts,
    // silence after it (and without one).
    bool play(long ms, std::string& error) {
        // The length in frames may not be whole, so the fraction is carried over to the next call.
        // At 22050 Hz a period of 30 ms is 661.5 frames: the first call plays 661, the next 662,
        // and the audio doesn't drift away from the clock.
        const double rate = inst.settings().sampleRate;
        frameDebt += rate * double(ms) / 1000.0;
        auto frames = static_cast<size_t>(frameDebt);
        frameDebt -= double(frames);
        const auto maxBlock = static_cast<size_t>(inst.settings().maxBlock);
        // Splits the frames into blocks no larger than the instance was set up for: 1323 frames
        // with a limit of 512 go as 512, 512 and 299.
        while (frames > 0) {
            const size_t n = std::min(frames, maxBlock);
            for (int c = 0; c < inst.inputChannels(); ++c) {
                float* in = inst.input(c);
                for (size_t i = 0; i < n; ++i) {
                    const size_t at = played + i;
                    // A plug-in channel beyond the input's last one repeats that last one, so a
                    // mono file feeds both sides of a stereo component. The position is tested
                    // before a sample is read.
                    in[i] = at < input.frames() ? input.at(at, std::min(c, input.channels - 1)) : 0.0f;
                }
            }
            // The processing call is handed to the audio thread object. The lambda refers to n and
            // error in this frame, so run() must not return before the call is over.
            if (!audio.run([&] { return inst.process(int32_t(n), error); }))
                return false;
            // Moves on only after a block has been processed, so the next block continues where
            // this one ended in the input.
            played += n;
            frames -= n;
        }
        return true;
    }
    // With --verbose: the edit gestures and value changes the plug-in posted (the gestures are
    // in the edit log too).
    void report() {
        if (!verbose)
            return;
        // Called to empty the gesture list; the result is dropped, as the lines come from the edit
        // log.
        inst.takeGestures();
        for (const std::string& line : inst.takeEditLog()) {
            out << "plug-in " << line << "\n";
            // The second word of a log line is the parameter id: "set 12 0.5" adds "12". The ids
            // go into a set, so a parameter edited many times is listed once by reportHostValues.
            std::istringstream words(line);
            std::string verb, id;
            if (words >> verb >> id)
                edited.insert(id);
        }
    }

    PluginInstance& inst;
    long tickMs;
    bool verbose;
    std::ostream& out;
    AudioBuffer input;
    // Frames sent through the plug-in so far, which is also the read position in the input. It
    // goes on counting in the silence after the input's end.
    size_t played = 0;
    // The part of a frame still owed from earlier calls of play(); between calls it is below 1.
    double frameDebt = 0;
    // Must stay declared above previousClock, whose initialiser installs it.
    platform::runloop::ManualClock clock;
    platform::runloop::Clock* previousClock;
    // Must stay declared above injector, which is built from it. The size is a placeholder until
    // open() sets the real one.
    platform::view::HostView host{1, 1};
    platform::view::EventInjector injector{host};
    long ticks = 0;
    std::set<std::string> edited;
    AudioThread audio;
};

// Checks the options and reads the script, input and preset before any plug-in is loaded. Then it
// opens the editor, runs the script, makes the extra timer calls and writes the picture and the
// list from the final state.
int view(const Args& args, std::ostream& out, std::ostream& err) {
    if (args.words.size() > 1)
        return usageError(err, "view", "takes one bundle");
    // A copy, so that a bundle given as a word can take the place of --bundle. freshInstance looks
    // at the option alone, so it gets this copy.
    Args a = args;
    if (!args.words.empty())
        a.values["--bundle"] = {args.words[0]};
    long ticks = 1, tickMs = 30;
    if (args.has("--ticks") && !parseCount(args.first("--ticks"), 0, 1000000, ticks))
        return usageError(err, "view", "--ticks must be 0 to 1000000");
    if (args.has("--tick-ms") && !parseCount(args.first("--tick-ms"), 1, 60000, tickMs))
        return usageError(err, "view", "--tick-ms must be 1 to 60000");
    double zoom = 1.0;
    // The limits are written as negated comparisons so that NaN fails them too.
    if (args.has("--zoom") && (!parseNumber(args.first("--zoom"), zoom) || !(zoom >= 0.9) || !(zoom <= 2.0)))
        return usageError(err, "view", "--zoom must be 0.9 to 2.0");
    std::vector<ViewStep> steps;
    // The whole script is parsed up front, so a mistake in its last line is reported before the
    // first step has run.
    if (args.has("--script")) {
        const std::string file = args.first("--script");
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return fail(err, "cannot read the script '" + file + "'");
        std::ostringstream text;
        text << in.rdbuf();
        std::string why;
        if (!platform::view::parseViewScript(text.str(), steps, why))
            return fail(err, "'" + file + "' " + why);
    }
    // A picture or list written to the standard output is all that goes there.
    std::vector<std::string> written{args.first("--png"), args.first("--dump")};
    // Pictures written by script steps count as well: any of them may go to the standard output,
    // and the report must then keep off it.
    for (const ViewStep& step : steps)
        if (step.kind == ViewStep::Kind::kPng)
            written.push_back(step.text);
    std::ostream& report = toolcli::reportStream(written, out, err);
    std::string error;
    AudioBuffer input;
    InstanceSettings settings;
    if (args.has("--in")) {
        if (!readAudioFile(args.first("--in"), input, error))
            return fail(err, error);
        if (input.channels < 1 || input.channels > 2)
            return fail(err, "the input has " + std::to_string(input.channels) + " channels; 1 or 2 are supported");
        // The plug-in runs at the file's own rate, so the samples are passed on without
        // conversion. Without an input the default of InstanceSettings stays.
        settings.sampleRate = input.sampleRate;
    }
    std::vector<uint8_t> preset;
    if (args.has("--preset") && !readWholeFile(args.first("--preset"), preset, error))
        return fail(err, error);
    // Declared before the instance and the editor, so it is destroyed after both and the stored
    // scale holds for the whole life of the view.
    ZoomScope zoomScope(args.has("--zoom"), zoom);
    std::shared_ptr<Bundle> bundle;
    auto inst = freshInstance(a, bundle, err, settings);
    if (!inst)
        return 1;
    // The editor takes its images and fonts from there; without them it would draw blank.
    const std::filesystem::path resources = std::filesystem::path(bundle->path()) / "Contents" / "Resources";
    if (std::error_code ec; !std::filesystem::is_directory(resources, ec))
        return fail(err, "the bundle has no resources: '" + resources.string() + "' is missing");
    // Loaded before the editor exists, so the view opens on the preset's state. As in session, the
    // queue is drained before the result is tested, whatever that result is.
    if (args.has("--preset")) {
        std::vector<AAX_CTypeID> ids;
        if (!inst->chunkIDs(ids, error))
            return fail(err, error);
        if (ids.empty())
            return fail(err, "the plug-in keeps no chunk to load '" + args.first("--preset") + "' into");
        const bool restored = inst->restoreChunk(ids.front(), preset, error);
        platform::runloop::mainQueue().drain();
        if (!restored)
            return fail(err, "'" + args.first("--preset") + "': " + error);
    }
    // Declared after the instance, so it is destroyed first, and its destructor can still close
    // the view on a live instance, also on the early returns below.
    HeadlessEditor editor(*inst, tickMs, args.has("--verbose"), report, std::move(input));
    if (!editor.open(error))
        return fail(err, error);
    for (const ViewStep& step : steps)
        if (!editor.run(step, error))
            return fail(err, "script line " + std::to_string(step.line) + ": " + error);
    // These calls come after the script and on top of those its waits have made. With --ticks 0
    // there are none.
    for (long i = 0; i < ticks; ++i)
        if (!editor.tick(error))
            return fail(err, error);
    editor.reportHostValues();
    // Asked again at the end, because the script may have changed the size of the window since it
    // was opened.
    AAX_Point size;
    if (!inst->viewSize(size, error))
        return fail(err, error);
    report << "view: " << size.horz << " x " << size.vert << " (width x height), timer ran " << ticks << " time"
           << (ticks == 1 ? "" : "s") << "\n";
    if (args.has("--png") && !editor.snapshot(args.first("--png"), error))
        return fail(err, error);
    if (args.has("--dump") && !editor.dump(args.first("--dump"), error))
        return fail(err, error);
    return 0;
}

}  // namespace

// Writes to the streams it is given and returns the exit status instead of ending the process, so
// it can be called from other code as well as from a main function.
int hostMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i)
        rest.emplace_back(argv[i] ? argv[i] : "");
    // Help is looked for in every position before anything else is parsed, so "render --in --help"
    // prints the usage instead of complaining about a missing value.
    for (auto& a : rest) {
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        }
    }
    // Counts only when it stands alone; together with other words it is treated as an unknown
    // command or option.
    if (rest.size() == 1 && rest.front() == "--version") {
        out << "Morvelin " << MORVELIN_VERSION << "\n";
        return 0;
    }
    if (rest.empty())
        return usageError(err, "no command given");
    // The command has to be the first word: with "--mono render" the error names '--mono' as the
    // unknown command.
    std::string command = rest.front();
    rest.erase(rest.begin());
    if (command == "help") {
        out << kUsage;
        return 0;
    }
    Args args;
    std::string error;
    bool ok = false;
    // Each command lists the options it knows, and the rest are refused by parseArgs. A new option
    // has to be added here as well as where it is read; --seed, for one, is not accepted by
    // describe.
    if (command == "describe") {
        ok = parseArgs(rest, {"--bundle"}, {}, args, error);
    } else if (command == "render") {
        ok = parseArgs(rest,
                       {"--bundle", "--in", "--out", "--preset", "--set", "--rate", "--block", "--tempo", "--position",
                        "--loop", "--midi", "--seconds", "--seed"},
                       {"--mono", "--stopped"}, args, error);
    } else if (command == "session") {
        ok = parseArgs(rest, {"--bundle", "--save", "--seed"}, {"--mono"}, args, error);
    } else if (command == "view") {
        ok = parseArgs(
            rest,
            {"--bundle", "--ticks", "--tick-ms", "--png", "--script", "--in", "--preset", "--seed", "--zoom", "--dump"},
            {"--mono", "--verbose"}, args, error);
    } else {
        return usageError(err, "unknown command '" + command + "'");
    }
    if (!ok)
        return usageError(err, command, error);
    std::string seed;
    if (args.has("--seed")) {
        // Stays -1 unless the text starts with a digit. That rules out a sign or leading blanks,
        // which strtoll alone would accept, so "-1" and "+5" are refused.
        long long n = -1;
        const std::string text = args.first("--seed");
        errno = 0;
        char* end = nullptr;
        if (!text.empty() && text[0] >= '0' && text[0] <= '9')
            n = std::strtoll(text.c_str(), &end, 10);
        // An end that is still null means nothing was parsed, so it is tested before it is read.
        // The upper limit is the largest unsigned 32-bit number.
        if (n < 0 || errno != 0 || !end || *end != '\0' || n > 4294967295LL)
            return usageError(err, command, "--seed must be a whole number from 0 to 4294967295");
        // Written anew from the number, so "007" reaches the plug-in as "7" and equal seeds have
        // equal text.
        seed = std::to_string(n);
    }
    // Lives until hostMain returns and so covers the whole command, including the creation of the
    // instance. Without --seed the text is empty and the scope does nothing.
    SeedScope seedScope(seed);
    if (command == "describe")
        return describe(args, out, err);
    if (command == "render")
        return renderCommand(args, out, err);
    if (command == "session")
        return session(args, out, err);
    // The one command left: an unknown word has already been turned away above.
    return view(args, out, err);
}

}  // namespace platform::aaxhost
