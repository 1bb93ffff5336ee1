/*
 * Shows filter words in columns and turns clicks into the preset indices handed to the result
 * list. setupTagMap builds the rows from the storage for the current mode, and the layout methods
 * place them for both drawing and hit testing. A click changes the chosen row or a tag's selected
 * flag, then setResult or applyFilter works out the new result. Tag flags live in the storage's
 * entries, while a chosen author or folder is held as the control's value plus selectedName, and
 * setResult reads both.
 */
#include "presetbrowser/TQSmartListView.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>

#include "foundation/TQPresetStorage.h"
#include "gui/TQDrawHelpers.h"
#include "gui/TQFrame.h"
#include "gui/TQPictureFont.h"
#include "presetbrowser/TQBrowserHelpers.h"
#include "presetbrowser/TQPresetBrowserView.h"
#include "presetbrowser/TQPresetResultList.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

namespace {

// Texts put in selectedName when no row is chosen. They must differ from real names, because
// highlighted() marks a row whose name equals selectedName.
constexpr const char* kDeselected = "NoThInG";
constexpr const char* kNoFolder = "nOtHing";
constexpr unsigned kEmptyRowAlpha = 125;
constexpr long kSeparatorShift = 4;  // panel style 0 draws the separators this far left

}  // namespace

TQSmartListView::TQSmartListView(const CRect& size, CControlListener* listener, int tag, TQFrame* frame,
                                 TQPresetStorage* storage, TQPresetBrowserView* panel)
    : TQControl(size, listener, tag, frame), storage(storage), panel(panel) {
    setupTagMap();
}

// Tag rows start with count 0 and get their numbers from applyFilter, so a rebuild has to be
// followed by setResult or applyFilter. Authors keep the storage's order; tags and folders are in
// byte order.
void TQSmartListView::setupTagMap() {
    tagInfos.clear();
    if (!storage)
        return;
    auto add = [this](const std::string& name, uint64_t count, size_t index) {
        TQTagInfo info;
        info.name = name;
        info.count = count;
        info.index = static_cast<uint32_t>(index);
        tagInfos.push_back(std::move(info));
    };
    switch (mode) {
    case kTags:
        for (size_t i = 0; i < storage->tags.size(); ++i)
            add(storage->tags[i].name, 0, i);
        // Sorting moves rows, not tags: index still leads to the row's entry in storage->tags,
        // which clicks and highlighting rely on.
        std::sort(tagInfos.begin(), tagInfos.end(), MyTagDataSortalpha);
        break;
    case kAuthors:
        for (size_t i = 0; i < storage->authors.size(); ++i)
            add(storage->authors[i].name, storage->authors[i].presets.size(), i);
        break;
    case kFolders: {
        std::map<std::string, uint64_t> folders;  // byte order
        for (const TQPresetDescription& d : storage->descriptions)
            ++folders[d.folder];
        for (const auto& [name, count] : folders)
            add(name, count, 0);
        break;
    }
    default: break;
    }
}

void TQSmartListView::handOver(const std::vector<unsigned>* result) {
    if (panel && panel->resultList)
        panel->resultList->setResult(result);
}

void TQSmartListView::setResult(const std::vector<std::string>* names) {
    if (!names && storage) {
        const float v = getValue();
        const bool chosen = v >= 0.0f && v < static_cast<float>(tagInfos.size());
        if (mode == kTags) {
            applyFilter();
        } else if (mode == kAuthors) {
            if (!chosen) {
                handOver(nullptr);
            } else {
                const auto it = std::find_if(storage->authors.begin(), storage->authors.end(),
                                             [this](const TQTagEntry& e) { return e.name == selectedName; });
                // When no author has the name, no new result is handed over. The vector below is a
                // local, valid only during the handOver call.
                if (it != storage->authors.end()) {
                    const std::vector<unsigned> presets(it->presets.begin(), it->presets.end());
                    handOver(&presets);
                }
            }
        } else if (mode == kFolders) {
            // Without a chosen folder the result is the index of every preset, where author and
            // tag mode pass nullptr instead.
            if (!chosen)
                selectedName = kNoFolder;
            std::vector<unsigned> presets;
            for (size_t i = 0; i < storage->descriptions.size(); ++i)
                if (!chosen || storage->descriptions[i].folder == selectedName)
                    presets.push_back(static_cast<unsigned>(i));
            handOver(&presets);
        }
    }
    setDirty(true);
    if (panel && panel->resultList)
        panel->resultList->setDirty(true);
}

