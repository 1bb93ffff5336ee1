// The engine's editor: its life with the engine, the shared bitmap set and the routing of every
// control change to the engine.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/dialogs/Dialogs.h"
#include "Platform/graphics/Bundle.h"
#include "Platform/view/HostView.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/editor/TQBitmapFactory.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "TQEditorTestSupport.h"
#include "TQUniClientTestHost.h"
#include "foundation/TQRegistry.h"
#include "gui/TQControl.h"
#include "gui/TQControlMover.h"
#include "gui/TQFrame.h"
#include "gui/TQKnob.h"
#include "gui/TQMouseArea.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQViewContainer.h"
#include "support/TestEnv.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFontDesc.h"

namespace fs = std::filesystem;
using VSTGUI::CRect;

namespace {

// The editor's images come from the bundle the build wrote.
using editortest::useProductBundle;

// Compares floats by bit pattern, which tells -0 from +0 and lets a routed product be checked
// against an exact single precision result.
uint32_t bitsOf(float v) { return std::bit_cast<uint32_t>(v); }

using editortest::RecordingEngine;

// The application name is set before the engine is built. The settings case later opens a
// TQRegistry under the same name to read back what the editor stored.
std::unique_ptr<RecordingEngine> makeRecordingEngine() {
    TQLIB::setApplicationName("Morvelin");
    auto engine = std::make_unique<RecordingEngine>();
    engine->recording = false;  // each case records only its own calls
    return engine;
}

// A plain control of the library with a tag, owned by the test.
struct TestControl {
    // The control has no parent frame, so it works without an open window. Setting the value marks
    // nothing in the engine here; clearing the dirty flag afterwards means that a dirty control
    // later in a case was marked by valueChanged.
    explicit TestControl(TQUniClientEditor& editor, long tag, float value)
        : control(new TQControl(CRect(0, 0, 10, 10), &editor, tag, nullptr)) {
        control->setValue(value);
        control->setDirty(false);
    }
    // The control is reference counted, so the test gives up its reference instead of deleting it.
    ~TestControl() { control->forget(); }
    TQControl* control;
};

// A preset menu that records its folder calls and gives a chosen path.
class TestPresetMenu : public TQOptionMenu {
public:
    // The tag is fixed at 558, the preset menu's route. The style decides what indexes 0 and 1
    // mean: the preset case passes two bits to get save and load commands, and 0 to get plain file
    // entries.
    TestPresetMenu(TQUniClientEditor& editor, TQFrame* frame, unsigned long long style)
        : TQOptionMenu(CRect(0, 0, 100, 20), &editor, 558, frame, "default", style) {}
    // An empty chosen path stands for an entry without a file: the call is still logged, but false
    // is returned.
    bool getFilePath(std::string& out, const char* ext) override {
        log.push_back(std::string("path ") + ext);
        out = chosen;
        return !chosen.empty();
    }
    // The log line carries the number of dialogs requested so far, so one string proves both the
    // arguments and the order. "after 1 dialogs" means the save panel had been asked for before
    // the scan; without a responder the count reads 0.
    void ScanFolder(const char* path, const char* ext, int id, bool clear) override {
        log.push_back(std::string("scan ") + (path ? path : "null") + " " + ext + " " + std::to_string(id) + " " +
                      (clear ? "clear" : "keep") + " after " +
                      std::to_string(dialogs ? dialogs->requests().size() : 0) + " dialogs");
    }
    std::vector<std::string> log;
    std::string chosen;
    platform::dialogs::Responder* dialogs = nullptr;
};

using editortest::Dialogs;

}  // namespace

// ---- the bitmap set ----

