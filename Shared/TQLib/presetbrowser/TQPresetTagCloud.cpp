/*
 * Draws the preset tags as clickable words, larger for tags with more presets, and turns the
 * selected tags into a filter for the result list. initalSetup makes one word per storage tag;
 * applyFilter then computes which words are active and builds drawOrder, whose records point at
 * words by position; a layout sorts these records and writes the rectangles. A click runs through
 * filter, layout and animation in that order, since each step reads what the one before it wrote.
 * The selected flags live in the shared storage, while words, records and rectangles belong to the
 * cloud.
 */
#include "presetbrowser/TQPresetTagCloud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "Platform/runloop/Clock.h"
#include "foundation/TQPresetStorage.h"
#include "gui/TQFrame.h"
#include "gui/TQPictureFont.h"
#include "presetbrowser/TQBrowserHelpers.h"
#include "presetbrowser/TQPresetBrowserView.h"
#include "presetbrowser/TQPresetResultList.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;

// Gives MyDataSortalpha, a free function without an instance, the cloud in which to look up its
// words. setupListView points it at the cloud being laid out, and the destructor clears it only if
// it still points at the cloud being destroyed.
TQPresetTagCloud* spThis = nullptr;

namespace {

using Record = TQPresetTagCloud::TQTagInfoToDraw;
using RecordIt = std::vector<Record>::iterator;

constexpr size_t kLongName = 13;  // names from this length on are shortened
constexpr size_t kShownBytes = 11;
constexpr size_t kShortName = 2;  // shorter names show the tag's preset count
// About 1/19, so 19 remaining frames give an animation weight of 1.
constexpr float kFrameWeight = 0.05263158f;
constexpr int kMinGap = 6;
constexpr int kFineGap = 21;
constexpr int kMaxBands = 41;

// Without a picture font the width is an estimate with a fixed number of pixels per byte, not per
// character.
long textWidth(const std::string& text, TQPictureFont* font) {
    return font ? font->getStringWidth(text.c_str()) : TQPresetTagCloud::kBytePixels * long(text.size());
}

CRect emptyAt(const CPoint& p) { return {p.x, p.y, p.x, p.y}; }

// A line of the list layout: its level, y (relative to the middle), and its width less than W.
struct LineStep {
    int level;
    long y;
    long widthCut;
};

}  // namespace

// Higher counts come first. Equal counts compare as equal, so the stable sort in orderRecords
// keeps their earlier order.
bool MyDataSortPredicate(const Record& a, const Record& b) { return a.count > b.count; }

bool MyDataSortalpha(const Record& a, const Record& b) {
    if (!spThis)
        return false;
    const TQTagInfo* wa = spThis->wordOf(a);
    const TQTagInfo* wb = spThis->wordOf(b);
    // Records without a word go behind those with one, and two such records compare as equal.
    if (!wa || !wb)
        return wa != nullptr;
    return wa->name < wb->name;
}

TQPresetTagCloud::TQPresetTagCloud(CRect size, CControlListener* listener, int tag, TQFrame* frame,
                                   TQPresetStorage* storage, TQPresetBrowserView* panel)
    : TQControl(size, listener, tag, frame), storage(storage), panel(panel) {}

TQPresetTagCloud::~TQPresetTagCloud() {
    drawOrder.clear();
    tagInfos.clear();
    if (spThis == this)
        spThis = nullptr;
}

// Records keep a position and not a pointer, so they stay harmless when tagInfos is rebuilt: a
// position beyond the new size gives null.
TQTagInfo* TQPresetTagCloud::wordOf(const Record& record) {
    if (record.index < 0 || size_t(record.index) >= tagInfos.size())
        return nullptr;
    return &tagInfos[size_t(record.index)];
}

// The storage's tags may have changed since the words were made, hence the range check.
bool TQPresetTagCloud::tagSelected(const TQTagInfo& word) const {
    return storage && word.index < storage->tags.size() && storage->tags[word.index].selected;
}

