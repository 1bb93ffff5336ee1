#include "vstgui/CBitmap.h"

#include <cstdio>
#include <string>

#include "Platform/graphics/ImageDecoder.h"
#include "vstgui/CDrawContext.h"

namespace VSTGUI {

namespace pg = platform::graphics;

const pg::Bundle* gBundleRef = nullptr;

CBitmap::CBitmap() = default;

CBitmap::CBitmap(const CResourceDescription& desc, int late, const CColor* tintColor)
    : resourceDesc(desc), loadLate(late) {
    if (late != 0 && !tintColor) return;
    loadFromResource(desc);
    if (tintColor) tint(*tintColor);
}

CBitmap::~CBitmap() { dispose(); }

void CBitmap::dispose() { image.reset(); }

bool CBitmap::loadFromResource(const CResourceDescription& desc) {
    dispose();
    width = 0;
    height = 0;
    if (!gBundleRef) return false;
    std::string path;
    bool found;
    if (desc.type != 0) {
        found = desc.u.name && gBundleRef->findResource(desc.u.name, path);
    } else {
        found = gBundleRef->findNumberedResource(desc.u.id, path);
    }
    if (!found) return false;
    return loadFromPath(path.c_str());
}

bool CBitmap::loadFromPath(const void* url) {
    dispose();
    width = 0;
    height = 0;
    if (!url) return false;
    auto decoded = std::make_shared<pg::Image>();
    if (!pg::ImageDecoder::decodeFile(static_cast<const char*>(url), *decoded)) return false;
    if (decoded->hasAlpha) noAlpha = false;
    width = decoded->width;
    height = decoded->height;
    image = std::move(decoded);
    return true;
}

bool CBitmap::checkInitialization() {
    if (isLoaded()) return true;
    loadFromResource(resourceDesc);
    return isLoaded();
}

void CBitmap::loadIfLate() {
    if (!isLoaded() && loadLate == 1) loadFromResource(resourceDesc);
}

void CBitmap::forceLoad() {
    if (!isLoaded()) loadFromResource(resourceDesc);
}

void CBitmap::setTransparentColor(CColor color) { transparentColor = color; }

void CBitmap::tint(CColor color) {
    if (!image) loadFromResource(resourceDesc);
    if (!image) return;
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

std::shared_ptr<const pg::Image> CBitmap::createCGImage(bool transparent) {
    if (!image || !transparent) return image;
    auto keyed = std::make_shared<pg::Image>(*image);
    for (std::size_t i = 0; i + 3 < keyed->pixels.size(); i += 4) {
        if (keyed->pixels[i] == transparentColor.red && keyed->pixels[i + 1] == transparentColor.green &&
            keyed->pixels[i + 2] == transparentColor.blue)
            keyed->pixels[i + 3] = 0;
    }
    keyed->hasAlpha = true;
    return keyed;
}

void CBitmap::draw(CDrawContext* context, CRect& rect, const CPoint& offset) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    if (!isLoaded() && !checkInitialization()) return;
    drawAlphaBlend(context, rect, offset, 255);
}

void CBitmap::drawTransparent(CDrawContext* context, CRect& rect, const CPoint& offset) {
    if (!isLoaded() && !checkInitialization()) return;
    if (!noAlpha) {
        drawAlphaBlend(context, rect, offset, 255);
        return;
    }
    auto keyed = createCGImage(true);
    if (!keyed) return;
    auto plain = image;
    image = keyed;  // drawn in place of the plain image for this call
    drawAlphaBlend(context, rect, offset, 255);
    image = plain;
}

void CBitmap::drawAlphaBlend(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha) {
    if (!isLoaded()) forceLoad();
    if (!isLoaded() || !context) return;
    if (offset.x < 0 || offset.y < 0 || rect.right == rect.left || rect.bottom == rect.top) return;
    pg::Context* cg = context->getPlatformContext();
    if (!cg) return;
    auto drawn = createCGImage(false);
    if (!drawn) return;
    CRect clip;
    context->getClipRect(clip);
    const CPoint o = context->getOffset();
    CRect area{rect.left + o.x, rect.top + o.y, rect.right + o.x, rect.bottom + o.y};
    CRect bounded = area;
    bounded.bound({clip.left + o.x, clip.top + o.y, clip.right + o.x, clip.bottom + o.y});
    cg->saveState();
    cg->clipToRect({double(clip.left + o.x), double(clip.top + o.y), double(clip.right - clip.left),
                    double(clip.bottom - clip.top)});
    cg->setInterpolationQuality(0);
    if (alpha < 255) cg->setGlobalAlpha(alpha / 255.0);
    cg->clipToRect({double(bounded.left), double(bounded.top), double(bounded.right - bounded.left),
                    double(bounded.bottom - bounded.top)});
    cg->drawImage(*drawn, {double(rect.left - offset.x + o.x), double(rect.top - offset.y + o.y), double(width),
                           double(height)});
    cg->restoreState();
    context->markDrawn();
}

}  // namespace VSTGUI