TEST(TQBitmapFactory, LoadsWithTheFirstReferenceAndFreesWithTheLast) {
    // The count is static and shared by the whole process, so this case relies on every earlier
    // one having given its references back, and must itself end at zero.
    useProductBundle();
    ASSERT_EQ(TQBitmapFactory::references(), 0);
    EXPECT_EQ(TQBitmapFactory::getBmp(1000), nullptr);
    TQBitmapFactory::addRef();
    TQBitmapFactory::addRef();
    // Two references less one leaves the set loaded; only the step from 1 to 0 may free it.
    TQBitmapFactory::remRef();
    EXPECT_EQ(TQBitmapFactory::references(), 1);
    // The ids run without a gap from 1000 to 1183, which is 184 images. The assertion on null also
    // protects the name lookups below, which dereference the result unchecked.
    for (int id = 1000; id <= 1183; ++id) {
        VSTGUI::CBitmap* b = TQBitmapFactory::getBmp(id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_TRUE(b->isLoaded()) << id;
        EXPECT_GT(b->getWidth(), 0) << id;
    }
    auto nameOf = [](int id) { return std::string(TQBitmapFactory::getBmp(id)->getResourceDescription().u.name); };
    // The sampled names pin the numbering, where one image inserted or sorted differently would
    // shift all later ids. The neighbours are the delicate ones: a space sorts before "@" (1152,
    // 1153) and "-" before "." (1080, 1081).
    EXPECT_EQ(nameOf(1000), "background.bmp");
    EXPECT_EQ(nameOf(1183), "Wheel Rear@2x.png");
    EXPECT_EQ(nameOf(1099), "BTN Sticky@2x.png");
    EXPECT_EQ(nameOf(1152), "KNB Small@2x.png");
    EXPECT_EQ(nameOf(1153), "KNB@2x.png");
    EXPECT_EQ(nameOf(1080), "BTN Seq Preset Up-Down.png");
    EXPECT_EQ(nameOf(1081), "BTN Seq Preset Up.png");
    EXPECT_EQ(nameOf(1173), "overtMod.bmp");
    // One id below and one above the range must give null, not a neighbour's image or a read
    // outside the table.
    EXPECT_EQ(TQBitmapFactory::getBmp(999), nullptr);
    EXPECT_EQ(TQBitmapFactory::getBmp(1184), nullptr);

    TQBitmapFactory::remRef();
    EXPECT_EQ(TQBitmapFactory::references(), 0);
    for (int id = 1000; id <= 1183; ++id)
        EXPECT_EQ(TQBitmapFactory::getBmp(id), nullptr) << id;
    // One release too many changes nothing: the next reference loads again.
    TQBitmapFactory::remRef();
    // The count has to stop at zero. Had the extra release taken it to -1, this reference would
    // only bring it to 0 and the images would not load.
    TQBitmapFactory::addRef();
    EXPECT_EQ(TQBitmapFactory::references(), 1);
    EXPECT_NE(TQBitmapFactory::getBmp(1000), nullptr);
    TQBitmapFactory::remRef();
}

// ---- construction, open and close ----

TEST(UniClientEditor, ConstructionSetsUpZoomFontsTimerAndKeyMask) {
    // Everything checked here must hold before any window exists, because a host may ask for the
    // editor's size without opening it.
    auto engine = enginetest::makeEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    EXPECT_EQ(engine->getEditor(), &ed);
    EXPECT_EQ(ed.engine, engine.get());
    EXPECT_FALSE(ed.isOpen());
    ERect* r = nullptr;
    ASSERT_TRUE(ed.getRect(&r));
    // The size told to the host is half of the original drawing size: 2002 / 2 = 1001 and 1362 / 2
    // = 681.
    EXPECT_EQ(r->right - r->left, 1001);
    EXPECT_EQ(r->bottom - r->top, 681);
    EXPECT_EQ(ed.getResizeHelper().getOriginalWidth(), 2002);
    EXPECT_EQ(ed.getResizeHelper().getOriginalHeight(), 1362);
    EXPECT_FALSE(ed.getResizeHelper().adaptToHost);
    // The timer is set up but idle while the editor is closed. At 25 ms it would tick 40 times a
    // second.
    EXPECT_FALSE(ed.getGuiTimer().isRunning());
    EXPECT_EQ(ed.getGuiTimer().getMilliseconds(), 25);
    // The cast selects the receiver base of the editor, whose address can differ from that of the
    // editor object itself.
    EXPECT_EQ(ed.getGuiTimer().getReceiver(), static_cast<TQTimerReceiver*>(&ed));
    // Only the lowest bit of the first word is set. The other three words are joined with OR, so a
    // single zero proves all of them empty.
    EXPECT_EQ(ed.visibleKeyMask[0], 1u);
    EXPECT_EQ(ed.visibleKeyMask[1] | ed.visibleKeyMask[2] | ed.visibleKeyMask[3], 0u);
    // Drawing code gets a font by its index, so the order of this table is part of what is tested:
    // swapping two entries would fail even with the same set of fonts.
    const std::pair<const char*, long> fonts[13] = {
        {"TealFont-Medium", 12}, {"TealFont-Regular", 40}, {"TealFont-Medium", 38}, {"TealFont-Regular", 44},
        {"TealFont-Bold", 20},   {"TealFont-Regular", 38}, {"TealFont-Medium", 26}, {"TealFont-Medium", 30},
        {"TealFont-Bold", 30},   {"TealFont-Medium", 29},  {"TealFont-Medium", 25}, {"TealFont-Bold", 26},
        {"TealFont-Regular", 20}};
    for (int i = 0; i < 13; ++i) {
        ASSERT_NE(ed.getFont(i), nullptr) << i;
        EXPECT_STREQ(ed.getFont(i)->getName(), fonts[i].first) << i;
        EXPECT_EQ(ed.getFont(i)->getSize(), fonts[i].second) << i;
    }
    EXPECT_EQ(ed.getTQPictureFontArray(), ed.pictureFonts);
}

// Follows one editor through closed, open, closed, open again and destroyed, checking at each
// stage that the bitmap references, the frame and the engine's viewOpen flag agree.
TEST(UniClientEditor, OpensOverTheHostViewAndClosesBackToTheBitmapSetItFound) {
    useProductBundle();
    auto engine = enginetest::makeEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    platform::view::HostView host(1001, 681);

    // A close without an open releases nothing another holder has.
    TQBitmapFactory::addRef();
    // The reference taken above plays another open editor. If close released without having
    // opened, the count would drop to 0 and that editor would lose its images.
    ed.close();
    EXPECT_EQ(TQBitmapFactory::references(), 1);
    ASSERT_NE(TQBitmapFactory::getBmp(1000), nullptr);
    TQBitmapFactory::remRef();

    ed.update();
    EXPECT_FALSE(ed.refreshPending()) << "closed: nothing to redraw";
    // Goes through the dispatcher as a host does, with the parent view in the pointer argument;
    // later opens call the editor directly.
    ASSERT_TRUE(engine->dispatcher(effEditOpen, 0, 0, &host, 0.0f));
    ASSERT_TRUE(ed.isOpen());
    ASSERT_NE(ed.tqFrame, nullptr);
    EXPECT_EQ(ed.tqFrame->getEditor(), &ed);
    // The frame keeps the original 2002 x 1362 coordinates although the host sees 1001 x 681, so
    // control positions do not depend on the zoom.
    EXPECT_EQ(ed.tqFrame->getViewSize(), CRect(0, 0, 2002, 1362));
    // Pointer equality shows that the frame uses the shared bitmap itself and not a copy of it.
    EXPECT_EQ(ed.tqFrame->getBackground(), TQBitmapFactory::getBmp(1000));
    EXPECT_NE(ed.tqFrame->getNativeView(), nullptr);
    EXPECT_EQ(TQBitmapFactory::references(), 1);
    EXPECT_TRUE(engine->feed.viewOpen.load());

    // A second open changes nothing.
    TQFrame* first = ed.tqFrame;
    // Opening twice must not take a second reference. The single close below would then leave the
    // count at 1 and the images loaded.
    EXPECT_TRUE(ed.open(&host, nullptr));
    EXPECT_EQ(ed.tqFrame, first);
    EXPECT_EQ(TQBitmapFactory::references(), 1);

    // update() only asks; the next idle passes the request to the frame.
    const int updates = ed.updateCount();
    ed.update();
    EXPECT_EQ(ed.updateCount(), updates + 1);
    EXPECT_TRUE(ed.refreshPending());
    ed.idle();
    EXPECT_FALSE(ed.refreshPending());

    // Movers: each once (after the 85 the build registered), and emptied by close.
    TQControlMover a, b;
    // The count is asserted before the test adds its own movers, because the positions 85 and 86
    // checked below depend on it.
    ASSERT_EQ(ed.movers.size(), 85u);
    ed.addCtrlManagerIfNotThere(&a);
    ed.addCtrlManagerIfNotThere(&b);
    ed.addCtrlManagerIfNotThere(&a);
    // A mover registered by the build is refused just like a repeated one of the test. Four calls
    // thus add two entries, 85 + 2 = 87, in the order of their first registration.
    ed.addCtrlManagerIfNotThere(ed.movers[0]);
    ASSERT_EQ(ed.movers.size(), 87u);
    EXPECT_EQ(ed.movers[85], &a);
    EXPECT_EQ(ed.movers[86], &b);
    // Gives both movers something to lose, since an empty list after close would otherwise prove
    // nothing.
    a.controls.resize(3);
    b.controls.resize(1);
    // The menu belongs to the frame that close tears down, so an entry left in presetMenus would
    // point at a control whose window is gone.
    TestPresetMenu* menu = new TestPresetMenu(ed, ed.tqFrame, 0);
    ed.presetMenus.push_back(menu);

    engine->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_FALSE(ed.isOpen());
    EXPECT_EQ(ed.tqFrame, nullptr);
    EXPECT_EQ(TQBitmapFactory::references(), 0);
    EXPECT_EQ(TQBitmapFactory::getBmp(1000), nullptr);
    EXPECT_TRUE(a.controls.empty());
    EXPECT_TRUE(b.controls.empty());
    EXPECT_TRUE(ed.presetMenus.empty());
    EXPECT_FALSE(engine->feed.viewOpen.load());
    // Close empties each mover's control list but keeps the movers registered, so the next open
    // can fill the same objects again.
    EXPECT_EQ(ed.movers.size(), 87u) << "the movers stay known";
    for (TQControlMover* m : ed.movers)
        EXPECT_TRUE(m->controls.empty());

    // Open again, and let the engine's end close it.
    ASSERT_TRUE(ed.open(&host, nullptr));
    EXPECT_EQ(TQBitmapFactory::references(), 1);
    // The list holds plain pointers, two of them to objects on this test's stack. Emptying it
    // first means that the engine's teardown meets neither of them.
    ed.movers.clear();
    // Destroying the engine with the editor open has to do the whole close: give back the bitmap
    // reference and take the native view out of the host, which is still alive here.
    engine.reset();
    EXPECT_EQ(TQBitmapFactory::references(), 0);
    EXPECT_TRUE(host.subviews().empty());
}

TEST(UniClientEditor, TheFirstFrameShowsTheEnginesPageAndTakesPresses) {
    // A host may paint and pass clicks before its timer first runs the refresh.
    editortest::WindowScene w;
    ASSERT_TRUE(w.open());
    // A view counts as shown only if it and each parent below the frame are visible. A null view
    // or one outside this frame's tree ends the walk at null and gives false, so callers need not
    // check first.
    auto shown = [&](const VSTGUI::CView* v) {
        for (; v && v != w.ed->tqFrame; v = v->getParentView())
            if (!v->isVisible())
                return false;
        return v == w.ed->tqFrame;
    };
    // Lists the numbered containers now on screen, which lets two moments be compared as a whole
    // instead of one box at a time.
    auto shownBoxes = [&] {
        std::vector<int> out;
        for (int n = 1; n <= 109; ++n)
            if (shown(w.ed->container(n)))
                out.push_back(n);
        return out;
    };
    // The Modulation page, without the Orbiter page, the Settings and Random Assign panels or
    // the flight view, as the first refresh leaves it.
    const std::vector<int> atOpen = shownBoxes();
    for (int n : {7, 9, 79, 106})
        EXPECT_FALSE(shown(w.ed->container(n))) << n;
    // The positive half of the check: a window with everything hidden would pass the loop above.
    EXPECT_TRUE(shown(w.ed->container(37)));
    // A press on the dry/wet envelope's trigger switch (61) reaches it, not the Settings panel's
    // close area that covers it while that panel is shown.
    TQControl* trigger = editortest::findControl<TQControl>(w.ed, kParamDWEnvTrgSource);
    ASSERT_NE(trigger, nullptr);
    const float before = w.engine->recordFor(kParamDWEnvTrgSource)->value;
    // The click lands in the middle of the switch, inside the area that the Settings panel would
    // cover if it were shown.
    const CRect& r = trigger->getViewSize();
    w.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Reads the engine's record and not the control, so the press must have gone all the way
    // through the editor. Only a difference is asked for, not a particular value.
    EXPECT_NE(w.engine->recordFor(kParamDWEnvTrgSource)->value, before);
    w.ed->idle();
    // The first refresh may not show or hide a box, otherwise the user would see the window jump
    // just after it opens.
    EXPECT_EQ(shownBoxes(), atOpen);

    // Painted before its first tick, a second window already shows what that tick leaves where
    // the panels and pages that must stay hidden lie.
    editortest::WindowScene p;
    ASSERT_TRUE(p.open());
    // The picture is taken before the first tick and again after it. Only the rectangles of the
    // four hidden boxes are compared, as other parts may rightly change with the refresh.
    const editortest::WindowPixels first = p.render();
    p.ed->idle();
    const editortest::WindowPixels ticked = p.render();
    for (int n : {7, 9, 79, 106})
        EXPECT_EQ(ticked.differing(first, p.inWindow(p.ed->container(n)->getViewSize())), 0) << n;
}

// ---- routing ----

namespace {

enum Action { kAutomated, kParameter, kOther };

// One row covers a run of tags that are treated alike. Tags 286 to 288, 299 and 324 have no row
// because they do not end in a plain engine call.
struct Row {
    // Both ends are included, so {61, 61} is a row for a single tag.
    long first, last;
    // Decides the kind of call the recorder must have seen: 'A' for kAutomated, 'P' for
    // kParameter.
    Action action;
    // What the control's value is multiplied by on its way to the engine. Menus and switches hold
    // an index, which the factor brings down to about 0 to 1.
    float factor;
    // Whether the change must leave a value step with this tag at the end of the undo history.
    bool undo;
};

// The table of actions for tags 0 to 558 (tags that are settings, menus or file actions are
// tested on their own and left out here).
// clang-format off
const Row kRows[] = {
    {0, 60, kAutomated, 1.0f, false},     {61, 61, kAutomated, 0.33333334f, false},
    {62, 62, kAutomated, 1.0f, false},    {63, 63, kAutomated, 1.0f, true},
    {64, 88, kAutomated, 1.0f, false},    {89, 228, kParameter, 1.0f, false},
    {229, 229, kParameter, 0.33333334f, false}, {230, 285, kParameter, 1.0f, false},
    {289, 292, kParameter, 1.0f, false},  {293, 293, kParameter, 0.33333334f, false},
    {294, 298, kParameter, 1.0f, false},  {300, 300, kParameter, 1.0f, false},
    {301, 313, kParameter, 1.0f, true},   {314, 314, kParameter, 0.16667667f, true},
    {315, 319, kParameter, 1.0f, true},   {320, 320, kParameter, 1.0f, false},
    {321, 321, kParameter, 0.12501f, false}, {322, 323, kParameter, 1.0f, true},
    {325, 326, kParameter, 1.0f, true},   {327, 330, kParameter, 1.0f, false},
    {331, 331, kParameter, 1.0f, true},   {332, 557, kParameter, 1.0f, false},
    {600, 600, kParameter, 1.0f, false},  {848, 848, kParameter, 1.0f, false},
};
// clang-format on

}  // namespace

// Sends 0.5 through every tag of the table and checks five things: one call, its kind, its id, the
// exact scaled value and the undo step. Tag 61, for example, must arrive as 0.5 x 0.33333334.
TEST(UniClientEditorRouting, EveryTagOfTheTableReachesTheEngineAsItsRowSays) {
    auto engine = makeRecordingEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    int checked = 0;
    for (const Row& row : kRows) {
        for (long tag = row.first; tag <= row.last; ++tag) {
            // Commands that would open panels or dialogs are not harmed by 0.5.
            TestControl c(ed, tag, 0.5f);
            // The last entry is remembered instead of the count alone, because a command may add
            // an undo step of its own that is no value step.
            const TQUndoEntry* lastBefore = engine->undoManager.getCount()
                                                ? engine->undoManager.getEntry(engine->undoManager.getCount() - 1)
                                                : nullptr;
            engine->calls.clear();
            engine->recording = true;
            ed.valueChanged(c.control);
            engine->recording = false;
            ASSERT_EQ(engine->calls.size(), 1u) << tag;
            const auto& call = engine->calls[0];
            EXPECT_EQ(call.kind, row.action == kAutomated ? 'A' : 'P') << tag;
            EXPECT_EQ(call.id, tag);
            EXPECT_EQ(bitsOf(call.value), bitsOf(0.5f * row.factor)) << tag;
            EXPECT_TRUE(c.control->isDirty()) << tag;
            const size_t n = engine->undoManager.getCount();
            const TQUndoEntry* last = n ? engine->undoManager.getEntry(n - 1) : nullptr;
            // A step belongs to this tag only if the last entry is new, is a value step and
            // carries the tag. A step pushed by the command itself fails one of these and is not
            // mistaken for the editor's.
            const bool newValueStep = last && last != lastBefore && last->isValue() && last->id == tag;
            EXPECT_EQ(newValueStep, row.undo) << tag;
            ++checked;
        }
    }
    // Guards against a row lost from the table: tags 0 to 557 are 558, less the five without a row
    // is 553, plus 600 and 848 makes 555.
    EXPECT_EQ(checked, 555);
}

// The products are compared as bits because rounding matters: 3 x 0.33333334 rounds to exactly 1,
// while 8 x 0.12501 stays a little above it at about 1.00008.
TEST(UniClientEditorRouting, IndexFactorsComeBackWholeInSinglePrecision) {
    auto engine = makeRecordingEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    struct Case {
        long tag;
        float value;
        char kind;
        uint32_t sentBits;  // python3 float32 products
    } cases[] = {{61, 3.0f, 'A', 0x3f800000u}, {321, 8.0f, 'P', 0x3f80029fu}, {229, 3.0f, 'P', 0x3f800000u}};
    for (const Case& k : cases) {
        TestControl c(ed, k.tag, k.value);
        engine->calls.clear();
        engine->recording = true;
        ed.valueChanged(c.control);
        engine->recording = false;
        ASSERT_EQ(engine->calls.size(), 1u) << k.tag;
        EXPECT_EQ(engine->calls[0].kind, k.kind);
        EXPECT_EQ(bitsOf(engine->calls[0].value), k.sentBits) << k.tag;
    }
    // The engine takes the indexes back whole: 321 at 7 is band 7, 314 at 5 is list 5.
    TestControl band(ed, 321, 7.0f);
    ed.valueChanged(band.control);
    // Index 7 travels as 7 x 0.12501, about 0.87507, and has to come back as step 7, not 6.
    EXPECT_EQ(engine->recordFor(kParamBandSelect)->step, 7);
}

// The undo step stores the value the engine holds when it is made. Were the change applied first,
// the step would capture 0.75 and undo would leave the parameter where it is.
TEST(UniClientEditorRouting, TheUndoStepComesBeforeTheChange) {
    auto engine = makeRecordingEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    engine->setParameter(kParamEnhance, 0.25f);
    TestControl c(ed, 63, 0.75f);
    ed.valueChanged(c.control);
    EXPECT_EQ(engine->getParameter(kParamEnhance), 0.75f);
    ASSERT_TRUE(engine->undoManager.doUndo());
    EXPECT_EQ(engine->getParameter(kParamEnhance), 0.25f);
    ASSERT_TRUE(engine->undoManager.doRedo());
    EXPECT_EQ(engine->getParameter(kParamEnhance), 0.75f);
}

TEST(UniClientEditorRouting, ControllerMapFilesOpenOnlyAtExactlyOne) {
    // Declared before the engine, so the responder is in place before any panel can be requested
    // and outlives the editor that asks.
    Dialogs dialogs;
    auto engine = makeRecordingEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    for (long tag : {287L, 288L}) {
        // At 0.5 the tags are still consumed: no engine call and no panel, yet the control is
        // marked for redrawing.
        TestControl c(ed, tag, 0.5f);
        engine->recording = true;
        ed.valueChanged(c.control);
        engine->recording = false;
        EXPECT_TRUE(engine->calls.empty()) << tag;
        EXPECT_TRUE(c.control->isDirty()) << tag;
    }
    EXPECT_TRUE(dialogs.responder.requests().empty());
    // Tag 287 must ask for an open panel and 288 for a save panel, in the order in which they were
    // changed.
    TestControl import(ed, 287, 1.0f), exportMap(ed, 288, 1.0f);
    ed.valueChanged(import.control);
    ed.valueChanged(exportMap.control);
    const auto requests = dialogs.responder.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].style, platform::dialogs::Style::open);
    EXPECT_EQ(requests[1].style, platform::dialogs::Style::save);
    EXPECT_EQ(requests[0].fileTypes.at(0).extension, "tqm");
}

