// libFuzzer entry point of the views: each input picks one tq-gallery scene (or the plug-in's
// editor window), a window size, a few of the scene's named options, and then a run of input
// events that the window takes as the window system would give them: presses with any modifier,
// drags, releases, wheel turns, keys, drops of good and hostile files, waits on the manual clock
// and paints. Every event runs under a watchdog: one that hangs (busy for more than
// VIEW_FUZZ_EVENT_SECONDS of processor time, default 10, or without progress for that long, as on
// a pipe) is reported with its number and its script line, and the process aborts there.
// Built with clang and -DTQ_FUZZ=ON (target view_fuzz), run by scripts/fuzz.
//
// The input is read from its front, one byte or two at a time (a finished input reads as zeros):
//   target   a byte: 224 and up the editor window, else the scene of that number (modulo the
//            number of scenes)
//   size     a scene: a byte, 0 its own size, 1 tiny (two bytes, 1 to 16 each), 2 small (two
//            bytes, 1 to 256), 3 any (two words, 1 to 1200 by 1 to 900). The editor: a byte for
//            the zoom, one for the screen's size and one for the page shown first
//   options  a byte, how many (0 to 3); each a byte for which option and what its value needs
//   events   up to 64: a byte for the kind, then what it needs (see nextEvent)
// With VIEW_FUZZ_PRINT set, each input is printed as a tq-gallery command line (the editor: the
// zoom, screen and page) and its script, before it runs. With VIEW_FUZZ_SEEDS=<folder> set, the
// program writes its seeds there and exits: every scene at its own size and in a tiny window with
// a gesture, a wheel turn, keys and a drop; the editor on each of its pages.
#include <cairo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <ctime>
#include <vector>

#include "Platform/aaxhost/AudioThread.h"
#include "Platform/dialogs/Dialogs.h"
#include "Platform/graphics/Bundle.h"
#include "Platform/notify/Notify.h"
#include "Platform/prefs/Prefs.h"
#include "Platform/runloop/Clock.h"
#include "Platform/runloop/MainQueue.h"
#include "Platform/runloop/Sleeper.h"
#include "Platform/view/Compositor.h"
#include "Platform/view/Cursor.h"
#include "Platform/view/EventInjector.h"
#include "Platform/view/HostView.h"
#include "Platform/view/Screen.h"
#include "Platform/view/ViewScript.h"
#include "Platform/view/Workspace.h"
#include "Plugin/editor/TQBitmapFactory.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"
#include "gui/TQColours.h"
#include "gui/TQOptionMenu.h"
#include "support/EngineHost.h"
#include "support/FoundationReset.h"
#include "tools/tq-gallery/Player.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"
#include "vstgui/CBitmap.h"

namespace fs = std::filesystem;
namespace pv = platform::view;

namespace {

constexpr int kMaxEvents = 64;
constexpr int kEditorChoice = 224;  // a target byte from here on picks the editor
constexpr long kTickMs = 30;
constexpr double kRate = 22050.0;
constexpr int kBlock = 256;

// ---- the input

class Input {
public:
    Input(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool done() const { return at >= size; }
    unsigned byte() { return at < size ? data[at++] : 0u; }
    unsigned word() {
        const unsigned lo = byte();
        return lo | byte() << 8;
    }
    unsigned below(unsigned count) { return count == 0 ? 0 : count <= 256 ? byte() % count : word() % count; }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

Input* current = nullptr;  // the input being played: dialogs and alerts answer from it

// ---- the watchdog

// Aborts the process when an armed event hangs: when it keeps the processor busy for more than
// the limit, or when the process makes no progress (uses under a hundredth of the limit in
// processor time) for the limit in wall time, as while waiting on a pipe. Processor time, not
// the clock, so that a machine busy with other work does not make a slow event a finding. The
// main thread is sent SIGABRT so that the report shows where it hangs; should that not end it,
// the watchdog aborts itself.
class Watchdog {
public:
    explicit Watchdog(double seconds) : limit(seconds), main(pthread_self()) {
        std::thread([this] { loop(); }).detach();
    }
    void arm(std::string what) {
        std::lock_guard<std::mutex> lock(mutex);
        text = std::move(what);
        armedAt = processorSeconds();
        progressAt = armedAt;
        progressSince = std::chrono::steady_clock::now();
        armed = true;
        wake.notify_all();
    }
    void disarm() {
        std::lock_guard<std::mutex> lock(mutex);
        armed = false;
    }

private:
    static double processorSeconds() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    void loop() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (!armed) {
                wake.wait(lock);
                continue;
            }
            wake.wait_for(lock, std::chrono::milliseconds(250));
            if (!armed)
                continue;
            const double used = processorSeconds();
            const auto now = std::chrono::steady_clock::now();
            if (used - progressAt >= limit / 100) {
                progressAt = used;
                progressSince = now;
            }
            const double stalled = std::chrono::duration<double>(now - progressSince).count();
            if (used - armedAt > limit || stalled > limit) {
                std::fprintf(
                    stderr, "view_fuzz: %s %s %g s\n", text.c_str(),
                    stalled > limit ? "waited without progress for more than" : "kept the processor busy for more than",
                    limit);
                std::fflush(stderr);
                pthread_kill(main, SIGABRT);
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::seconds(5));
                std::abort();
            }
        }
    }

