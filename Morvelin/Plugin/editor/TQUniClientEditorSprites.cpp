// The editor's manual link (524), its 31 sprite views (526..556) and the XY view (557). The sprite
// views draw objects whose counts, places, sizes, frames and colours they read from engine
// arrays: "live" arrays are compared on every refresh, "once" arrays are copied at set-up only,
// and every array a view does not use points at the engine's zero block.
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "gui/TQLinks.h"
#include "gui/TQPolyObjectView.h"
#include "gui/TQRawBlit.h"
#include "gui/TQXYDraw.h"

using VSTGUI::CRect;

namespace {

// Attribute masks.
constexpr unsigned kX = 1u << kPolyX;
constexpr unsigned kY = 1u << kPolyY;
constexpr unsigned kW = 1u << kPolyWidth;
constexpr unsigned kH = 1u << kPolyHeight;
constexpr unsigned kA = 1u << kPolyAlpha;
constexpr unsigned kCol = 1u << kPolySpriteX;
constexpr unsigned kRow = 1u << kPolySpriteY;
constexpr unsigned kRGB = (1u << kPolyRed) | (1u << kPolyGreen) | (1u << kPolyBlue);

// One sprite view: rectangle in its container, container, container layer, draw mode, sprite
// sheet (0 for none), the arrays read on every refresh and those read at set-up only, the alpha
// flag, its own offscreen target, and the visibility bit.
struct TQSpriteRow {
    int tag;
    int left, top, right, bottom;
    int container;
    int layer;
    unsigned mode;
    int bitmap;
    unsigned live;
    unsigned once;
    bool alpha;
    bool offscreen;
    int key;
};

constexpr int kNone = 0;

// clang-format off
constexpr TQSpriteRow kRows[TQUniClientEditor::kSpriteViews] = {
    // tag  left  top  right bottom cont layer mode  sprite sheet                                      live                  once                      alpha  offscr key
    {526,     0,  196, 2002,  300,   2,  1,  1, kNone,                                     kY | kH | kRGB,        kX | kW,                  false, false, 0},  // recording overview
    {527,     0,  196, 2002,  300,   2,  2,  1, kNone,                                     kX | kH,               kY | kW | kRGB,           false, false, 0},  // grain markers
    {528,  1820,  786, 1967,  933,   3,  1,  0, tqBitmapId("MTR Dot Pan2@.png"),           kX | kY | kA,          kW | kH | kCol | kRow,    true,  false, 0},  // grains' pan dots
    {529,   226,    0, 1776, 1054,   9,  2,  2, tqBitmapId("Orb Moon@2x.png"),             kX | kY | kW | kH | kRGB, 0,                     false, false, 0},  // flight path segments
    {530,   224,    0, 1774, 1054,   9,  5,  0, tqBitmapId("Flight Breakpoint.png"),       kX | kY | kH | kCol,   kW | kRow,                false, true,  0},  // flight breakpoints
    {531,   226,    2, 1776, 1056,   8,  8,  0, tqBitmapId("Orb Orbiter@2x.png"),          kX | kY,               kW | kH | kCol | kRow,    false, false, 0},  // harvester
    {532,   226,    2, 1776, 1056,   8,  3,  0, tqBitmapId("Orb Moon@2x.png"),             kX | kY | kH,          kW | kCol | kRow,         false, false, 0},  // moons
    {533,  1806,  862, 1972, 1028,   8,  4,  1, kNone,                                     kX | kY,               kW | kH | kRGB,           false, false, 0},  // squares over the XY view
    {534,   226,    2, 1776, 1056,   8,  2,  3, kNone,                                     kX | kY | kW | kH,     kRGB,                     false, false, 0},  // dotted orbit lines
    {535,   288,  415, 1708,  465,  37,  5,  0, tqBitmapId("BTN Mod Enable.png"),          kW | kRow,             kX | kY | kH | kCol,      false, true,  0},  // slot enable switches
    {536,   296,  424, 1710,  458,  37,  5,  0, tqBitmapId("BTN Mod Rnd.png"),             kH | kRow,             kX | kY | kW | kCol,      false, false, 0},  // enable-row marks
    {537,   280,  480, 1726,  656,  37,  5,  0, tqBitmapId("FDR All.png"),                 kY | kH | kRow,        kX | kW | kCol,           false, true,  0},  // slot amount faders
    {538,   296,  480, 1710,  656,  37,  3,  0, tqBitmapId("BTN Mod Rnd.png"),             kH | kRow,             kX | kY | kW | kCol,      false, true,  0},  // amount-row marks
    {539,   296,  680, 1710,  714,  37,  3,  0, tqBitmapId("BTN Mod Rnd.png"),             kH | kRow,             kX | kY | kW | kCol,      false, true,  0},  // source-row marks
    {540,   120,   44, 1534,   78,  79,  3,  0, tqBitmapId("BTN Mod Rnd.png"),             kH | kRow,             kX | kY | kW | kCol,      true,  true,  0},  // random assign, enable row
    {541,   120,  172, 1534,  206,  79,  3,  0, tqBitmapId("BTN Mod Rnd.png"),             kH | kRow,             kX | kY | kW | kCol,      true,  true,  0},  // random assign, amount row
    {542,   120,  300, 1534,  334,  79,  3,  0, tqBitmapId("BTN Mod Rnd.png"),             kH | kRow,             kX | kY | kW | kCol,      true,  true,  0},  // random assign, source row
    {543,   264,  466, 1738,  730,  37,  4,  0, tqBitmapId("BG Mod Slot Disabled.bmp"),    kH,                    kX | kY | kW | kA | kCol | kRow, true, false, 0},  // disabled slots
    {544,    48, 1088,  292, 1266,  80,  1,  0, tqBitmapId("BTN Seq.png"),                 kCol,                  kX | kY | kW | kH | kRow, false, false, 0},  // step overview
    {545,   378, 1098,  638, 1232,  82,  2,  1, kNone,                                     kH | kRGB,             kX | kY | kW,             false, false, 0},  // step bars
    {546,   378, 1234,  632, 1248,  82,  2,  1, tqBitmapId("MTR Pan@2x.png"),              kRGB,                  kX | kY | kW | kH,        false, false, 0},  // step cells
    {547,  1012,  978, 1023, 1012,  80,  2,  0, tqBitmapId("MTR Env.png"),                 kCol,                  kX | kY | kW | kH | kRow, false, false, 0},  // envelope meter
    {548,  1156,  978, 1167, 1012,  80,  2,  0, tqBitmapId("MTR LFO.png"),                 kCol,                  kX | kY | kW | kH | kRow, false, false, 0},  // LFO meter
    {549,   348,  786, 1756, 1044,  88,  2,  0, tqBitmapId("FDR Seq Step.png"),            kA | kCol | kRow,      kX | kY | kW | kH,        true,  false, 0},  // step faders
    {550,   348, 1090, 1756, 1108,  89,  2,  0, tqBitmapId("FDR Seq Length.png"),          kA | kCol | kRow,      kX | kY | kW | kH,        true,  false, 0},  // step-length faders
    {551,    40,  128,  356,  158,  96,  2,  0, tqBitmapId("MTR Trigger Detector.bmp"),    kH | kA,               kX | kY | kW | kCol | kRow, true, false, 0},  // detector bands
    {552,   662,   96, 1340,  178,  97,  7,  0, tqBitmapId("IND Trigger.png"),             kX | kW,               kY | kH | kCol | kRow,    false, false, 0},  // trigger indicators
    {553,   664,  114, 1340,  178,  97,  1,  1, kNone,                                     kY | kH | kRGB,        kX | kW,                  false, false, 0},  // bars under the indicators
    {554,   662,   96, 1340,  178,  97,  8,  0, tqBitmapId("IND Trigger.png"),             kX | kW,               kY | kH | kCol | kRow,    false, false, 0},  // second trigger indicators
    {555,  1104,  170, 1962,  554, 109,  1,  0, tqBitmapId("Point 4x4 Colors@2x.png"),     kX | kY | kW | kH | kRow, kCol,                  false, false, 1},  // About: coloured points
    {556,     0,    0, 1952,  384, 109,  1,  0, tqBitmapId("Point 4x4@2x.png"),            kX | kY | kH | kA,     kW | kCol | kRow,         true,  false, 0},  // About: second points
};
// clang-format on

constexpr bool rowsInTagOrder() {
    for (int i = 0; i < TQUniClientEditor::kSpriteViews; ++i)
        if (kRows[i].tag != TQUniClientEditor::kFirstSpriteView + i || (kRows[i].live & kRows[i].once) != 0)
            return false;
    return true;
}
static_assert(rowsInTagOrder(), "one row per sprite view in tag order; no array both live and once");

// The engine cells one view reads: its count and its ten arrays with their lengths.
struct TQSpriteSources {
    const float* count = nullptr;
    const float* arrays[kPolyAttributes] = {};
    int32_t lengths[kPolyAttributes] = {};