TEST(UniClientEditorRouting, SettingsGoToTheSettingsFileAndTheEngine) {
    auto engine = makeRecordingEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    struct Case {
        long tag;
        const char* key;
        float* engineValue;
    } cases[] = {{286, "ignorePrgChange", &engine->ignoreProgramChange},
                 {299, "CC Map Recall isolate", &engine->keepControllerMap}};
    for (const Case& k : cases) {
        // Any value other than zero means on, so 0.25 is stored as 1. It comes after 0 on purpose:
        // following 1 it would pass even if nothing were written.
        for (float v : {1.0f, 0.0f, 0.25f}) {
            TestControl c(ed, k.tag, v);
            engine->recording = true;
            ed.valueChanged(c.control);
            engine->recording = false;
            const int expected = v != 0.0f ? 1 : 0;
            int stored = -1;
            // A separate registry object reads the key, so the stored setting is tested and not
            // just the engine's field. The -1 shows up if nothing was read.
            ASSERT_TRUE(TQRegistry("Morvelin").getkeyvalue(k.key, &stored)) << k.key;
            EXPECT_EQ(stored, expected) << k.key << " " << v;
            EXPECT_EQ(*k.engineValue, float(expected)) << k.key << " " << v;
            EXPECT_TRUE(c.control->isDirty());
        }
    }
    EXPECT_TRUE(engine->calls.empty()) << "settings are no parameters";
    // The settings-backed parameter objects follow.
    TestControl on(ed, 286, 1.0f);
    ed.valueChanged(on.control);
    int backed = 0;
    // Parameter objects without a value cell are skipped. The counter makes sure that at least one
    // was really compared, as an empty list would pass the loop.
    for (TQParameterObject* p : engine->lists.settingsBacked) {
        if (p->settingIndex == 0 && p->value) {
            EXPECT_EQ(*p->value, 1.0f);
            ++backed;
        }
    }
    EXPECT_GT(backed, 0);
}