// Makes the words in the order of the storage's tags, so that a word's position equals its tag's
// index. applyFilter relies on this, so this method has to run again before it when the tags
// change.
void TQPresetTagCloud::initalSetup() {
    tagInfos.clear();
    if (!storage)
        return;
    for (size_t i = 0; i < storage->tags.size(); ++i) {
        const TQTagEntry& entry = storage->tags[i];
        TQTagInfo word;
        // A name of 13 bytes such as "ElectricPiano" becomes "ElectricPia.", while one of 12 bytes
        // stays whole.
        if (entry.name.size() >= kLongName) {
            word.name = entry.name.substr(0, kShownBytes) + ".";
        } else if (entry.name.size() < kShortName) {
            char digits[24];
            std::snprintf(digits, sizeof digits, "%d", int(entry.presets.size()));
            word.name = digits;
        } else {
            word.name = entry.name;
        }
        word.count = entry.presets.size();
        word.index = uint32_t(i);
        word.active = true;
        tagInfos.push_back(std::move(word));
    }
}

void TQPresetTagCloud::applyFilter() {
    if (!storage)
        return;
    std::vector<unsigned> result;
    // Fills the result with the presets for the selected tags and returns how many tags are
    // selected; 0 means no filter.
    selectedTagCount = combineSelectedTags(storage->tags, result);
    drawOrder.clear();
    TQPresetResultList* list = panel ? panel->resultList : nullptr;
    if (selectedTagCount == 0) {
        for (size_t p = 0; p < tagInfos.size(); ++p) {
            TQTagInfo& word = tagInfos[p];
            word.active = word.index < storage->tags.size() && !storage->tags[word.index].presets.empty();
            if (word.active)
                drawOrder.push_back({int32_t(p), word.count, 0});
        }
        // Null stands for every preset; an empty vector would empty the list.
        if (list)
            list->setResult(nullptr);
    } else {
        // Counts how often each tag string occurs among the presets of the result. These counts
        // become the weights of the words, so sizes follow the filtered presets and not the whole
        // storage.
        std::map<std::string, TQTagHint> hints;  // byte order of the tag strings
        auto firstEntry = [this](const std::string& name) {
            for (size_t i = 0; i < storage->tags.size(); ++i)
                if (storage->tags[i].name == name)
                    return int32_t(i);
            // A string that is no storage tag gets an index one past the end, which the range test
            // below drops.
            return int32_t(storage->tags.size());
        };
        for (unsigned d : result) {
            if (d >= storage->descriptions.size())
                continue;
            const TQPresetDescription& preset = storage->descriptions[d];
            // The four slots are counted separately: a preset with the same tag in two slots adds
            // 2 to it.
            for (const std::string* tag : {&preset.tag1, &preset.tag2, &preset.tag3, &preset.tag4}) {
                auto it = hints.find(*tag);
                if (it != hints.end())
                    ++it->second.count;
                else
                    hints.emplace(*tag, TQTagHint{1, firstEntry(*tag)});
            }
        }
        // A record is made for each word, also for inactive ones, so that drawOrder and tagInfos
        // have the same positions while the hints are applied. This holds only until a layout
        // sorts drawOrder.
        for (size_t p = 0; p < tagInfos.size(); ++p) {
            drawOrder.push_back({int32_t(p), 0, 0});
            tagInfos[p].active = false;
        }
        for (const auto& [name, hint] : hints)
            if (hint.index < int32_t(drawOrder.size())) {
                drawOrder[size_t(hint.index)].count = uint64_t(hint.count);
                tagInfos[size_t(hint.index)].active = true;
            }
        // Without a common preset the selected words stay clickable, so the filter can be undone.
        if (result.empty())
            for (TQTagInfo& word : tagInfos)
                if (tagSelected(word))
                    word.active = true;
        if (list)
            list->setResult(&result);
    }
    if (list)
        list->setDirty(true);
}

// ---------------------------------------------------------------------------------------------
// Layouts

RecordIt TQPresetTagCloud::orderRecords() {
    // Sorts by count, then moves selected words to the front and records without a word to the
    // back, and returns the end of the usable part. Each step is stable and so keeps the order
    // made before it: counts A 5, B 9 and a selected C 2 end up as C, B, A.
    std::stable_sort(drawOrder.begin(), drawOrder.end(), MyDataSortPredicate);
    if (selectedTagCount != 0)
        std::stable_partition(drawOrder.begin(), drawOrder.end(), [this](const Record& r) {
            const TQTagInfo* word = wordOf(r);
            return word && tagSelected(*word);
        });
    return std::stable_partition(drawOrder.begin(), drawOrder.end(),
                                 [this](const Record& r) { return wordOf(r) != nullptr; });
}

