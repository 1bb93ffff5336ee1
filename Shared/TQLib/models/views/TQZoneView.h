#pragma once
// The editor of a key-zone list: a window of consecutive MIDI keys shown as equal columns, every
// zone a bar over its keys (coloured, or from a strip bitmap). The mouse creates, stretches, moves
// and deletes zones; zones dragged in from other controls (drag kind 2000) are dropped into free
// room; buttons of the owner send clear and two further commands. It works only through
// TQZoneHandlerInterface, whose audio lock and editing flag protect the audio side.
#include <cstdint>
#include <vector>

#include "gui/TQControl.h"
#include "vstgui/CControlListener.h"

class TQZone;
class TQZoneHandlerInterface;

// Tags of the owner's buttons the view listens to.
enum TQZoneViewCommands : long {
    kTQZoneViewClear = 10064,
    kTQZoneViewCommand1 = 10066,
    kTQZoneViewCommand2 = 10067,
};

// Drag kind of a zone dragged in from another control (dropRequest).
inline constexpr int kTQZoneDragKind = 2000;

using TQZoneDrawCallback = void (*)(VSTGUI::CDrawContext*, TQZone*);
// After a zone was drawn from the strip bitmap: its rectangle, its first visible key and the
// number of its visible keys.
using TQZoneOverlayCallback = void (*)(VSTGUI::CDrawContext*, TQZone*, VSTGUI::CRect, int, int);

class TQZoneView : public TQControl, public VSTGUI::CControlListener {
public:
    TQZoneView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
               TQZoneHandlerInterface* handler);

    void draw(VSTGUI::CDrawContext* context) override;
    void zonedraw(VSTGUI::CDrawContext* context);
    // Clears the dirty mark and invalidates the view grown by a pixel above and below.
    void invalid() override;
    void update(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    long onKeyDown(VstKeyCode&) override { return 0; }
    long onKeyUp(VstKeyCode&) override { return 0; }
    // A zone of type itemType dragged in (kind 2000): shows where it would go (the higher the
    // pointer, the longer the zone) and adds it on drop. False for other kinds and outside the view.
    bool dropRequest(void** data, int itemType, int kind, VSTGUI::CPoint& where, bool drop) override;
    void valueChanged(VSTGUI::CControl* control) override;

    // Key geometry: the first shown key, and column k's left and right pixel.
    int firstKey() const;
    VSTGUI::CCoord columnLeft(int column) const;
    VSTGUI::CCoord columnRight(int column) const;
    // The first column whose pixels hold x, or -1.
    int columnAt(VSTGUI::CCoord x) const;

    TQZoneDrawCallback zoneDrawCallback = nullptr;
    TQZoneOverlayCallback zoneOverlayCallback = nullptr;
    TQZone* draggedZone = nullptr;
    TQZoneHandlerInterface* handler;         // not owned
    TQControl* popupControl = nullptr;       // opened by a right click; not owned
    VSTGUI::CBitmap* stripBitmap = nullptr;  // frames as tall as the view; not owned
    VSTGUI::CColor lowColor = VSTGUI::kGreenCColor;
    VSTGUI::CColor highColor = VSTGUI::kYellowCColor;
    VSTGUI::CColor outlineColor = VSTGUI::kRedCColor;
    float* firstKeySource = nullptr;  // the first shown key (truncated); 0 when null
    int32_t dragStartKey = 0;
    int32_t currentDragKey = 0;
    int32_t grabOffset = 0;  // key minus the zone's lo at the click
    int32_t dropFirst = -1;  // drop preview; -1 none
    int32_t dropLast = -1;
    int32_t dropType = 0;
    int32_t shownKeys = 48;
    int32_t newZoneType = 0;
    int32_t keyLimit = 128;  // a moved zone's hi stays below it
    int32_t lowestKey = 0;   // a moved zone's lo stays at or above it
    unsigned long lastChangeCounter = 0;
    int32_t bitmapAlpha = 0;  // when not 0 its low byte blends the strip bitmap
    bool deleteEnabled = true;
    bool multiZone = true;
    bool moveMode = false;
    bool lowerEdgeMode = false;
    bool neighbourFollow = false;
    bool alwaysFollow = false;
    bool drawOutlines = true;
    bool doubleClickDeletes = true;

private:
    float keyWidth() const;
    // The rectangle of keys lo to hi, cut at the window's edges.
    VSTGUI::CRect keysRect(int lo, int hi) const;
    VSTGUI::CRect columnRect(int column) const;
    void drawFrame(VSTGUI::CDrawContext* context, int frameIndex, VSTGUI::CRect rect, int alpha);
    void drawStrip(VSTGUI::CDrawContext* context, TQZone* zone, int group, const VSTGUI::CRect& rect);
    void drawGhost(VSTGUI::CDrawContext* context, const std::vector<TQZone*>& zones);
    VSTGUI::MouseResult startEdit(TQZone* zone, int key, long buttons);
    void resizeLower(TQZone* zone, int key);
    void resizeUpper(TQZone* zone, int key);
    void removePreview();
    void notifyListener();
};
