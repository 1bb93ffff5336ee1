/*
 * Turns the text of a case list into Case values, and a Case into samples by running the render
 * host as a separate command. loadCases reads the file and hands it to parseCases, which stops at
 * the first bad line. render puts the files a case needs (preset, input WAV, MIDI script) into the
 * work folder, builds one command line around them, runs it and reads the resulting WAV back. The
 * later steps lean on the parser: writeInput indexes and converts the words of c.input without
 * checking them again, so a Case built by hand must keep the same form.
 */
#include "GoldenCase.h"

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"
#include "support/EngineHost.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace golden {

namespace {

constexpr int kRate = 44100;

std::vector<std::string> split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// The name becomes part of file names in the work folder and of the test's name. Since '_' is
// refused here, the test's change of '-' to '_' cannot make two different names equal.
bool validName(const std::string& n) {
    if (n.empty())
        return false;
    for (char ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-')
            return false;
    return true;
}

bool parseNumber(const std::string& text, double& out) {
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so "1.5s" leaves end on the 's' and is
    // refused. An empty text would leave end on the terminator and look complete, hence its own
    // check. On failure out keeps its old value.
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

std::string join(const std::vector<std::string>& words, size_t from = 0) {
    std::string s;
    for (size_t i = from; i < words.size(); ++i)
        s += (s.empty() ? "" : " ") + words[i];
    return s;
}

// A small generator of its own, so the inputs never depend on a library's random numbers.
struct XorShift {
    // The state must not be zero: the shifts and XORs would then give zero for ever.
    uint32_t x;
    float next() {  // uniform in [-1, 1)
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Read as signed, the 32 bits cover both signs, and the factor is 2^-31: a state of
        // 0x40000000 gives 0.5 and 0x80000000 gives -1.
        return float(int32_t(x)) * 4.656612873077393e-10f;
    }
};

}  // namespace

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// On failure cases still holds what was read before the bad line; loadCases clears it for its
// callers.
bool parseCases(const std::string& text, std::vector<Case>& cases, std::string& error) {
    cases.clear();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "cases line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // The comment is cut before the line is split, so a '#' cannot appear in any value, not
        // even inside the about text or a host option.
        const auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        const auto words = split(line);
        if (words.empty())
            continue;
        const std::string& key = words[0];
        if (key == "case") {
            if (words.size() != 2 || !validName(words[1]))
                return fail("case takes one name of letters, digits and '-'");
            // Two cases of one name would write the same files in the work folder and share one
            // golden file.
            for (const Case& c : cases)
                if (c.name == words[1])
                    return fail("case '" + words[1] + "' appears twice");
            cases.push_back(Case{});
            cases.back().name = words[1];
            continue;
        }
        if (cases.empty())
            return fail("'" + key + "' before the first case");
        Case& c = cases.back();
        double v = 0.0;
        if (key == "about") {
            c.about = join(words, 1);
        } else if (key == "seed") {
            // The upper bound is the largest uint32_t, which keeps the cast below defined; the
            // floor test refuses a seed such as 1.5 instead of cutting it to 1.
            if (words.size() != 2 || !parseNumber(words[1], v) || v < 0 || v > 4294967295.0 || v != std::floor(v))
                return fail("seed takes a whole number");
            c.seed = uint32_t(v);
        } else if (key == "seconds") {
            if (words.size() != 2 || !parseNumber(words[1], v) || v <= 0 || v > 10)
                return fail("seconds takes 0 to 10");
            c.seconds = v;
        } else if (key == "input") {
            const bool ok = (words.size() == 2 && (words[1] == "demo" || words[1] == "silence")) ||
                            (words.size() == 3 && words[1] == "noise" && parseNumber(words[2], v) && v >= 0) ||
                            (words.size() == 3 && words[1] == "tone" && parseNumber(words[2], v) && v > 0 && v < 20000);
            if (!ok)
                return fail("input takes demo, silence, noise SEED or tone HZ");
            // The key is dropped, so front() is the kind and element 1, if there is one, its
            // number. A second input line replaces the first, while preset, host and midi lines
            // add up.
            c.input.assign(words.begin() + 1, words.end());
        } else if (key == "preset") {
            c.preset.insert(c.preset.end(), words.begin() + 1, words.end());
        } else if (key == "host") {
            c.host.insert(c.host.end(), words.begin() + 1, words.end());
        } else if (key == "midi") {
            if (words.size() < 4)
                return fail("midi takes SECONDS KIND CHANNEL VALUES");
            c.midi.push_back(join(words, 1));
        } else {
            return fail("unknown key '" + key + "'");
        }
    }
    return true;
}

// An empty result with an error means the file could not be read or parsed. A readable file
// without cases also gives an empty result, but leaves error as it was.
std::vector<Case> loadCases(const fs::path& file, std::string& error) {
    std::vector<Case> cases;
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return cases;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!parseCases(text.str(), cases, error))
        cases.clear();
    return cases;
}