long TQPresetTagCloud::levelHeight(int level) const {
    if (usePictureFonts)
        return levelFonts[level] ? levelFonts[level]->glyphHeight : levelSizes[level];
    return levelSizes[level];
}

// Takes words for one line as long as they fit and returns the width left over, which the caller
// uses for centring. With a width of 100 and words of 40, 35 and 30, it takes two and returns 25.
// A word must be narrower than the rest of the line; an equal width does not fit.
long TQPresetTagCloud::collectTags(std::vector<Record>& line, RecordIt& next, RecordIt end, int width,
                                   TQPictureFont* font) {
    line.clear();
    long remaining = width;
    while (next != end) {
        TQTagInfo* word = wordOf(*next);
        const long w = word ? textWidth(word->name, font) : 0;
        if (remaining <= w) {
            // Stepping back is valid even if the first word does not fit, because the centre word
            // always lies before the line. The line then stays empty and the next line tries the
            // same word.
            --next;  // the caller's step lands on the word that did not fit
            return remaining;
        }
        if (word)
            word->rect.right = w;
        line.push_back(*next);
        remaining -= w;
        ++next;
    }
    return remaining;
}

// Lays the words out in lines around one large centre word. Records are used up in the order of
// orderRecords, so selected words and high counts get the early places: the centre, two lines of
// level 3, one word on each side of the centre, then the smaller lines.
void TQPresetTagCloud::setupListView() {
    spThis = this;
    const RecordIt end = orderRecords();
    if (drawOrder.empty())
        return;
    // The old rectangles are saved before anything is moved, because draw() animates from them to
    // the new ones.
    for (auto it = drawOrder.begin(); it != end; ++it)
        wordOf(*it)->previousRect = wordOf(*it)->rect;

    const CRect view = getViewSize();
    const long W = view.right - view.left, H = view.bottom - view.top;
    const long M = H / 2;
    const CPoint middle{view.left + W / 2, view.top + M};
    long h[5];
    for (int level = 0; level < 5; ++level)
        h[level] = levelHeight(level);

    auto placeWord = [&](Record& r, int level, long x, long y, long w, long height) {
        TQTagInfo* word = wordOf(r);
        r.fontIndex = level;
        word->rect = {view.left + x, view.top + y, view.left + x + w, view.top + y + height};
    };

    RecordIt next = drawOrder.begin();
    // The centre word, measured with the font that draws it when selected.
    TQPictureFont* centreFont = usePictureFonts ? (selectedCentreFont ? selectedCentreFont : levelFonts[4]) : nullptr;
    const long centreWidth = textWidth(wordOf(*next)->name, centreFont);
    placeWord(*next, 4, W / 2 - centreWidth / 2, M - 16, centreWidth, h[4]);
    const CRect centre = wordOf(*next)->rect;

    std::vector<Record> line;
    // Places the records of one line; false when the records ran out.
    auto placeLine = [&](int level, long y, long height, long lineWidth) {
        // Here next stands on the last word placed, so each placement begins with a step forward.
        ++next;
        if (next == end)
            return false;
        TQPictureFont* font = levelFonts[level];
        // Selected words come first in the order, so the first word of the line decides which font
        // measures the whole line.
        if (level == 3 && selectedFont && tagSelected(*wordOf(*next)))
            font = selectedFont;
        const RecordIt start = next;
        const long remaining = collectTags(line, next, end, int(lineWidth), font);
        // Centres the line in the view: with W 400, a line width of 270 and 70 left over, x is (70
        // + 130) / 2 = 100 and the words end at 300.
        long x = (remaining + W - lineWidth) / 2;
        for (size_t i = 0; i < line.size(); ++i) {
            const long w = wordOf(line[i])->rect.right;
            placeWord(start[long(i)], level, x, y, w, height);
            x += w;
        }
        return next != end;
    };
    // A word beside the centre word: right edge at its left (left) or left edge at its right.
    auto placeSide = [&](bool left) {
        ++next;
        if (next == end)
            return false;
        TQPictureFont* font = usePictureFonts ? levelFonts[2] : nullptr;
        const long w = textWidth(wordOf(*next)->name, font);
        const long x = left ? centre.left - view.left - w : centre.right - view.left;
        placeWord(*next, 2, x, M - 10, w, h[2]);
        return true;
    };

    // clang-format off
    static const LineStep kLines[] = {
        {3, -56, 130}, {3, 28, 130}, {2, -90, 130}, {2, 70, 130}, {1, -70, 80}, {1, 56, 80},
        {0, -28, 80}, {0, 16, 80}, {0, -102, 80}, {0, 90, 80}, {0, -114, 80}, {0, 102, 80},
        {0, -126, 80}, {0, 114, 80},
    };
    // clang-format on
    bool more = true;
    for (size_t step = 0; more && step < std::size(kLines); ++step) {
        const LineStep& s = kLines[step];
        // The words beside the centre take their turn after the two lines of level 3, before the
        // first line of level 2.
        if (step == 2)
            more = placeSide(true) && placeSide(false);
        if (more)
            more = placeLine(s.level, M + s.y, s.level == 3 ? h[3] : h[2], W - s.widthCut);
    }
    // Words left over when all lines are used get empty rectangles, which draw() skips. If more is
    // false, the records have already run out.
    if (more)
        for (++next; next != end; ++next) {
            next->fontIndex = 0;
            wordOf(*next)->rect = wordOf(*next)->previousRect = emptyAt(middle);
        }

    for (auto it = drawOrder.begin(); it != end; ++it) {
        TQTagInfo& word = *wordOf(*it);
        CRect& p = word.previousRect;
        // The old rectangle is widened to at least the new size, so a word is not squeezed while
        // it moves.
        p.right = std::max(p.right, p.left + (word.rect.right - word.rect.left));
        p.bottom = std::max(p.bottom, p.top + (word.rect.bottom - word.rect.top));
        // Inactive words collapse into the middle. This point becomes their previous rectangle in
        // the next layout, so a word that comes back starts from there.
        if (!word.active)
            word.rect = emptyAt(middle);
    }
}