void TQSmartListView::applyFilter() {
    if (mode != kTags) {
        setResult(nullptr);
        return;
    }
    if (!storage)
        return;
    std::vector<unsigned> result;
    // An empty intersection is still a filter: two tags without a common preset hand over an empty
    // list, while nullptr is passed when no tag with presets is selected.
    const bool anySelected = combineSelectedTags(storage->tags, result) > 0;
    for (TQTagInfo& info : tagInfos)
        info.count = 0;
    if (!anySelected) {
        for (TQTagInfo& info : tagInfos)
            if (info.index < storage->tags.size())
                info.count = storage->tags[info.index].presets.size();
        handOver(nullptr);
        return;
    }
    // A row ends up with the number of result presets that carry its tag. With presets 3 and 8
    // left, both tagged "bass" and only 8 tagged "dark", the rows read bass(2) and dark(1); an
    // unselected tag left at 0 cannot be added by a click.
    for (unsigned d : result)
        if (d < storage->descriptions.size()) {
            const TQPresetDescription& p = storage->descriptions[d];
            raiseCount(tagInfos, p.tag1, p.tag2, p.tag3, p.tag4);
        }
    handOver(&result);
}

void TQSmartListView::switchKind(int32_t newMode) {
    // Clearing the value first makes setResult see no chosen row; an old row number could fall on
    // an entry of the new mode.
    setValue(-1.0f);
    mode = newMode;
    setupTagMap();
    setResult(nullptr);
    setVisible(true);
}

void TQSmartListView::resetFilter() {
    if (storage) {
        for (TQTagEntry& e : storage->tags)
            e.selected = false;
        for (TQTagEntry& e : storage->authors)
            e.selected = false;
    }
    applyFilter();
    setValue(-1.0f);
}

long TQSmartListView::rowsPerColumn() const {
    return static_cast<long>(getViewSize().bottom - getViewSize().top) / TQBrowserRowHeight(panel);
}

long TQSmartListView::columns() const {
    const long perColumn = rowsPerColumn();
    if (perColumn < 1)
        return 1;
    const long rows = static_cast<long>(tagInfos.size());
    // Rounds up: 15 rows at 7 per column give (15 + 6) / 7 = 3 columns. An empty list still counts
    // as 1, which keeps columnWidth from dividing by 0.
    return std::max(1L, (rows + perColumn - 1) / perColumn);
}

long TQSmartListView::columnWidth() const {
    return static_cast<long>(getViewSize().right - getViewSize().left) / columns();
}

CRect TQSmartListView::rowRect(size_t row) const {
    const long perColumn = std::max(1L, rowsPerColumn());
    const long rh = TQBrowserRowHeight(panel), cw = columnWidth();
    // Rows fill a column from top to bottom before the next one starts: with 7 per column, row 9
    // is column 1, place 2, both counted from 0.
    const long c = static_cast<long>(row) / perColumn, k = static_cast<long>(row) % perColumn;
    const CRect& v = getViewSize();
    return {v.left + c * cw, v.top + k * rh, v.left + (c + 1) * cw, v.top + (k + 1) * rh};
}

long TQSmartListView::rowAt(const CPoint& where) const {
    if (rowsPerColumn() < 1)
        return -1;
    for (size_t i = 0; i < tagInfos.size(); ++i)
        if (TQBrowserInside(rowRect(i), where))
            return static_cast<long>(i);
    return -1;
}