TEST(UniClientEditorRouting, TheScaleMenuZoomsByItsIndex) {
    auto engine = makeRecordingEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    TestControl c(ed, 324, 6.0f);
    ed.valueChanged(c.control);
    EXPECT_EQ(ed.getResizeHelper().getCurrentText(), "150 %");
    ERect* r = nullptr;
    ed.getRect(&r);
    // 1001 x 1.5 is 1501.5, and the rectangle holds the whole part, 1501.
    EXPECT_EQ(r->right, 1501);
    // Indexes beyond the list, negative or not a number change nothing.
    for (float v : {1000.0f, -1.0f, __builtin_nanf(""), 1e20f}) {
        TestControl bad(ed, 324, v);
        ed.valueChanged(bad.control);
        EXPECT_EQ(ed.getResizeHelper().getCurrentText(), "150 %") << v;
        EXPECT_TRUE(bad.control->isDirty());
    }
}

// Two menus lead to learning. The one stored in learnMenu is known by its pointer and works on one
// (param, id) pair; the pop-up works on the parameter as a whole. Each clears old pairs before it
// arms the engine.
TEST(UniClientEditorRouting, MidiLearnMenuClearsTheTargetsPairsAndArmsIt) {
    useProductBundle();
    auto engine = makeRecordingEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    ASSERT_TRUE(ed.open(nullptr, nullptr));
    auto* learn = new TQOptionMenu(CRect(0, 0, 50, 20), &ed, 326, ed.tqFrame, nullptr, 0x1000001);
    learn->addEntry("Midi Learn");
    learn->addEntry("Midi Clear");
    ed.learnMenu = learn;
    // Opened on knob 7: additional id 7, offset 0.
    learn->setAdditionalID(7);
    learn->setAdditionalIDOffset(0);

    // Restores the same map before each command. List 3 holds (7, 0) twice to catch a removal that
    // stops at the first match, and (7, 1) in list 100 must survive when only id 0 is meant.
    auto fill = [&] {
        for (auto& list : engine->controllerMap)
            list.clear();
        engine->controllerMap[3] = {{7, 0}, {8, 0}, {7, 0}};
        engine->controllerMap[100] = {{7, 1}, {7, 0}};
        engine->controllerMap[127] = {{9, 0}};
        engine->pressureList = {{7, 0}, {7, 2}};
    };
    using Pairs = std::vector<intshort>;
    // Compares in order and by both fields, so a removal that reorders the survivors would also
    // fail.
    auto same = [](const Pairs& a, const Pairs& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].param != b[i].param || a[i].id != b[i].id)
                return false;
        return true;
    };

    fill();
    const int32_t revision = engine->ccMapRevision.load();
    learn->setValue(0.0f);
    learn->setDirty(false);
    engine->recording = true;
    ed.valueChanged(learn);
    engine->recording = false;
    EXPECT_TRUE(same(engine->controllerMap[3], Pairs{{8, 0}}));
    EXPECT_TRUE(same(engine->controllerMap[100], Pairs{{7, 1}}));
    EXPECT_TRUE(same(engine->controllerMap[127], Pairs{{9, 0}}));
    EXPECT_EQ(engine->pressureList.size(), 2u) << "learning leaves the pressure list alone";
    // The revision moves once per removed pair: two from list 3 and one from list 100. Arming the
    // target does not count.
    EXPECT_EQ(engine->ccMapRevision.load() - revision, 3);
    EXPECT_EQ(engine->learnParameter.load(), 7);
    EXPECT_EQ(engine->learnId.load(), 0);
    // The editing mark must be back at zero, since a map left marked as being edited would stay so
    // after the menu is done.
    EXPECT_EQ(engine->ccMapEditing.load(), 0);
    EXPECT_TRUE(engine->calls.empty()) << "caught by identity, not by its tag";
    EXPECT_FALSE(learn->isDirty());

    // "Midi Clear": every pair (7, 0), and the parameter's pressure pairs.
    fill();
    // Reset so that the check below can tell clearing from learning: "Midi Clear" must not arm
    // anything.
    engine->learnParameter = -1;
    learn->setValue(1.0f);
    ed.valueChanged(learn);
    EXPECT_TRUE(same(engine->controllerMap[3], Pairs{{8, 0}}));
    EXPECT_TRUE(same(engine->controllerMap[100], Pairs{{7, 1}}));
    // Pressure pairs are matched by the parameter alone, so (7, 2) goes together with (7, 0).
    EXPECT_TRUE(engine->pressureList.empty());
    EXPECT_EQ(engine->learnParameter.load(), -1);

    // Another control with the learn menu's tag is a parameter with an undo step.
    TestControl other(ed, 326, 0.5f);
    engine->recording = true;
    ed.valueChanged(other.control);
    engine->recording = false;
    ASSERT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(engine->calls[0].id, 326);

    // The learn pop-up: learn (param, 0), or clear every pair of the parameter.
    auto* popup = new TQOptionMenu(CRect(0, 0, 50, 20), &ed, 1000000, ed.tqFrame, nullptr, 1);
    popup->setAdditionalID(7);
    fill();
    popup->setValue(1.0f);
    popup->setDirty(false);
    ed.valueChanged(popup);
    EXPECT_TRUE(same(engine->controllerMap[3], Pairs{{8, 0}}));
    EXPECT_TRUE(engine->controllerMap[100].empty());
    EXPECT_EQ(engine->pressureList.size(), 2u);
    EXPECT_TRUE(popup->isDirty());
    popup->setValue(0.0f);
    // A leftover id from an earlier target has to be overwritten with 0, or learning would bind
    // the wrong part of the parameter.
    engine->learnId = 5;
    ed.valueChanged(popup);
    EXPECT_EQ(engine->learnParameter.load(), 7);
    EXPECT_EQ(engine->learnId.load(), 0);
    ed.close();
}

