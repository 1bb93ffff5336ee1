#pragma once
// What one build of the editor window works with: the container table, the layer queues that
// attach the views at the end, the learn list and the palette. A build lives only while open()
// runs. Every class block (images, knobs, displays, buttons, menus, mouse areas, sprite views,
// labels) creates its views through the editor and hands each one to queue() with its parent
// (0 for the frame, else the container number) and its layer.
#include <vector>

#include "Resources/TQBitmapList.h"
#include "vstgui/CColor.h"
#include "vstgui/CRect.h"

namespace VSTGUI {
class CView;
}  // namespace VSTGUI

class TQControl;
class TQViewContainer;

// One container of the window: number (1..109, creation order), tag, parent container (0 for the
// frame), layer in its parent's queues, rectangle relative to the parent, background file and the
// axes of the engine mover that serves it.
struct TQEditorContainerRow {
    enum Mover { kNone, kVisibility, kVertical, kHorizontal, kBoth };
    int number;
    long tag;
    int parent;
    int layer;
    struct {
        int left, top, right, bottom;
    } rect;
    const char* background;
    Mover mover;
};

inline constexpr int kTQEditorContainers = 109;
extern const TQEditorContainerRow kTQEditorContainerRows[kTQEditorContainers];

// The containers that an engine mover serves, in the order the build registers them.
inline constexpr int kTQEditorMoverCount = 85;
extern const int kTQEditorMoverOrder[kTQEditorMoverCount];

// The id of an image file of the shared bitmap set; a name outside the set does not compile.
consteval int tqBitmapId(const char* name) {
    const int row = tqbitmaps::rowOf(name);
    if (row < 0)
        throw "not a file of the bitmap set";
    return 1000 + row;
}

struct TQEditorBuild {
    static constexpr int kLayers = 32;
    static constexpr int kPaletteSize = 20;
    struct Record {
        TQViewContainer* parent;
        VSTGUI::CView* view;
    };
    std::vector<VSTGUI::CView*> frameQueues[kLayers];
    std::vector<Record> containerQueues[kLayers];
    // Controls that get the MIDI-learn menu at the end, in creation order.
    std::vector<TQControl*> learnList;
    // Palette colour n (1..20) is palette[n - 1].
    VSTGUI::CColor palette[kPaletteSize];
    const VSTGUI::CColor& colour(int n) const { return palette[n - 1]; }
};
