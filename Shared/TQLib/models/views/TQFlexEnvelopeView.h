#pragma once
// The editor of a breakpoint envelope: the curve with its points, segment handles, grid, play
// marker and sustain/release points, drawn through an offscreen image. Presses add, remove and
// drag points and bend segments; a strip below the curve zooms and scrolls the time axis. Three
// displays edit the selected point, a sync menu rescales the envelope to another grid value and
// an edit menu loads and saves envelope files (".tqe") and runs the whole-envelope edits. The
// envelope's flag word chooses which of the strips, displays and side column are shown.
#include <cstdint>

#include "gui/TQControl.h"
#include "vstgui/CControlListener.h"

namespace VSTGUI {
class COffscreenContext;
}
class TQDisplay;
class TQFlexEnvelope;
class TQOptionMenu;

class TQFlexEnvelopeView : public TQControl, public VSTGUI::CControlListener {
public:
    // Tags of the children.
    enum ChildTags : long {
        kPositionDisplayTag = 0,
        kSlopeDisplayTag = 1,
        kValueDisplayTag = 2,
        kSyncMenuTag = 3,
        kEditMenuTag = 4,
    };
    // Entries of the edit menu.
    enum EditEntries : int {
        kEditLoad = 0,
        kEditSave,
        kEditSyncToSpeed,
        kEditMirror,
        kEditReverse,
        kEditRandom,
        kEditRandomSlope,
        kEditEntryCount
    };
    // The total length shown while the envelope has no beat length.
    static constexpr long kLengthWithoutBeat = 20000;
    // The file magic of envelope files.
    static constexpr int kFileMagic = 26101977;

    TQFlexEnvelopeView(VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, bool unused);
    ~TQFlexEnvelopeView() override;

    // Not owned. Lays the view out again for the envelope's flags.
    void setEnvelope(TQFlexEnvelope* e);

    void update(VSTGUI::CDrawContext* context) override;
    // Not while a child's list is open: the view is not drawn then.
    bool isDirty() const override;
    void setViewSize(VSTGUI::CRect& r, bool invalid = true) override;
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    // The children's changes: displays, sync menu, edit menu.
    void valueChanged(VSTGUI::CControl* control) override;

    // The total length T of the time axis, at least 1.
    float totalLength() const;
    VSTGUI::CCoord pos2pix(int64_t position) const;
    // -1 without envelope or left of the curve area.
    long pix2pos(VSTGUI::CCoord x) const;
    float pix2val(VSTGUI::CCoord y) const;

    VSTGUI::CBitmap* backgroundBitmap = nullptr;  // not owned
    VSTGUI::CPoint lastMouse;
    TQDisplay* positionDisplay = nullptr;  // owned children
    TQDisplay* slopeDisplay = nullptr;
    TQDisplay* valueDisplay = nullptr;
    TQOptionMenu* syncMenu = nullptr;
    TQOptionMenu* editMenu = nullptr;
    VSTGUI::CRect curveRect;
    VSTGUI::CRect zoomStripRect;
    VSTGUI::CRect displayStripRect;
    VSTGUI::CRect syncButtonRect;
    VSTGUI::CRect slideButtonRect;
    VSTGUI::CRect modeButtonRect;
    VSTGUI::CColor backgroundColor{140, 140, 140, 140};
    VSTGUI::CColor curveColor{40, 40, 40, 40};
    VSTGUI::CColor frameColor{40, 40, 40, 40};
    VSTGUI::CColor markerColor{40, 140, 140, 40};
    VSTGUI::CPoint dragMouse;
    TQFlexEnvelope* envelope = nullptr;
    float zoom = 0.5f;    // share of the total length hidden, 0 to 0.98
    float scroll = 0.0f;  // 0 shows the start, 1 the end
    int64_t selected = 1;
    int lineWidth = 1;
    bool dragSlope = false;
    bool dragPoint = false;
    bool dragZoom = false;

private:
    TQControl* child(int i) const;
    // Whether the frame's modal control is one of the children or the open list of a child menu.
    bool childIsModal() const;
    // Press handling of a point or segment found in the window [low, high].
    VSTGUI::MouseResult pressPoint(long k, const VSTGUI::CPoint& where, long buttons, bool edit);
    VSTGUI::MouseResult pressSegment(long k);
    // True when a file was read into the envelope.
    bool loadFile();
    // True when the file was written; false when the dialog was cancelled or the write failed (a
    // notice then names the file and the reason).
    bool saveFile();
    void drawButton(VSTGUI::CDrawContext* c, const VSTGUI::CRect& r, bool filled, const char* label);

    TQControl* pressedChild = nullptr;               // the child that took the last press and tracks the mouse
    VSTGUI::COffscreenContext* lastImage = nullptr;  // the last drawing, shown while a child's list is open
};