    double limit;
    pthread_t main;
    std::mutex mutex;
    std::condition_variable wake;
    double armedAt = 0, progressAt = 0;
    std::chrono::steady_clock::time_point progressSince;
    std::string text;
    bool armed = false;
};

Watchdog* watchdog = nullptr;

struct Guarded {
    explicit Guarded(std::string what) { watchdog->arm(std::move(what)); }
    ~Guarded() { watchdog->disarm(); }
};

// ---- the scratch folder: good and hostile files

fs::path scratch;
std::vector<std::string> dropFiles;  // what drops and open panels hand over
bool printing = false;

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

template <class T>
void put(std::string& s, T v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames,
                uint32_t claimedData = 0) {
    const uint32_t align = channels * bits / 8u;
    std::string data;
    for (uint32_t i = 0; i < frames * align; ++i)
        data.push_back(char((i * 73u + (i >> 3) * 29u) & 255u));
    if (bits == 16)
        for (uint32_t i = 0; i + 1 < data.size(); i += 2) {
            const auto v = int16_t(9000.0 * std::sin(double(i / 2) * 0.07));
            std::memcpy(&data[i], &v, 2);
        }
    std::string fmt;
    put<uint16_t>(fmt, format);
    put<uint16_t>(fmt, channels);
    put<uint32_t>(fmt, rate);
    put<uint32_t>(fmt, rate * align);
    put<uint16_t>(fmt, uint16_t(align));
    put<uint16_t>(fmt, bits);
    std::string body = "WAVEfmt ";
    put<uint32_t>(body, uint32_t(fmt.size()));
    body += fmt + "data";
    put<uint32_t>(body, claimedData ? claimedData : uint32_t(data.size()));
    body += data;
    std::string out = "RIFF";
    put<uint32_t>(out, uint32_t(body.size()));
    return out + body;
}

std::string aiff() {
    auto be16 = [](std::string& s, uint16_t v) {
        s.push_back(char(v >> 8));
        s.push_back(char(v));
    };
    auto be32 = [&](std::string& s, uint32_t v) {
        be16(s, uint16_t(v >> 16));
        be16(s, uint16_t(v));
    };
    std::string comm;
    be16(comm, 1);
    be32(comm, 400);
    be16(comm, 16);
    // 22050 as an 80-bit extended number.
    be16(comm, 0x3FFF + 14);
    be32(comm, 22050u << 17);
    be32(comm, 0);
    std::string ssnd;
    be32(ssnd, 0);
    be32(ssnd, 0);
    for (int i = 0; i < 400; ++i)
        be16(ssnd, uint16_t(int16_t(7000.0 * std::sin(i * 0.05))));
    std::string body = "AIFFCOMM";
    be32(body, uint32_t(comm.size()));
    body += comm + "SSND";
    be32(body, uint32_t(ssnd.size()));
    body += ssnd;
    std::string out = "FORM";
    be32(out, uint32_t(body.size()));
    return out + body;
}

std::string midiFile(bool cut) {
    std::string track;
    const unsigned char events[] = {0x00, 0x90, 60,   100,  0x60, 0x80, 60,   0,    0x00, 0x90,
                                    64,   90,   0x60, 0x80, 64,   0,    0x00, 0xFF, 0x2F, 0};
    track.assign(reinterpret_cast<const char*>(events), sizeof events);
    std::string out("MThd\0\0\0\6\0\0\0\1\0\x60MTrk", 18);
    const uint32_t n = cut ? 4000u : uint32_t(track.size());
    out.push_back(char(n >> 24));
    out.push_back(char(n >> 16));
    out.push_back(char(n >> 8));
    out.push_back(char(n));
    return out + (cut ? track.substr(0, 7) : track);
}

std::string garbage(size_t n, uint32_t seed) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.push_back(char(seed >> 24));
    }
    return s;
}

