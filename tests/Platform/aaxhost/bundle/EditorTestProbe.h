#pragma once
// What the host tests read of the editor inside the EditorTest bundle, through C functions the
// bundle exports.
#include "Platform/aax/AAX_IEffectParameters.h"

struct EditorTestState {
    bool open = false;
    int idles = 0;                      // idle passes the frame had
    void* nativeView = nullptr;         // the frame's native view (a platform::view::View*)
    double magnification = 0;           // of the scroll view around it; 0 without one
    int rectWidth = 0, rectHeight = 0;  // the size the editor reports to the host
};

extern "C" {
// False when the object is not this bundle's adapter.
typedef bool (*EditorTestStateProc)(AAX_IEffectParameters* instance, EditorTestState* state);
// The editor's setScaleFactor(relative, force).
typedef bool (*EditorTestZoomProc)(AAX_IEffectParameters* instance, float relative, bool force);
// The resources folder of the bundle reference the bitmaps load from ("" without one): its
// length, copied with the terminator when it fits into capacity.
typedef int (*EditorTestBundleResourcesProc)(char* out, int capacity);
}
