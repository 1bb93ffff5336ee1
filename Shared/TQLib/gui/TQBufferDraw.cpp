#include "gui/TQBufferDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/TQRawBlit.h"

using namespace VSTGUI;

namespace {

// The drawers paint opaque images: every word they write has alpha 255, whatever the colour's
// own alpha byte says.
uint32_t opaqueWord(CColor c) {
    c.alpha = 255;
    return tqPixelWord(c);
}

}  // namespace

TQBufferDraw::TQBufferDraw(CRect r) {
    rawBlit = new TQRawBlit(long(r.right - r.left), long(r.bottom - r.top));
    buildFadeTables();
    setSize(r);
}

TQBufferDraw::~TQBufferDraw() {
    delete[] buffer;
    buffer = nullptr;
    delete rawBlit;
    rawBlit = nullptr;
}

void TQBufferDraw::setSize(const CRect& r) {
    const long w = long(r.right - r.left), h = long(r.bottom - r.top);
    rawBlit->setSize(w, h);
    if (w != bufferWidth || !buffer) {
        delete[] buffer;
        buffer = nullptr;
        if (w >= 1)
            buffer = new float[size_t(w) + 1]();
        bufferWidth = w;
    }
    rect = r;
}

void TQBufferDraw::buildFadeTables() {
    auto mix = [](uint8_t from, uint8_t to, int k) { return uint8_t(int(from) + (int(to) - int(from)) * k / 255); };
    for (int k = 0; k < 256; ++k) {
        fadeToBackground[k] = opaqueWord(CColor{mix(curveColor.red, backgroundColor.red, k),
                                                mix(curveColor.green, backgroundColor.green, k),
                                                mix(curveColor.blue, backgroundColor.blue, k), 255});
        fadeToFill[k] =
            opaqueWord(CColor{mix(curveColor.red, fillColor.red, k), mix(curveColor.green, fillColor.green, k),
                              mix(curveColor.blue, fillColor.blue, k), 255});
    }
}

void TQBufferDraw::setColors(CColor curve, CColor background, CColor fill) {
    if (curve == curveColor && background == backgroundColor && fill == fillColor)
        return;
    curveColor = curve;
    backgroundColor = background;
    fillColor = fill;
    buildFadeTables();
}

void TQBufferDraw::render(Fill mode, unsigned startColumn) {
    if (!rawBlit->pixels || !buffer)
        return;
    const long W = std::min<long>(bufferWidth, long(rawBlit->width));
    const long H = long(rawBlit->height);
    if (W < 1 || H < 1)
        return;
    uint32_t* px = rawBlit->pixels;
    const long stride = long(rawBlit->width);
    auto put = [&](long x, long y, uint32_t w) { TQRawBlit::storeWord(px + y * stride + x, w); };
    const uint32_t back = opaqueWord(backgroundColor), curve = opaqueWord(curveColor), fill = opaqueWord(fillColor);
    for (uint32_t i = 0; i < rawBlit->pixelCount; ++i)
        TQRawBlit::storeWord(px + i, back);

    const long centre = H / 2;
    long previous = -1;
    for (long c = long(startColumn); c < W; ++c) {
        float v = buffer[c];
        if (!(v >= 0.0f))
            v = 0.0f;
        if (v > 1.0f)
            v = 1.0f;
        const long y = std::clamp(long(float(H - 2) - v * float(H - 4)), 0L, H - 1);
        auto filled = [&](long r) {
            switch (mode) {
            case Fill::Below: return r > y;
            case Fill::Above: return r < y;
            default: return y < centre ? (r > y && r <= centre) : (r >= centre && r < y);
            }
        };
        for (long r = 0; r < H; ++r)
            if (filled(r))
                put(c, r, fill);
        // The rows between this column's curve and the last one's, shaded away from the curve.
        if (previous >= 0 && std::abs(previous - y) > 1) {
            const long lo = std::min(previous, y) + 1, hi = std::max(previous, y) - 1, n = hi - lo + 1;
            for (long r = lo; r <= hi; ++r) {
                const int k = int(std::abs(r - y) * 255 / (n + 1));
                put(c, r, filled(r) ? fadeToFill[k] : fadeToBackground[k]);
            }
        }
        put(c, y, curve);
        previous = y;
    }
}

void TQBufferDraw::bufferDrawFillRaw(unsigned startColumn) { render(Fill::Below, startColumn); }
void TQBufferDraw::bufferDrawFillInvertRaw() { render(Fill::Above, 0); }
void TQBufferDraw::bufferDrawFillBipolarRaw() { render(Fill::Centre, 0); }

TQBufferDrawAuto::TQBufferDrawAuto(CRect r, float* src, unsigned* write, unsigned len)
    : TQBufferDraw(r), source(src), writePosition(write), length(len) {}

bool TQBufferDrawAuto::prepareDraw() {
    const long W = long(rect.right - rect.left);
    if (W <= 0 || !buffer || !source || !writePosition)
        return false;
    // A source shorter than the view would need a step below one value per column.
    if (long(length) < W)
        return false;
    const float step = float(length) / float(W);
    const float whole = std::trunc(step);
    float p = float(*writePosition % length) + step;
    if (p >= float(length))
        p -= float(length);
    p = std::floor(std::trunc(p) / whole) * whole;
    const long n = std::min(W, bufferWidth);
    for (long c = 0; c < n; ++c) {
        const unsigned index = std::min(unsigned(p), length - 1);
        const float v = source[index];
        buffer[c] = v >= 0.0f && v <= 1.0f ? v : 0.0f;
        p += step;
        if (p >= float(length))
            p = 0.0f;
    }
    return true;
}
