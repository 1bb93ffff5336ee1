/*
 * Defines the library's shared tables, lists and copy helpers in one place, because C++ constructs
 * the dynamically initialised objects of a source file in definition order. Moving a definition
 * therefore changes what is ready when a later constructor runs. The functions at the end hand out
 * the zone-handler globals.
 */
#include "foundation/TQLibStartup.h"

// Definition order is construction order.

namespace tqlib {
std::string s_chordNames[12] = {"Dur",  "Moll", "Dur+",   "Min-",    "Maj", "Min",
                                "Maj7", "Min7", "k6Plus", "k6Minus", "k9",  "?"};
std::string s_noteNames[13] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H", "?"};
}  // namespace tqlib

TQScaleBase s_durScale(5, 0, 2, 4, 5, 7, 9, 11, 0, 0, 0, 0);

std::vector<TQZoneHandlerInterface*> zoneHandlerContainerInstanceList;
TQCopyHelper s_TQZoneHandlerDimensionalCopyHelper;
std::vector<TQZoneHandler*> zoneHandlerInstanceList;
TQZoneHandler* copyHandler = nullptr;
TQZoneHandlerInterface* copyZoneHandlerContainer = nullptr;

namespace tqlib {
int s_ScaleOctPos[kTQNumScales];
namespace {
// Exists for its constructor, which fills s_ScaleOctPos at load; until then the array holds zeros.
struct ScaleOctPosBuilder {
    ScaleOctPosBuilder() {
        for (int i = 0; i < kTQNumScales; ++i)
            s_ScaleOctPos[i] = findScaleOctavePosition(getScaleRow(i));
    }
} s_scaleOctPosBuilder;
}  // namespace
}  // namespace tqlib

DefSyncListCreator defList;

namespace {
struct SlopeTableBuilder {
    SlopeTableBuilder() { initSlopeTable(); }
} s_slopeTableBuilder;
}  // namespace
// Constructed after s_slopeTableBuilder, so initSlopeTable has already run when this constructor
// starts.
TQSlopeTableInit doTheSlopeInit;

TQCopyHelper s_datamatrixDimensionalCopyHelper;
TQCopyHelper s_datamatrixCopyHelper;
TQCopyHelper s_glidetableDimensionalCopyHelper;
TQCopyHelper s_glidetabletableCopyHelper;
TQCopyHelper s_slicerDimensionalCopyHelper;

std::vector<TQZoneHandlerInterface*>* getStaticZoneHandlerContainerInstanceList() {
    return &zoneHandlerContainerInstanceList;
}

TQCopyHelper* getStaticZoneHandlerContainerCopyHelper() { return &s_TQZoneHandlerDimensionalCopyHelper; }

TQZoneHandlerInterface* getCopyZoneHandlerContainer() { return copyZoneHandlerContainer; }

// Keeps the bare pointer without taking ownership; the caller has to replace it before the
// container goes away.
void setCopyZoneHandlerContainer(TQZoneHandlerInterface* container) { copyZoneHandlerContainer = container; }