void makeFiles(const std::string& presetChunk) {
    const fs::path d = scratch / "files";
    fs::create_directories(d);
    auto add = [&](const std::string& name) {
        dropFiles.push_back((d / name).string());
        return d / name;
    };
    // Good ones.
    writeBytes(add("tone.wav"), wav(1, 1, 22050, 16, 2205));
    writeBytes(add("stereo.wav"), wav(1, 2, 44100, 16, 3000));
    writeBytes(add("float.wav"), wav(3, 1, 48000, 32, 500));
    writeBytes(add("loop.aif"), aiff());
    writeBytes(add("preset.tqpe"), presetChunk);
    writeBytes(add("song.mid"), midiFile(false));
    // Hostile ones.
    writeBytes(add("cut.wav"), wav(1, 2, 44100, 16, 3000).substr(0, 60));
    writeBytes(add("huge.wav"), wav(1, 2, 44100, 16, 8, 0xFFFFFFF0u));
    writeBytes(add("norate.wav"), wav(1, 1, 0, 16, 100));
    writeBytes(add("channels.wav"), wav(1, 65535, 44100, 16, 1));
    writeBytes(add("garbage.wav"), garbage(300, 7));
    writeBytes(add("empty.wav"), "");
    writeBytes(add("garbage.tqpe"), garbage(500, 11));
    writeBytes(add("cut.tqpe"), presetChunk.substr(0, presetChunk.size() / 2));
    writeBytes(add("cut.mid"), midiFile(true));
    writeBytes(add("notes.txt"), "not audio\n");
    writeBytes(add("bad\xff\xfename.wav"), wav(1, 1, 22050, 16, 100));
    writeBytes(add(std::string(200, 'l') + ".wav"), wav(1, 1, 22050, 16, 100));
    fs::create_directories(add("folder.wav") / "inner");
    writeBytes(d / "folder.wav" / "inner.wav", wav(1, 1, 22050, 16, 100));
    add("missing.wav");
    mkfifo(add("pipe.wav").c_str(), 0600);
    mkfifo(add("pipe.tqpe").c_str(), 0600);
    std::error_code ec;
    fs::create_symlink(d / "selfloop.wav", add("selfloop.wav"), ec);
    dropFiles.push_back("relative.wav");
    dropFiles.push_back("");
}

// Fresh folders for every input: home, preferences, snapshots and the save targets. (The working
// folder stays where the fuzzer was started: scripts/fuzz starts it in a folder of its own.)
void freshFolders() {
    std::error_code ec;
    for (const char* sub : {"home", "prefs", "config", "work", "saved"}) {
        fs::remove_all(scratch / sub, ec);
        fs::create_directories(scratch / sub, ec);
    }
    writeBytes(scratch / "saved" / "exists.tqpe", "old");
    fs::create_directories(scratch / "saved" / "folder.tqpe", ec);
    mkfifo((scratch / "saved" / "pipe.tqpe").c_str(), 0600);
}

// The process-wide state of the library as loaded, put back before every input (as the tests'
// support does before every test), so that an input plays the same on its own as in a run.
std::array<VSTGUI::CColor, kTQNumColours> loadedColours;

void resetProcessState() {
    tqtest::resetFoundation();
    for (int i = 0; i < kTQNumColours; ++i)
        TQLIB::setTQColor(TQColours(i), loadedColours[size_t(i)]);
    TQOptionMenu::forgetWheelSteps();
    pv::setMainScreenSize(1920, 1080);
    pv::setCursor(pv::CursorType::kArrow);
}

// ---- dialogs, alerts and the desktop answer from the input

class Panels : public platform::dialogs::Backend {
public:
    platform::dialogs::Answer run(const platform::dialogs::Request& request) override {
        const unsigned b = current ? current->byte() : 0;
        if (printing)
            std::fprintf(stderr, "# a panel '%s' answered by byte %u\n", request.title.c_str(), b);
        if (b % 4 == 0)
            return std::nullopt;
        if (request.style == platform::dialogs::Style::save) {
            static const char* const targets[] = {"new.tqpe", "exists.tqpe", "folder.tqpe", "pipe.tqpe",
                                                  "nofolder/x.tqpe"};
            return std::vector<std::string>{(scratch / "saved" / targets[b / 4 % 5]).string()};
        }
        if (request.style == platform::dialogs::Style::chooseFolder)
            return std::vector<std::string>{(b / 4 % 2 ? scratch / "files" : scratch / "saved").string()};
        return std::vector<std::string>{dropFiles[b / 4 % dropFiles.size()]};
    }
};