    void set(TQPolyAttribute a, const float* array, int32_t length) {
        arrays[a] = array;
        lengths[a] = length;
    }
    // All ten arrays and the count of a block of the refresh's cells.
    template <int N>
    void take(const TQPolyCells<N>& c) {
        count = &c.count;
        set(kPolyX, c.x, N);
        set(kPolyY, c.y, N);
        set(kPolyWidth, c.width, N);
        set(kPolyHeight, c.height, N);
        set(kPolyAlpha, c.alpha, N);
        set(kPolySpriteX, c.spriteX, N);
        set(kPolySpriteY, c.spriteY, N);
        set(kPolyRed, c.red, N);
        set(kPolyGreen, c.green, N);
        set(kPolyBlue, c.blue, N);
    }
};

template <int N>
constexpr int32_t lengthOf(const float (&)[N]) {
    return N;
}

TQSpriteSources sourcesOf(TQUniClient& e, int tag) {
    TQSpriteSources s;
    const TQUniClientGuiState& g = e.state.gui;
    const TQUniClientSpriteCells& k = e.state.sprites;
    switch (tag) {
    case 526:
        s.take(g.waveformColumns);
        s.count = &k.overviewCount;  // a fixed count of points
        break;
    case 527: s.take(g.sliceMarkers); break;
    case 528: s.take(g.grainVoices); break;
    case 529: s.take(g.flightPath); break;
    case 530: s.take(g.flightHandles); break;
    case 531:
        // The harvester: the orbit object's position as the engine moves it.
        s.count = &k.harvesterCount;
        s.set(kPolyX, e.state.orbit.rx.data, lengthOf(e.state.orbit.rx.data));
        s.set(kPolyY, e.state.orbit.ry.data, lengthOf(e.state.orbit.ry.data));
        s.set(kPolyWidth, k.harvesterWidth, 1);
        s.set(kPolyHeight, k.harvesterHeight, 1);
        s.set(kPolySpriteX, k.harvesterFrame, 1);
        s.set(kPolySpriteY, k.harvesterFrame, 1);
        break;
    case 532:
        // The moons where the engine shows them (a dragged moon follows the pointer), with the
        // refresh's rings and frames.
        s.take(g.moonRings);
        s.set(kPolyX, e.orbiter.displayX, lengthOf(e.orbiter.displayX));
        s.set(kPolyY, e.orbiter.displayY, lengthOf(e.orbiter.displayY));
        break;
    case 533: s.take(g.moonPhaseDots); break;
    case 534:
        // Each dotted line runs from the refresh's label point to the one the engine publishes
        // from the moon's displayed position.
        s.take(g.moonLabels);
        s.set(kPolyWidth, e.orbiter.displayLabelX, lengthOf(e.orbiter.displayLabelX));
        s.set(kPolyHeight, e.orbiter.displayLabelY, lengthOf(e.orbiter.displayLabelY));
        break;
    case 535: s.take(g.sourceIcons); break;
    case 536: s.take(g.destinationIcons1); break;
    case 537: s.take(g.slotLevels); break;
    case 538: s.take(g.destinationIcons2); break;
    case 539: s.take(g.destinationIcons3); break;
    case 540:
    case 541:
    case 542: s.take(g.highlightedIcons[tag - 540]); break;
    case 543: s.take(g.emptySlots); break;
    case 544:
        // The step overview: the trigger sequencer's frames over constant cells.
        s.count = &k.stepCount;
        s.set(kPolyX, k.stepX, lengthOf(k.stepX));
        s.set(kPolyY, k.stepY, lengthOf(k.stepY));
        s.set(kPolyWidth, k.stepWidth, lengthOf(k.stepWidth));
        s.set(kPolyHeight, k.stepHeight, lengthOf(k.stepHeight));
        s.set(kPolySpriteX, e.sequencer.markerDisplay, lengthOf(e.sequencer.markerDisplay));
        s.set(kPolySpriteY, k.stepRow, lengthOf(k.stepRow));
        break;
    case 545: s.take(g.stepBarsB); break;
    case 546: s.take(g.stepCellsC); break;
    case 547: s.take(g.envelopeMeter); break;
    case 548: s.take(g.lfoMeter); break;
    case 549: s.take(g.stepFadersB); break;
    case 550: s.take(g.stepFadersC); break;
    case 551: s.take(g.detectorBands); break;
    case 552: s.take(g.triggerMarkersA); break;
    case 553: s.take(g.overviewColumns); break;  // the engine keeps its count
    case 554: s.take(g.triggerMarkersB); break;
    case 555: s.take(g.dotField); break;
    case 556: s.take(g.cloud); break;
    default: break;
    }
    return s;
}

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
    auto* link = new TQLocalLink(CRect{258, 912, 308, 978}, this, 524, tqFrame, nullptr, true);
    manualLink = link;
    link->overBitmap = manual;
    link->setBackground(manual);
    link->color = VSTGUI::CColor{0, 0, 0, 255};
    queue(build, link, 107, 1);
    commonSetup(link, 0);

