#pragma once
// Process-wide globals of the library: the product's version, preset version and application
// name handed over once at start, two flags and the library's random generators.
// The controls' colour table is declared here and kept by the GUI library (gui/TQColours.h),
// which has the view framework's CColor.
#include <atomic>
#include <cstdint>
#include <string>

namespace VSTGUI {
struct CColor;
}
enum TQColours : int;

struct TQAppData {
    std::string version;
    int presetVersion = 0;
    std::string applicationName;
};

class TQLIB {
public:
    // Copies the record into the globals and reseeds the xorshift generator from rand(). A
    // compiled version other than 1 or a failed view-framework check is reported by message box.
    static void init(TQAppData& data, int compiledVersion = 1, bool vstguiOk = true);
    static void init() {}
    static void deinit() {}

    static int getCompiledVersion() { return 1; }
    static bool getCompiledVersionVst3() { return true; }

    static void setVersion(const std::string& version);
    static const char* getVersion();
    static void setPresetVersion(int version);
    static int getPresetVersion();
    // The name until one is set.
    static constexpr const char* kNoApplicationName = "undefined";
    static void setApplicationName(const std::string& name);
    static const char* getApplicationName();

    // Entries 0..14 of the colour table; any other index reads entry 0 and stores nothing.
    static VSTGUI::CColor& getTQColor(TQColours index);
    static void setTQColor(TQColours index, VSTGUI::CColor color);
    // Stores r, g, b with alpha 0.
    static void setTQColor(TQColours index, char r, char g, char b);

    // 101..109 for the maker's other products, in list order; 0 for any other name.
    static int getApplicationId(const std::string& name);

    static void setNeedsOwnTimer(bool on = true);
    static bool needsOwnTimer();
    static void setMultiScroll(bool on);
    static bool getMultiScroll();

    // Xorshift generator: a value in [0, 1] (1 through rounding), or in [-1, 1].
    static float getRandValuexoroshiro();
    static float getRandValue1_1xoroshiro();
    static void setRandomState(uint64_t s0, uint64_t s1);

    // The library's shared seed, stepped in place by its users without a lock.
    static inline std::atomic<int32_t> randStart{64523};
    // One step of the shared generator: (16807 x + 2201717) with 32-bit wrap-around, remainder
    // by 2^31 - 1 keeping the dividend's sign.
    static int32_t randStep(int32_t x);
    // Advances randStart by one step and returns the new state.
    static int32_t stepRandStart();
    // Advances randStart by one step and maps it to (0, 1): x * 2^-32 + 0.5 in float.
    static float getRandStartValue();
};
