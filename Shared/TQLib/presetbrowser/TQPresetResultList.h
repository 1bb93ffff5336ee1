#pragma once
// The list of the presets that pass the browser's filter: one row per preset with name, author and
// rating. The result lives in the preset database (record indices and a selected position); the
// list sorts it, scrolls over it, selects and chooses presets with the mouse and lets a preset be
// dragged out onto the program list.
#include <cstdint>
#include <vector>

#include "gui/TQControl.h"

namespace VSTGUI {
class CBitmap;
}

class TQPresetBrowserView;
class TQPresetStorage;

// Draws one row in place of the list's own drawing: (context, row, text, position, flags, user data).
using TQBrowserRowPainter = void (*)(VSTGUI::CDrawContext*, VSTGUI::CRect*, const char*, int, int*, void*);

// Painter flags.
enum TQBrowserRowFlags : int {
    kTQRowFirst = 1,
    kTQRowLast = 2,  // the last position, or the last row that fits
    kTQRowExtra = 4,
    kTQRowWithExtra = 16,  // set with kTQRowLast while the list has its extra row
};

// Orders of the record indices. An index beyond the storage's records sorts after every record.
class TQPresetSortOrder {
public:
    enum Key { kName, kAuthor, kRating };
    TQPresetSortOrder(const TQPresetStorage& storage, Key key, bool up) : storage(&storage), key(key), up(up) {}
    bool operator()(unsigned a, unsigned b) const;

private:
    const TQPresetStorage* storage;
    Key key;
    bool up;
};

// The six orders of the sort buttons: name, author and rating (taken as unsigned), up and down.
TQPresetSortOrder sortAlphaUp(const TQPresetStorage& storage);
TQPresetSortOrder sortAlphaDown(const TQPresetStorage& storage);
TQPresetSortOrder sortAuthorUp(const TQPresetStorage& storage);
TQPresetSortOrder sortAuthorDown(const TQPresetStorage& storage);
TQPresetSortOrder sortRatingUp(const TQPresetStorage& storage);
TQPresetSortOrder sortRatingDown(const TQPresetStorage& storage);

class TQPresetResultList : public TQControl {
public:
    static constexpr int32_t kPressed = 0;
    static constexpr int32_t kIdle = 1;
    static constexpr int32_t kDragging = 2;
    // Results from this size on scroll the selection into view when sorted.
    static constexpr size_t kScrollFrom = 36;
    static constexpr int kNoSelection = -20000;

    TQPresetResultList(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                       TQPresetStorage* storage, TQPresetBrowserView* panel);

    // A new result (null: every preset), sorted by the panel's key; the selected preset stays
    // selected while it is in the new result.
    void setResult(const std::vector<unsigned>* result);
    // keep: the selected preset stays selected. From 36 results on the selection is scrolled into view.
    void sortList(bool up, bool keep);
    void scrollselectedToMiddle();

    int ypixtoindex(int y) const;
    int relToAbs(float f) const;
    float absToRel(int i) const;
    // The selected position relative to the first row shown; kNoSelection without one.
    int getSelectedPresetPosition() const;
    size_t count() const;
    long visibleRows() const;
    // The position shown in the top row.
    long first() const;

    long getVirtualHeight() override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    using TQControl::onWheel;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;
    void draw(VSTGUI::CDrawContext* context) override;

    TQBrowserRowPainter rowPainter = nullptr;
    VSTGUI::CBitmap* stripeBitmap = nullptr;  // behind rows at even positions
    VSTGUI::CBitmap* selectionLeft = nullptr;
    VSTGUI::CBitmap* selectionMiddle = nullptr;
    VSTGUI::CBitmap* selectionRight = nullptr;
    VSTGUI::CBitmap* ratingBitmap = nullptr;  // one image per rating, each a row high, stacked
    TQPresetStorage* storage;
    TQPresetBrowserView* panel;
    void* painterData = nullptr;
    VSTGUI::CPoint mouseDownPoint;
    int32_t mouseState = kIdle;
    int32_t draggedRecord = -1;
    int32_t pressedRecord = -1;
    float scroll = 0.0f;
    bool direction = true;  // ascending
    bool extraRow = false;  // a row after the results that asks the host for more

private:
    bool takesMouse(const VSTGUI::CPoint& where) const;
    long span() const;
};