std::vector<std::string> describe(const Case& c) {
    std::vector<std::string> lines;
    lines.push_back("Golden render \"" + c.name + "\" (tests/golden/cases.txt): " + c.about);
    // to_string writes six decimals and four characters are kept: 1.5 becomes "1.50" and 10
    // becomes "10.0". This text is part of the golden file, so a change to its wording makes an
    // update rewrite that file even when the samples are the same.
    lines.push_back("seed " + std::to_string(c.seed) + ", " + std::to_string(c.seconds).substr(0, 4) + " s, input " +
                    join(c.input));
    lines.push_back(
        "Rewritten by scripts/golden --update; an update is a reviewed change that says why the sound changed.");
    return lines;
}

bool writePreset(const Case& c, const fs::path& file, std::string& error) {
    TQAppData app{"1.0.0.000", 9, "Morvelin"};
    TQLIB::init(app);
    // The override is static, so it is set just before the engine is made and cleared straight
    // after; otherwise it would still be set for engines made later in this process.
    TQUniClient::seedOverride = c.seed;
    std::unique_ptr<TQUniClient> e = tqtest::newEngine();
    TQUniClient::seedOverride.reset();
    std::vector<float> l(512, 0.0f), r(512, 0.0f);
    // Tokens act in the order they are written, so a run=S processes with the parameters and
    // bindings set before it and not with those after it.
    for (const std::string& token : c.preset) {
        const auto eq = token.find('=');
        if (eq == std::string::npos) {
            error = "preset token '" + token + "' is not ID=VALUE, cc:N=ID or run=S";
            return false;
        }
        const std::string left = token.substr(0, eq), right = token.substr(eq + 1);
        double a = 0.0, b = 0.0;
        // A run outside 0 to 10 does not match here, fails the two number branches as well and
        // ends in the error below.
        if (left == "run" && parseNumber(right, b) && b >= 0 && b <= 10) {
            // run=0.5 is 22050 samples: 43 full blocks of 512 and a last one of 34. run=0
            // processes nothing.
            const long samples = std::lround(b * kRate);
            for (long done = 0; done < samples; done += 512) {
                const int n = int(std::min<long>(512, samples - done));
                float* io[2] = {l.data(), r.data()};
                // The engine gets the same buffers for input and output, so each block must be
                // silenced again or the last block's output would be fed back in.
                std::fill(l.begin(), l.end(), 0.0f);
                std::fill(r.begin(), r.end(), 0.0f);
                e->processReplacing(io, io, n);
            }
        } else if (left.rfind("cc:", 0) == 0 && parseNumber(left.substr(3), a) && a >= 0 && a <= 127 &&
                   parseNumber(right, b) && b >= 0 && b <= kTQHighestParamIndex) {
            e->controllerMap[int(a)].push_back(intshort{int16_t(b), 0});
        } else if (parseNumber(left, a) && a >= 0 && a <= kTQHighestParamIndex && a == std::floor(a) &&
                   parseNumber(right, b)) {
            e->setParameter(int(a), float(b));
        } else {
            error = "preset token '" + token + "' is not ID=VALUE, cc:N=ID or run=S";
            return false;
        }
    }
    if (!e->save(file.c_str(), 0)) {
        error = "cannot write the preset " + file.string();
        return false;
    }
    return true;
}

