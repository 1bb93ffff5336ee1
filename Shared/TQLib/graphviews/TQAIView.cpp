/*
 * Animates brushes into an image that is kept between redraws. update() runs the steps, which
 * alone change the picture, while draw() and drawRect() just copy the finished image to the
 * screen. The step count and the scatter interval are static, so all views of this class advance
 * one clock, and a timed event reaches only the view whose step hits the number.
 */
#include "graphviews/TQAIView.h"

#include <algorithm>
#include <memory>

#include "foundation/TQLIB.h"
#include "graphviews/TQAlphaMaps.h"
#include "graphviews/TQAlphaPixel.h"
#include "graphviews/TQBufferAlpha.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

// Draws of the shared generator: the raw state, and mapped to (0, 1).
int32_t nextDraw() { return TQLIB::stepRandStart(); }
float unit() { return TQLIB::getRandStartValue(); }
// The factor is 2^-32: a draw of 0 gives 0.5, one of -2^30 gives 0.25.
float unit(int32_t r) { return float(r) * 0x1p-32f + 0.5f; }

// One random speed between 0.002 and 0.003, of the kind the first draw chooses.
std::unique_ptr<TQGenericModulator> randomModulator() {
    const bool constant = unit() > 0.5f;
    // The draw spans about +/-2^31, which the factor turns into +/-0.0005 around 0.0025.
    const float speed = float(nextDraw()) * 2.3283065e-13f + 0.0025f;
    if (constant)
        return std::make_unique<TQRunModulator>(speed);
    return std::make_unique<TQRunModulator2>(speed);
}

// A colour channel from 0 to 254.
uint8_t randomChannel() { return uint8_t(tqalpha::truncated(float(nextDraw()) * 5.9138983e-08f + 127.0f)); }

void triggerAll(const std::vector<std::unique_ptr<TQGenericModulator>>& modulators) {
    for (const auto& m : modulators)
        m->trigger();
}

}  // namespace

TQAIView::TQAIView(CRect rect, CControlListener* l, int tag, TQFrame* f)
    : TQControl(rect, l, tag, f),
      buffer(new TQBufferAlpha(int(rect.right - rect.left), int(rect.bottom - rect.top), f)) {
    const int w = int(rect.right - rect.left), h = int(rect.bottom - rect.top);
    buffer->remakeImage(w, h, f);
    buffer->setDimension(w, h);
    buffer->clearAlpha();
    buffer->setFillColor(kBrightBlue, 50);
    buffer->setFillColorRight(kBrightBlue, 50);
    buffer->fillStyle = 1;
    setMouseEnabled(false);
    for (TQBrush& b : brushes) {
        b.xModulators.push_back(randomModulator());
        b.yModulators.push_back(randomModulator());
    }
}

TQAIView::~TQAIView() { delete buffer; }

void TQAIView::tick() {
    ++count;
    for (TQBrush& b : brushes)
        b.tick();
    // nexttrig is a divisor and must never be 0. The order matters when events coincide: gather()
    // runs last and overrides the positions scatter() chose.
    if (count % nexttrig == 0)
        scatter();
    if (count % 213 == 0)
        recolour();
    if (count % 77 == 0)
        gather();
    stampAndFade();
}

void TQAIView::scatter() {
    // Gives 40 to 70. As the count is tested for multiples, the wait can be shorter: at count 1000
    // an interval of 60 fires at 1020.
    nexttrig = tqalpha::truncated(float(nextDraw()) * 6.9849193e-09f + 55.0f);
    for (TQBrush& b : brushes) {
        b.colour.red = randomChannel();
        b.colour.green = randomChannel();
        b.x = unit();
        b.y = unit();
    }
}

void TQAIView::recolour() {
    for (TQBrush& b : brushes) {
        b.colour.blue = randomChannel();
        triggerAll(b.xModulators);
    }
}

void TQAIView::gather() {
    // All six are drawn whichever branch follows: two points, then the choice to gather at all,
    // then the choice between one point and two.
    int32_t r[6];
    for (int32_t& v : r)
        v = nextDraw();
    if (unit(r[4]) <= 0.4f) {
        for (TQBrush& b : brushes)
            triggerAll(b.yModulators);
        return;
    }
    const bool onePoint = unit(r[5]) <= 0.7f;
    for (int i = 0; i < kBrushes; ++i) {
        TQBrush& b = brushes[i];
        triggerAll(b.yModulators);
        // Puts the next scatter 100 to 250 steps ahead, so the group has time to drift. Each brush
        // overwrites the value; the last one's stays.
        nexttrig = count + 100 + tqalpha::truncated(float(nextDraw()) * 3.4924597e-08f + 75.0f);
        // With two points, odd brushes go to the second and even ones to the first.
        const bool second = onePoint || i % 2 == 1;
        b.x = unit(second ? r[2] : r[0]);
        b.y = unit(second ? r[3] : r[1]);
    }
}

void TQAIView::stampAndFade() {
    const float w = float(size.right - size.left), h = float(size.bottom - size.top);
    int lo = 400, hi = 0;
    for (const TQBrush& b : brushes) {
        const int px = tqalpha::truncated(w * b.x), py = tqalpha::truncated(h * b.y);
        buffer->drawAlphaMap(b.colour, px, py, s_AlphaMap, 14);
        lo = std::min(lo, px);
        hi = std::max(hi, px);
    }
    // Brushes all in one column below 400 leave lo equal to hi, and nothing fades.
    if (buffer->H != 0 && lo < hi)
        buffer->premult(lo, hi);
}

void TQAIView::update(CDrawContext*) {
    for (int i = 0; i < 5; ++i)
        tick();
    setDirty(true);
}

void TQAIView::draw(CDrawContext* context) {
    COffscreenContext* image = buffer->getContext();
    if (isVisible() && image && context)
        image->copyFrom(context, size, CPoint{0, 0});
    setDirty(false);
}

void TQAIView::drawRect(CDrawContext* context, const CRect& updateRect) {
    COffscreenContext* image = buffer->getContext();
    if (!isVisible() || !image || !context)
        return;
    CRect r = updateRect;
    r.bound(size);
    // The source point is relative to the view: an update starting at 130 in a view starting at
    // 100 copies from image column 30.
    image->copyFrom(context, r, CPoint{r.left - size.left, r.top - size.top});
    setDirty(false);
}

void TQAIView::setViewSize(CRect& rect, bool invalid) {
    const int w = int(rect.right - rect.left), h = int(rect.bottom - rect.top);
    // Compared before the base call, while size still holds the old rectangle. A mere move keeps
    // the trails.
    if (rect.right - rect.left != size.right - size.left || rect.bottom - rect.top != size.bottom - size.top) {
        buffer->remakeImage(w, h, frame);
        buffer->setDimension(w, h);
        buffer->clearAlpha();
    }
    TQControl::setViewSize(rect, invalid);
}
