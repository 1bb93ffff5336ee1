// The step and cell editors on demo models: the button line, the list line with its value list,
// the data matrix and the glide table. Their film strips, lists and sprite sheets are drawn here
// pixel by pixel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "models/TQBtnLine.h"
#include "models/TQDataMatrix.h"
#include "models/TQGlideTable.h"
#include "models/TQListLine.h"
#include "models/views/TQBtnLineView.h"
#include "models/views/TQDataMatrixView.h"
#include "models/views/TQGlideTableView.h"
#include "models/views/TQListLineView.h"
#include "tools/support/PixelBitmap.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;

namespace gallery {

namespace {

// ---- colours and pixel art

constexpr CColor kClear{0, 0, 0, 0};
// Every colour from here down is opaque, and mix keeps opaque inputs opaque, so kClear is the one
// colour with alpha 0. The drawing functions rely on that: they test c.alpha to tell a pixel of a
// box from the surroundings. A translucent colour added here would still count as part of the box.
constexpr CColor kPanel{26, 29, 36, 255};
constexpr CColor kSlot{40, 45, 56, 255};
constexpr CColor kSlotEdge{62, 69, 84, 255};
constexpr CColor kOff{52, 58, 72, 255};
constexpr CColor kOffEdge{92, 101, 120, 255};
constexpr CColor kAmber{240, 170, 60, 255};
constexpr CColor kAmberDim{128, 86, 34, 255};
constexpr CColor kCyan{110, 220, 250, 255};
constexpr CColor kInk{24, 20, 16, 255};
constexpr CColor kText{214, 222, 236, 255};

// Blends each channel, alpha included, in a straight line from a (t = 0) to b (t = 1) and rounds
// to the nearest whole number. With t = 0.25, kOff to kCyan gives red 52 + 58 * 0.25 = 66.5,
// stored as 67. A t between 0 and 1 keeps each channel between those of a and b.
CColor mix(CColor a, CColor b, double t) {
    auto channel = [t](unsigned char x, unsigned char y) {
        return static_cast<unsigned char>(std::lround(x + (double(y) - double(x)) * t));
    };
    return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), channel(a.alpha, b.alpha)};
}

// 3 x 5 digits, row by row, and the minus sign.
constexpr const char* kDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                     "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                     "111101111101111", "111101111001111"};
// Laid out like the digits, with only the middle row lit. It is needed because a value offset of
// -1 puts a negative number on the first entry.
constexpr const char* kMinus = "000000111000000";

// Whether (x, y) lies on the digits of n, drawn `scale` pixels a dot and centred on (cx, cy).
bool numberPixel(long n, long x, long y, long cx, long cy, long scale) {
    // Works backwards from the pixel to the dot, so no text is drawn anywhere: find the text's
    // rectangle, then the character, then the dot in its 3 x 5 pattern. It is called once a pixel,
    // and the text is built anew each time.
    const std::string text = std::to_string(n);
    // The gap after the last character is taken off again so that the text centres properly. "12"
    // at scale 2 has glyphs 6 wide and gaps of 2, so it is 2 * 8 - 2 = 14 wide and 10 high;
    // centred on (13, 10) it starts at (6, 5).
    const long glyphW = 3 * scale, gap = scale, width = long(text.size()) * (glyphW + gap) - gap, height = 5 * scale;
    const long left = cx - width / 2, top = cy - height / 2;
    // This test must come before the divisions below: it keeps x - left and y - top from being
    // negative and k within the text.
    if (x < left || y < top || x >= left + width || y >= top + height)
        return false;
    // k is the character and inGlyph the pixel column within it. For "12" starting at 6 with a
    // pitch of 8, x = 12 gives k = 0 and inGlyph = 6, which is the gap, and x = 14 gives k = 1 and
    // inGlyph = 0, the left column of the 2.
    const long k = (x - left) / (glyphW + gap), inGlyph = (x - left) % (glyphW + gap);
    if (inGlyph >= glyphW)
        return false;
    const char c = text[std::size_t(k)];
    const char* glyph = c == '-' ? kMinus : kDigits[c - '0'];
    // Three characters of the pattern make a row, hence row * 3 + column; dividing by scale turns
    // pixels into dots.
    return glyph[((y - top) / scale) * 3 + inGlyph / scale] == '1';
}

// A box of w x h with a one-pixel edge, inset by margin; kClear outside it.
CColor boxPixel(long x, long y, long w, long h, long margin, CColor fill, CColor edge) {
    // The far sides are exclusive: with w = 20 and margin 2 the box covers columns 2 to 17, and
    // the edge lies on 2 and 17. A box no wider or higher than twice the margin has no pixel
    // inside and comes out wholly kClear.
    if (x < margin || y < margin || x >= w - margin || y >= h - margin)
        return kClear;
    const bool onEdge = x == margin || y == margin || x == w - margin - 1 || y == h - margin - 1;
    return onEdge ? edge : fill;
}