    if (!engine)
        return;
    for (int i = 0; i < kSpriteViews; ++i) {
        const TQSpriteRow& row = kRows[i];
        auto* view = new TQPolyObjectView(CRect{row.left, row.top, row.right, row.bottom}, this, row.tag, tqFrame);
        spriteViews[i] = view;
        view->setBackground(nullptr);
        view->spriteBitmap = row.bitmap ? getBmp(row.bitmap) : nullptr;
        view->mode = row.mode;
        view->setTransparency(false);
        view->alphaBlend = row.alpha;
        view->setMouseEnabled(false);
        view->objectMouse = false;
        view->color = VSTGUI::CColor{0, 0, 0, 255};
        view->drawBackground = false;

        const TQSpriteSources s = sourcesOf(*engine, row.tag);
        const unsigned used = row.live | row.once;
        bool complete = s.count != nullptr;
        for (int a = 0; a < kPolyAttributes; ++a) {
            const auto attribute = static_cast<TQPolyAttribute>(a);
            if (used & (1u << a)) {
                complete = complete && s.arrays[a];
                view->bind(attribute, s.arrays[a], s.lengths[a]);
            } else if (row.mode < 2 || attribute != kPolyAlpha) {
                view->bind(attribute, engine->silence, TQUniClient::kZeroBlockLength);
            }  // a line view reads its alpha array as the line width: it has none
        }
        // A view that lacks its sheet or an array its mode needs stays empty.
        view->countSource = complete && (row.mode != 0 || view->spriteBitmap) ? s.count : nullptr;
        view->saveLocal();
        for (int a = 0; a < kPolyAttributes; ++a)
            if (row.once & (1u << a))
                view->bind(static_cast<TQPolyAttribute>(a), nullptr, 0);
        if (row.offscreen)
            view->setupSuperBlit(nullptr, false);
        queue(build, view, row.container, row.layer);
        commonSetup(view, row.key);
    }

    // The XY view over the engine's pixel buffer, on the Orbiter page.
    auto* xy = new TQEngineXYDraw(CRect{1806, 862, 1972, 1028}, this, tqFrame, *engine);
    xyView = xy;
    xy->initalize(&engine->state.display.xyPixels, &engine->state.display.xyColour, &engine->state.display.xyFade,
                  true);
    queue(build, xy, 8, 1);
    commonSetup(xy, 0);
}
