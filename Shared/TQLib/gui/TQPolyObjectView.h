#pragma once
// A view of a variable number of simple objects whose attributes live in float arrays owned by
// somebody else: a position, a size and, by drawing mode, a cut-out of one sprite sheet, a colour,
// an alpha or a line width. Every idle pass compares the arrays with integer copies and redraws
// only when an integer value changed. Objects are drawn through the draw context or, after
// setupSuperBlit, blended in software into an offscreen of the view's size that is shown with one
// image copy; several views may share one offscreen as a group.
#include <cstdint>
#include <vector>

#include "gui/TQControl.h"
#include "vstgui/CBitmap.h"

namespace VSTGUI {
class COffscreenContext;
}

class TQPolyObjectView;

// The attribute arrays, in their order.
enum TQPolyAttribute : int {
    kPolyX = 0,
    kPolyY,
    kPolyWidth,
    kPolyHeight,
    kPolyAlpha,
    kPolySpriteX,
    kPolySpriteY,
    kPolyRed,
    kPolyGreen,
    kPolyBlue,
    kPolyAttributes
};

// An offscreen the objects are rendered into. Only its offscreen is ever drawn.
class TQBitmap : public VSTGUI::CBitmap {
public:
    TQBitmap() = default;
    ~TQBitmap() override;
    void setSize(long w, long h) { setBitmapSize(w, h); }

    VSTGUI::COffscreenContext* offscreen = nullptr;  // owned
    void* alignedPixels = nullptr;                   // owned; 16-byte aligned
};

// Views that render into one shared offscreen; owned by whoever made it.
struct TQPolyGroup {
    TQPolyObjectView* owner = nullptr;  // the first view that joined; its target is the shared one
    uint32_t clearedPass = 0;           // the frame's draw-pass counter at the last clearing
    uint32_t memberCount = 0;
    uint32_t drawnCount = 0;  // members drawn since the last clearing
};

class TQPolyObjectView : public TQControl {
public:
    TQPolyObjectView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQPolyObjectView() override;

    // Binds an attribute array of length values (null unbinds it: an array bound for an earlier
    // saveLocal keeps the values it had then). The object count never exceeds the length of any
    // bound array.
    void bind(TQPolyAttribute attribute, const float* array, int32_t length);

    // Takes the count and refreshes the integer copies of the bound arrays.
    void saveLocal();
    // Whether the count or a bound value (as an integer) changed since the last saveLocal.
    bool isObjDirty() const;
    // The per-tick step: on a change, saveLocal and a redraw.
    void update(VSTGUI::CDrawContext* context) override;

    // Offscreen rendering: binds the view to a group's shared offscreen, the given one or a new
    // own one; with off true back to drawing through the draw context.
    void setupSuperBlit(TQBitmap* shared, bool off);
    // Makes the converted sprite copy without waiting for a render.
    void initUseBmpData();
    // Renders the objects into the target.
    void DrawSuperBlit();
    // Pixel helpers on the target's memory.
    void setPixel(int x, int y, VSTGUI::CColor c);
    void preMultDestination();
    void BlitFun();
    static void setNewAlpha(VSTGUI::CColor& c, unsigned char alpha);
    static void mixColor(VSTGUI::CColor& dest, VSTGUI::CColor& src);

    // Deletes the target unless it is shared; back to drawing through the draw context.
    void clearDestination();
    void setupDrawRects();
    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& update) override;
    // The first object whose hit rectangle holds where, or -1.
    int32_t mouseToObjectIndex(VSTGUI::CPoint& where);
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    // The control's size change, then the new width and height into widthOut and heightOut.
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;
    // Frees the integer copies and the rectangles.
    void deinit();

    // The integer copy of attribute a for object i (0 when there is none).
    int32_t cached(TQPolyAttribute a, int32_t i) const;

    uint32_t* spritePixels = nullptr;  // owned, 16-byte aligned
    TQBitmap* target = nullptr;
    bool sharedTarget = false;
    TQPolyGroup* group = nullptr;  // not owned
    VSTGUI::CPoint lastMouse;
    const float* countSource = nullptr;
    const float* attributes[kPolyAttributes] = {};
    int32_t attributeLengths[kPolyAttributes] = {};
    int32_t objectCount = 0;
    std::vector<int32_t> attributeCache[kPolyAttributes];
    std::vector<VSTGUI::CRect> objectRects;
    float* widthOut = nullptr;
    float* heightOut = nullptr;
    float mousePressed = 0.0f;
    float mouseRight = 0.0f;
    float mouseIndex = 0.0f;
    float mouseDeltaX = 0.0f;
    float mouseDeltaY = 0.0f;
    VSTGUI::CBitmap* spriteBitmap = nullptr;  // borrowed
    int32_t pressedIndex = -1;
    uint32_t mode = 0;
    bool drawBackground = true;
    bool objectMouse = true;
    bool redrawTarget = true;

private:
    int32_t availableCount() const;
    bool hits(int32_t i, const VSTGUI::CPoint& where) const;
    void makeSpriteCopy();
    void clearTarget();
    void MydrawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& update);
    void notifyListener();

    bool attributeKnown[kPolyAttributes] = {};  // bound at some saveLocal: its copy is valid
    long spriteWidth = 0;                       // size of the sprite copy
    long spriteHeight = 0;
};