// "demo" has no samples here and ends in the error below; render does not call this function for
// it. For "silence" the zeros from assign are already the result.
bool writeInput(const Case& c, const fs::path& file, std::string& error) {
    Audio a;
    a.channels = 2;
    a.rate = kRate;
    const size_t frames = size_t(std::lround(c.seconds * kRate));
    a.samples.assign(frames * 2, 0.0f);
    const std::string& kind = c.input.front();
    if (kind == "noise") {
        // A bed of noise and a low tone, and every quarter second a burst: 80 ms of a decaying tone
        // (400, 1000, 200, 2000 Hz in turn) with noise, a clear transient for the detector.
        XorShift g{uint32_t(std::atof(c.input[1].c_str())) * 2654435761u + 1u};
        // At 44100 Hz a period is 11025 frames and a burst is its first 3528.
        const size_t period = kRate / 4, burst = size_t(0.08 * kRate);
        const float tones[4] = {400.0f, 1000.0f, 200.0f, 2000.0f};
        for (size_t n = 0; n < frames; ++n) {
            const size_t k = n % period;
            // The bed draws one random number per frame and a burst frame draws a second. Any
            // change to the number or order of draws shifts all the noise after it and so changes
            // the golden hashes.
            const float bed = 0.1f * g.next() + 0.15f * std::sin(6.2831855f * 220.0f * float(n) / float(kRate));
            float hit = 0.0f;
            if (k < burst) {
                // The envelope falls in a line from 1 towards 0 and is squared below: halfway, at
                // k = 1764, e is 0.5 and the burst is at a quarter of its level.
                const float e = 1.0f - float(k) / float(burst);
                const float f = tones[(n / period) % 4];
                hit = e * e * (0.6f * std::sin(6.2831855f * f * float(k) / float(kRate)) + 0.2f * g.next());
            }
            a.samples[2 * n] = bed + hit;
            // The bed is slightly quieter on the right, so the two channels differ even between
            // bursts.
            a.samples[2 * n + 1] = 0.9f * bed + hit;
        }
    } else if (kind == "tone") {
        // A loud sine with a slow tremolo (3 Hz, 0.35 to 0.7).
        const float hz = float(std::atof(c.input[1].c_str()));
        for (size_t n = 0; n < frames; ++n) {
            const float t = float(n) / float(kRate);
            const float v = (0.525f + 0.175f * std::sin(6.2831855f * 3.0f * t)) * std::sin(6.2831855f * hz * t);
            a.samples[2 * n] = v;
            a.samples[2 * n + 1] = v;
        }
    } else if (kind != "silence") {
        error = "no input of kind " + kind;
        return false;
    }
    return writeWav(file, a, error);
}

bool readWav(const fs::path& file, Audio& out, std::string& error) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f) {
        error = "cannot read " + file.string();
        return false;
    }
    out.channels = info.channels;
    out.rate = info.samplerate;
    out.samples.assign(size_t(info.frames) * size_t(info.channels), 0.0f);
    const sf_count_t got = sf_readf_float(f, out.samples.data(), info.frames);
    sf_close(f);
    // The buffer was sized from the header, so a short read would leave zeros at its end that look
    // like real silence.
    if (got != info.frames) {
        error = file.string() + " ends early";
        return false;
    }
    return true;
}

bool writeWav(const fs::path& file, const Audio& a, std::string& error) {
    SF_INFO info{};
    info.channels = a.channels;
    info.samplerate = a.rate;
    // Float samples are stored bit for bit, which lets a WAV written here and read back give the
    // same sampleHash.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f) {
        error = "cannot write " + file.string();
        return false;
    }
    // libsndfile adds a PEAK chunk to float WAVs by default, and that chunk carries a time stamp,
    // so equal samples would give different files. The command has to come before the first write.
    sf_command(f, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    const sf_count_t n = sf_writef_float(f, a.samples.data(), sf_count_t(a.frames()));
    sf_close(f);
    if (n != sf_count_t(a.frames())) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

bool render(const Case& c, const Tools& tools, const fs::path& work, Audio& out, std::string& error) {
    // The environment goes in unquoted, so the shell splits it into the separate NAME=VALUE words
    // that env expects. The paths are quoted to stay one word each.
    std::string cmd = (c.environment.empty() ? "" : "env " + c.environment + " ") +
                      tqtest::shellQuote(tools.host.string()) + " render --bundle " +
                      tqtest::shellQuote(tools.bundle.string()) +
                      (c.seedOption ? " --seed " + std::to_string(c.seed) : std::string()) + " --seconds " +
                      std::to_string(c.seconds);
    if (!c.preset.empty()) {
        const fs::path preset = work / (c.name + ".tqpe");
        if (!writePreset(c, preset, error))
            return false;
        cmd += " --preset " + tqtest::shellQuote(preset.string());
    }
    if (c.input.front() != "demo") {
        const fs::path input = work / (c.name + ".in.wav");
        if (!writeInput(c, input, error))
            return false;
        cmd += " --in " + tqtest::shellQuote(input.string());
    }
    if (!c.midi.empty()) {
        const fs::path script = work / (c.name + ".midi");
        std::string text;
        for (const std::string& m : c.midi)
            text += m + "\n";
        tqtest::writeFile(script, text);
        cmd += " --midi " + tqtest::shellQuote(script.string());
    }
    // Each stored word is quoted by itself and reaches the host as one argument, so an option and
    // its value must be separate words in the case.
    for (const std::string& h : c.host)
        cmd += " " + tqtest::shellQuote(h);
    const fs::path wav = work / (c.name + ".wav");
    // Error output is merged into the captured text, so the failure message below can show what
    // the host printed.
    cmd += " --out " + tqtest::shellQuote(wav.string()) + " 2>&1";
    const tqtest::CommandResult r = tqtest::runCommand(cmd);
    if (r.exitCode != 0) {
        error = "morvelin-host failed (" + std::to_string(r.exitCode) + "): " + r.out + "\ncommand: " + cmd;
        return false;
    }
    return readWav(wav, out, error);
}

}  // namespace golden
