#pragma once
// The library's process-wide settings as a fresh process has them: what every test starts from,
// and every fuzz input, so that an input plays the same on its own as in a run.
#include <cstdlib>

#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQSlopeTable.h"

namespace tqtest {

inline void resetFoundation() {
    TQLIB::setVersion("0.0.0.0");
    TQLIB::setPresetVersion(0);
    TQLIB::setApplicationName(TQLIB::kNoApplicationName);
    TQLIB::setNeedsOwnTimer(false);
    TQLIB::setMultiScroll(false);
    TQLIB::setRandomState(0, 0);
    TQLIB::randStart.store(64523);
    std::srand(1);
    initSlopeTable();
    TQNoteSaveFailure(0, "");
}

}  // namespace tqtest
