/*
 * Draws into plain memory instead of onto a view. createOffscreenBitmap puts a context over a
 * pixel buffer, the constructor makes it the platform context of the CDrawContext base and paints
 * the background, and copyFrom later places the result in another context. The bitmap context
 * works on that buffer, so the destructor has to drop the context before it frees the memory.
 */
#include "vstgui/COffscreenContext.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace VSTGUI {

namespace pg = platform::graphics;

std::unique_ptr<pg::CairoContext> createOffscreenBitmap(long width, long height, void** pixels, bool) {
    // The limit keeps a row of width x 4 bytes within a 32-bit int: 536870911 is the widest that
    // passes.
    if (!pixels || width <= 0 || height <= 0 || width > 0x7fffffff / 4 || height > 0x7fffffff)
        return nullptr;
    const std::size_t bytes = std::size_t(width) * 4 * std::size_t(height);
    if (!*pixels) {
        *pixels = std::calloc(bytes, 1);
        if (!*pixels)
            return nullptr;
    } else {
        std::memset(*pixels, 0, bytes);
    }
    auto context = pg::CairoContext::createOverMemory(static_cast<unsigned char*>(*pixels), int(width), int(height));
    if (!context)
        return nullptr;
    context->saveState();
    context->setShouldAntialias(false);
    context->clipToRect({0, 0, double(width), double(height)});
    // This second save holds the clip and the antialiasing setting, so that one restore comes back
    // to them and not to the bare context.
    context->saveState();
    return context;
}

COffscreenContext::COffscreenContext(CFrame* frame, long w, long h, CColor background, bool rgba)
    : CDrawContext(frame, nullptr, nullptr), height(h), width(w), backgroundColor(background) {
    // min and max keep the rectangle ordered: 100 x 50 gives {0, 0, 100, 50}, and a width of -5
    // gives left -5 and right 0.
    clipRect = {std::min<CCoord>(w, 0), std::min<CCoord>(h, 0), std::max<CCoord>(w, 0), std::max<CCoord>(h, 0)};
    bitmapContext = createOffscreenBitmap(w, h, &pixels, rgba);
    if (bitmapContext) {
        cgContext = bitmapContext.get();
        // The new context starts from the settings this context already holds, so that what the
        // fields say is what is drawn.
        applySettingsTo(*cgContext);
    }
    setFillColor(background);
    setFrameColor(background);
    drawRect({0, 0, w, h}, kStyleFilledStroked);
}

COffscreenContext::~COffscreenContext() {
    if (ownBitmap)
        ownBitmap->forget();
    if (bitmapContext) {
        bitmapContext->restoreState();
        cgContext = nullptr;
        bitmapContext.reset();
    }
    if (destroyPixels)
        std::free(pixels);
    pixels = nullptr;
}

CGImageRef COffscreenContext::getCGImage() const {
    if (!bitmapContext)
        return nullptr;
    auto image = std::make_shared<pg::Image>();
    if (!bitmapContext->copyBitmapImage(*image))
        return nullptr;
    return image;
}

void COffscreenContext::copyFrom(CDrawContext* dest, CRect destRect, CPoint srcOffset, bool, int flipShift) {
    pg::Context* target = dest ? dest->getPlatformContext() : nullptr;
    if (!bitmapContext || !target)
        return;
    CRect destClip;
    dest->getClipRect(destClip);
    const CPoint o = dest->getOffset();
    target->saveState();
    target->clipToRect({double(destClip.left + o.x), double(destClip.top + o.y), double(destClip.right - destClip.left),
                        double(destClip.bottom - destClip.top)});
    CGImageRef image = getCGImage();
    if (!image) {
        target->restoreState();
        return;
    }
    target->clipToRect({double(destRect.left + o.x), double(destRect.top + o.y), double(destRect.right - destRect.left),
                        double(destRect.bottom - destRect.top)});
    // The whole image starts further left and up by srcOffset: a left edge of 10 with an offset of
    // 4 starts it at 6, which puts pixel 4 at 10.
    const double x = double(destRect.left - srcOffset.x + o.x);
    const double top = double(destRect.top - srcOffset.y + o.y);
    if (flipShift >= 0) {
        // Row y ends up at flipShift - top - y. With flipShift 100, top 20 and a height of 50 the
        // image covers 30 to 80, its first row at the bottom.
        target->translate(0, double(flipShift) - top);
        target->scale(1, -1);
        target->drawImage(*image, {x, 0, double(width), double(height)});
    } else {
        target->drawImage(*image, {x, top, double(width), double(height)});
    }
    target->restoreState();
    dest->markDrawn();
}

void COffscreenContext::releaseCGContext(pg::Context* context) {
    if (drawInBitmap && sourceBitmap)
        sourceBitmap->setBitsDirty();
    CDrawContext::releaseCGContext(context);
}

}  // namespace VSTGUI
