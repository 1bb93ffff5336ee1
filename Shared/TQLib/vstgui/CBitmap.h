#pragma once
// An image of the user interface: loaded from the plug-in bundle's resources, by number
// ("bmp%05d") or by file name, a buffer of pixels that code draws into, or an image handed in.
// Drawn whole or in part, opaque, keyed by a transparent colour, or blended with an alpha.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/graphics/Bundle.h"
#include "Platform/graphics/Graphics.h"
#include "vstgui/CBaseObject.h"
#include "vstgui/CColor.h"
#include "vstgui/CRect.h"

namespace VSTGUI {

class CDrawContext;
class CFrame;

// The image a bitmap draws: straight 8-bit RGBA pixels, shared by the bitmaps and draws that use it.
using CGImageRef = std::shared_ptr<const platform::graphics::Image>;

// Reads a pixel buffer (alpha, red, green, blue bytes) in order, giving every pixel whose red,
// green and blue equal the key an alpha of 0.
class CDataProvider {
public:
    CDataProvider(const std::uint8_t* pixels, std::size_t size, CColor key) : pixels(pixels), size(size), key(key) {}
    // Copies count / 4 pixels from the read position (fewer at the end of the buffer) and advances
    // by count; a count below 4 only advances. Returns count.
    std::size_t getBytes(void* dest, std::size_t count);
    std::size_t skipForward(std::size_t count);
    void rewind() { position = 0; }
    std::size_t getPosition() const { return position; }

private:
    const std::uint8_t* pixels;
    std::size_t size;
    CColor key;
    std::size_t position = 0;
};

// Type 0: by number; any other type: by file name; type 2 marks a bitmap without a resource.
struct CResourceDescription {
    int type = 2;
    union {
        int id;
        const char* name;
    } u{0};

    CResourceDescription() = default;
    CResourceDescription(int number) : type(0) { u.id = number; }
    CResourceDescription(const char* fileName) : type(1) { u.name = fileName; }
};

// The plug-in bundle the bitmaps load from; set by the editor base, null until then.
extern const platform::graphics::Bundle* gBundleRef;

class CBitmap : public CBaseObject {
public:
    CBitmap();
    CBitmap(const CResourceDescription& desc, int loadLate = 1, const CColor* tint = nullptr);
    // A cleared buffer of width x height pixels (alpha, red, green, blue bytes, not premultiplied,
    // top row first); frame is not used.
    CBitmap(CFrame& frame, long width, long height);
    // Shows image, taking width and height from it.
    explicit CBitmap(CGImageRef image);
    ~CBitmap() override;
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    virtual void draw(CDrawContext* context, CRect& rect, const CPoint& offset = CPoint());
    virtual void drawTransparent(CDrawContext* context, CRect& rect, const CPoint& offset = CPoint());
    virtual void drawAlphaBlend(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha);
    // The image to draw, keyed by the transparent colour when transparent is set; null when
    // not loaded.
    // Built from the pixel buffer when there is no image yet, and kept.
    virtual CGImageRef createCGImage(bool transparent);
    // Drops the image of a pixel bitmap, so that the next createCGImage rebuilds it.
    virtual void setBitsDirty();
    virtual void dispose();
    virtual bool loadFromResource(const CResourceDescription& desc);
    // url: a file path (const char*).
    virtual bool loadFromPath(const void* url);

    long getWidth() const { return width; }
    long getHeight() const { return height; }
    bool isLoaded() const { return image != nullptr || pixels != nullptr; }
    // The pixel buffer, or null.
    void* getHandle() const { return pixels; }
    // The image as width x height pixels of bytes red, green, blue, alpha with premultiplied
    // colour into dest; false when there is nothing to copy.
    bool CopyRawData(void* dest);
    bool checkInitialization();
    void loadIfLate();
    void forceLoad();
    void setTransparentColor(CColor color);
    CColor getTransparentColor() const { return transparentColor; }
    bool getNoAlpha() const { return noAlpha; }
    void tint(CColor color);
    const CResourceDescription& getResourceDescription() const { return resourceDesc; }

protected:
    // For bitmaps that stand for memory of their own (an offscreen's): the size alone.
    void setBitmapSize(long w, long h) { width = w, height = h; }

private:
    CResourceDescription resourceDesc;
    long width = 0;
    long height = 0;
    CColor transparentColor = kTransparentCColor;
    int loadLate = 0;
    bool noAlpha = true;
    std::uint8_t* pixels = nullptr;
    CGImageRef image;
};

// A bitmap made from the image of an offscreen context.
class CBitmapForOC : public CBitmap {
public:
    explicit CBitmapForOC(CGImageRef image) : CBitmap(std::move(image)) {}
};

}  // namespace VSTGUI