// Splits a gap into n steps of s pixels, with n * s no larger than the gap. A gap of 20 gives 20
// steps of 1, a gap of 50 gives 12 of 4 and a gap of 100 gives 12 of 8, so wide gaps do not need
// many passes over the words.
void TQPresetTagCloud::spreadBands(int32_t gap, int32_t& n, int32_t& s) {
    n = gap;
    s = 1;
    if (gap < kFineGap)
        return;
    int32_t before;
    do {
        before = n;
        n /= 2;
        s *= 2;
    } while (before > kMaxBands);
}

// Spreads the active words towards the view's edges in four passes: left, up, right, down. A pass
// draws thresholds at equal distances from the middle to the edge and shifts a word by s for each
// one it reaches beyond, so outer words move further than inner ones.
void TQPresetTagCloud::tryToExpand() {
    const CRect view = getViewSize();
    const int32_t left = int32_t(view.left), top = int32_t(view.top);
    const int32_t right = int32_t(view.right), bottom = int32_t(view.bottom);
    const int32_t cx = left + (right - left) / 2, cy = top + (bottom - top) / 2;
    std::vector<TQTagInfo*> active;
    for (const Record& r : drawOrder)
        if (TQTagInfo* word = wordOf(r); word && word->active)
            active.push_back(word);
    // Starting with the middle point keeps the bounding box valid when no word is active.
    CRect u{cx, cy, cx, cy};
    for (const TQTagInfo* word : active)
        u.unite(word->rect);

    auto pass = [&](int32_t gap, int32_t reach, auto&& moveBeyond) {
        if (gap < kMinGap)
            return;
        int32_t n, s;
        spreadBands(gap, n, s);
        const int32_t d = n > 0 ? reach / n : 0;
        // A distance of 0 would keep the threshold loops below from ever ending.
        if (d < 1)
            return;
        moveBeyond(d, s);
    };
    // With the middle 200 pixels from the edge and a gap of 100, 12 steps of 8 give a threshold
    // every 16 pixels. A word moves by at most 96, and a step that would reach the edge is left
    // out.
    pass(int32_t(u.left) - left, cx - left, [&](int32_t d, int32_t s) {
        for (int32_t t = cx - d; t > left; t -= d)
            for (TQTagInfo* w : active)
                if (w->rect.left < t && w->rect.left - s > left)
                    w->rect.left -= s, w->rect.right -= s;
    });
    pass(int32_t(u.top) - top, cy - top, [&](int32_t d, int32_t s) {
        for (int32_t t = cy - d; t > top; t -= d)
            for (TQTagInfo* w : active)
                if (w->rect.top < t)
                    w->rect.top -= s, w->rect.bottom -= s;
    });
    pass(right - int32_t(u.right), right - cx, [&](int32_t d, int32_t s) {
        for (int32_t t = cx + d; t < right; t += d)
            for (TQTagInfo* w : active)
                if (w->rect.right > t && w->rect.right + s < right)
                    w->rect.left += s, w->rect.right += s;
    });
    pass(bottom - int32_t(u.bottom), bottom - cy, [&](int32_t d, int32_t s) {
        for (int32_t t = cy + d; t < bottom; t += d)
            for (TQTagInfo* w : active)
                if (w->rect.bottom > t)
                    w->rect.top += s, w->rect.bottom += s;
    });
}

