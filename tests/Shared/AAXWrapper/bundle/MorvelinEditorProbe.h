#pragma once
// What the host tests read of the product's editor inside the MorvelinEditorProbe bundle (the
// product's engine and adapter with these C functions added).
#include "Platform/aax/AAX_IEffectParameters.h"

struct MorvelinEditorProbeState {
    bool open = false;
    bool hasFrame = false;
    int bitmapReferences = 0;  // references held on the editor's bitmap set
    int bitmapsLoaded = 0;     // of its 184 slots, those holding a loaded bitmap
    bool backgroundShown = false;
};

extern "C" {
// False when the object is not this bundle's adapter.
typedef bool (*MorvelinEditorProbeProc)(AAX_IEffectParameters* instance, MorvelinEditorProbeState* state);
}