class Alerts : public platform::notify::Backend {
public:
    int show(const platform::notify::Call& call) override {
        const unsigned b = current ? current->byte() : 0;
        if (printing)
            std::fprintf(stderr, "# a message '%s' answered by byte %u\n", call.text.c_str(), b);
        return call.buttons.empty() ? 0 : int(b % call.buttons.size());
    }
};

// ---- events

// A number with two decimals (the script's text reads back the same value).
double hundredths(double v) { return std::round(v * 100.0) / 100.0; }

std::string number(double v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", v);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

// In the window mostly, around it sometimes, now and then far outside or on an edge.
double coordinate(Input& in, double extent) {
    const unsigned mode = in.byte();
    const double f = in.word() / 65535.0;
    if (mode < 200)
        return hundredths(f * extent);
    if (mode < 240)
        return hundredths(-64.0 + f * (extent + 128.0));
    const double edges[] = {-8000, -1, -0.5, -0.01, 0.01, 0.5, extent - 0.01, extent, extent + 0.5, 8000};
    return hundredths(edges[unsigned(f * 65535.0) % 10]);
}

std::string modifiers(unsigned bits) {
    std::string s;
    if (bits & 1)
        s += " shift";
    if (bits & 2)
        s += " cmd";
    if (bits & 4)
        s += " ctrl";
    if (bits & 8)
        s += " alt";
    return s;
}

// The next event as script lines (a gesture is a press, moves and a release).
std::vector<std::string> nextEvent(Input& in, double w, double h, const std::string& shot) {
    auto at = [&] {
        const double x = coordinate(in, w);
        return number(x) + " " + number(coordinate(in, h));
    };
    const unsigned kind = in.byte() % 16;
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3: {
        const std::string where = at();
        return {"move " + where + modifiers(in.byte())};
    }
    case 4:
    case 5: {
        const std::string where = at();
        const unsigned bits = in.byte();
        return {"down " + where + (bits & 16 ? " right" : "") + modifiers(bits) + (bits & 32 ? " double" : "")};
    }
    case 6:
    case 7: {
        const std::string where = at();
        return {"up " + where + (in.byte() & 1 ? " right" : "")};
    }
    case 8: {
        const std::string where = at();
        const unsigned mode = in.byte();
        const int a = int(in.byte()) - 128, b = int(in.byte()) - 128;
        double dx = 0, dy = 0;
        switch (mode % 4) {
        case 0: dy = a % 4; break;
        case 1: dx = a / 100.0, dy = b / 100.0; break;
        case 2: dx = a % 2 * 120.0, dy = b * 4.0; break;
        default: dx = a / 4.0, dy = b / 4.0; break;
        }
        return {"wheel " + where + " " + number(dx) + " " + number(dy) + (mode & 4 ? " shift" : "")};
    }
    case 9:
    case 10: {
        static const char* const names[] = {"return", "escape", "tab", "space", "delete", "left", "right",
                                            "up",     "down",   "a",   "z",     "c",      "v",    "x",
                                            "0",      "1",      "9",   "-",     "+",      ".",    ","};
        const unsigned n = in.byte();
        const unsigned bits = in.byte();
        std::string name;
        if (n < 200)
            name = names[n % (sizeof names / sizeof names[0])];
        else
            name = std::string(1, char(33 + (n - 200) % 94));
        return {"key " + name + modifiers(bits)};
    }
    case 11: {
        const std::string where = at();
        std::string line = "drop " + where;
        const unsigned count = 1 + in.byte() % 3;
        for (unsigned i = 0; i < count; ++i) {
            const std::string& p = dropFiles[in.byte() % dropFiles.size()];
            if (!p.empty())
                line += " " + p;
        }
        if (line == "drop " + where)
            line += " " + dropFiles[0];
        return {line};
    }
    case 12: return {"wait " + std::to_string(in.byte() * 4)};
    case 13: return {"png " + shot};
    case 14: {
        // A gesture: a press, up to eight moves on a line with one set of modifiers, a release.
        const double x0 = coordinate(in, w), y0 = coordinate(in, h);
        const double x1 = coordinate(in, w), y1 = coordinate(in, h);
        const unsigned bits = in.byte();
        const unsigned moves = 1 + bits / 32 % 8;
        std::vector<std::string> lines;
        lines.push_back("down " + number(x0) + " " + number(y0) + (bits & 16 ? " right" : "") + modifiers(bits));
        for (unsigned i = 1; i <= moves; ++i) {
            const double t = double(i) / moves;
            lines.push_back("move " + number(hundredths(x0 + (x1 - x0) * t)) + " " +
                            number(hundredths(y0 + (y1 - y0) * t)) + modifiers(bits));
        }
        lines.push_back("up " + number(x1) + " " + number(y1) + (bits & 16 ? " right" : ""));
        return lines;
    }
    default: return {"wait " + std::to_string(kTickMs)};
    }
}

