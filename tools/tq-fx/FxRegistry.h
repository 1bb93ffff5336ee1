#pragma once
// The library's effects by class name (display names repeat: "Delay", "Looper" and "Reverb" name
// several classes). An effect joins with one line in FxRegistry.cpp.
#include <memory>
#include <string_view>
#include <vector>

class TQEffect;
class TQSystemInfo;

namespace tqfx {

// What an attribute id means and the values it takes, for effects that do not describe their
// attributes themselves.
struct FxAttributeNote {
    int id;
    const char* text;
};

struct FxClass {
    const char* className;
    std::unique_ptr<TQEffect> (*make)(TQSystemInfo& context);
    std::vector<FxAttributeNote> attributes;
    // Driven with blockprocessWet (a container forwards no other block call).
    bool wetOnly = false;
};

// Every registered class, in class-name order.
const std::vector<FxClass>& fxClasses();
// Null for a name no class has (the match is exact).
const FxClass* findFxClass(std::string_view className);

}  // namespace tqfx
