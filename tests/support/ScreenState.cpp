// Test support of the platform's views: before every test the main screen is the one the layer
// starts with (1920 x 1080) and the cursor an arrow, whatever an earlier test of the process set. Linked into every test
// program that links the views (tests/CMakeLists.txt).
#include "Platform/view/Cursor.h"
#include "Platform/view/Screen.h"
#include "support/TestEnv.h"

namespace {

const bool registered = (tqtest::addResetBeforeEachTest([] {
                             platform::view::setMainScreenSize(1920, 1080);
                             platform::view::setCursor(platform::view::CursorType::kArrow);
                         }),
                         true);

}  // namespace