// A lit step: amber by its share of the range, its number on it when the range is above 1.
CColor stepPixel(long x, long y, long w, long h, long value, double top, bool highlighted) {
    // Zero has a look of its own, a grey button without a number, so it stays out of the amber
    // scale. Only strips that start at value 0 reach this branch.
    if (value <= 0)
        return boxPixel(x, y, w, h, 2, highlighted ? mix(kOff, kCyan, 0.25) : kOff, highlighted ? kCyan : kOffEdge);
    // The scale runs from value 1, not 0: with top = 4 the values 1 to 4 take t = 0, 1/3, 2/3 and
    // 1. With top = 1 there is nothing to divide by, so the single lit value gets full amber.
    const CColor fill = mix(kAmberDim, kAmber, top > 1 ? (value - 1) / (top - 1) : 1.0);
    const CColor c = boxPixel(x, y, w, h, 2, fill, highlighted ? kCyan : mix(fill, kText, 0.5));
    // The alpha test keeps the number inside the box on small cells. Dots grow with the shorter
    // side, one pixel for every 12: a 20 x 32 step has dots of one pixel, a 40 x 40 cell dots of
    // three.
    if (c.alpha && top > 1 && numberPixel(value, x, y, w / 2, h / 2, std::max(1L, std::min(w, h) / 12)))
        return kInk;
    return c;
}

// A list entry showing value: amber by its share of the entries, its number on it.
CColor entryPixel(long x, long y, long w, long h, long value, long entries, bool highlighted) {
    // Unlike stepPixel this scale starts at value 0: with five entries, value 2 gives t = 2 / 4 =
    // 0.5. A single entry would divide by zero, so it takes full amber.
    const CColor fill = mix(kAmberDim, kAmber, entries > 1 ? double(value) / double(entries - 1) : 1.0);
    const CColor c = boxPixel(x, y, w, h, 2, fill, highlighted ? kCyan : mix(fill, kText, 0.5));
    if (c.alpha && numberPixel(value, x, y, w / 2, h / 2, std::max(1L, std::min(w, h) / 12)))
        return kInk;
    return c;
}

// The empty slots behind a line of steps (seen where a step is not drawn).
CColor slotPixel(long x, long y, long w, long h) {
    // One slot is repeated along the line by x % w, so w must be at least 1; the callers clamp it.
    // The clear margin is replaced by kPanel, which leaves the backdrop opaque everywhere.
    const CColor c = boxPixel(x % w, y, w, h, 2, kSlot, kSlotEdge);
    return c.alpha ? c : kPanel;
}

// ---- the scenes' parts

// A picture behind the editor that takes no mouse.
class Backdrop : public TQControl {
public:
    // The image is borrowed: Pictures holds the reference and this view never calls forget on it,
    // so the bitmap has to last as long as the view draws.
    Backdrop(const CRect& r, TQFrame* frame, CBitmap* image) : TQControl(r, nullptr, 0, frame), image(image) {
        setMouseEnabled(false);
    }
    void draw(CDrawContext* context) override {
        CRect r = size;
        image->draw(context, r, CPoint{0, 0});
        // Clears the redraw request now that the picture is up to date.
        setDirty(false);
    }

private:
    CBitmap* image;
};

// The owner's transport: every `period` milliseconds of the frame's clock the position moves one
// step on.
class Transport : public TQControl {
public:
    // An invisible view of no size, added to the frame only to be given its updates. The callback
    // usually holds a bare pointer to the scene's model, so the model must outlive the updates.
    Transport(TQFrame* frame, long period, std::function<void(long)> move)
        : TQControl({0, 0, 0, 0}, nullptr, 0, frame), period(period), move(std::move(move)) {
        setMouseEnabled(false);
        visible = false;
    }
    void update(CDrawContext*) override {
        // The first update sets the zero point, so play starts at position 0 whatever the clock
        // reads by then; -1 marks that no update has come yet.
        if (start < 0)
            start = frame->clock;
        // The position is worked out from the elapsed time, not counted up, so a late update skips
        // steps instead of falling behind. With a period of 120, 119 ms gives 0, 120 ms gives 1
        // and 250 ms gives 2. The callback gets an ever-growing count and wraps it itself; period
        // must not be 0.
        move(long((frame->clock - start) / period));
    }

private:
    long period;
    std::function<void(long)> move;
    int64_t start = -1;
};

// The scenes' bitmaps and the views' menu, kept until the scene ends.
class Pictures {
public:
    // Gives back one reference for each bitmap made. The scenes declare their Pictures before the
    // model, and members are destroyed in reverse order, so the bitmaps go after the model.
    ~Pictures() {
        for (CBitmap* b : bitmaps)
            b->forget();
    }
    template <class ColourOf>
    CBitmap* make(Stage& stage, long w, long h, ColourOf colourOf) {
        // Sizes are raised to at least one pixel, so a degenerate window still yields a bitmap.
        // The caller gets a borrowed pointer and must not forget it, since the destructor does.
        bitmaps.push_back(toolpixels::pixelBitmap(*stage.frame(), std::max(w, 1L), std::max(h, 1L), colourOf));
        return bitmaps.back();
    }
    // Call this before adding the editor: views added later lie on top, and the backdrop covers
    // the whole area with opaque pixels.
    void backdrop(Stage& stage, const CRect& r, CBitmap* image) {
        stage.frame()->addView(new Backdrop(r, stage.frame(), image));
    }

private:
    std::vector<CBitmap*> bitmaps;
};