// tryToExpand shifts the rectangles that setupListView has just written, so the order of the two
// calls matters.
void TQPresetTagCloud::updateCloud() {
    if (mode == 0 || mode == 1) {
        setupListView();
        tryToExpand();
    }
}

// Places the words in rings around the first one: top row to the right, right column down, bottom
// row to the left, left column up. The box lb, tb, rb, bb encloses what is placed so far, and each
// ring is laid around it and then enlarges it. Words that find no place keep their old rectangle.
void TQPresetTagCloud::setupTextSpiral() {
    const RecordIt end = orderRecords();
    if (drawOrder.begin() == end)
        return;
    const CRect view = getViewSize();
    const long W = view.right - view.left, H = view.bottom - view.top;
    const size_t n = size_t(end - drawOrder.begin());
    size_t k = n;
    if (selectedTagCount != 0)
        k = size_t(std::count_if(drawOrder.begin(), end, [](const Record& r) { return r.count >= 1; }));
    const bool fewWords = tagInfos.size() < 51;
    const uint64_t perLevel = fewWords ? n / 5 : n / 10;
    // With 20 words, the level drops after 4 words, the first one not counted. From 51 words on,
    // the countdown starts at the largest value and does not run out in practice, so the level
    // stays 4.
    uint64_t countdown = fewWords ? n / 5 : std::numeric_limits<uint64_t>::max();
    // With 11 or more words that count, the size shrinks by one with each ring.
    const long ringStep = k < 11 ? 0 : -1;
    int level = 4;
    long size = levelHeight(level);

    CDrawContext* measuring = nullptr;
    if (!usePictureFonts && frame)
        measuring = frame->createDrawContext();
    auto measure = [&](const Record& r) {
        const std::string& name = wordOf(r)->name;
        if (usePictureFonts)
            return textWidth(name, levelFonts[level]) + 5;
        if (!measuring || !font)
            return textWidth(name, nullptr) + 5;
        measuring->setFont(font, size);
        return measuring->getStringWidth(name.c_str()) + 5;
    };

    RecordIt next = drawOrder.begin();
    // w and s always describe the word to be placed next; place() renews them after each word,
    // possibly at a lower level, and the fitting tests depend on that.
    long w = measure(*next), s = size;  // the next word's measure
    bool first = true;
    auto place = [&](long x, long y) {
        TQTagInfo& word = *wordOf(*next);
        word.previousRect = word.rect;
        word.rect = {view.left + x, view.top + y, view.left + x + w, view.top + y + s};
        next->fontIndex = level;
        if (!first && --countdown == 0 && level > 0) {
            --level;
            size = levelHeight(level);
            countdown = perLevel;
        }
        first = false;
        ++next;
        if (next != end) {
            w = measure(*next);
            s = size;
        }
        return next != end;
    };

    long x = W / 2 - w / 2, y = H / 2 - s / 2;
    long lb = x, tb = y, rb = x + w, bb = y + s;
    bool more = place(x, y);
    while (more) {
        // Remembered to notice a ring in which no word was placed.
        const RecordIt ringStart = next;
        // Top row, left to right, alternately higher and lower.
        const long rowTop = tb - (size + 18);
        long maxRight = rb, top = rowTop, wouldTop = rowTop, prevRight = 0;
        bool any = false, higher = true;
        if (lb + 8 + w > W) {  // a word too wide for the row starts further left, untested
            lb -= 16;
            maxRight = std::max(maxRight, lb + w);
            prevRight = lb + w;
            more = place(lb, rowTop);
            any = true;
        }
        while (more) {
            const long startX = any ? prevRight + 8 : lb + 8;
            // Going up by 8 and down by 7 moves the zigzag up by one pixel per pair: 0, -8, -1,
            // -9, -2.
            wouldTop = any ? (higher ? top - 8 : top + 7) : rowTop;
            if (!(startX < rb && startX + w < W))
                break;
            if (any)
                higher = !higher;
            top = wouldTop;
            maxRight = std::max(maxRight, startX + w);
            prevRight = startX + w;
            more = place(startX, top);
            any = true;
        }
        if (!more)
            break;
        // Right column, top to bottom.
        long colTop = wouldTop + s + 15, maxBottom = bb, colFirstRight = rb;
        bool firstInColumn = true;
        while (more) {
            const long right = firstInColumn ? rb + 8 + w : rb + 7 + w;
            if (!firstInColumn)
                colTop += size + 15;
            if (!(colTop < bb && right < W))
                break;
            if (firstInColumn)
                colFirstRight = right;
            maxBottom = std::max(maxBottom, colTop + s);
            more = place(right - w, colTop);
            firstInColumn = false;
        }
        if (!more)
            break;
        // Bottom row, right to left, alternately higher and lower.
        long minLeft = lb;
        // A box that already reaches beyond the view would put the bottom row outside, so the row
        // then starts 8 pixels inside the edge.
        long rowRight = rb > W ? W - 8 : rb, rowTopB = bb + 15;
        bool firstInRow = true;
        higher = true;
        while (more) {
            long rTop = rowTopB;
            if (!firstInRow) {
                rTop = higher ? rowTopB - 8 : rowTopB + 8;
                higher = !higher;
            }
            if (!(rowRight > lb && rowRight - w > 0))
                break;
            rowTopB = rTop;
            minLeft = std::min(minLeft, rowRight - w);
            maxBottom = std::max(maxBottom, rTop + s);
            more = place(rowRight - w, rTop);
            rowRight = rowRight - w - 8;
            firstInRow = false;
        }
        size += ringStep;
        if (!more)
            break;
        // Left column, bottom to top.
        long colRight = lb - 8, leftTop = bb - (s + 15), lastTop = rowTop;
        int placedInColumn = 0;
        while (more) {
            // From the third word on, the column leans one pixel further left with each word.
            if (placedInColumn >= 2)
                colRight -= 1;
            if (placedInColumn > 0)
                leftTop -= size + 15;
            if (!(leftTop + s > tb && colRight - w > 0))
                break;
            minLeft = std::min(minLeft, colRight - w);
            maxBottom = std::max(maxBottom, leftTop + s);
            lastTop = leftTop;
            more = place(colRight - w, leftTop);
            ++placedInColumn;
        }
        if (next == ringStart)
            break;  // nothing fits any more: the rest stays where it was
        lb = minLeft;
        rb = std::max(maxRight, colFirstRight);
        tb = std::min(rowTop, lastTop);
        bb = maxBottom;
    }
    // Gives back the context that createDrawContext made for measuring; with picture fonts there
    // is none.
    if (measuring)
        measuring->forget();
}