// The events of the rest of the input. An input costs a bounded time: after `paints` snapshots
// a snapshot is one timer period, and the waits stop at 3 s in all.
std::vector<std::string> nextScript(Input& in, double w, double h, const std::string& shot, int paints) {
    std::vector<std::string> script;
    long waited = 0;
    for (int i = 0; i < kMaxEvents && !in.done(); ++i)
        for (std::string& line : nextEvent(in, w, h, shot)) {
            if (line.rfind("png ", 0) == 0 && paints-- <= 0)
                line = "wait " + std::to_string(kTickMs);
            if (line.rfind("wait ", 0) == 0) {
                const long ms = std::min(std::stol(line.substr(5)), std::max(0L, 3000 - waited));
                waited += ms;
                line = "wait " + std::to_string(ms);
            }
            script.push_back(std::move(line));
        }
    return script;
}

// ---- the scenes' options

std::vector<std::string> split(const std::string& s, char c) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream words(s);
    while (std::getline(words, part, c))
        out.push_back(part);
    return out;
}

std::string numberValue(Input& in) {
    const unsigned kind = in.byte() % 8;
    switch (kind) {
    case 0: return std::to_string(in.byte() % 17);
    case 1: return std::to_string(in.byte());
    case 2: return number(in.byte() / 255.0);
    case 3: {
        static const char* const edges[] = {"-1", "0", "1", "2", "3", "255", "256", "4096", "65536", "1e9", "-1e9"};
        return edges[in.byte() % 11];
    }
    case 4: return number(in.byte() / 64.0 - 2.0);
    case 5: {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", in.word());
        return text;
    }
    default: return std::to_string(in.word());
    }
}

// A value for the option, shaped by its placeholder: a word of "a|b|c", a file for PATH, names
// for NAME,..., else numbers: as many as the placeholder has, or a few groups of them for "...".
std::string optionValue(Input& in, const gallery::SceneOption& option) {
    const std::string& p = option.value;
    if (p.find('|') != std::string::npos) {
        const std::vector<std::string> words = split(p, '|');
        const unsigned i = in.byte() % (words.size() + 1);
        return i < words.size() ? words[i] : "none";
    }
    if (p == "PATH")
        return dropFiles[in.byte() % dropFiles.size()];
    if (p.rfind("NAME", 0) == 0) {
        static const char* const names[] = {"Pad", "Drums", "Bass", "Atmo", "x", "Lead", "FX"};
        std::string out;
        for (unsigned i = 0, n = 1 + in.byte() % 3; i < n; ++i)
            out += (i ? "," : "") + std::string(names[in.byte() % 7]);
        return out;
    }
    std::vector<std::string> parts = split(p, ',');
    const bool more = !parts.empty() && parts.back() == "...";
    if (more)
        parts.pop_back();
    size_t count = parts.size();
    if (more) {
        // "V,V,..." repeats one; "X,Y,..." and "X1,Y1,X2,Y2,..." repeat their group.
        const size_t group = count >= 2 && parts[0] == parts[1] ? 1 : count;
        count = group * (1 + in.byte() % 8);
    }
    const bool ranges = p.find('-') != std::string::npos;
    std::string out;
    for (size_t i = 0; i < std::max<size_t>(count, 1); ++i) {
        out += i ? "," : "";
        out += numberValue(in);
        if (ranges)
            out += "-" + numberValue(in);
    }
    return out;
}

// ---- a scene of the gallery