// A step menu the owner answers (its listener hears the choice).
TQOptionMenu* stepMenu(Stage& stage) {
    auto* menu = new TQOptionMenu({0, 0, 110, 18}, stage.listener(), 90, stage.frame(), nullptr, 0);
    menu->setListLook({.ground = kOff,
                       .text = kText,
                       .highlight = kAmber,
                       .highlightText = kInk,
                       .outline = kOffEdge,
                       .bar = kSlot,
                       .thumb = kOffEdge},
                      gNormalFontSmall);
    menu->fontSize = 10;
    for (const char* entry : {"randomize", "clear", "copy", "paste"})
        menu->addEntry(entry);
    // Hidden from the start, so the menu's own 110 x 18 field does not show on the stage; the step
    // view opens it when asked.
    menu->setVisible(false);
    stage.frame()->addView(menu);
    return menu;
}

// values repeated over n cells (empty: fallback(i)).
std::vector<float> repeated(const std::vector<double>& values, unsigned long n,
                            const std::function<float(unsigned long)>& fallback) {
    // The fallback is asked only when no values were given. Three values over eight cells give a,
    // b, c, a, b, c, a, b. With n = 0 the result is empty and neither the fallback nor the modulo
    // runs, which the scenes without cells depend on.
    std::vector<float> out(n);
    for (unsigned long i = 0; i < n; ++i)
        out[i] = values.empty() ? fallback(i) : float(values[i % values.size()]);
    return out;
}

// Writes one line, "state", the name and then the values, each after a space. %g drops trailing
// zeros, so 1 prints as "1" and 0.5 as "0.5"; its six significant digits fit well within the 32
// bytes.
void describeLine(std::ostream& out, const char* what, const float* v, unsigned long n) {
    out << "state " << what;
    char text[32];
    for (unsigned long i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, " %g", double(v[i]));
        out << text;
    }
    out << "\n";
}

// ---- the button line

class BtnLineScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        // These are the values used when an option is absent. For play, 0 lies outside the
        // accepted range of 1 to 100000, so it can only mean that the option was not given.
        long long steps = 16, position = -1, play = 0, undo = 1;
        double top = 1;
        std::vector<double> values;
        // The chain stops at the first bad option, with its message in error, before any model,
        // bitmap or view has been made.
        if (!options.integer("--steps", 1, 256, steps, error) || !options.number("--max", 1, 16, top, error) ||
            !options.numbers("--values", 0, 16, values, error) ||
            !options.integer("--position", -1, 256, position, error) ||
            !options.integer("--play", 1, 100000, play, error) || !options.integer("--undo", 0, 2, undo, error))
            return false;
        // The strip has one frame for each whole value, so a fraction is dropped: --max 2.7 acts
        // as 2.
        top = std::floor(top);
        line = std::make_unique<TQBtnLine>(&stage.context(), (unsigned long)steps, 1, 0, true);
        line->maxValue = float(top);
        // ~0ul is the model's "no position": no step index equals it, so no step is highlighted.
        line->position = position < 0 ? ~0ul : (unsigned long)position;
        // A demo pattern with gaps: i * 5 / 3 wraps within 0 to top, and every step with i % 3 ==
        // 1 is forced to 0. With top = 1 the first nine steps are 0, 0, 1, 1, 0, 0, 0, 0, 1.
        const std::vector<float> start = repeated(values, line->steps, [top](unsigned long i) {
            return float((i * 5 / 3) % (long(top) + 1) * (i % 3 != 1));
        });
        // start was sized from line->steps, not from the option, so the copy always matches the
        // model's own count.
        std::copy(start.begin(), start.end(), line->values[0]);

        const bool zeroBased = options.has("--zero-based");
        // Whole pixels only: 320 over 16 steps gives 20. The floor of 1 keeps x % w in the
        // backdrop valid when there are more steps than pixels.
        const long w = std::max<long>(stage.width() / long(steps), 1), h = stage.height();
        // With top = 4 there are frames for 1 to 4, or five frames for 0 to 4 when zero-based. The
        // same choice sets the first value in the strip below and zeroBasedFrames on the view; the
        // three must agree or each step shows its neighbour's frame.
        const long frames = long(top) + (zeroBased ? 1 : 0);
        // Builds a film strip with its frames stacked downwards: y / h is the frame and y % h the
        // row within it. With h = 32, y = 70 is row 6 of frame 2, which shows value 3, or value 2
        // when zero-based. The lit strip has the same layout in the highlight colours.
        auto strip = [&](bool lit) {
            return pictures.make(stage, w, h * frames, [=](long x, long y) {
                return stepPixel(x, y % h, w, h, y / h + (zeroBased ? 0 : 1), top, lit);
            });
        };
        pictures.backdrop(stage, {0, 0, stage.width(), h}, pictures.make(stage, stage.width(), h, [=](long x, long y) {
            return slotPixel(x, y, w, h);
        }));

        view = new TQBtnLineView({0, 0, stage.width(), h}, stage.listener(), 1, stage.frame());
        // A bare pointer: the scene keeps the model, and describe reads the same one, so edits
        // made through the view show up in its output.
        view->line = line.get();
        view->stepBitmap = strip(false);
        view->highlightBitmap = strip(true);
        view->zeroBasedFrames = zeroBased;
        view->editMode = options.has("--one-hot") ? 1 : 0;
        view->notifyListener = true;
        view->undoMode = uint32_t(undo);
        stage.frame()->addView(view);
        if (options.has("--menu"))
            view->addMenu(stepMenu(stage));
        if (play > 0) {
            TQBtnLine* model = line.get();
            // The count is wrapped to the line here: with 16 steps, 17 becomes step 1. Play
            // overrides --position from its first update on.
            stage.frame()->addView(
                new Transport(stage.frame(), long(play), [model](long k) { model->position = k % model->steps; }));
        }
        return true;
    }

    void describe(std::ostream& out) override { describeLine(out, "values", line->values[0], line->steps); }