TEST(UniClientEditorRouting, ThePresetMenuSavesLoadsThroughADialogOrLoadsTheChosenFile) {
    useProductBundle();
    Dialogs dialogs;
    auto engine = makeRecordingEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    ASSERT_TRUE(ed.open(nullptr, nullptr));
    // With these style bits, indexes 0 and 1 are the save and load commands and files start at 2.
    auto* menu = new TestPresetMenu(ed, ed.tqFrame, 0x80 | 0x800);
    menu->dialogs = &dialogs.responder;
    ed.presetMenu = menu;
    ed.presetMenus.push_back(menu);
    using platform::dialogs::Style;

    // 0: the save panel, then the rescan (also after a cancelled save), and no load.
    menu->setValue(0.0f);
    ed.valueChanged(menu);
    auto requests = dialogs.responder.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].style, Style::save);
    // The log holds the rescan and no "path" line, so saving never went on to look up a file to
    // load.
    EXPECT_EQ(menu->log, (std::vector<std::string>{"scan null tqpe -1 clear after 1 dialogs"}));

    // 1: the open panel, nothing else.
    menu->log.clear();
    menu->setValue(1.0f);
    ed.valueChanged(menu);
    requests = dialogs.responder.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].style, Style::open);
    EXPECT_TRUE(menu->log.empty());

    // 2: the chosen file is loaded and the host's display updated.
    const fs::path file = tqtest::makeTempDir("presets") / "chosen.tqpe";
    // The file is written with 0.625 and the parameter then moved to 0.125, so only a real load
    // can bring 0.625 back. Both are exact in binary, which allows an exact comparison.
    engine->setParameter(kParamReverb, 0.625f);
    ASSERT_TRUE(engine->save(file.c_str(), 0));
    engine->setParameter(kParamReverb, 0.125f);
    menu->chosen = file.string();
    menu->setValue(2.0f);
    menu->setDirty(false);
    // Forgets the host calls made while saving and setting up, so the display update found below
    // comes from the load.
    enginetest::host().calls.clear();
    ed.valueChanged(menu);
    EXPECT_EQ(menu->log, (std::vector<std::string>{"path tqpe"}));
    EXPECT_EQ(dialogs.responder.requests().size(), 2u);
    EXPECT_EQ(engine->getParameter(kParamReverb), 0.625f);
    bool displayUpdated = false;
    for (const auto& c : enginetest::host().calls)
        displayUpdated |= c.opcode == audioMasterUpdateDisplay;
    EXPECT_TRUE(displayUpdated);
    EXPECT_TRUE(menu->isDirty());

    // Without the save and load entries, 0 and 1 are files of the menu too.
    auto* plain = new TestPresetMenu(ed, ed.tqFrame, 0);
    plain->chosen = file.string();
    plain->setValue(0.0f);
    ed.valueChanged(plain);
    EXPECT_EQ(plain->log, (std::vector<std::string>{"path tqpe"}));
    EXPECT_EQ(dialogs.responder.requests().size(), 2u);
    ed.close();
}