// ---------------------------------------------------------------------------------------------
// Interaction and drawing

void TQPresetTagCloud::setCloudPicFont(TQPictureFont* f0, TQPictureFont* f1, TQPictureFont* f2, TQPictureFont* f3,
                                       TQPictureFont* f4) {
    levelFonts[0] = f0, levelFonts[1] = f1, levelFonts[2] = f2, levelFonts[3] = f3, levelFonts[4] = f4;
    // Word widths depend on the fonts, so the layout has to be made again.
    updateCloud();
}

void TQPresetTagCloud::setFont_Col_Sizes(CFontDesc* fontDesc, CColor colour, int s0, int s1, int s2, int s3, int s4) {
    font = fontDesc;
    fontSize = s0;
    fontColor = colour;
    levelSizes[0] = s0, levelSizes[1] = s1, levelSizes[2] = s2, levelSizes[3] = s3, levelSizes[4] = s4;
    usePictureFonts = false;
    updateCloud();
}

// Searches in the order of the tags, not the drawing order, so the earlier tag wins where words
// overlap.
TQTagInfo* TQPresetTagCloud::wordAt(const CPoint& where) {
    for (TQTagInfo& word : tagInfos)
        if (word.active && TQBrowserInside(word.rect, where))
            return &word;
    return nullptr;
}

