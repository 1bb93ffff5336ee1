// Test support of the library's foundation: before every test its process-wide state is put back
// as the library had it when loaded, whatever an earlier test of the process changed. Linked into
// every test program that links the foundation (tests/CMakeLists.txt).
#include "support/FoundationReset.h"
#include "support/TestEnv.h"

namespace {

const bool registered = (tqtest::addResetBeforeEachTest(tqtest::resetFoundation), true);

}  // namespace
