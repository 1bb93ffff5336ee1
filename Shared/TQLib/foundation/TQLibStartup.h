#pragma once
// Globals that the library builds when it is loaded, in this order: chord and note names, the
// major scale object, the zone-handler lists and copy helper, the scales' octave positions, the
// default sync lists, the slope table and the models' and slicer's copy helpers. Nothing here
// touches settings, files or the host. They are destroyed at unload in reverse order. The table
// and step-line families keep their copy helpers in their own files (models/).
#include <string>
#include <vector>

#include "foundation/TQCopyHelper.h"
#include "foundation/TQMusicTables.h"
#include "foundation/TQSlopeTable.h"
#include "foundation/TQSync.h"

class TQZoneHandler;
class TQZoneHandlerInterface;

namespace tqlib {
extern std::string s_chordNames[12];
extern std::string s_noteNames[13];
extern int s_ScaleOctPos[kTQNumScales];
}  // namespace tqlib

extern TQScaleBase s_durScale;
extern std::vector<TQZoneHandlerInterface*> zoneHandlerContainerInstanceList;
extern TQCopyHelper s_TQZoneHandlerDimensionalCopyHelper;
extern std::vector<TQZoneHandler*> zoneHandlerInstanceList;
// The zone handler last copied (null at start and once it is gone) and the copied container.
extern TQZoneHandler* copyHandler;
extern TQZoneHandlerInterface* copyZoneHandlerContainer;
extern DefSyncListCreator defList;
extern TQSlopeTableInit doTheSlopeInit;
extern TQCopyHelper s_datamatrixDimensionalCopyHelper;
extern TQCopyHelper s_datamatrixCopyHelper;
extern TQCopyHelper s_glidetableDimensionalCopyHelper;
extern TQCopyHelper s_glidetabletableCopyHelper;
extern TQCopyHelper s_slicerDimensionalCopyHelper;

std::vector<TQZoneHandlerInterface*>* getStaticZoneHandlerContainerInstanceList();
TQCopyHelper* getStaticZoneHandlerContainerCopyHelper();
TQZoneHandlerInterface* getCopyZoneHandlerContainer();
void setCopyZoneHandlerContainer(TQZoneHandlerInterface* container);
