// The editor's manual link (524), its 31 sprite views (526..556) and the XY view (557). The sprite
// views draw objects whose counts, places, sizes, frames and colours they read from engine
// arrays: "live" arrays are compared on every refresh, "once" arrays are copied at set-up only,
// and every array a view does not use points at the engine's zero block.
#include "Plugin/TQUniClient.h"
#include "Plugin/TQUniClientEditor.h"
#include "Plugin/TQUniClientEditorLayout.h"
#include "gui/TQLinks.h"
#include "gui/TQPolyObjectView.h"
#include "gui/TQRawBlit.h"
#include "gui/TQXYDraw.h"

using VSTGUI::CRect;

namespace {

// The XY view over the engine's pixel buffer: its first drawing hands the engine's pixel memory
// to the buffer (from then on the engine plots into it); the offscreen that shows the memory
// lives as long as the view, the memory as long as the engine.
class TQEngineXYDraw : public TQXYDraw {
public:
    TQEngineXYDraw(const CRect& rect, VSTGUI::CControlListener* listener, TQFrame* frame, TQUniClient& owner)
        : TQXYDraw(rect, listener, 557, frame), engine(owner) {}
    ~TQEngineXYDraw() override {
        if (rawBlit)
            rawBlit->dealloc();
    }
    void draw(VSTGUI::CDrawContext* context) override {
        if (rawBlit && !rawBlit->pixels && isVisible())
            engine.attachPixelView();
        TQXYDraw::draw(context);
    }

private:
    TQUniClient& engine;
};

}  // namespace

void TQUniClientEditor::buildLinkSpritesXY(TQEditorBuild& build) {
    // The manual link on the Settings panel.
    VSTGUI::CBitmap* manual = getBmp(tqBitmapId("BTN Settings Open Manual.png"));
    auto* link = new TQLocalLink(CRect(258, 912, 308, 978), this, 524, tqFrame, nullptr, true);
    manualLink = link;
    link->overBitmap = manual;
    link->setBackground(manual);
    link->color = VSTGUI::CColor{0, 0, 0, 255};
    queue(build, link, 107, 1);
    commonSetup(link, 0);

    if (!engine)
        return;

    // The XY view over the engine's pixel buffer, on the Orbiter page.
    auto* xy = new TQEngineXYDraw(CRect(1806, 862, 1972, 1028), this, tqFrame, *engine);
    xyView = xy;
    xy->initalize(&engine->state.display.xyPixels, &engine->state.display.xyColour, &engine->state.display.xyFade, true);
    queue(build, xy, 8, 1);
    commonSetup(xy, 0);
}
