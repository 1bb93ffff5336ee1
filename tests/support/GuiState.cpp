// Test support of the library's controls: before every test the colour table holds the colours
// the library starts with and the closed menus' wheel times are forgotten, whatever an earlier
// test of the process did. Linked into every test program that links the controls
// (tests/CMakeLists.txt).
#include <array>

#include "gui/TQColours.h"
#include "gui/TQOptionMenu.h"
#include "support/TestEnv.h"

namespace {

// The table as loaded: read before any test runs (the table is constant-initialised).
const std::array<VSTGUI::CColor, kTQNumColours> kLoadedColours = [] {
    std::array<VSTGUI::CColor, kTQNumColours> table{};
    for (int i = 0; i < kTQNumColours; ++i)
        table[i] = TQLIB::getTQColor(TQColours(i));
    return table;
}();

const bool registered = (tqtest::addResetBeforeEachTest([] {
                             for (int i = 0; i < kTQNumColours; ++i)
                                 TQLIB::setTQColor(TQColours(i), kLoadedColours[i]);
                             TQOptionMenu::forgetWheelSteps();
                         }),
                         true);

}  // namespace