MouseResult TQPresetTagCloud::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!isVisible() || !TQBrowserInside(getViewSize(), where) || !getMouseEnabled())
        return kMouseNotHandled;
    if (buttons & kMouseDoubleClick) {
        // The double click switches between modes 0 and 1; another mode goes to 0.
        mode = mode == 0 ? 1 : 0;
        setupListView();
        tryToExpand();
        setDirty(true);
        return kMouseHandled;
    }
    TQTagInfo* word = wordAt(where);
    if (!word || !storage || word->index >= storage->tags.size())
        return kMouseNotHandled;
    storage->tags[word->index].selected = !storage->tags[word->index].selected;
    // The filter has to run before the layout: it rebuilds drawOrder and the counts by which the
    // words are sorted and placed.
    applyFilter();
    updateCloud();
    setDirty(true);
    animationFrames = kAnimationFrames;
    return kMouseHandled;
}

MouseResult TQPresetTagCloud::onMouseMoved(CPoint&, const long& buttons, unsigned) {
    if (!isVisible() || !getMouseEnabled())
        return kMouseNotHandled;
    return buttons != 0 ? kMouseHandled : kMouseNotHandled;
}

MouseResult TQPresetTagCloud::onMouseUp(CPoint&, const long&, unsigned) { return kMouseHandled; }

void TQPresetTagCloud::update(CDrawContext*) {
    if (!isVisible())
        return;
    if (animationFrames > 0) {
        --animationFrames;
        setDirty(true);
    }
    // Cleared on each call, so the highlight ends as soon as the mouse leaves the word.
    hoveredTag = -1;
    CPoint where;
    if (frame && frame->getCurrentMouseLocation(where) && TQBrowserInside(getViewSize(), where)) {
        if (const TQTagInfo* word = wordAt(where)) {
            hoveredTag = int32_t(word->index);
            setDirty(true);
            // The milliseconds within the current tenth of a second give a tick from 0 to 9, which
            // draw() turns into transparency: 37 ms gives tick 3 and alpha 225. The hovered word
            // thus pulses between 255 and 165.
            const int32_t r = int32_t(platform::runloop::nowMs() % 100);
            if (r != hoverTick * 10) {
                hoverTick = r / 10;
                setDirty(true);
            }
            return;
        }
    }
    updateInfo();
}

// The cube makes the movement fast at first and slow at the end: 19 frames left give 1, 10 give
// about 0.146 and 0 give 0.
float TQPresetTagCloud::animationWeight() const {
    if (animationFrames <= 0)
        return 0.0f;
    const float x = float(animationFrames) * kFrameWeight;
    return x * x * x;
}

