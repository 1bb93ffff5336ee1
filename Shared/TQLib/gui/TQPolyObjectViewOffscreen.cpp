// The offscreen path of the poly object view: sprite cut-outs blended in software into an
// offscreen of the view's size (premultiplied 0xAARRGGBB words, row 0 at the top).
#include <algorithm>
#include <cstring>

#include "foundation/TQAligned.h"
#include "gui/TQFrame.h"
#include "gui/TQPolyObjectView.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

// The result is greater than w even when w is already a multiple of 4: 100, 101 and 103 all give
// 104. The extra columns are row padding.
long roundedWidth(long w) { return (w / 4) * 4 + 4; }

uint32_t* targetWords(TQBitmap* t) {
    // Null without a bitmap or an offscreen, so callers test the pointer before touching pixels.
    return t && t->offscreen ? static_cast<uint32_t*>(t->offscreen->getPixels()) : nullptr;
}

}  // namespace

TQBitmap::~TQBitmap() {
    TQDeAlocAligned(alignedPixels);
    alignedPixels = nullptr;
    if (offscreen)
        offscreen->forget();
    offscreen = nullptr;
}

void TQPolyObjectView::makeSpriteCopy() {
    TQDeAlocAligned(spritePixels);
    spritePixels = nullptr;
    // Pointer and sizes are reset before the early returns, so no size is left that refers to the
    // freed copy.
    spriteWidth = spriteHeight = 0;
    if (!spriteBitmap)
        return;
    const long w = spriteBitmap->getWidth(), h = spriteBitmap->getHeight();
    if (w <= 0 || h <= 0)
        return;
    const unsigned long bytes = (unsigned long)w * (unsigned long)h * 4;
    spritePixels = static_cast<uint32_t*>(TQAlocAligned(bytes));
    if (!spritePixels)
        return;
    std::memset(spritePixels, 0, bytes);
    spriteWidth = w;
    spriteHeight = h;
    // Bytes red, green, blue, alpha (premultiplied) become the offscreen's words.
    if (!spriteBitmap->CopyRawData(spritePixels))
        return;
    auto* b = reinterpret_cast<const uint8_t*>(spritePixels);
    for (long i = 0; i < w * h; ++i) {
        const uint8_t* p = b + i * 4;
        // All four bytes are read before the word over them is written, so the conversion can run
        // in place: bytes 0x10, 0x20, 0x30, 0xFF become 0xFF102030.
        spritePixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
    }
}

void TQPolyObjectView::initUseBmpData() { makeSpriteCopy(); }

// The first view of a group to get here becomes its owner and the others borrow the owner's
// target, so the owner has to be set up first. A member that finds that target still null, and is
// passed no shared one, makes its own below.
void TQPolyObjectView::setupSuperBlit(TQBitmap* shared, bool off) {
    if (!spriteBitmap)
        return;
    if (group) {
        if (group->owner && group->owner != this) {
            sharedTarget = true;
            target = group->owner->target;
            group->memberCount += 1;
        } else if (!group->owner) {
            group->owner = this;
            group->clearedPass = 0xFFFFFFFFu;
            group->memberCount = 1;
        }
    }
    // Releases only a target that is not marked as shared; a borrowed one is merely replaced.
    if (!sharedTarget && target) {
        target->forget();
        target = nullptr;
    }
    if (off) {
        target = nullptr;
        return;
    }
    if (shared) {
        target = shared;
        sharedTarget = true;
        redrawTarget = true;
    } else if (!target) {
        target = new TQBitmap();
        sharedTarget = false;
        // The bitmap gets the padded width, which DrawSuperBlit uses as its row stride and
        // compares to notice a resize.
        const long w4 = roundedWidth(long(size.right - size.left));
        const long h = long(size.bottom - size.top);
        if (target->getWidth() != w4 || target->getHeight() != h) {
            target->setSize(w4, h);
            target->offscreen = new COffscreenContext(frame, w4, h, kBlackCColor, false);
        }
    }
    // A sprite that is not loaded yet gets its copy in DrawSuperBlit instead.
    if (spriteBitmap->isLoaded())
        makeSpriteCopy();
}

void TQPolyObjectView::clearTarget() {
    if (uint32_t* t = targetWords(target))
        std::memset(t, 0, size_t(target->getWidth()) * size_t(target->getHeight()) * 4);
}