private:
    Pictures pictures;
    std::unique_ptr<TQBtnLine> line;
    // Borrowed: the view was handed to the frame, and the scene never deletes it.
    TQBtnLineView* view = nullptr;
};

// ---- the list line

class ListLineScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        long long steps = 8, entries = 5, dragMode = 0, columns = 0, offset = 0, undo = 1, position = -1;
        double fill = 0;
        std::vector<double> values, listOffset{0, 6};
        const bool oneBased = options.has("--one-based");
        // Set before the options are read, so that an explicit --value-offset wins over the
        // default that --one-based brings.
        offset = oneBased ? 1 : 0;
        if (!options.integer("--steps", 1, 64, steps, error) || !options.integer("--entries", 1, 16, entries, error) ||
            !options.integer("--drag-mode", 0, 2, dragMode, error) ||
            !options.integer("--columns", 0, 16, columns, error) ||
            !options.integer("--value-offset", -1, 16, offset, error) ||
            !options.numbers("--values", 0, 16, values, error) || !options.number("--fill", 0, 16, fill, error) ||
            !options.numbers("--list-offset", -1000, 1000, listOffset, error) ||
            !options.integer("--position", -1, 64, position, error) || !options.integer("--undo", 0, 2, undo, error))
            return false;
        // The option takes a list of any length, and both elements are read by index further down,
        // so the count is checked here.
        if (listOffset.size() != 2) {
            error = "--list-offset must be X,Y";
            return false;
        }
        line = std::make_unique<TQListLine>(&stage.context(), (unsigned long)steps, 1, 0, true);
        line->maxValue = float(entries);
        line->fillValue = float(fill);
        line->position = position < 0 ? ~0ul : (unsigned long)position;
        const long first = oneBased ? 1 : 0;
        // Steps through the entries three at a time from 1. With five entries the line starts 1,
        // 4, 2, 0, 3, 1, 4, 2; one-based, each of these is one higher and no step starts at 0.
        const std::vector<float> start =
            repeated(values, line->steps, [=](unsigned long i) { return float(first + long(i * 3 + 1) % entries); });
        std::copy(start.begin(), start.end(), line->values[0]);

        // The line: a band at the top of the window.
        const long h = std::min<long>(28, stage.height()), w = std::max<long>(stage.width() / long(steps), 1);
        const long frames = entries;
        // Frame 0 shows the value first, so a one-based strip holds 1 to entries and has no
        // picture for 0; there the slot behind shows. This must match oneBasedValues on the view.
        auto strip = [&](bool lit) {
            return pictures.make(stage, w, h * frames, [=](long x, long y) {
                return entryPixel(x, y % h, w, h, y / h + first, long(entries), lit);
            });
        };
        pictures.backdrop(stage, {0, 0, stage.width(), stage.height()},
                          pictures.make(stage, stage.width(), stage.height(),
                                        [=](long x, long y) { return y < h ? slotPixel(x, y, w, h) : kPanel; }));
        view = new TQListLineView({0, 0, stage.width(), h}, stage.listener(), 1, stage.frame(), false);
        view->line = line.get();
        view->stepBitmap = strip(false);
        view->highlightBitmap = strip(true);
        view->oneBasedValues = oneBased;
        view->dragMode = int(dragMode);
        view->listXOffset = int(listOffset[0]);
        view->listYOffset = int(listOffset[1]);
        view->listCentred = options.has("--centred") ? 1 : 0;
        view->undoMode = uint32_t(undo);
        // Comes after line, view and undoMode are set, because buildList reads all three. Columns
        // of 0 means choose: as many as there are entries, up to 4.
        buildList(stage, *view->valueList, columns ? columns : std::min<long long>(entries, 4), entries, offset);
        stage.frame()->addView(view);
        if (options.has("--menu"))
            view->addMenu(stepMenu(stage));
        return true;
    }

    void describe(std::ostream& out) override {
        describeLine(out, "values", line->values[0], line->steps);
        // The rectangle is printed whether the list is open or not; the word before it tells the
        // two apart.
        const CRect& r = view->valueList->getViewSize();
        out << "state list " << (view->listShown ? "shown " : "closed ") << r.left << " " << r.top << " " << r.right
            << " " << r.bottom << "\n";
    }

