#pragma once
// An image of the user interface loaded from the plug-in bundle's resources, by number
// ("bmp%05d") or by file name, drawn whole or in part, opaque, keyed by a transparent colour,
// or blended with an alpha.
#include <memory>

#include "Platform/graphics/Bundle.h"
#include "Platform/graphics/Graphics.h"
#include "vstgui/CBaseObject.h"
#include "vstgui/CColor.h"
#include "vstgui/CRect.h"

namespace VSTGUI {

class CDrawContext;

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
    ~CBitmap() override;

    virtual void draw(CDrawContext* context, CRect& rect, const CPoint& offset = CPoint());
    virtual void drawTransparent(CDrawContext* context, CRect& rect, const CPoint& offset = CPoint());
    virtual void drawAlphaBlend(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha);
    // The image to draw, keyed by the transparent colour when transparent is set; null when
    // not loaded.
    virtual std::shared_ptr<const platform::graphics::Image> createCGImage(bool transparent);
    virtual void dispose();
    virtual bool loadFromResource(const CResourceDescription& desc);
    // url: a file path (const char*).
    virtual bool loadFromPath(const void* url);

    long getWidth() const { return width; }
    long getHeight() const { return height; }
    bool isLoaded() const { return image != nullptr; }
    bool checkInitialization();
    void loadIfLate();
    void forceLoad();
    void setTransparentColor(CColor color);
    CColor getTransparentColor() const { return transparentColor; }
    bool getNoAlpha() const { return noAlpha; }
    void tint(CColor color);
    const CResourceDescription& getResourceDescription() const { return resourceDesc; }

private:
    CResourceDescription resourceDesc;
    long width = 0;
    long height = 0;
    CColor transparentColor = kTransparentCColor;
    int loadLate = 0;
    bool noAlpha = true;
    std::shared_ptr<const platform::graphics::Image> image;
};

}  // namespace VSTGUI