TEST(UniClientEditorRouting, MouseAreasCopyTheirStateIntoTheCommandsCells) {
    auto engine = makeRecordingEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    TQUniClient& e = *engine;
    // The six values all differ, so a cell filled from the wrong field is noticed: 1 left, 2
    // right, 0.25 x, 0.75 y, 3 control, 4 inside.
    const TQMouseAreaState s{1.0f, 2.0f, 0.25f, 0.75f, 3.0f, 4.0f};
    // Per tag, the cells the engine reads and the value each must hold.
    struct Cell {
        float* cell;
        float expected;
    };
    struct Case {
        int tag;
        std::vector<Cell> cells;
    };
    // The sequencer's areas are indexed by tag less 508, so 515 is area 7 and 519 is area 11.
    TQMouseAreaCells& a508 = e.sequencer.mouseAreas[0];
    TQMouseAreaCells& a515 = e.sequencer.mouseAreas[7];
    TQMouseAreaCells& a518 = e.sequencer.mouseAreas[10];
    TQMouseAreaCells& a519 = e.sequencer.mouseAreas[11];
    // The matrix tags come in runs of twelve per row and take the right button: 470 to 481 is row
    // 0, 490 is 6 past 484 in row 1, and 507 is 11 past 496 in row 2.
    const std::vector<Case> cases = {
        {464, {{&e.waveformMouseState, 1}}},
        {465, {{&e.orbiter.mouseButton, 1}, {&e.orbiter.mouseX, 0.25f}, {&e.orbiter.mouseRelY, 0.75f}}},
        {466,
         {{&e.flightPath.leftButton, 1},
          {&e.flightPath.rightButton, 2},
          {&e.flightPath.mouseX, 0.25f},
          {&e.flightPath.relY, 0.75f},
          {&e.flightPath.mouseInside, 4}}},
        {467, {{&e.flightPath.knobButton, 1}, {&e.flightPath.knobRelY, 0.75f}}},
        {469, {{&e.flightPath.selButton, 1}, {&e.flightPath.selRelY, 0.75f}}},
        {470, {{&e.matrix.clearFlags[0][0], 2}}},
        {481, {{&e.matrix.clearFlags[0][11], 2}}},
        {490, {{&e.matrix.clearFlags[1][6], 2}}},
        {507, {{&e.matrix.clearFlags[2][11], 2}}},
        {508, {{&a508.left, 1}, {&a508.right, 2}, {&a508.x, 0.25f}, {&a508.y, 0.75f}}},
        {511, {{&e.sequencer.mouseAreas[3].left, 1}}},
        {514,
         {{&e.sequencer.mouseAreas[6].left, 1},
          {&e.sequencer.mouseAreas[6].x, 0.25f},
          {&e.sequencer.mouseAreas[6].y, 0.75f}}},
        {515, {{&a515.left, 1}, {&a515.x, 0.25f}, {&a515.y, 0.75f}, {&a515.control, 3}, {&a515.inside, 4}}},
        {516, {{&e.sequencer.mouseAreas[8].left, 1}}},
        {517,
         {{&e.sequencer.mouseAreas[9].left, 1},
          {&e.sequencer.mouseAreas[9].x, 0.25f},
          {&e.sequencer.mouseAreas[9].y, 0.75f}}},
        {518, {{&a518.left, 1}, {&a518.x, 0.25f}, {&a518.y, 0.75f}, {&a518.inside, 4}}},
        {519, {{&a519.left, 1}, {&a519.y, 0.75f}}},
        {520, {{&e.commands.panelBCells.left, 1}}},
        {522, {{&e.settingsMouseState, 1}}},
        {523, {{&e.commands.panelCloseCells.left, 1}}},
    };
    // Every cell any area may write, to see that an area writes nothing else.
    std::vector<float*> all;
    // Cells may appear in this list more than once, which does no harm because each is only filled
    // and compared.
    for (const Case& k : cases)
        for (const Cell& c : k.cells)
            all.push_back(c.cell);
    // Takes in the shift cells too. No case expects a write there, so any copy into them fails.
    for (TQMouseAreaCells& m : e.sequencer.mouseAreas)
        for (float* f : {&m.left, &m.right, &m.x, &m.y, &m.shift, &m.control, &m.inside})
            all.push_back(f);
    for (auto& list : e.matrix.clearFlags)
        for (float& f : list)
            all.push_back(&f);
    // -9 is none of the six state values, so a cell that still holds it was not written.
    auto clearAll = [&] {
        for (float* f : all)
            *f = -9.0f;
    };
    for (const Case& k : cases) {
        clearAll();
        ed.copyMouseArea(k.tag, s);
        // Each cell is looked up by address in the case. Those listed must hold their value and
        // the others the filler, which catches a missing write as well as a stray one.
        for (float* f : all) {
            float expected = -9.0f;
            for (const Cell& c : k.cells)
                if (c.cell == f)
                    expected = c.expected;
            EXPECT_EQ(*f, expected) << k.tag;
        }
    }
    // 468, 482, 483 and 521 have nothing to copy.
    for (int tag : {468, 482, 483, 521}) {
        clearAll();
        ed.copyMouseArea(tag, s);
        for (float* f : all)
            EXPECT_EQ(*f, -9.0f) << tag;
    }
}

