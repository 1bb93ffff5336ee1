/*
 * Holds the library's process-wide settings and two independent random generators. The settings
 * and the xorshift state live in one object reached through globals(), while the other generator
 * steps randStart. Seeding through init or setRandomState has to precede the xorshift draws: both
 * words start at zero, and a state of two zeros reproduces itself and yields only 0.
 */
#include "foundation/TQLIB.h"

#include <cstdlib>

#include "foundation/TQMessageBox.h"

namespace {

struct Globals {
    std::string version = "0.0.0.0";
    std::atomic<int> presetVersion{0};
    std::string applicationName = TQLIB::kNoApplicationName;
    std::atomic<bool> needsOwnTimer{false};
    std::atomic<bool> multiScroll{false};
    // Shared by every caller; each word is read and written whole, so threads never tear it.
    std::atomic<uint64_t> s0{0};
    std::atomic<uint64_t> s1{0};
};

Globals& globals() {
    // Built on the first call, so code that runs during static initialisation can already use it.
    static Globals g;
    return g;
}

// Later instances hand over the same texts again; leaving an equal text in place keeps pointers
// that other threads hold from getApplicationName() valid.
void assignIfChanged(std::string& to, const std::string& from) {
    if (to != from)
        to = from;
}

}  // namespace

void TQLIB::init(TQAppData& data, int compiledVersion, bool vstguiOk) {
    setVersion(data.version);
    setPresetVersion(data.presetVersion);
    setApplicationName(data.applicationName);
    // Both checks only report; the settings are already stored and the seeding still follows.
    if (compiledVersion != 1)
        TQMSGBOX("compiled lib version does not match!");
    if (!vstguiOk)
        TQMSGBOX("vstgui mismatch compiled %d , init %d  ", 1, 0);
    Globals& g = globals();
    g.s0.store(static_cast<uint64_t>(static_cast<int64_t>(std::rand())), std::memory_order_relaxed);
    g.s1.store(static_cast<uint64_t>(static_cast<int64_t>(std::rand())), std::memory_order_relaxed);
    // These two results are discarded, yet they advance the process-wide rand() sequence that
    // later callers see.
    std::rand();
    std::rand();
}

void TQLIB::setVersion(const std::string& version) { assignIfChanged(globals().version, version); }
const char* TQLIB::getVersion() { return globals().version.c_str(); }
void TQLIB::setPresetVersion(int version) { globals().presetVersion = version; }
int TQLIB::getPresetVersion() { return globals().presetVersion; }
void TQLIB::setApplicationName(const std::string& name) { assignIfChanged(globals().applicationName, name); }
const char* TQLIB::getApplicationName() { return globals().applicationName.c_str(); }

// Ids follow the position in the list: the third entry gives 101 + 2 = 103, so reordering the
// names would change ids. The match is exact, including case.
int TQLIB::getApplicationId(const std::string& name) {
    static const char* const kProducts[9] = {"Quillbeam",  "Tessarine", "Halvard",      "Nimbrel",     "Ostrakon",
                                             "Sorrelwick", "Vantablue", "Wexford Drum", "Kestrel Loop"};
    for (int i = 0; i < 9; ++i)
        if (name == kProducts[i])
            return 101 + i;
    return 0;
}

void TQLIB::setNeedsOwnTimer(bool on) { globals().needsOwnTimer = on; }
bool TQLIB::needsOwnTimer() { return globals().needsOwnTimer; }
void TQLIB::setMultiScroll(bool on) { globals().multiScroll = on; }
bool TQLIB::getMultiScroll() { return globals().multiScroll; }

float TQLIB::getRandValuexoroshiro() {
    Globals& g = globals();
    const uint64_t s0 = g.s0.load(std::memory_order_relaxed);
    const uint64_t s1 = g.s1.load(std::memory_order_relaxed);
    const uint64_t t = s0 ^ (s0 << 23);
    // The result comes from the old words, whose sum wraps modulo 2^64 before scaling. From s0 = 1
    // and s1 = 2 the call returns 3 · 2^-64 and leaves 2 and 8388643.
    g.s0.store(s1, std::memory_order_relaxed);
    g.s1.store(s1 ^ (s1 >> 5) ^ t ^ (t >> 18), std::memory_order_relaxed);
    return static_cast<float>(static_cast<double>(s0 + s1) * 0x1p-64);
}

float TQLIB::getRandValue1_1xoroshiro() { return 2.0f * getRandValuexoroshiro() - 1.0f; }

void TQLIB::setRandomState(uint64_t s0, uint64_t s1) {
    globals().s0.store(s0, std::memory_order_relaxed);
    globals().s1.store(s1, std::memory_order_relaxed);
}

int32_t TQLIB::randStep(int32_t x) {
    // Computed unsigned because signed overflow is undefined. For example x = 200000 gives
    // 3363601717, which becomes -931365579 as a signed value.
    const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(x) * 16807u + 2201717u);
    return t % 2147483647;
}

int32_t TQLIB::stepRandStart() {
    const int32_t x = randStep(randStart.load(std::memory_order_relaxed));
    randStart.store(x, std::memory_order_relaxed);
    return x;
}

// From the initial seed 64523 the state becomes 1086639778, which maps to about 0.753; negative
// states land below 0.5.
float TQLIB::getRandStartValue() { return static_cast<float>(stepRandStart()) * 0x1p-32f + 0.5f; }
