// The equal-tempered note table the reverb algorithms read: entry n + 36 for MIDI note n, with
// the difference to the next entry, computed in double precision.
#pragma once

#include <cmath>

#include "foundation/TQSystemInfo.h"

namespace reverbtest {

struct NoteTable {
    TQValueDelta t[TQSystemInfo::kNoteFrequencyCount];
    NoteTable() {
        for (int i = 0; i < TQSystemInfo::kNoteFrequencyCount; ++i) {
            const double f = 440.0 * std::pow(2.0, (i - 36 - 69) / 12.0);
            const double g = 440.0 * std::pow(2.0, (i + 1 - 36 - 69) / 12.0);
            t[i] = {(float)f, (float)(g - f)};
        }
    }
};

}  // namespace reverbtest
