// The editor's knobs: 59 controls of the engine parameters named by their tags. Strip knobs,
// the Mod Mix fader, drag surfaces over value displays and two hidden placeholders, built from
// one table in creation order.
#include <iterator>

#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "Plugin/editor/TQUniClientKnobCells.h"
#include "gui/TQKnob.h"

using VSTGUI::CRect;

namespace {

constexpr float kNoDefault = -1.0f;  // keeps the control's own default (0.5)

// One knob of the window. Rectangles are relative to the container.
struct KnobRow {
    // Serves both as the control's tag and as the number that recordFor uses to find the engine
    // parameter. A wrong tag therefore ties the knob to another parameter's value.
    int tag;
    // The container's number as queue expects it. That container has to be built before the knobs,
    // or the knob is never attached.
    int container;
    // The attachment layer. Inside the window's queues lower layers are attached first, so a
    // higher number puts the knob later among its siblings.
    int layer;
    struct {
        int left, top, right, bottom;
    } rect;
    // With 0 no bitmap is fetched and the knob is built with a null strip. In this table such rows
    // either set noDraw or are the two hidden placeholders.
    int strip;  // a bitmap id, or 0
    int frameSize;
    int frameCount;
    float dragFactor;
    // Only rows with this set get a touch cell and a wheel hold time. With it false, the engine is
    // not told through a cell that the knob is held.
    bool touch;
    // Puts the knob on the learn list, from which attachLearnMenu later gives it the shared menu.
    bool learn;
    bool noDraw;
    float defaultValue;  // or kNoDefault
    int positionMode;    // 0 relative drag, 1 click-to-position, 2 with a sliding handle
    int dragDirection;   // 0 vertical, 1 horizontal, 2 both
    // Copied one by one into the knob's mouse margins. Empty braces mean four zeros, and negative
    // values are allowed, as the row with tag 7 shows.
    struct {
        int left, top, right, bottom;
    } margins;
};

// This count drives the fold in buildKnobs, sizes the list of x positions and enters the
// static_assert on the number of knobs, so the three stay in step.
constexpr int kModAmounts = 12;
// The Mod Amount knobs 34..45, one per container 52..63, stand in the table as one row at the
// first x; the others follow this list.
constexpr int kModAmountX[kModAmounts] = {278, 374, 550, 646, 742, 838, 934, 1110, 1288, 1384, 1558, 1656};

// The ids are worked out at compile time from the file names; the bitmap itself is fetched only
// when makeKnob asks the editor for it.
constexpr int kKnob = tqBitmapId("KNB@2x.png");
constexpr int kMini = tqBitmapId("KNB Mini@2x.png");
constexpr int kSmall = tqBitmapId("KNB Small@2x.png");
constexpr int kSmallMod = tqBitmapId("KNB Small Mod.png");
constexpr int kSmallFx = tqBitmapId("KNB Small FX.png");
constexpr int kSmallFilter = tqBitmapId("KNB Small Filter.png");
constexpr int kFilterPan = tqBitmapId("KNB Filter Pan@2x.png");
constexpr int kGrainsAll = tqBitmapId("KNB Grains All@2x.png");
constexpr int kGrains = tqBitmapId("KNB Grains@2x.png");
constexpr int kMod = tqBitmapId("KNB Mod@2x.png");
constexpr int kFx = tqBitmapId("KNB FX@2x.png");
constexpr int kFader = tqBitmapId("FDR Mod Warp.png");

constexpr float N = kNoDefault;

// clang-format off
constexpr KnobRow kKnobRows[] = {
//   tag cont layer rectangle                strip        size count factor touch  learn  noDraw default pos dir margins
    {67,   1, 2, {1528,  120, 1722,  170}, 0,            50,   6, 0.5f,  true,  true,  true,  N,     1, 1, {0, 11, 0, 11}},
    { 1,   3, 2, {1832,  584, 1946,  698}, kKnob,       114, 129, 0.25f, false, true,  false, N,     0, 0, {}},
    { 2,   3, 2, {1832,  808, 1946,  922}, kKnob,       114, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {60,   5, 2, {1928,  496, 1978,  546}, kMini,        50, 129, 0.25f, true,  true,  false, N,     0, 0, {5, 11, 5, 11}},
    {59,   5, 2, {1800,  496, 1850,  546}, kMini,        50, 129, 0.25f, true,  true,  false, N,     0, 0, {5, 11, 5, 11}},
    { 0,   2, 9, {1832,  360, 1946,  474}, kKnob,       114, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {20,   8, 5, {1864,  920, 1914,  970}, kMini,        50, 129, 0.25f, false, true,  false, N,     0, 0, {}},
    {86,   8, 1, {   0,    0,   30,   30}, 0,            30, 128, 1.0f,  false, false, false, 0.0f,  0, 0, {}},
    {87,   8, 1, {  50,    0,   80,   30}, 0,            30, 128, 1.0f,  false, false, false, 0.0f,  0, 0, {}},
    {89,   7, 2, {1848,  696, 1930,  778}, kSmall,       82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {34,  52, 1, { 278,  470,  348,  668}, 0,            30, 128, 0.75f, false, true,  true,  N,     0, 0, {}},
    {90,  79, 3, { 530,  382,  630,  432}, 0,            50, 129, 0.25f, false, true,  true,  0.45f, 0, 0, {}},
    {91,  79, 3, { 848,  382,  948,  432}, 0,            50, 129, 0.25f, false, true,  true,  0.45f, 0, 0, {}},
    {92,  79, 3, {1170,  382, 1270,  432}, 0,            50, 129, 0.25f, false, true,  true,  0.45f, 0, 0, {}},
    {47,  80, 2, { 864, 1176,  946, 1258}, kSmallMod,    82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {48,  80, 2, { 928, 1048, 1010, 1130}, kSmallMod,    82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {46,  80, 2, { 800, 1048,  882, 1130}, kSmallMod,    82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {49,  80, 2, {1072, 1048, 1154, 1130}, kSmallMod,    82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {72,  80, 2, { 674, 1186,  768, 1236}, 0,            50, 129, 0.25f, false, true,  true,  0.45f, 0, 0, {10, 10, 10, 10}},
    {70,  80, 2, { 102, 1014,  202, 1064}, 0,            50, 129, 0.25f, false, true,  true,  0.45f, 0, 0, {6, 7, 6, 7}},
    {71,  82, 2, { 438, 1014,  538, 1064}, 0,            50, 129, 0.25f, true,  true,  true,  0.45f, 0, 0, {}},
    {13,  83, 4, {1360,  456, 1474,  570}, kFilterPan,  114, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    { 4,  83, 4, { 256,  360,  370,  474}, kGrainsAll,  114, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    { 5,  83, 4, { 352,  456,  466,  570}, kGrainsAll,  114, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    { 6,  83, 4, { 528,  360,  642,  464}, kGrains,     114, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    { 9,  83, 4, { 816,  456,  930,  570}, kGrains,     114, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    { 7,  83, 4, { 624,  456,  738,  570}, kGrains,     114, 129, 0.25f, true,  true,  false, N,     0, 0, {0, -4, 0, -4}},
    {10,  83, 4, { 912,  360, 1026,  474}, kGrains,     114, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {11,  83, 4, {1088,  360, 1202,  474}, kMod,        114, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {12,  83, 4, {1264,  360, 1378,  474}, kFilterPan,  114, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {14,  83, 4, {1536,  360, 1650,  474}, kFx,         114, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {15,  83, 4, {1632,  455, 1746,  569}, kFx,         114, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    { 8,  86, 4, { 720,  360,  834,  464}, kGrains,     114, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    { 3,  92, 4, {  24,  488,  202,  538}, kFader,      114, 129, 0.75f, false, true,  false, N,     2, 1, {}},
    {65,  96, 2, { 464,  120,  514,  170}, kMini,        50, 129, 0.25f, true,  true,  false, N,     0, 0, {10, 10, 10, 10}},
    {66,  96, 2, { 544,  120,  594,  170}, kMini,        50, 129, 0.25f, true,  true,  false, N,     0, 0, {10, 10, 10, 10}},
    {68,  98, 2, {1834,  120, 1884,  170}, 0,            50, 129, 0.25f, false, true,  true,  0.0f,  0, 0, {10, 10, 10, 10}},
    {53,  99, 2, {1552, 1048, 1634, 1130}, kSmallFx,     82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {54,  99, 2, {1488, 1176, 1570, 1258}, kSmallFx,     82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {55,  99, 2, {1616, 1176, 1698, 1258}, kSmallFx,     82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {51,  99, 2, {1216, 1176, 1298, 1258}, kSmallFilter, 82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {50,  99, 2, {1280, 1048, 1362, 1130}, kSmallFilter, 82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {52,  99, 2, {1344, 1176, 1426, 1258}, kSmallFilter, 82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {56,  99, 2, {1824, 1048, 1906, 1130}, kSmallFx,     82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {57,  99, 2, {1760, 1176, 1842, 1258}, kSmallFx,     82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {58,  99, 2, {1888, 1176, 1970, 1258}, kSmallFx,     82, 129, 0.25f, true,  true,  false, N,     0, 0, {}},
    {93, 106, 3, { 310,  592,  410,  642}, 0,            30, 128, 0.25f, false, false, true,  0.6f,  0, 0, {}},
    {94, 106, 3, { 442,  592,  542,  642}, 0,            30, 128, 0.25f, false, false, true,  0.42f, 0, 0, {}},
};
// clang-format on
static_assert(std::size(kKnobRows) - 1 + kModAmounts == TQUniClientEditor::kKnobs);

// These two knobs exist and take up places in the knobs array, but they get no undo mode, no learn
// menu and no common setup, and they are switched invisible.
bool hidden(int tag) { return tag == kParamHarvX || tag == kParamHarvY; }

// The float a knob raises while held: the stepped form of its parameter's record, except for
// Mod Seq Clock (the clocks' touch, which its case reads) and Buffer Size (a cell of its own).
float* touchCellOf(TQUniClient& engine, int tag) {
    // The two special tags are handled before the general test, because their touch flag lives
    // outside the parameter's record and the general path would not reach it.
    if (tag == kParamModSeqClock)
        return &engine.clocks.modSeqTouch;
    if (tag == kParamBufferSize)
        return &engine.knobTouch.bufferSize;
    // The stepped form is a touch flag only for some parameters. For the rest this returns null,
    // so that holding a knob does not write into a value with another meaning.
    if (!tqSteppedIsTouchCell(tag))
        return nullptr;
    TQParamRecord* record = engine.recordFor(tag);
    return record ? record->stepped.cell() : nullptr;
}

// Steps 1 to 4 of one knob: construction, undo, the value cell, and the row's own set-up.
TQKnob* makeKnob(TQUniClientEditor& editor, const KnobRow& row, const CRect& rect) {
    // The strip may be null; a row without a bitmap still yields a working control for dragging.
    VSTGUI::CBitmap* strip = row.strip ? editor.getBmp(row.strip) : nullptr;
    auto* knob =
        new TQKnob(rect, &editor, row.tag, editor.tqFrame, strip, row.frameSize, row.frameCount, row.dragFactor);
    if (!hidden(row.tag))
        knob->undoMode = 1;
    // The knob is pointed at the record's own value cell, so knob and engine share one number
    // instead of keeping copies in step. The range is 0 to 1, the parameter's normalized form. The
    // pointer goes into the engine, which has to outlive the knob's use of it. A tag without a
    // record keeps the knob's own value.
    if (TQParamRecord* record = editor.engine->recordFor(row.tag)) {
        knob->externalValue = record->value.cell();
        knob->externalMin = 0.0f;
        knob->externalMax = 1.0f;
        // Comes after the cell and its range are set, so that the knob starts at the parameter's
        // current value and not at the control's default.
        knob->setValue(record->value);
    }
    knob->noDraw = row.noDraw;
    knob->clampedIndex = row.tag == kParamRecTrigDivide;  // frame binning
    // An exact float comparison works here because the rows hold the very same constant. The
    // marker is negative since 0 is a real default in some rows, such as the one with tag 68.
    if (row.defaultValue != kNoDefault)
        knob->setDefaultValue(row.defaultValue);
    knob->absoluteMode = row.positionMode;
    knob->mouseMarginLeft = row.margins.left;
    knob->mouseMarginTop = row.margins.top;
    knob->mouseMarginRight = row.margins.right;
    knob->mouseMarginBottom = row.margins.bottom;
    CRect own = rect;
    knob->setViewSize(own);
    knob->dragAxis = row.dragDirection;
    return knob;
}

}  // namespace

// The running count is the knob's index in the array, so table order decides it. Ten rows precede
// the folded Mod Amount row, so its twelve knobs take 10 to 21 and the row with tag 90 gets 22. A
// row inserted in the middle shifts every later index.
void TQUniClientEditor::buildKnobs(TQEditorBuild& build) {
    int count = 0;
    for (const KnobRow& row : kKnobRows) {
        // The single folded row is recognised by its tag; every other row runs the inner loop
        // once.
        const bool modAmount = row.tag == kParamModAmount1;
        for (int k = 0; k < (modAmount ? kModAmounts : 1); ++k) {
            // Works on a copy, as the table is constant. For k = 6 the row becomes tag 40 in
            // container 58 with left 934.
            KnobRow r = row;
            if (modAmount) {
                r.tag += k;
                r.container += k;
                r.rect.left = kModAmountX[k];
                // The width is taken from the untouched row, 348 - 278 = 70, so for k = 6 the
                // right edge is 1004. Using r here would mix in the left edge already moved on the
                // line above.
                r.rect.right = kModAmountX[k] + (row.rect.right - row.rect.left);
            }
            TQKnob* knob = makeKnob(*this, r, CRect{r.rect.left, r.rect.top, r.rect.right, r.rect.bottom});
            knobs[count++] = knob;
            // Only queues the knob; it joins its container in attachQueued, after all the builders
            // have run. The settings below are therefore in place before it is attached.
            queue(build, knob, r.container, r.layer);
            // The touch cell may be null for a tag that has none. The hold time belongs with it: a
            // wheel turn has no release, so the touch needs a time to end.
            if (r.touch) {
                knob->touchCell = touchCellOf(*engine, r.tag);
                knob->wheelTouchTime = kKnobTouchHoldMs;
            }
            // Position mode 2 occurs in one row, the fader with tag 3, and these fields matter
            // only for that kind of control.
            if (r.positionMode == 2) {
                // The fader: its handle slides horizontally, drawn plain.
                knob->indicatorBitmap = nullptr;
                knob->indicatorValue = nullptr;
                knob->orientation = 1;
                knob->drawMode = 0;
                knob->alpha = 128;
            }
            // Leaving the loop body here also skips commonSetup, so these knobs are not given a
            // key in the visibility mask that could bring them back into view.
            if (hidden(r.tag)) {
                knob->setVisible(false);
                continue;
            }
            if (r.learn)
                build.learnList.push_back(knob);
            commonSetup(knob);
        }
    }
}
