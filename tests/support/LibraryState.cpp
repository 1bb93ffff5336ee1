// Test support of the library's foundation: before every test its process-wide state is put back
// as the library had it when loaded, whatever an earlier test of the process changed. Linked into
// every test program that links the foundation (tests/CMakeLists.txt).
#include <cstdlib>

#include "foundation/TQLIB.h"
#include "foundation/TQSlopeTable.h"
#include "support/TestEnv.h"

namespace {

void resetFoundation() {
    TQLIB::setVersion("0.0.0.0");
    TQLIB::setPresetVersion(0);
    TQLIB::setApplicationName(TQLIB::kNoApplicationName);
    TQLIB::setNeedsOwnTimer(false);
    TQLIB::setMultiScroll(false);
    TQLIB::setRandomState(0, 0);
    TQLIB::randStart.store(64523);
    std::srand(1);
    initSlopeTable();
}

const bool registered = (tqtest::addResetBeforeEachTest(resetFoundation), true);

}  // namespace