MouseResult TQSmartListView::onMouseDown(CPoint& where, const long&, unsigned) {
    if (!isVisible() || tagInfos.empty() || !storage)
        return kMouseNotHandled;
    const long hit = rowAt(where);
    if (hit < 0)
        return kMouseNotHandled;
    const TQTagInfo& info = tagInfos[static_cast<size_t>(hit)];
    if (mode == kAuthors || mode == kFolders) {
        // A second click on the chosen row releases it. setResult looks the entry up by
        // selectedName, so the name has to be set before that call.
        setValue(static_cast<long>(getValue()) == hit ? -1.0f : static_cast<float>(hit));
        selectedName = getValue() >= 0.0f ? info.name : kDeselected;
        setResult(nullptr);
    } else {
        // A selected tag always lets go; an unselected one needs presets in the result.
        TQTagEntry* entry = info.index < storage->tags.size() ? &storage->tags[info.index] : nullptr;
        if (entry && (info.count != 0 || entry->selected))
            entry->selected = !entry->selected;
        applyFilter();
    }
    if (frame)
        frame->invalidRect(panel ? panel->getViewSize() : getViewSize());
    return kMouseHandled;
}

bool TQSmartListView::highlighted(size_t row) const {
    const TQTagInfo& info = tagInfos[row];
    // The cast truncates toward zero, so a value such as -0.5 would pass for row 0 without the
    // second test.
    const bool chosen = static_cast<long>(getValue()) == static_cast<long>(row) && getValue() >= 0.0f;
    if (mode == kTags)
        return chosen || (info.index < storage->tags.size() && storage->tags[info.index].selected);
    return chosen || info.name == selectedName;
}

void TQSmartListView::drawSeparators(CDrawContext* context) {
    const long n = columns();
    if (n < 2 || !separatorBitmap)
        return;
    const CRect& v = getViewSize();
    const long w = separatorBitmap->getWidth(), h = separatorBitmap->getHeight();
    // With a bitmap height of 0, y would never advance and the tiling loop below would not end.
    if (w < 1 || h < 1)
        return;
    for (long c = 1; c < n; ++c) {
        const long x = v.left + c * columnWidth() - (panel && panel->panelStyle != 0 ? 0 : kSeparatorShift);
        long y = v.top;
        // Full pieces stop strictly above the bottom and the last one ends 2 pixels short of it:
        // in a list 100 high, a 30-pixel bitmap is drawn at 0, 30 and 60, then from 90 to 98.
        for (; y + h < v.bottom; y += h) {
            CRect r{x, y, x + w, y + h};
            separatorBitmap->draw(context, r);
        }
        if (y < v.bottom - 2) {
            CRect r{x, y, x + w, v.bottom - 2};
            separatorBitmap->draw(context, r);
        }
    }
}

void TQSmartListView::draw(CDrawContext* context) {
    // Cleared before the early return, so a hidden list does not stay dirty.
    setDirty(false);
    if (!isVisible() || !context || !storage || rowsPerColumn() < 1)
        return;
    const CRect& v = getViewSize();
    const long rh = TQBrowserRowHeight(panel);
    // Painted back to front: stripes, separators, then for each row its selection and its text.
    if (stripeBitmap && stripeBitmap->checkInitialization())
        for (long k = 0; k < rowsPerColumn(); k += 2)
            drawContinues(context, stripeBitmap, {v.left + 1, v.top + k * rh, v.right - 1, v.top + (k + 1) * rh});
    if (!pictureFont) {
        context->setFont(font, fontSize, -1);
        context->setFontColor(fontColor);
    }
    drawSeparators(context);
    const long yOffset = panel ? panel->textYOffset : 0;
    for (size_t i = 0; i < tagInfos.size(); ++i) {
        const CRect r = rowRect(i);
        if (highlighted(i))
            drawLeftMiddleRight(context, selectionLeft, selectionMiddle, selectionRight,
                                {r.left + 1, r.top, r.right, r.bottom});
        char count[32];
        std::snprintf(count, sizeof count, "(%" PRIu64 ")", tagInfos[i].count);
        const std::string text = tagInfos[i].name + count;
        const CRect textRect{r.left + 4, r.top + yOffset + 1, r.right, r.bottom + yOffset};
        if (!pictureFont)
            context->drawString(text.c_str(), textRect, 0, kAlignLeft);
        else if (tagInfos[i].count != 0)
            pictureFont->draw(context, textRect, text.c_str(), 0, false, 1);
        else
            pictureFont->drawAlphaBlend(context, textRect, text.c_str(), kEmptyRowAlpha, false, true);
    }
}
