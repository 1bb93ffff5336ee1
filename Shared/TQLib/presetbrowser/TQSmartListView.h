#pragma once
// The preset browser's list of filter words: the storage's tags, its authors or its folders, each a
// row "name(count)", laid out in columns. A click turns into a new result for the result list: in
// tag mode every clicked tag joins or leaves an AND filter; in author and folder mode one entry at
// a time is chosen. The list never tells its listener: its effect is the storage's result and the
// redraw of the panel.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/TQControl.h"
#include "presetbrowser/TQTagInfo.h"

class TQPresetBrowserView;
class TQPresetStorage;

class TQSmartListView : public TQControl {
public:
    enum Mode : int32_t { kTags = 0, kAuthors = 1, kFolders = 2 };

    TQSmartListView(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                    TQPresetStorage* storage, TQPresetBrowserView* panel);

    // Rebuilds the rows for the current mode; no selection or result changes.
    void setupTagMap();
    // Computes the result for the current mode and hands it to the result list. With names given
    // it only redraws.
    void setResult(const std::vector<std::string>* names);
    // Tag mode: the AND filter of the selected tags, with the rows counting the result's presets.
    // Other modes: setResult(nullptr).
    void applyFilter();
    // The panel's switch of kind: no chosen row, the rows of the new mode, its result, shown.
    void switchKind(int32_t newMode);
    // The panel's filter reset: no tag or author selected in the storage, no chosen row.
    void resetFilter();

    // Layout of the rows: rows per column (0 for a list lower than one row), columns and their width.
    long rowsPerColumn() const;
    long columns() const;
    long columnWidth() const;
    VSTGUI::CRect rowRect(size_t row) const;
    // The first row whose rectangle (all edges included) holds the point; -1 for none.
    long rowAt(const VSTGUI::CPoint& where) const;

    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void draw(VSTGUI::CDrawContext* context) override;

    TQPresetStorage* storage;
    TQPresetBrowserView* panel;
    std::vector<TQTagInfo> tagInfos;
    std::string selectedName;
    int32_t mode = kTags;
    VSTGUI::CBitmap* stripeBitmap = nullptr;     // behind rows 0, 2, 4 ... across the whole list
    VSTGUI::CBitmap* separatorBitmap = nullptr;  // down every inner column boundary
    VSTGUI::CBitmap* selectionLeft = nullptr;
    VSTGUI::CBitmap* selectionMiddle = nullptr;
    VSTGUI::CBitmap* selectionRight = nullptr;

private:
    // The same steps as the result list's setResult.
    void handOver(const std::vector<unsigned>* result);
    bool highlighted(size_t row) const;
    void drawSeparators(VSTGUI::CDrawContext* context);
};
