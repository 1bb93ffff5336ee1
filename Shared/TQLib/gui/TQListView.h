/*
 * Splits the list into a control that owns the entries, scroll fraction and gesture state, and a
 * container that owns the picture of them. The two point at each other: the container reads and
 * sets the detail's public fields directly, and the detail sets needsRedraw through its owner
 * pointer. Since the fields are public and changing them triggers nothing, code that alters
 * entries or scrollPosition also has to ask for a redraw.
 */
#pragma once
// A scrolling list of text rows: the detail control draws the rows and handles selection, hover,
// drag scrolling, the wheel, entry drags and momentum; the list view holds it with an optional
// scroll bar on its right and draws both through an offscreen.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/TQViewContainer.h"
#include "vstgui/CControlListener.h"

class TQListView;
class TQScrollbarX;
namespace VSTGUI {
class COffscreenContext;
}

// Flags of TQListViewDetail.
enum TQListViewFlags : uint32_t {
    kTQListDragScrolls = 1,
    // Set by a scrolling drag and cleared by the next press on an entry; this is gesture state, as
    // are kTQListPressed and kTQListDraggingEntry, while the other flags are options.
    kTQListMoved = 2,
    kTQListSelectOnDown = 4,
    kTQListPressed = 8,
    kTQListDrawAtOrigin = 16,
    kTQListFixedRows = 32,
    kTQListScrollbarAlways = 64,
    kTQListHover = 128,
    kTQListMomentum = 256,
    kTQListEntryDrag = 512,
    kTQListDraggingEntry = 1024,
    kTQListExtraRow = 2048,
};

class TQListViewDetail : public TQControl {
public:
    using DrawRowCallback = void (*)(VSTGUI::CDrawContext* context, VSTGUI::CRect* row, const char* text, int index,
                                     int* state, void* userData);

    TQListViewDetail(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);

    void setEntryHeight(unsigned long h);
    int relToAbs(float r) const;
    // Inverse of relToAbs for a first row, with a small bias that can lift the last position just
    // above 1.
    float absToRel(int i) const;
    int ypixtoindex(int y) const;
    int firstShown() const { return relToAbs(scrollPosition); }
    long getVirtualHeight() override { return long(entries.size()) * entryHeight; }

    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;

    long entryHeight = 16;
    // Whole rows in the view, computed by the constructor and setEntryHeight.
    long visibleRows;
    // Counted from the top of the view. A scrolling drag overwrites it with the row now under the
    // mouse.
    int32_t pressedRow = -1;
    int32_t currentRow = -1;
    VSTGUI::CBaseObject* eventReceiver = nullptr;
    DrawRowCallback drawRowCallback = nullptr;
    VSTGUI::CPoint lastPoint;
    void* drawRowData = nullptr;
    std::vector<std::string> entries;
    // 0 shows the first entry on top and 1 the last full page; it stays 0 when everything fits.
    float scrollPosition = 0.0f;
    TQListView* owner = nullptr;
    int32_t hoverRow = -1;
    uint32_t flags = kTQListDragScrolls;
    // Milliseconds; the reference point for both the drag speed and the coasting step, so each of
    // them resets it after use.
    int64_t lastTime = 0;
    int64_t pressTime = 0;
    int32_t lastY = 0;
    int32_t pressX = 0;
    // Positive towards the end of the list. It is measured during a drag, reduced on release and
    // then decays in update.
    float velocity = 0.0f;
    float acceleration = 1.0f;
    bool rightClick = false;

private:
    bool has(uint32_t f) const { return (flags & f) != 0; }
    void tell(const char* event);
    void redrawAll();
    bool tallerThanView() const;
    // The highest first row: entries minus the rows that fit the height.
    int lastFirst() const;
    void scrollToFirst(int first);
};

class TQListView : public TQViewContainer, public VSTGUI::CControlListener {
public:
    TQListView(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, bool noScrollbar,
               int scrollbarWidth);
    ~TQListView() override;

    void setUseOffscreen(bool state);
    void setMouseAccFactor(float factor);
    void checkScrollbarVisibility();
    void setViewAndMouseSize(VSTGUI::CRect r) override;
    void setupScrollBar(unsigned int width, VSTGUI::CBitmap* top, VSTGUI::CBitmap* middle, VSTGUI::CBitmap* bottom);
    void moveScrollToIndex(int index);
    void moveScrollToSelected() { moveScrollToIndex(selected); }

    void valueChanged(VSTGUI::CControl* c) override;
    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    void drawList(VSTGUI::CDrawContext* context);

    // Entry index, or -1 until the first selection arrives through valueChanged.
    int32_t selected = -1;
    int32_t previousSelected = -1;
    TQListViewDetail* detail = nullptr;
    // Stays null when the list is built without a scroll bar, so its users test it first.
    TQScrollbarX* scrollbar = nullptr;
    VSTGUI::COffscreenContext* listOffscreen = nullptr;
    VSTGUI::CBitmap* trackBitmap = nullptr;
    VSTGUI::CBitmap* trackTop = nullptr;
    VSTGUI::CBitmap* trackMiddle = nullptr;
    VSTGUI::CBitmap* trackBottom = nullptr;
    // Distance from the list's right edge back to the left edge of the track.
    long trackOffset = 0;
    int32_t scrollMarginLeft = 0;
    int32_t scrollMarginRight = 0;  // -1000: the same as the left one
    // Says that the offscreen is out of date; renderOffscreen clears it after drawing.
    bool needsRedraw = true;
    bool useOffscreen = true;

private:
    void drawTrack(VSTGUI::CDrawContext* context);
    // Redraws the list into its offscreen when asked; false without one.
    bool renderOffscreen();
};
