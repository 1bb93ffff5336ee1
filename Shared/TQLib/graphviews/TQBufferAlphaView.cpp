/*
 * Turns an external row of floats into one row position per pixel column of the renderer's value
 * buffer and shows the resulting image upside down. The work is done in update, which polls the
 * gain and bipolar sources, refills the buffer, renders and marks the view dirty. Both draw paths
 * just copy the finished image, so nothing shows until one update has set imageReady.
 */
#include "graphviews/TQBufferAlphaView.h"

#include <algorithm>

#include "graphviews/TQBufferAlpha.h"
#include "gui/TQCondition.h"
#include "gui/TQFrame.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

TQBufferAlphaView::TQBufferAlphaView(CRect rect, CControlListener* l, int tag, TQFrame* f)
    : TQControl(rect, l, tag, f),
      renderer(new TQBufferAlpha(int(rect.right - rect.left), int(rect.bottom - rect.top), f)) {
    setMouseEnabled(false);
}

TQBufferAlphaView::~TQBufferAlphaView() {
    if (conditionOwned)
        delete condition;
    delete renderer;
}

void TQBufferAlphaView::setExternBuffer(float* values, unsigned count) {
    externValues = values;
    externCount = count;
}

void TQBufferAlphaView::setCondition(TQCondition* c, bool owned) {
    // Passing the current condition again keeps it alive and changes just its ownership.
    if (conditionOwned && c != condition)
        delete condition;
    condition = c;
    conditionOwned = owned;
}

void TQBufferAlphaView::update(CDrawContext*) {
    if (!isVisible())
        return;
    bool changed = false;
    if (gainSource && *gainSource != lastGain) {
        lastGain = *gainSource;
        changed = true;
    }
    if (bipolarSource && *bipolarSource != lastBipolar) {
        lastBipolar = *bipolarSource;
        changed = true;
        if (renderer->fillStyle != 0)
            renderer->fillStyle = lastBipolar > 0 ? 2 : 1;
    }
    // New values in the external buffer do not count as a change; the condition has to report
    // them.
    if (!changed && !(condition && condition->isTrue()))
        return;
    transferExternToInternBuffer();
    renderer->transferBufferToImage();
    imageReady = true;
    if (!noDirtyMarking)
        setDirty(true);
}

void TQBufferAlphaView::transferExternToInternBuffer() {
    if (!externValues || externCount == 0 || !renderer->valueBuffer)
        return;
    const int width = renderer->W, height = renderer->H;
    if (width < 1)
        return;
    float* rows = renderer->valueBuffer;
    const float* v = externValues;
    const unsigned n = externCount;
    const float g = lastGain;
    if (unsigned(width) == n) {
        float m = g, offset = 0.0f;
        if (lastBipolar == 1.0f) {
            // Centres the values: with gain 1 and height 100, m is 0.51 and offset 0.5, so 0 lands
            // on row 49, 1 on row 98 and -1 on row 0.
            m = g - 0.5f + 1.0f / float(height);
            offset = m < 0 ? 0.5f - 2.0f / float(height) : 0.5f;
        }
        for (int i = 0; i < width; ++i)
            rows[i] = std::clamp(v[i] * m + offset, 0.0f, 1.0f) * float(height - 2);
    } else if (n == 1) {  // a flat line
        const float row = std::clamp(v[0] * g, 0.0f, 1.0f) * float(height - 1);
        std::fill(rows, rows + width, row);
    } else {
        // Interpolates between neighbours: 3 values over 4 columns give step 0.5 and positions 0,
        // 0.5, 1 and 1.5. The limit of n - 2 on j keeps v[j + 1] inside the buffer even if the
        // summed p drifts upwards.
        const float step = float(n - 1) / float(width);
        float p = 0.0f;
        for (int i = 0; i < width; ++i, p += step) {
            const unsigned j = std::min(unsigned(p), n - 2);
            const float value = v[j] + (v[j + 1] - v[j]) * (p - float(j));
            rows[i] = std::clamp(value * g, 0.0f, 1.0f) * float(height - 1);
        }
    }
    // The buffer needs width + 1 entries for this repeated last column.
    rows[width] = rows[width - 1];
}

void TQBufferAlphaView::copyImage(CDrawContext* context, const CRect& rect) {
    COffscreenContext* offscreen = renderer->getContext();
    if (!offscreen || !context)
        return;
    // Mirrored about the view's middle row: row 0 lands on its bottom row.
    const CPoint o = context->getOffset();
    // Twice the middle row in the context's coordinates: top 10, bottom 110 and offset 5 give 130,
    // for a middle of 65.
    const long axis = std::max(size.top + size.bottom + 2 * o.y, 0L);
    offscreen->copyFrom(context, rect, CPoint{rect.left - size.left, rect.top - size.top}, false, int(axis));
}

void TQBufferAlphaView::draw(CDrawContext* context) {
    if (isVisible() && imageReady)
        copyImage(context, size);
    setDirty(false);
}

void TQBufferAlphaView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!isVisible() || !imageReady)
        return;
    CRect r = updateRect;
    r.bound(size);
    copyImage(context, r);
    setDirty(false);
}

void TQBufferAlphaView::setViewSize(CRect& rect, bool) {
    const int width = int(rect.right - rect.left), height = int(rect.bottom - rect.top);
    // A mere move keeps the image. The buffers are made after setDimension has stored the new
    // size.
    if (width != renderer->W || height != renderer->H) {
        renderer->remakeImage(width, height, frame);
        renderer->setDimension(width, height);
        renderer->createInternBuffer();
    }
    TQControl::setViewSize(rect, true);
}