// Objects are blended in index order, so a later one lies over an earlier one. Each rectangle is
// first clipped to the view and to the sprite, which lets the inner loops index both buffers
// without further checks.
void TQPolyObjectView::DrawSuperBlit() {
    if (!target)
        return;
    if (!spritePixels && spriteBitmap) {
        if (!spriteBitmap->isLoaded())
            spriteBitmap->checkInitialization();
        makeSpriteCopy();
    }
    const long W = long(size.right - size.left), H = long(size.bottom - size.top);
    const long W4 = roundedWidth(W);
    // A view resized since its target was made keeps the last image.
    if (target->getWidth() != W4 || target->getHeight() != H)
        return;
    uint32_t* t = targetWords(target);
    if (!t)
        return;
    // Members of a group draw into one target, so clearing here would wipe what the others have
    // drawn. Clearing before the sprite test leaves an ungrouped view empty when there is no
    // sprite copy.
    if (!group)
        clearTarget();
    if (!spritePixels)
        return;

    const long SW = spriteWidth, SH = spriteHeight;
    const bool useAlpha = alphaBlend && attributeKnown[kPolyAlpha];
    for (int32_t i = 0; i < objectCount; ++i) {
        long x = cached(kPolyX, i), y = cached(kPolyY, i);
        const long w = cached(kPolyWidth, i), h = cached(kPolyHeight, i);
        long sx = cached(kPolySpriteX, i), sy = cached(kPolySpriteY, i);
        // The object's far edges stay where they are when its near edge is cut at 0.
        const long lastX = x + w - 1, lastY = y + h - 1;
        // A cut at the left moves the sprite origin by the same amount: with x = -3, w = 10 and sx
        // = 20, lastX is 6, sx becomes 23 and columns 0 to 6 are drawn.
        if (x < 0) {
            if (x + w < 1)
                continue;
            sx -= x;
            x = 0;
        }
        // Tested after the shift, because the cut may have brought a negative sx back into the
        // sprite.
        if (sx < 0)
            continue;
        // The last column, inclusive: with SW = 64, sx = 60 and x = 10 the sprite reaches no
        // further than 13. The limit is W, not W4, so padding is never painted; an sx past the
        // sprite gives x2 < x.
        const long x2 = std::min({lastX, W - 1, x + (SW - sx) - 1});
        if (x2 < x)
            continue;
        if (y < 0) {
            if (y + h < 1)
                continue;
            sy -= y;
            y = 0;
        }
        if (sy < 0)
            continue;
        const long y2 = std::min({lastY, H - 1, y + (SH - sy) - 1});
        if (y2 < y)
            continue;

        // The object's alpha, limited to a byte.
        const uint32_t f = useAlpha ? uint32_t(std::clamp(cached(kPolyAlpha, i), 0, 255)) : 255u;
        const uint32_t red = uint32_t(cached(kPolyRed, i)), green = uint32_t(cached(kPolyGreen, i)),
                       blue = uint32_t(cached(kPolyBlue, i));
        for (long row = y; row <= y2; ++row) {
            const uint32_t* s = spritePixels + (sy + row - y) * SW + sx;
            uint32_t* d = t + row * W4 + x;
            for (long j = 0; j <= x2 - x; ++j) {
                const uint32_t sw = s[j];
                const uint32_t sa = sw >> 24;
                uint32_t tw = d[j];
                // Mode 7 uses the sprite's alpha as a mask for the object's flat colour; other
                // modes blend the sprite's own pixels.
                if (mode != 7) {
                    if (sa == 0)
                        continue;
                    // The target keeps what the sprite, weighted by the object's alpha, leaves.
                    const uint32_t keep = 256u - sa * f / 255u;
                    uint32_t out = 0;
                    for (int k = 0; k < 32; k += 8) {
                        // With sa = f = 128, keep is 192, and sb = 128 over tb = 200 gives (16384
                        // + 38400) >> 8 = 214. As long as the sprite is premultiplied, sb is at
                        // most sa and the sum stays below 65536, so no channel wraps.
                        const uint32_t sb = (sw >> k) & 0xffu, tb = (tw >> k) & 0xffu;
                        out |= (((sb * f + tb * keep) >> 8) & 0xffu) << k;
                    }
                    d[j] = out;
                } else {
                    // Products below 256 give 0, so the faintest pixels are skipped; the largest e
                    // is 254, which leaves q = 2.
                    const uint32_t e = (sa * f) >> 8;
                    if ((e & 0xffu) == 0)
                        continue;
                    const uint32_t q = (256u - e) & 0xffu;
                    const uint32_t tb = tw & 0xffu, tg = (tw >> 8) & 0xffu, tr = (tw >> 16) & 0xffu, ta = tw >> 24;
                    const uint32_t ob = ((blue * e) >> 8) + ((tb * q) >> 8);
                    const uint32_t og = ((green * e) >> 8) + ((tg * q) >> 8);
                    const uint32_t orr = ((red * e) >> 8) + ((tr * q) >> 8);
                    const uint32_t oa = ((ta * q) >> 8) + e;
                    d[j] = (oa & 0xffu) << 24 | (orr & 0xffu) << 16 | (og & 0xffu) << 8 | (ob & 0xffu);
                }
            }
        }
    }
}

