#pragma once
// The key-by-velocity map of a sampler's zones: every zone a rectangle over its keys (across,
// 0 to 127) and velocities (up, 0 to 127). The mouse selects zones and drags them, a double click
// makes an empty one-key zone, and audio files dropped from the desktop or handed over as a list
// become new zones side by side (or stacked on one key in stacked mode), each loading its file on
// the editor thread. The zone list belongs to the owner (a rompler's); the editor never frees
// zones. Drawn through an offscreen image in frame coordinates.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gui/TQControl.h"
#include "samples/TQSampleZone.h"
#include "vstgui/CControlListener.h"

namespace VSTGUI {
class COffscreenContext;
}

class TQScrollbarX;
class TQScrollbarY;
class TQScrollXY;

class TQMappingEditor : public TQControl, public VSTGUI::CControlListener {
public:
    using ZoneList = std::vector<std::unique_ptr<TQSampleZone>>;
    // More zones than this are drawn as outlines only (the selected one in full).
    static constexpr std::size_t kMaxFilledZones = 300;

    TQMappingEditor(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, bool noScrollbars);
    ~TQMappingEditor() override;

    // The mappings over the graph rectangle; 0 for a graph without width or height.
    long keytopix(long key) const;
    long velotopix(long velocity) const;
    long pixtokey(long x) const;
    long pixtoVelo(long y) const;

    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;
    void update(VSTGUI::CDrawContext* c) override;
    void draw(VSTGUI::CDrawContext* c) override;
    void setVisible(bool state) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint&, const long&, unsigned) override { return VSTGUI::kMouseHandled; }
    void onMouseCancelled(unsigned) override {}
    void onDragEnter(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    void onDragMove(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    void onDragLeave(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    // Paths (char* each) handed over as a list: one zone per path from the key under where, each
    // list-drop span + 1 keys wide; the new zones are also appended to added when given.
    bool onDrop(void** paths, long count, long kind, VSTGUI::CPoint& where, std::vector<TQSampleZone*>* added);
    bool onDrop(void** paths, long count, long kind, VSTGUI::CPoint& where);
    void valueChanged(VSTGUI::CControl* control) override;

    // Whether a zone's ranges reach into 0 ... 127 at all (only such zones are drawn and hit).
    static bool inRange(const TQSampleZone& zone);
    // The zone's rectangle on the graph.
    VSTGUI::CRect zoneRect(const TQSampleZone& zone) const;

    ZoneList* zones = nullptr;  // the owner's
    TQSampleZone* selected = nullptr;
    std::vector<std::string> draggedNames;
    long dropKey = 0;
    long dropKeySpan = 0;
    long dropLowVelocity = 0;
    long dropHighVelocity = 127;
    VSTGUI::CBitmap* zoneBitmap = nullptr;  // not owned
    VSTGUI::CBitmap* selectedZoneBitmap = nullptr;
    VSTGUI::CPoint lastMousePoint;
    TQScrollbarX* scrollX = nullptr;  // owned
    TQScrollbarY* scrollY = nullptr;
    TQScrollXY* scrollXY = nullptr;
    TQControl* extra = nullptr;
    VSTGUI::CColor backgroundColor{140, 140, 140, 140};
    VSTGUI::CColor outlineColor{40, 140, 40, 40};
    VSTGUI::CRect graph;
    VSTGUI::CPoint lastDragPoint;
    long grabX = 0;
    long grabY = 0;
    float zoomY = 0.0f;
    float zoomX = 0.0f;
    float positionY = 0.5f;
    float positionX = 0.0f;
    long listDropSpan = 0;
    long listDropRootOffset = 0;
    long draggedCount = 0;
    bool noScrollbars;
    bool dropPreview = false;
    bool stackedDrop = false;
    VSTGUI::COffscreenContext* offscreen = nullptr;  // owned: the last drawing

private:
    // The scroll controls and the extra child, in the order clicks reach them (null when absent).
    std::array<TQControl*, 4> children() const;
    // The span of a drop by the pointer's height: 24 keys at the top of the view, 0 at its bottom.
    long spanAt(VSTGUI::CCoord y) const;
    // A new zone on lowKey ... highKey loading path (when given), appended to the list.
    TQSampleZone* addZone(long lowKey, long highKey, long rootKey, long lowVelocity, long highVelocity,
                          const char* path);
    void drawKeys(VSTGUI::CDrawContext* c);
    void drawZone(VSTGUI::CDrawContext* c, const TQSampleZone& zone, bool filled);
    void drawSelected(VSTGUI::CDrawContext* c, const TQSampleZone& zone);
    void drawRootMarker(VSTGUI::CDrawContext* c, const TQSampleZone& zone, const VSTGUI::CRect& r,
                        VSTGUI::CColor unmarked);
    void drawDownward(VSTGUI::CDrawContext* c, const std::string& text, const VSTGUI::CRect& r);
    void drawDropPreview(VSTGUI::CDrawContext* c);
    TQControl* childAt(const VSTGUI::CPoint& where, long buttons) const;

    VSTGUI::CRect layoutRect;  // the view rectangle the graph was laid out in
};
