#pragma once
// The 128 slots of the preset database's MIDI program list, one row each with the program number
// and the name of the preset in the slot. A preset dragged out of the result list and released over
// a row is loaded into that slot; a slot dragged onto another row swaps the two. Every change takes
// an undo step of the whole list first and asks the host to refresh its program names.
#include <cstdint>

#include "gui/TQControl.h"
#include "presetbrowser/TQPresetResultList.h"

class TQPictureFont;

class TQPrgChangeList : public TQControl {
public:
    static constexpr long kSlots = 128;
    static constexpr int32_t kPressed = 0;
    static constexpr int32_t kIdle = 1;
    static constexpr int32_t kDragging = 2;

    TQPrgChangeList(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                    TQPresetStorage* storage, TQPresetBrowserView* panel);

    // "drop": the result list's dragged preset goes into the slot under the pointer. Always 1.
    long notify(VSTGUI::CBaseObject* sender, const char* message) override;

    int ypixtoindex(int y) const;
    int relToAbs(float f) const;
    float absToRel(int i) const;
    long visibleRows() const;
    // The slot shown in the top row.
    long first() const;
    // The slot of the row whose band (both ends included, the upper row first) holds y; -1 for none.
    long slotAt(long y) const;

    long getVirtualHeight() override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    using TQControl::onWheel;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;
    // While a preset or a slot is dragged: the list scrolls one slot toward a pointer resting on its
    // last whole row or on its first row.
    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;

    TQBrowserRowPainter rowPainter = nullptr;
    void* painterData = nullptr;
    int32_t mouseState = kIdle;
    TQPresetStorage* storage;
    TQPresetBrowserView* panel;
    int32_t draggedSlot = -1;
    int32_t pressedSlot = -1;
    VSTGUI::CPoint mouseDownPoint;
    VSTGUI::CBitmap* stripeBitmap = nullptr;  // behind even slots
    VSTGUI::CBitmap* selectionLeft = nullptr;
    VSTGUI::CBitmap* selectionMiddle = nullptr;
    VSTGUI::CBitmap* selectionRight = nullptr;
    TQPictureFont* numberFont = nullptr;
    float scroll = 0.0f;
    int32_t selectedSlot = -1;  // set by the owner; the slot Backspace and Delete empty
    int32_t dropTarget = -1;    // the slot under a dragged preset, framed in red

private:
    long span() const { return kSlots - visibleRows(); }
    void takeUndoStep();
};