void TQPolyObjectView::setPixel(int x, int y, CColor c) {
    uint32_t* t = targetWords(target);
    if (!t || x < 0 || y < 0 || x >= target->getWidth() || y >= target->getHeight())
        return;
    uint32_t& w = t[long(y) * target->getWidth() + x];
    // The colour must be premultiplied: a component above its alpha can push the sum past 65535,
    // and the mask then wraps it.
    const uint32_t keep = 255u - c.alpha;
    const uint32_t comps[4] = {c.blue, c.green, c.red, c.alpha};
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
        out |= ((((w >> (8 * k)) & 0xffu) * keep + comps[k] * 255u) >> 8 & 0xffu) << (8 * k);
    w = out;
}

// Scales each colour byte by its pixel's alpha, so a second call would darken the image again.
void TQPolyObjectView::preMultDestination() {
    uint32_t* t = targetWords(target);
    if (!t)
        return;
    const long n = target->getWidth() * target->getHeight();
    for (long i = 0; i < n; ++i) {
        const uint32_t w = t[i], a = w >> 24;
        if (a == 0)
            continue;
        uint32_t out = w & 0xff000000u;
        for (int k = 0; k < 24; k += 8)
            out |= ((((w >> k) & 0xffu) * a) >> 8) << k;
        t[i] = out;
    }
}

void TQPolyObjectView::BlitFun() {
    uint32_t* t = targetWords(target);
    if (!t || target->getWidth() * target->getHeight() < 1000)
        return;
    std::fill(t + 100, t + 1000, 0x95f46300u);
    // This pass covers the whole target, not just the filled words, which go from 0x95f46300 to
    // 0x958e3900.
    preMultDestination();
}

void TQPolyObjectView::setNewAlpha(CColor& c, unsigned char alpha) {
    if (c.alpha != 0) {
        // Divides the old alpha out, then multiplies the new one in: 64 at alpha 128 becomes 127,
        // and 126 at the new alpha 255. It reads c.alpha by reference, so the new alpha is stored
        // last.
        auto redo = [&](uint8_t v) { return uint8_t(((unsigned(v) * 255u / c.alpha) & 255u) * alpha >> 8); };
        c.red = redo(c.red);
        c.green = redo(c.green);
        c.blue = redo(c.blue);
    }
    c.alpha = alpha;
}

// The result in dest is premultiplied, but src is changed too: it comes back with its alpha
// divided out.
void TQPolyObjectView::mixColor(CColor& dest, CColor& src) {
    auto straighten = [](CColor& c) {
        if (c.alpha == 0)
            return;
        c.red = uint8_t(unsigned(c.red) * 255u / c.alpha);
        c.green = uint8_t(unsigned(c.green) * 255u / c.alpha);
        c.blue = uint8_t(unsigned(c.blue) * 255u / c.alpha);
    };
    straighten(dest);
    straighten(src);
    const unsigned s = src.alpha, d = dest.alpha, i = 255u - s;
    // With s = 128 and d = 255 this is (16384 + 32385) >> 8 = 190.
    const unsigned a = (s * s + d * i) >> 8;
    auto mix = [&](uint8_t sv, uint8_t dv) { return uint8_t((((sv * s + dv * i) >> 8) & 255u) * a >> 8); };
    dest.red = mix(src.red, dest.red);
    dest.green = mix(src.green, dest.green);
    dest.blue = mix(src.blue, dest.blue);
    dest.alpha = uint8_t(a);
}