private:
    // Entry cells of 26 x 20 behind a 3-pixel border, each with the number of its value.
    void buildList(Stage& stage, TQListLineViewMenu& list, long long columns, long long entries, long long offset) {
        constexpr long cw = 26, ch = 20, border = 3;
        // Rounds up so that a partly filled last row counts: 5 entries in 4 columns give (5 + 3) /
        // 4 = 2 rows. The sheet is then 6 + 4 * 26 = 110 wide and 6 + 2 * 20 = 46 high.
        const long rows = long((entries + columns - 1) / columns);
        const long bw = 2 * border + long(columns) * cw, bh = 2 * border + rows * ch;
        // Each state is a picture of the whole list: 0 plain, 1 selected, 2 under the pointer. All
        // share one layout, so an entry lies at the same place in each.
        auto sheet = [&](int state) {
            return pictures.make(stage, bw, bh, [=](long x, long y) -> CColor {
                const long cx = x - border, cy = y - border;
                // Entries run row by row. With 4 columns, pixel (35, 10) is 32, 7 past the border
                // and so entry 1; (60, 30) falls on entry 6, which a list of five does not have,
                // so plain ground is drawn. Left of or above the cells k means nothing, and the
                // next test rejects those pixels before it is used.
                const long k = cy / ch * columns + cx / cw;
                if (cx < 0 || cy < 0 || cx >= long(columns) * cw || cy >= rows * ch || k >= entries)
                    return x == 0 || y == 0 || x == bw - 1 || y == bh - 1 ? kOffEdge : kOff;
                const CColor fill = state == 1 ? kAmber : state == 2 ? mix(kOff, kCyan, 0.35) : mix(kOff, kPanel, 0.5);
                const CColor c = boxPixel(cx % cw, cy % ch, cw, ch, 1, fill, state == 0 ? kSlotEdge : kText);
                // The one-pixel margin around each cell takes the ground colour, so the list stays
                // opaque over whatever it pops up on.
                if (!c.alpha)
                    return kOff;
                return numberPixel(k + offset, cx % cw, cy % ch, cw / 2, ch / 2, 2) ? (state == 1 ? kInk : kText) : c;
            });
        };
        // The view finds the entries by these numbers, not from the picture, so they must repeat
        // the grid that sheet drew: same border, cell size and columns.
        list.columns = (unsigned long)columns;
        list.rows = (unsigned long)rows;
        list.originX = border;
        list.originY = border;
        list.cellWidth = int(cw);
        list.cellHeight = int(ch);
        list.valueOffset = int8_t(offset);
        list.backgroundBitmap = sheet(0);
        list.selectedBitmap = sheet(1);
        list.hoverBitmap = sheet(2);
        list.line = line.get();
        // Copied once, at build time: a later change to the line view's undo mode does not reach
        // the list.
        list.undoMode = view->undoMode;
    }

    Pictures pictures;
    std::unique_ptr<TQListLine> line;
    TQListLineView* view = nullptr;
};

// ---- the data matrix

class MatrixScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        long long sizeX = 8, sizeY = 4, count = 4, editMode = 2, drawMode = 0, offset = 1, pages = 1, page = 0;
        std::vector<double> values;
        if (!options.integer("--size-x", 0, 64, sizeX, error) || !options.integer("--size-y", 0, 32, sizeY, error) ||
            !options.integer("--count", 1, 16, count, error) ||
            !options.integer("--edit-mode", 0, 4, editMode, error) ||
            !options.integer("--draw-mode", 0, 3, drawMode, error) ||
            !options.integer("--value-offset", -1, 16, offset, error) ||
            !options.integer("--pages", 1, 8, pages, error) || !options.integer("--page", 0, 7, page, error) ||
            !options.numbers("--values", 0, 15, values, error))
            return false;
        matrix = std::make_unique<TQDataMatrixPolyFloat>(&stage.context(), 0, true);
        // Either size may be 0, which gives a matrix without cells; the code below has to cope
        // with that.
        matrix->init((unsigned long)sizeX, (unsigned long)sizeY, (unsigned long)pages, (unsigned long)count);
        matrix->editMode = (unsigned long)editMode;
        matrix->drawMode = (unsigned long)drawMode;
        // A page past the end becomes the last one: --page 7 with --pages 2 selects page 1.
        matrix->currentPage = (unsigned long)std::min(page, pages - 1);
        const unsigned long n = (unsigned long)(sizeX * sizeY);
        // A scattered pattern within 0 to count - 1: with a count of 4 the first cells are 0, 3,
        // 2, 2, 1, 0.
        const std::vector<float> start =
            repeated(values, n, [count](unsigned long i) { return float((i * 7 + i / 3) % (unsigned long)count); });
        // Lane by lane: with 8 steps, i = 10 is step 2 of lane 1. When sizeX is 0, n is 0 too, so
        // the division never runs.
        for (unsigned long i = 0; i < n; ++i)
            matrix->setValue(i % (unsigned long)sizeX, i / (unsigned long)sizeX, int(start[i]));

        // Cells of at least a pixel each way; a matrix without cells shows the panel alone.
        const bool cells = sizeX > 0 && sizeY > 0;
        // The quotient is 0 when the window has fewer pixels than cells, and the next test turns
        // that into an error. Without cells, 1 stands in, which avoids a division by zero and
        // passes the test.
        const long cw = cells ? stage.width() / long(sizeX) : 1, ch = cells ? stage.height() / long(sizeY) : 1;
        if (cw < 1 || ch < 1) {
            error = "a window of " + std::to_string(stage.width()) + "x" + std::to_string(stage.height()) +
                    " is too small for " + std::to_string(sizeX) + " x " + std::to_string(sizeY) +
                    " cells (at least a pixel a cell: " + std::to_string(sizeX) + "x" + std::to_string(sizeY) + ")";
            return false;
        }
        // The strip starts at the value offset: a count of 4 with offset 1 needs three frames, for
        // 1, 2 and 3, while offset -1 needs five. An offset at or past the count still leaves one
        // frame.
        const long frames = std::max<long>(long(count) - long(offset), 1);
        CBitmap* film = pictures.make(stage, cw, ch * frames, [=](long x, long y) {
            return entryPixel(x, y % ch, cw, ch, y / ch + offset, long(count), false);
        });
        pictures.backdrop(stage, {0, 0, stage.width(), stage.height()},
                          pictures.make(stage, stage.width(), stage.height(), [=](long x, long y) {
                              const CColor c = boxPixel(x % cw, y % ch, cw, ch, 2, kSlot, kSlotEdge);
                              // Pixels left over by the division stay panel: 330 wide with 8 steps
                              // makes cells of 41, and columns 328 and 329 lie beyond the last.
                              // Without cells both limits are 0, so the whole picture is panel.
                              return c.alpha && x < cw * long(sizeX) && y < ch * long(sizeY) ? c : kPanel;
                          }));
        view = new TQDataMatrixView({0, 0, stage.width(), stage.height()}, stage.listener(), 1, stage.frame(), false);
        view->valueOffset = int8_t(offset);
        view->init(matrix.get(), film);
        stage.frame()->addView(view);
        return true;
    }

    void describe(std::ostream& out) override {
        for (unsigned long y = 0; y < matrix->sizeY; ++y) {
            // Prints the animation state of each cell, one line a lane, not the raw values that
            // build wrote.
            out << "state lane " << y << ":";
            for (unsigned long x = 0; x < matrix->sizeX; ++x)
                out << " " << matrix->getValueAnimationState(x, y);
            out << "\n";
        }
    }

private:
    Pictures pictures;
    std::unique_ptr<TQDataMatrixPolyFloat> matrix;
    TQDataMatrixView* view = nullptr;
};

// ---- the glide table

// One step column of the sprite sheet for a value area vh high: the line of each piece at the
// place the editor reads it from (a flat piece, falling and rising pieces for every pixel
// difference, the vertical connector).
std::vector<unsigned char> glideSheet(long w, long vh) {
    // The sheet is a stack of blocks vh rows high: block 0 the flat piece, blocks 1 to vh the
    // rising pieces, vh + 1 to 2 * vh the falling ones, each resting on the bottom of its block.
    // From row 2 * vh * (vh + 1) follow vh + 2 rows of connector. For vh = 100 that is 20302 rows;
    // the height grows with the square of vh.
    const long height = 2 * vh * (vh + 1) + vh + 2;
    std::vector<unsigned char> lit(std::size_t(w * height), 0);
    // Draws a line from y0 in the first column to y1 in the last. Each column lights all rows the
    // line passes from half a column before to half a column after, so steep lines have no holes.
    // A drop of 8 rows over 5 columns lights two rows in the first column and three in the second.
    // Rows outside lo to hi are cut so that no piece spills into its neighbour.
    auto segment = [&](double y0, double y1, long lo, long hi) {
        for (long x = 0; x < w; ++x) {
            // The ends are clamped to the first and last column, and the divisor is at least 1, so
            // a sheet one pixel wide works and lights y0 alone.
            const double a = y0 + (y1 - y0) * std::max(0.0, x - 0.5) / std::max(1L, w - 1);
            const double b = y0 + (y1 - y0) * std::min(double(w - 1), x + 0.5) / std::max(1L, w - 1);
            for (long y = std::lround(std::min(a, b)); y <= std::lround(std::max(a, b)); ++y)
                if (y >= lo && y < hi)
                    lit[std::size_t(y * w + x)] = 1;
        }
    };
    segment(double(vh - 1), double(vh - 1), vh - 1, vh);
    for (long d = 1; d <= vh; ++d) {
        // A falling piece starts at its top row and fills d rows. For vh = 100 and d = 3, off is
        // 103 * 100 + 97 = 10397, so the piece covers 10397 to 10399, the last rows of block 103.
        const long off = (vh + d) * vh + vh - d;
        segment(double(off), double(off + d - 1), off, off + d);
    }
    for (long e = 1; e <= vh; ++e) {
        // A rising piece starts at its bottom row and fills e + 1 rows. For vh = 100 and e = 3,
        // off is 396 and the piece covers 396 to 399. At e = vh it is one row higher than a block
        // and begins in the last row of the block above.
        const long off = vh * e + vh - e - 1;
        segment(double(off + e), double(off), off, off + e + 1);
    }
    // The connector is lit in the leftmost column only.
    for (long y = 2 * vh * (vh + 1); y < height; ++y)
        lit[std::size_t(y * w)] = 1;
    return lit;
}

class GlideScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        long long steps = 8, rows = 1, current = 0, active = 0, strip = 20;
        std::vector<double> values, glides;
        if (!options.integer("--steps", 0, 64, steps, error) || !options.integer("--rows", 1, 8, rows, error) ||
            !options.integer("--current-row", 0, 7, current, error) ||
            !options.integer("--active-row", 0, 7, active, error) ||
            !options.integer("--strip", 1, 200, strip, error) || !options.numbers("--values", 0, 1, values, error) ||
            !options.numbers("--glides", 0, 1, glides, error))
            return false;
        // Guarantees a value area of at least one row, which the sheet's layout and the backdrop
        // take for granted.
        if (strip >= stage.height()) {
            error = "a window " + std::to_string(stage.height()) +
                    " high leaves no room for the value area above the " + std::to_string(strip) +
                    "-pixel glide strip (--strip)";
            return false;
        }
        table = std::make_unique<TQGlideTable>(&stage.context(), 0, true);
        table->init((unsigned long)steps, (unsigned long)rows);
        // Both rows are clamped to the last one. They may differ: one is edited while the values
        // of the other are drawn.
        table->currentRow = (unsigned long)std::min(current, rows - 1);
        table->activeRow = (unsigned long)std::min(active, rows - 1);
        const unsigned long cells = table->rows * table->steps;
        // A sine wave between 0.1 and 0.9, moved on by one radian for each row so that the rows
        // can be told apart. Step 0 of row 0 is 0.5, step 1 about 0.81. With no steps there are no
        // cells, and the modulo is never reached.
        const std::vector<float> v = repeated(values, cells, [&](unsigned long k) {
            return float(0.5 + 0.4 * std::sin(double(k % table->steps) * 0.9 + double(k / table->steps)));
        });
        // Counted within the row, so each row has its glides on steps 1, 4, 7 and so on, whatever
        // the number of steps.
        const std::vector<float> g =
            repeated(glides, cells, [&](unsigned long k) { return float(k % table->steps % 3 == 1); });
        // Cells are stored row by row; glide numbers from 0.5 up count as set.
        for (unsigned long k = 0; k < cells; ++k) {
            *table->valueAt(k / table->steps, k % table->steps) = v[k];
            *table->glideAt(k / table->steps, k % table->steps) = g[k] >= 0.5f ? 1 : 0;
        }

        const long vh = stage.height() - long(strip);
        const long w = steps ? std::max<long>(stage.width() / long(steps), 1) : 1;
        pictures.backdrop(stage, {0, 0, stage.width(), stage.height()},
                          pictures.make(stage, stage.width(), stage.height(), [=](long x, long y) -> CColor {
                              // Faint guide lines mark every 25th row and the left side of each
                              // step.
                              if (y < vh)
                                  return (y % 25 == 0 || x % w == 0) ? kSlot : kPanel;
                              const CColor c = boxPixel(x % w, y - vh, w, long(strip), 2, kSlot, kSlotEdge);
                              return c.alpha ? c : kPanel;
                          }));
        view = new TQGlideTableView({0, 0, stage.width(), stage.height()}, stage.listener(), 1, stage.frame());
        view->model = table.get();
        // Must equal the vh that glideSheet gets below, since the place of each piece in the sheet
        // is computed from it.
        view->valueHeight = vh;
        view->glideBitmap = pictures.make(stage, w, long(strip), [=](long x, long y) {
            // A pill with a dash across its middle.
            const CColor c = boxPixel(x, y, w, long(strip), 3, kAmber, mix(kAmber, kText, 0.5));
            // The dash lies on one row and leaves a quarter of the width free on each side:
            // columns 10 to 29 of a step 40 wide.
            return c.alpha && y == long(strip) / 2 && x >= w / 4 && x < w - w / 4 ? kInk : c;
        });
        // With --plain the line bitmap is left unset, and the view draws its plain lines.
        if (!options.has("--plain")) {
            const std::vector<unsigned char> lit = glideSheet(w, vh);
            const long height = long(lit.size()) / w;
            // lit is captured by reference and lives only in this block, so the colour function
            // must not be kept beyond the call.
            view->lineBitmap = pictures.make(
                stage, w, height, [&lit, w](long x, long y) { return lit[std::size_t(y * w + x)] ? kCyan : kClear; });
        }
        stage.frame()->addView(view);
        if (options.has("--menu"))
            view->menu = stepMenu(stage);
        return true;
    }

    void describe(std::ostream& out) override {
        // Reports the edited row, which need not be the row whose values are drawn.
        const unsigned long row = table->currentRow;
        std::vector<float> v(table->steps), g(table->steps);
        for (unsigned long i = 0; i < table->steps; ++i) {
            v[i] = *table->valueAt(row, i);
            g[i] = float(*table->glideAt(row, i));
        }
        describeLine(out, "values", v.data(), table->steps);
        describeLine(out, "glides", g.data(), table->steps);
    }