void runScene(const gallery::SceneInfo& info, Input& in) {
    int w = info.width, h = info.height;
    switch (in.byte() % 4) {
    case 1:
        w = 1 + int(in.byte() % 16);
        h = 1 + int(in.byte() % 16);
        break;
    case 2:
        w = 1 + int(in.byte());
        h = 1 + int(in.byte());
        break;
    case 3:
        w = 1 + int(in.word() % 1200);
        h = 1 + int(in.word() % 900);
        break;
    default: break;
    }
    gallery::SceneOptions options;
    std::string command = "tq-gallery " + info.name + " --size " + std::to_string(w) + "x" + std::to_string(h);
    const unsigned n = in.byte() % 4;
    for (unsigned i = 0; i < n && !info.options.empty(); ++i) {
        const gallery::SceneOption& o = info.options[in.byte() % info.options.size()];
        const std::string value = o.value.empty() ? std::string() : optionValue(in, o);
        options.set(o.name, value);
        command += " " + o.name + (o.value.empty() ? "" : " '" + value + "'");
    }
    const std::string shot = (scratch / "work" / "shot.png").string();
    const std::vector<std::string> script = nextScript(in, w, h, shot, 8);
    if (printing) {
        std::fprintf(stderr, "%s --png out.png --script script.txt\n", command.c_str());
        for (const std::string& line : script)
            std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::unique_ptr<gallery::Scene> scene = info.make();
    std::string why;
    std::unique_ptr<gallery::Stage> stage;
    {
        Guarded g("building " + command);
        stage = std::make_unique<gallery::Stage>(w, h, kTickMs, nullptr);
        if (!scene->build(*stage, options, why))
            return;
        stage->display();
    }
    gallery::Player player(*stage);
    for (size_t i = 0; i < script.size(); ++i) {
        std::vector<pv::ViewStep> steps;
        if (!pv::parseViewScript(script[i], steps, why) || steps.size() != 1) {
            std::fprintf(stderr, "view_fuzz: a line of its own script does not read: '%s': %s\n", script[i].c_str(),
                         why.c_str());
            std::abort();
        }
        Guarded g("event " + std::to_string(i + 1) + " '" + script[i] + "' of " + command);
        // A snapshot draws the window as the gallery's does, without writing the file.
        if (steps[0].kind == pv::ViewStep::Kind::kPng)
            stage->display();
        else
            player.run(steps[0], why);
    }
    Guarded g("the last tick, paint and close of " + command);
    stage->tick();
    stage->display();
    stage.reset();
}

// ---- the editor window

struct EditorRun {
    platform::runloop::ManualClock clock{100000};
    platform::runloop::Clock* previousClock = platform::runloop::setClock(&clock);
    TQUniClient* engine = nullptr;
    platform::aaxhost::AudioThread audio;
    std::vector<float> in[2], out[2];
    uint32_t noise = 1;

    EditorRun() {
        for (auto* v : {&in[0], &in[1], &out[0], &out[1]})
            v->assign(kBlock, 0.0f);
    }
    ~EditorRun() { platform::runloop::setClock(previousClock); }

    void blocks(int frames) {
        const std::function<bool()> job = [&] {
            for (int left = frames; left > 0; left -= kBlock) {
                const int n = std::min(left, kBlock);
                for (int i = 0; i < n; ++i) {
                    noise = noise * 1664525u + 1013904223u;
                    in[0][size_t(i)] = in[1][size_t(i)] = 0.2f * (float(noise >> 9) / 4194304.0f - 1.0f);
                }
                float* inputs[2] = {in[0].data(), in[1].data()};
                float* outputs[2] = {out[0].data(), out[1].data()};
                engine->processReplacing(inputs, outputs, n);
            }
            return true;
        };
        audio.run(job);
    }
};

EditorRun* editorRun = nullptr;                   // the running editor: a wait of the window's thread runs a block
platform::graphics::Bundle* resources = nullptr;  // the editor's images

void runEditor(Input& in) {
    static const int zooms[] = {0, 45, 50, 60, 75, 100};
    static const int screens[][2] = {{3840, 2160}, {1920, 1080}, {1280, 800}, {640, 480}, {1, 1}};
    static const char* const pages[] = {"main",      "flight path",   "Orbiter",  "FX",   "Modulation",
                                        "sequencer", "Random Assign", "Settings", "About"};
    const int zoom = zooms[in.byte() % 6];
    const auto& screen = screens[in.byte() % 5];
    const unsigned page = in.byte() % 9;
    const double w = TQUniClientEditor::kDesignWidth, h = TQUniClientEditor::kDesignHeight;
    const std::string shot = (scratch / "work" / "shot.png").string();
    const std::vector<std::string> script = nextScript(in, w, h, shot, 3);
    const std::string command = "the editor (zoom " + std::to_string(zoom) + ", screen " + std::to_string(screen[0]) +
                                "x" + std::to_string(screen[1]) + ", page " + pages[page] + ")";
    if (printing) {
        std::fprintf(stderr, "%s; the script in design pixels:\n", command.c_str());
        for (const std::string& line : script)
            std::fprintf(stderr, "%s\n", line.c_str());
    }

    if (!resources) {
        // The editor's images, loaded once and kept, as a second instance of the plug-in finds them.
        resources = new platform::graphics::Bundle(MORVELIN_RESOURCES_DIR);
        VSTGUI::gBundleRef = resources;
        TQBitmapFactory::addRef();
    }
    VSTGUI::gBundleRef = resources;
    if (zoom)
        platform::prefs::setInteger("com.tealquarry.Morvelin", "resizefactor0", zoom);
    pv::setMainScreenSize(screen[0], screen[1]);

    EditorRun run;
    std::unique_ptr<TQUniClient> engine;
    pv::HostView host{1, 1};
    pv::EventInjector injector{host};
    TQUniClientEditor* ed = nullptr;
    auto settle = [&] { platform::runloop::mainQueue().drain(); };
    auto tick = [&] {
        run.blocks(int(kRate * kTickMs / 1000.0));
        run.clock.advance(kTickMs);
        ed->idle();
        settle();
    };
    auto at = [&](double x, double y) {
        const double scale = host.frame().width / w;
        return pv::Point{x * scale, y * scale};
    };
    {
        Guarded g("opening " + command);
        engine = tqtest::newEngine();
        run.engine = engine.get();
        engine->setSampleRate(float(kRate));
        engine->setBlockSize(kBlock);
        engine->resume();
        ed = engine->uniEditor;
        host.setWantsLayer(true);
        run.blocks(kBlock);
        editorRun = &run;
        if (!ed->open(&host, nullptr))
            std::abort();
        ERect* size = nullptr;
        if (!ed->getRect(&size))
            std::abort();
        host.setFrame({0, 0, double(size->right - size->left), double(size->bottom - size->top)});
        settle();
        auto set = [&](int id, float v) {
            engine->setParameter(id, v);
            tick();
        };
        auto click = [&](double x, double y) {
            injector.mouseDown(at(x, y), 0);
            run.blocks(64);
            injector.mouseUp(at(x, y), 0);
            tick();
        };
        switch (page) {
        case 1:
            set(kParamHarvesterOn, 1.0f);
            set(kParamFlightButtonC, 1.0f);
            break;
        case 2: set(kParamHarvesterOn, 1.0f); break;
        case 3:
            set(kParamHarvesterOn, 1.0f);
            set(kParamModPageToggle, 1.0f);
            set(kParamModPageToggle, 0.0f);
            break;
        case 4: set(kParamHarvesterOff, 1.0f); break;
        case 5:
            set(kParamHarvesterOff, 1.0f);
            set(kParamSeqPanelOpen, 1.0f);
            break;
        case 6:
            set(kParamHarvesterOff, 1.0f);
            click(115, 857);
            break;
        case 7: click(1961, 41); break;
        case 8: click(190, 39); break;
        default: break;
        }
        for (int i = 0; i < 3; ++i)
            tick();
    }
    for (size_t i = 0; i < script.size(); ++i) {
        std::vector<pv::ViewStep> steps;
        std::string why;
        if (!pv::parseViewScript(script[i], steps, why) || steps.size() != 1)
            std::abort();
        const pv::ViewStep& step = steps[0];
        Guarded g("event " + std::to_string(i + 1) + " '" + script[i] + "' of " + command);
        const pv::Point p = at(step.x, step.y);
        using Kind = pv::ViewStep::Kind;
        switch (step.kind) {
        case Kind::kWait: {
            long ms = step.ms;
            for (; ms >= kTickMs; ms -= kTickMs)
                tick();
            if (ms > 0) {
                run.blocks(int(kRate * double(ms) / 1000.0));
                run.clock.advance(ms);
            }
            break;
        }
        case Kind::kPng: {
            // The window drawn as a snapshot draws it, without the file.
            const pv::Rect f = host.frame();
            if (cairo_surface_t* surface =
                    pv::Compositor(pv::Compositor::cairoContexts())
                        .render(*host.layer(), int(std::lround(f.width)), int(std::lround(f.height))))
                cairo_surface_destroy(surface);
            break;
        }
        case Kind::kSet: break;
        default: injector.play(step, p); break;
        }
        settle();
        run.blocks(64);
    }
    Guarded g("the last tick and close of " + command);
    tick();
    ed->close();
    settle();
    editorRun = nullptr;
    engine.reset();
    settle();
    VSTGUI::gBundleRef = nullptr;
}

// ---- seeds

struct SeedWriter {
    std::string bytes;
    void b(unsigned v) { bytes.push_back(char(v & 255u)); }
    void w(unsigned v) {
        b(v);
        b(v >> 8);
    }
    // A coordinate inside the window at a share of it.
    void inside(double share) {
        b(0);
        w(unsigned(share * 65535.0));
    }
    void gesture(double x0, double y0, double x1, double y1, unsigned bits) {
        b(14);
        inside(x0);
        inside(y0);
        inside(x1);
        inside(y1);
        b(bits);
    }
    void events() {
        gesture(0.5, 0.5, 0.8, 0.3, 3 << 5);
        gesture(0.3, 0.6, 0.2, 0.9, 1 | 16 | 2 << 5);  // a right drag with shift
        b(8);                                          // a wheel turn
        inside(0.4);
        inside(0.5);
        b(0);
        b(129);
        b(0);
        b(9);  // return, then escape with cmd
        b(0);
        b(0);
        b(10);
        b(1);
        b(2);
        b(11);  // a drop of the first file
        inside(0.5);
        inside(0.5);
        b(0);
        b(0);
        b(4);  // an alt press and a release
        inside(0.1);
        inside(0.9);
        b(8);
        b(6);
        inside(0.1);
        inside(0.9);
        b(0);
        b(12);  // a wait of 200 ms
        b(50);
        b(13);  // a paint
    }
};

void writeSeeds(const std::string& dir) {
    fs::create_directories(dir);
    const auto& scenes = gallery::sceneRegistry().all();
    auto save = [&](const std::string& name, const std::string& bytes) { writeBytes(fs::path(dir) / name, bytes); };
    for (size_t i = 0; i < scenes.size(); ++i) {
        SeedWriter own, tiny;
        own.b(unsigned(i));
        own.b(0);
        own.b(0);
        own.events();
        save("scene-" + scenes[i].name, own.bytes);
        tiny.b(unsigned(i));
        tiny.b(1);
        tiny.b(2);
        tiny.b(3);
        tiny.b(0);
        tiny.events();
        save("tiny-" + scenes[i].name, tiny.bytes);
    }
    for (unsigned page = 0; page < 9; ++page) {
        SeedWriter s;
        s.b(kEditorChoice);
        s.b(page % 3 ? 2 : 0);
        s.b(page % 2);
        s.b(page);
        s.events();
        save("editor-" + std::to_string(page), s.bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (int i = 0; i < kTQNumColours; ++i)
        loadedColours[size_t(i)] = TQLIB::getTQColor(TQColours(i));
    char dir[] = "/tmp/viewfuzzXXXXXX";
    if (!mkdtemp(dir))
        return 1;
    scratch = dir;
    setenv("HOME", (scratch / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setenv("MORVELIN_PREFS_DIR", (scratch / "prefs").c_str(), 1);
    setenv("TMPDIR", scratch.c_str(), 1);
    freshFolders();
    static Alerts alerts;
    static Panels panels;
    static pv::RecordingOpener opener;
    platform::notify::setBackend(&alerts);
    platform::dialogs::setBackend(&panels);
    pv::setOpener(&opener);
    // A wait of the window's thread (for the audio thread, say) costs no time: a block runs.
    static platform::runloop::ManualSleeper sleeper(nullptr, [](int64_t) {
        if (editorRun)
            editorRun->blocks(64);
    });
    platform::runloop::setSleeper(&sleeper);
    printing = std::getenv("VIEW_FUZZ_PRINT") != nullptr;
    // The scratch folder goes at the end, but for a printed run, whose script names its files.
    if (!printing)
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(scratch, ec);
        });
    double seconds = 10.0;
    if (const char* s = std::getenv("VIEW_FUZZ_EVENT_SECONDS"))
        seconds = std::max(0.1, std::atof(s));
    // Never destroyed: its thread waits on it until the process ends.
    watchdog = new Watchdog(seconds);

    // The good preset: a session of a fresh engine with a few parameters moved.
    std::string chunk;
    {
        auto engine = tqtest::newEngine();
        engine->setParameter(kParamBufferSize, 0.3f);
        engine->setParameter(kParamSlicePosition, 0.6f);
        void* data = nullptr;
        const int n = engine->getChunk(&data, false);
        if (n > 0 && data)
            chunk.assign(static_cast<const char*>(data), size_t(n));
    }
    makeFiles(chunk);
    if (const char* seeds = std::getenv("VIEW_FUZZ_SEEDS")) {
        writeSeeds(seeds);
        std::error_code ec;
        fs::remove_all(scratch, ec);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    current = &in;
    freshFolders();
    resetProcessState();
    const auto& scenes = gallery::sceneRegistry().all();
    const unsigned target = in.byte();
    if (target >= unsigned(kEditorChoice))
        runEditor(in);
    else if (!scenes.empty())
        runScene(scenes[target % scenes.size()], in);
    current = nullptr;
    return 0;
}
