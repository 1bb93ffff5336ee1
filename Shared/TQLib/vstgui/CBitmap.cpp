/*
 * Loads, builds and draws the pictures of the user interface. A bitmap holds a decoded image, a
 * pixel buffer that code draws into, or both, in which case the image is a cached copy of the
 * buffer. Drawing goes through drawAlphaBlend, which loads the resource if nothing is there yet
 * and asks createCGImage for the picture. Code that writes into the buffer must call setBitsDirty
 * afterwards, or the cached copy keeps being drawn. Images are shared and constant, so recolouring
 * builds a new image and swaps it in.
 */
#include "vstgui/CBitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/graphics/ImageDecoder.h"
#include "vstgui/CDrawContext.h"

namespace VSTGUI {

namespace pg = platform::graphics;

const pg::Bundle* gBundleRef = nullptr;

std::size_t CDataProvider::getBytes(void* dest, std::size_t count) {
    if (count >= 4 && dest) {
        auto* out = static_cast<std::uint8_t*>(dest);
        // The position may run past the end, so it is tested before the unsigned subtraction,
        // which would wrap. With size 16, position 8 and count 12, two pixels are copied and the
        // position becomes 20; the next call copies nothing.
        const std::size_t available = position < size ? (size - position) / 4 : 0;
        const std::size_t n = std::min(count / 4, available);
        const std::uint8_t* in = pixels + position;
        for (std::size_t i = 0; i < n; ++i, in += 4, out += 4) {
            const bool keyed = in[1] == key.red && in[2] == key.green && in[3] == key.blue;
            out[0] = keyed ? 0 : in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = in[3];
        }
    }
    position += count;
    return count;
}

std::size_t CDataProvider::skipForward(std::size_t count) {
    position += count;
    return count;
}

CBitmap::CBitmap() = default;

CBitmap::CBitmap(const CResourceDescription& desc, int late, const CColor* tintColor)
    : resourceDesc(desc), loadLate(late) {
    // A tint needs pixels to work on, so a tinted bitmap loads at once even when late loading is
    // asked for.
    if (late != 0 && !tintColor)
        return;
    loadFromResource(desc);
    if (tintColor)
        tint(*tintColor);
}

CBitmap::CBitmap(CFrame&, long w, long h) {
    // The division keeps w * h * 4 from overflowing. A refused size leaves the bitmap unloaded,
    // with width and height 0.
    if (w <= 0 || h <= 0 || std::size_t(w) > (SIZE_MAX / 4) / std::size_t(h))
        return;
    // Cleared, so that a buffer nobody has drawn into yet shows nothing.
    pixels = static_cast<std::uint8_t*>(std::calloc(std::size_t(w) * std::size_t(h), 4));
    if (!pixels)
        return;
    width = w;
    height = h;
}

CBitmap::CBitmap(CGImageRef newImage) : image(std::move(newImage)) {
    if (image && image->isValid()) {
        width = image->width;
        height = image->height;
        if (image->hasAlpha)
            noAlpha = false;
    } else {
        image.reset();
    }
}

CBitmap::~CBitmap() { dispose(); }

// Frees the buffer this bitmap owns and lets go of the image, which lives on for others that hold
// it. Width and height stay, so the loaders reset them themselves.
void CBitmap::dispose() {
    image.reset();
    std::free(pixels);
    pixels = nullptr;
}

void CBitmap::setBitsDirty() {
    // Only a buffer can rebuild the image; for a loaded picture the image is the sole copy and
    // must stay.
    if (pixels)
        image.reset();
}

bool CBitmap::loadFromResource(const CResourceDescription& desc) {
    // The old content goes first, so a failed load leaves an empty bitmap of size 0, not the
    // previous picture.
    dispose();
    width = 0;
    height = 0;
    if (!gBundleRef)
        return false;
    std::string path;
    bool found;
    if (desc.type != 0) {
        found = desc.u.name && gBundleRef->findResource(desc.u.name, path);
    } else {
        found = gBundleRef->findNumberedResource(desc.u.id, path);
    }
    if (!found)
        return false;
    return loadFromPath(path.c_str());
}

bool CBitmap::loadFromPath(const void* url) {
    dispose();
    width = 0;
    height = 0;
    if (!url)
        return false;
    auto decoded = std::make_shared<pg::Image>();
    if (!pg::ImageDecoder::decodeFile(static_cast<const char*>(url), *decoded))
        return false;
    if (decoded->hasAlpha)
        noAlpha = false;
    // The size is taken over only after decoding has succeeded, so it matches the image.
    width = decoded->width;
    height = decoded->height;
    image = std::move(decoded);
    return true;
}

// Loads whatever loadLate says, and tries again on each call while the bitmap is still empty.
bool CBitmap::checkInitialization() {
    if (isLoaded())
        return true;
    loadFromResource(resourceDesc);
    return isLoaded();
}

void CBitmap::loadIfLate() {
    if (!isLoaded() && loadLate == 1)
        loadFromResource(resourceDesc);
}

void CBitmap::forceLoad() {
    if (!isLoaded())
        loadFromResource(resourceDesc);
}

void CBitmap::setTransparentColor(CColor color) {
    transparentColor = color;
    // A picture with alpha of its own is not keyed; the colour is merely remembered. Keying a
    // loaded image below clears noAlpha too, so a second colour no longer changes it.
    if (!noAlpha)
        return;
    if (pixels) {
        image.reset();  // the next createCGImage(true) keys the colour out
        return;
    }
    if (!image)
        return;
    // The exact colour masked once, alpha not looked at.
    auto keyed = std::make_shared<pg::Image>(*image);
    for (std::size_t i = 0; i + 3 < keyed->pixels.size(); i += 4) {
        if (keyed->pixels[i] == color.red && keyed->pixels[i + 1] == color.green && keyed->pixels[i + 2] == color.blue)
            keyed->pixels[i + 3] = 0;
    }
    keyed->hasAlpha = true;
    image = std::move(keyed);
    noAlpha = false;
}

void CBitmap::tint(CColor color) {
    if (!image && !pixels)
        loadFromResource(resourceDesc);
    // Only an image is tinted; a buffer without one stays as it is.
    if (!image)
        return;
    // A one-colour silhouette: every pixel takes the tint and keeps its coverage.
    auto tinted = std::make_shared<pg::Image>(*image);
    for (std::size_t i = 0; i + 3 < tinted->pixels.size(); i += 4) {
        tinted->pixels[i] = color.red;
        tinted->pixels[i + 1] = color.green;
        tinted->pixels[i + 2] = color.blue;
    }
    tinted->hasAlpha = true;
    image = std::move(tinted);
}

CGImageRef CBitmap::createCGImage(bool transparent) {
    // An image already there is returned whatever transparent says. The flag counts only for the
    // call that builds the image, which is why drawTransparent asks for the keyed one before it
    // draws.
    if (image)
        return image;
    if (!pixels)
        return nullptr;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    auto made = std::make_shared<pg::Image>();
    made->width = static_cast<int>(width);
    made->height = static_cast<int>(height);
    made->hasAlpha = true;
    made->pixels.resize(count * 4);
    std::vector<std::uint8_t> argb(count * 4);
    if (transparent) {
        CDataProvider provider(pixels, argb.size(), transparentColor);
        provider.getBytes(argb.data(), argb.size());
    } else {
        std::memcpy(argb.data(), pixels, argb.size());
    }
    // The buffer has alpha first, the image has it last: bytes A, R, G, B become R, G, B, A.
    for (std::size_t i = 0; i < count; ++i) {
        made->pixels[i * 4] = argb[i * 4 + 1];
        made->pixels[i * 4 + 1] = argb[i * 4 + 2];
        made->pixels[i * 4 + 2] = argb[i * 4 + 3];
        made->pixels[i * 4 + 3] = argb[i * 4];
    }
    image = std::move(made);
    return image;
}

bool CBitmap::CopyRawData(void* dest) {
    if (!dest || (!image && !pixels))
        return false;
    // A pixel bitmap without an image yet is copied from its buffer.
    CGImageRef source = image ? image : createCGImage(false);
    if (!source)
        return false;
    auto* out = static_cast<std::uint8_t*>(dest);
    const std::uint8_t* in = source->pixels.data();
    for (std::size_t i = 0; i < source->pixels.size(); i += 4) {
        const unsigned a = in[i + 3];
        // Adding 127 rounds the division to the nearest value: colour 200 with alpha 128 gives
        // (25600 + 127) / 255 = 100. The destination must hold four bytes for each pixel.
        out[i] = static_cast<std::uint8_t>((in[i] * a + 127) / 255);
        out[i + 1] = static_cast<std::uint8_t>((in[i + 1] * a + 127) / 255);
        out[i + 2] = static_cast<std::uint8_t>((in[i + 2] * a + 127) / 255);
        out[i + 3] = static_cast<std::uint8_t>(a);
    }
    return true;
}

void CBitmap::draw(CDrawContext* context, CRect& rect, const CPoint& offset) {
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    if (!isLoaded() && !checkInitialization())
        return;
    drawAlphaBlend(context, rect, offset, 255);
}

void CBitmap::drawTransparent(CDrawContext* context, CRect& rect, const CPoint& offset) {
    if (!isLoaded() && !checkInitialization())
        return;
    if (!noAlpha) {
        drawAlphaBlend(context, rect, offset, 255);
        return;
    }
    // Made keyed now and kept, so the draw below shows it.
    CGImageRef keyed = createCGImage(true);
    if (!keyed)
        return;
    drawAlphaBlend(context, rect, offset, 255);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha) {
    if (!isLoaded())
        forceLoad();
    if (!isLoaded() || !context)
        return;
    if (offset.x < 0 || offset.y < 0 || rect.right == rect.left || rect.bottom == rect.top)
        return;
    pg::Context* cg = context->getPlatformContext();
    if (!cg)
        return;
    CRect clip;
    context->getClipRect(clip);
    const CPoint o = context->getOffset();
    CRect area{rect.left + o.x, rect.top + o.y, rect.right + o.x, rect.bottom + o.y};
    CRect bounded = area;
    // getClipRect answers relative to the context's offset, so the offset is added back to compare
    // it with the area in platform coordinates.
    bounded.bound({clip.left + o.x, clip.top + o.y, clip.right + o.x, clip.bottom + o.y});
    cg->saveState();
    cg->clipToRect({double(clip.left + o.x), double(clip.top + o.y), double(clip.right - clip.left),
                    double(clip.bottom - clip.top)});
    cg->setInterpolationQuality(0);
    if (alpha < 255)
        cg->setGlobalAlpha(alpha / 255.0);
    CGImageRef drawn = createCGImage(false);
    // The state saved above must be restored on this way out as well, or the clip would stay on
    // the context.
    if (!drawn) {
        cg->restoreState();
        return;
    }
    cg->clipToRect({double(bounded.left), double(bounded.top), double(bounded.right - bounded.left),
                    double(bounded.bottom - bounded.top)});
    // The whole image is placed so that its pixel at offset falls on the corner of rect, and the
    // clip hides the rest. With rect.left 100 and offset.x 30 the image starts at 70, so its
    // column 30 appears at 100.
    cg->drawImage(
        *drawn, {double(rect.left - offset.x + o.x), double(rect.top - offset.y + o.y), double(width), double(height)});
    cg->restoreState();
    context->markDrawn();
}

}  // namespace VSTGUI