// Puts one image against each side of a selected word, clipped to the view. The right image takes
// the size that the left one has after clipping, or its own size if there is no left image.
void TQPresetTagCloud::drawDecorations(CDrawContext* context, const CRect& word, bool centre) {
    CBitmap* left = centre ? centreDecorLeft : decorLeft;
    CBitmap* right = centre ? centreDecorRight : decorRight;
    const CRect view = getViewSize();
    const long t = word.top + (!centre && !(panel && panel->panelStyle == 1) ? 1 : 0);
    CRect size;
    if (left) {
        left->checkInitialization();
        CRect r{word.left - left->getWidth(), t, word.left, t + left->getHeight()};
        r.bound(view);
        left->draw(context, r, CPoint());
        size = r;
    } else if (right) {
        size = {0, 0, right->getWidth(), right->getHeight()};
    }
    if (right) {
        right->checkInitialization();
        CRect r{word.right, t, word.right + (size.right - size.left), t + (size.bottom - size.top)};
        r.bound(view);
        right->draw(context, r, CPoint());
    }
}

void TQPresetTagCloud::drawInLayer(CDrawContext* context) {
    const CRect& placed = getLayerSavedSize();
    const CRect& view = getViewSize();
    // Words keep frame coordinates while a layer draws from its own origin. A cloud placed at 300,
    // 200 whose view now starts at 0, 0 gets a shift of -300, -200. It is reset afterwards so that
    // a draw outside the layer is not moved.
    drawShift = {view.left - placed.left, view.top - placed.top};
    draw(context);
    drawShift = {};
}

void TQPresetTagCloud::draw(CDrawContext* context) {
    if (!isVisible())
        return;
    context->setFontColor(kWhiteCColor);
    context->setFrameColor(kWhiteCColor);
    context->setFillColor(CColor{200, 200, 200, 255});
    const float f = animationWeight();
    const CRect view = getViewSize();
    // The rectangle in frame coordinates, where the words are.
    const CRect placed{view.left - drawShift.x, view.top - drawShift.y, view.right - drawShift.x,
                       view.bottom - drawShift.y};
    for (const Record& record : drawOrder) {
        const TQTagInfo* word = wordOf(record);
        if (!word || !word->active)
            continue;
        CRect r = word->rect;
        unsigned alpha = 255;
        if (animationFrames > 0) {
            const CRect& p = word->previousRect;
            // The weight blends from the old rectangle at 1 to the new one at 0: moving from left
            // 100 to 200 with a weight of 0.146 gives a shift of -14, so the word is drawn at 186.
            const long dx = long(float(p.left - r.left) * f), dy = long(float(p.top - r.top) * f);
            r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
            r.right += long(float((p.right - p.left) - (r.right - r.left)) * f);
            r.bottom += long(float((p.bottom - p.top) - (r.bottom - r.top)) * f);
        } else if (int32_t(word->index) == hoveredTag) {
            alpha = unsigned(255 - 10 * hoverTick);
        }
        // Clipping happens in frame coordinates, so it must come before the shift into the layer.
        r.bound(placed);
        if (!(r.right > r.left && r.bottom > r.top && r.top > 0 && r.left > 0))
            continue;
        r.left += drawShift.x, r.right += drawShift.x, r.top += drawShift.y, r.bottom += drawShift.y;
        // The level indexes arrays of five entries.
        const int level = std::clamp(record.fontIndex, 0, 4);
        const char* name = word->name.c_str();
        if (tagSelected(*word)) {
            if (usePictureFonts) {
                // Without the selection fonts the word keeps its level's font.
                TQPictureFont* pf = level == 4 ? selectedCentreFont : selectedFont;
                if (!pf)
                    pf = levelFonts[level];
                if (pf)
                    pf->draw(context, r, name, 0, false, 1);
            } else if (font) {
                // A selected word is drawn in the size of level 4, whatever level the layout gave
                // it.
                context->setFont(font, levelSizes[4]);
                context->drawString(name, r, 0, kAlignCenter);
            }
            drawDecorations(context, r, level == 4);
        } else if (usePictureFonts) {
            if (TQPictureFont* pf = levelFonts[level]) {
                if (alpha == 255)
                    pf->draw(context, r, name, 0, false, 1);
                else
                    pf->drawAlphaBlend(context, r, name, alpha, false, true);
            }
        } else if (font) {
            context->setFont(font, levelSizes[level]);
            context->drawString(name, r, 0, kAlignCenter);
        }
    }
}
