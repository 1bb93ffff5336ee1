#pragma once
// A draw context over a bitmap in memory: containers and pixel views draw into one and copy it
// into another context or hand its image to a view's layer.
#include <memory>

#include "Platform/graphics/CairoContext.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

namespace VSTGUI {

// A bitmap context over width x height pixels. When *pixels is null, cleared memory of
// width x 4 x height bytes is allocated and stored there (the caller frees it with std::free);
// memory handed in is cleared. Each pixel is a native-endian 32-bit word 0xAARRGGBB with
// premultiplied colour, rows top first. The context is clipped to the bitmap, antialiasing off,
// y growing downward from the top row. Null for a size that is not positive or when memory
// cannot be had. rgba is accepted for its callers; the pixel layout is the one above.
std::unique_ptr<platform::graphics::CairoContext> createOffscreenBitmap(long width, long height, void** pixels,
                                                                        bool rgba);

class COffscreenContext : public CDrawContext {
public:
    // A context of width x height cleared to background.
    COffscreenContext(CFrame* frame, long width, long height, CColor background = kBlackCColor, bool rgba = false);
    ~COffscreenContext() override;
    COffscreenContext(const COffscreenContext&) = delete;
    COffscreenContext& operator=(const COffscreenContext&) = delete;

    // The current contents; null without a bitmap context.
    CGImageRef getCGImage() const override;
    // Draws the contents into dest so that pixel srcOffset lands on destRect's top-left corner,
    // clipped to destRect and dest's clip rectangle. flipShift < 0 copies upright; flipShift >= 0
    // mirrors the copy vertically, its first row drawn just above flipShift - top, where top is
    // where the first row would land upright. extraFlag changes nothing.
    void copyFrom(CDrawContext* dest, CRect destRect, CPoint srcOffset = CPoint(), bool extraFlag = false,
                  int flipShift = -1);
    void copyTo(CDrawContext* dest, CRect& rect, CPoint offset = CPoint()) { (void)dest, (void)rect, (void)offset; }
    void releaseCGContext(platform::graphics::Context* context) override;

    long getWidth() const { return width; }
    long getHeight() const { return height; }
    CColor getBackgroundColor() const { return backgroundColor; }
    // The memory of the bitmap context (see createOffscreenBitmap for its layout), or null.
    void* getPixels() const { return pixels; }

private:
    CBitmap* ownBitmap = nullptr;
    CBitmap* sourceBitmap = nullptr;
    long height = 0;
    long width = 0;
    bool destroyPixels = true;
    bool drawInBitmap = false;
    CColor backgroundColor;
    void* pixels = nullptr;
    std::unique_ptr<platform::graphics::CairoContext> bitmapContext;
};

}  // namespace VSTGUI
