#pragma once
#include <memory>

// The context every view draws through. It keeps pen, origin offset, clip rectangle, colours,
// line settings, draw mode, font and character spacing, and draws through a platform drawing
// context (the system context given at construction; null draws nothing).
#include "Platform/graphics/Context.h"
#include "vstgui/CBaseObject.h"
#include "vstgui/CColor.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CRect.h"

namespace VSTGUI {

class CFrame;

enum CLineStyle : int { kLineStyleSolid = 0, kLineStyleOnOff = 1 };
enum CDrawMode : int { kDrawModeAntialias = 3 };
enum CDrawStyle : int { kStyleStroked = 0, kStyleFilled = 1, kStyleFilledStroked = 2 };
enum CHoriTxtAlign : int { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

class CDrawContext : public CBaseObject {
public:
    // systemContext: a platform::graphics::Context*, not owned; null for a context that draws
    // nothing. window is stored only.
    CDrawContext(CFrame* frame, void* systemContext, void* window);
    ~CDrawContext() override;

    // Synchronises pending drawing before dropping the reference.
    void forget() override;

    void setFrameColor(CColor color);
    CColor getFrameColor() const { return frameColor; }
    void setFillColor(CColor color);
    CColor getFillColor() const { return fillColor; }
    void setFontColor(CColor color);
    CColor getFontColor() const { return fontColor; }
    void setLineWidth(long width);
    long getLineWidth() const { return lineWidth; }
    void setLineStyle(CLineStyle style);
    CLineStyle getLineStyle() const { return lineStyle; }
    void setDrawMode(CDrawMode mode);
    CDrawMode getDrawMode() const { return drawMode; }
    void setFontSpace(float space) { fontSpace = space; }
    float getFontSpace() const { return fontSpace; }
    void setClipRect(const CRect& rect);
    CRect& getClipRect(CRect& out) const;
    void resetClipRect();
    void setFont(CFontDesc* font, const long& size = 0, const long& style = -1);
    CFontDesc* getFont() const { return font; }

    // Origin offsets that containers shift and restore.
    CPoint offset;
    CPoint offsetScreen;
    void setOffset(const CPoint& p) { offset = p; }
    const CPoint& getOffset() const { return offset; }
    CPoint getPenLocation() const { return penLocation; }

    void moveTo(const CPoint& p);
    void lineTo(const CPoint& p);
    // count segments: points[2i] to points[2i + 1].
    void drawLines(const CPoint* points, const long& count);
    void drawPolygon(const CPoint* points, long count, CDrawStyle style = kStyleStroked, bool close = false);
    void drawRect(const CRect& r, CDrawStyle style = kStyleStroked);
    void drawEllipse(const CRect& r, CDrawStyle style = kStyleStroked);
    // Angles in degrees.
    void drawArc(const CRect& r, float startAngle, float endAngle, CDrawStyle style = kStyleStroked);
    // A one-pixel stroke in colour; line width and stroke colour are left as they were.
    void drawPoint(const CPoint& p, CColor color);
    void drawString(const char* text, const CRect& r, short opaque = 0, CHoriTxtAlign align = kAlignCenter);
    void drawStringUTF8(const char* text, const CRect& r, CHoriTxtAlign align = kAlignCenter, bool antialias = true);
    void drawStringUTF8(const char* text, const CPoint& p, bool antialias = true);
    long getStringWidth(const char* text);
    long getStringWidthUTF8(const char* text);

    // An outline with rounded bottom corners, and rounded top corners when roundTop is set.
    static platform::graphics::Path roundedRect(const platform::graphics::Rect& r, double radius, bool roundTop);
    // The platform context for direct drawing, clipped to the clip rectangle, in the same
    // downward-growing space as the context's own (keepFlipped changes nothing here); null without
    // one. Every call is matched by releaseCGContext.
    platform::graphics::Context* beginCGContext(bool keepFlipped);
    virtual void releaseCGContext(platform::graphics::Context* context);
    // The drawn image of a context that draws into a bitmap; null for a plain context.
    virtual std::shared_ptr<const platform::graphics::Image> getCGImage() const { return nullptr; }

    void synchronizeCGContext();
    // Records that something was drawn, so the next synchronisation flushes it.
    void markDrawn() { needsSync = true; }
    platform::graphics::Context* getPlatformContext() const { return cgContext; }
    CFrame* getFrame() const { return frame; }
    void* getWindow() const { return window; }

protected:
    // Brings a platform context made after construction to the context's current settings.
    void applySettingsTo(platform::graphics::Context& target) const;
    platform::graphics::Context* cgContext;
    CRect clipRect;

private:
    void applyDash();
    void drawShapePath(CDrawStyle style);
    void halfPixelShift();
    void beginDrawing();
    void endDrawing();

    void* systemContext;
    void* window;
    CFrame* frame;
    CFontDesc* font = nullptr;
    // The setters run at construction reach the platform context: these start out different.
    CColor fontColor{0, 0, 0, 0};
    float fontSpace = 0;
    CPoint penLocation;
    long lineWidth = 0;
    CColor frameColor{0, 0, 0, 0};
    CColor fillColor{255, 255, 255, 255};
    CLineStyle lineStyle = static_cast<CLineStyle>(-1);
    CDrawMode drawMode = static_cast<CDrawMode>(-1);
    bool needsSync = false;
};

// Text bytes as UTF-8: valid UTF-8 as it is, other bytes read as Mac Roman.
std::string textAsUtf8(const char* text);

}  // namespace VSTGUI