// Uses the library's own knob and mouse area in place of the plain test control, to show that the
// editor reads their state by itself when valueChanged is called.
TEST(UniClientEditorRouting, RealControlsReportThroughTheEditor) {
    auto engine = makeRecordingEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    TQUniClient& e = *engine;

    // A knob of host parameter 5.
    auto* knob = new TQKnob(CRect(0, 0, 40, 40), &ed, 5, nullptr, nullptr, 40, 1, 1.0f);
    knob->setValue(0.5f);
    engine->calls.clear();
    engine->recording = true;
    ed.valueChanged(knob);
    engine->recording = false;
    ASSERT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(engine->calls[0].kind, 'A');
    EXPECT_EQ(engine->calls[0].id, 5);
    EXPECT_EQ(engine->calls[0].value, 0.5f);
    knob->forget();

    // Flight area 466: five cells, then the command, which reads them.
    auto* flight = new TQMouseArea(CRect(0, 0, 100, 100), &ed, 466, nullptr);
    flight->leftButton = 1.0f;
    flight->rightButton = 1.0f;
    flight->x = 0.25f;
    flight->y = 0.75f;
    flight->commandKey = 1.0f;
    flight->pointerInside = true;
    // The value passed to the engine is set apart from the area's state fields; the call must
    // carry this value while the cells carry the fields.
    flight->setValue(0.25f);
    engine->calls.clear();
    engine->recording = true;
    ed.valueChanged(flight);
    engine->recording = false;
    ASSERT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(engine->calls[0].id, 466);
    EXPECT_EQ(engine->calls[0].value, 0.25f);
    EXPECT_EQ(e.flightPath.leftButton, 1.0f);
    EXPECT_EQ(e.flightPath.rightButton, 1.0f);
    EXPECT_EQ(e.flightPath.mouseX, 0.25f);
    EXPECT_EQ(e.flightPath.relY, 0.75f);
    EXPECT_EQ(e.flightPath.mouseInside, 1.0f);
    // The command saw the copied y: 1054 x (1 - 0.75).
    EXPECT_EQ(e.flightPath.my, 263.5f);
    EXPECT_EQ(e.flightPath.mx, 387.5f);
    EXPECT_TRUE(flight->isDirty());
    flight->forget();

    // Area 468 only forwards its value.
    auto* idle = new TQMouseArea(CRect(0, 0, 100, 100), &ed, 468, nullptr);
    idle->leftButton = 1.0f;
    idle->y = 0.5f;
    idle->setValue(0.125f);
    // The flight area above left its button cell at 1, so the cells are zeroed before checking
    // that area 468 writes none of them.
    e.flightPath.leftButton = e.flightPath.knobButton = e.flightPath.selButton = 0.0f;
    engine->calls.clear();
    engine->recording = true;
    ed.valueChanged(idle);
    engine->recording = false;
    ASSERT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(engine->calls[0].kind, 'P');
    EXPECT_EQ(engine->calls[0].id, 468);
    EXPECT_EQ(engine->calls[0].value, 0.125f);
    EXPECT_EQ(e.flightPath.leftButton + e.flightPath.knobButton + e.flightPath.selButton, 0.0f);
    idle->forget();
}