private:
    Pictures pictures;
    std::unique_ptr<TQGlideTable> table;
    TQGlideTableView* view = nullptr;
};

}  // namespace

// Must keep this name and signature, as the list of families refers to it. The ranges and defaults
// in the help texts repeat by hand what each build function accepts, so change both together. Each
// entry's factory makes a fresh scene.
void addStepCellScenes(SceneRegistry& registry) {
    registry.add({"btnline",
                  "the button line: step buttons from a film strip, clicks, drags, right button, wheel",
                  320,
                  32,
                  {{"--steps", "N", "steps, 1 to 256 (default 16)"},
                   {"--max", "M", "the highest step value, 1 to 16 (default 1: on and off)"},
                   {"--values", "V,V,...", "step values, repeated over the steps (default a pattern)"},
                   {"--one-hot", "", "at most one step set"},
                   {"--zero-based", "", "value 0 drawn too (default: not drawn, the slot shows)"},
                   {"--position", "P", "the highlighted step (default none)"},
                   {"--play", "MS", "the position moves one step on every MS milliseconds"},
                   {"--menu", "", "a step menu that shift and the right button open"},
                   {"--undo", "MODE", "the view's undo mode, 0 to 2 (default 1)"}},
                  [] { return std::make_unique<BtnLineScene>(); }});
    // At the default size the band takes 28 rows, and the default list, 46 high and 6 below the
    // pointer, fits beneath it.
    registry.add({"listline",
                  "the list line: entries from a film strip, the pop-up value list, drags, fill, wheel",
                  320,
                  140,
                  {{"--steps", "N", "steps, 1 to 64 (default 8)"},
                   {"--entries", "N", "list entries, 1 to 16 (default 5)"},
                   {"--values", "V,V,...", "step values, repeated over the steps (default a pattern)"},
                   {"--drag-mode", "M", "0 a click opens the list, 1 vertical drags, 2 drags or the list on release"},
                   {"--one-based", "", "entry k sets k + 1, value 0 not drawn (the list shows from 1)"},
                   {"--value-offset", "N", "the value the list's first entry shows (default 0, 1 one-based)"},
                   {"--columns", "N", "the list's columns (default up to 4)"},
                   {"--list-offset", "X,Y", "the list from the pointer (default 0,6; X 0 centres it)"},
                   {"--centred", "", "the list centred over the step"},
                   {"--fill", "V", "the value the right button writes (default 0)"},
                   {"--position", "P", "the highlighted step (default none)"},
                   {"--menu", "", "a step menu that shift and the right button open"},
                   {"--undo", "MODE", "the view's undo mode, 0 to 2 (default 1)"}},
                  [] { return std::make_unique<ListLineScene>(); }});
    // The default window of 320 x 160 divides evenly into 8 x 4 cells of 40 x 40.
    registry.add({"matrix",
                  "the data matrix: cells from a film strip, four edit modes, the wheel",
                  320,
                  160,
                  {{"--size-x", "N", "steps (default 8)"},
                   {"--size-y", "N", "lanes (default 4)"},
                   {"--count", "N", "values per cell, 1 to 16 (default 4)"},
                   {"--values", "V,V,...", "cells lane by lane, repeated (default a pattern)"},
                   {"--edit-mode", "M", "0 paint, 1 carry, 2 step and paint (default), 3 step and carry"},
                   {"--draw-mode", "M", "0 plain (default), 1 transparent, 2 alpha-blended"},
                   {"--value-offset", "N", "the value of the strip's first frame (default 1: 0 not drawn)"},
                   {"--pages", "N", "pages (default 1)"},
                   {"--page", "P", "the current page (default 0)"}},
                  [] { return std::make_unique<MatrixScene>(); }});
    // The default window leaves 120 - 20 = 100 rows for the curve, with steps 40 wide.
    registry.add({"glide",
                  "the glide table: the step curve from a sprite sheet and the glide strip below it",
                  320,
                  120,
                  {{"--steps", "N", "steps, 0 to 64 (default 8)"},
                   {"--rows", "N", "rows (default 1)"},
                   {"--current-row", "R", "the edited row, whose glide flags are drawn (default 0)"},
                   {"--active-row", "R", "the row whose values are drawn (default 0)"},
                   {"--values", "V,V,...", "values 0 to 1 row by row, repeated (default a wave)"},
                   {"--glides", "G,G,...", "glide flags 0 or 1 row by row, repeated (default every third step)"},
                   {"--strip", "H", "the glide strip's height (default 20)"},
                   {"--plain", "", "plain lines instead of the sprite sheet"},
                   {"--menu", "", "a step menu that shift and the right button open in the strip"}},
                  [] { return std::make_unique<GlideScene>(); }});
}

}  // namespace gallery
