// The whole editor window as one open builds it: how many views of each class, which views obey
// the second visible key, which controls carry the MIDI-learn menu, and that every view lies
// inside its parent save the few that the layout deliberately lets stick out.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "TQEditorTestSupport.h"
#include "Platform/graphics/Bundle.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "TQUniClientTestHost.h"
#include "gui/TQButton.h"
#include "gui/TQDisplay.h"
#include "gui/TQFrame.h"
#include "gui/TQImage.h"
#include "gui/TQKnob.h"
#include "gui/TQLabel.h"
#include "gui/TQLinks.h"
#include "gui/TQMouseArea.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQPolyObjectView.h"
#include "gui/TQRadioMatrix.h"
#include "gui/TQViewContainer.h"
#include "gui/TQXYDraw.h"
#include "vstgui/CBitmap.h"

using VSTGUI::CRect;
using VSTGUI::CView;

namespace {

struct Placed {
    CView* view;
    CView* parent;
};

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        editortest::useProductBundle();
        engine = enginetest::makeEngine();
        ed = engine->uniEditor;
        ASSERT_TRUE(ed->open(nullptr, nullptr));
        walk(ed->tqFrame);
    }
    void TearDown() override {
        ed->close();
        engine.reset();
    }
    // Depth first through the frame's views and the containers' records, in drawing order.
    void walk(CView* parent) {
        if (parent == ed->tqFrame) {
            for (long i = 0; i < ed->tqFrame->getNbViews(); ++i)
                visit(ed->tqFrame->getView(i), parent);
            return;
        }
        if (auto* box = dynamic_cast<TQViewContainer*>(parent))
            for (const TQCtrlPos* record : box->children)
                visit(record->control, parent);
    }
    void visit(CView* view, CView* parent) {
        ASSERT_NE(view, nullptr);
        tree.push_back({view, parent});
        walk(view);
    }
    static const char* kind(const CView* v) {
        const std::type_info& t = typeid(*v);
        if (t == typeid(TQViewContainer))
            return "container";
        if (t == typeid(TQImage))
            return "image";
        if (t == typeid(TQKnob))
            return "knob";
        if (t == typeid(TQDisplay))
            return "display";
        if (t == typeid(TQButton))
            return "button";
        if (t == typeid(TQOptionMenu))
            return "option menu";
        if (t == typeid(TQRadioMatrix))
            return "radio matrix";
        if (t == typeid(TQMouseArea))
            return "mouse area";
        if (t == typeid(TQPolyObjectView))
            return "sprite view";
        if (t == typeid(TQLocalLink))
            return "manual link";
        if (t == typeid(TQLabel))
            return "label";
        if (dynamic_cast<const TQXYDraw*>(v))
            return "xy view";
        return "other";
    }
    static long tagOf(const CView* v) {
        const auto* c = dynamic_cast<const VSTGUI::CControl*>(v);
        return c ? c->getTag() : -1;
    }
    int containerNumber(const CView* v) const {
        for (int n = 1; n <= 109; ++n)
            if (ed->container(n) == v)
                return n;
        return 0;
    }

    std::unique_ptr<TQUniClient> engine;
    TQUniClientEditor* ed = nullptr;
    std::vector<Placed> tree;
};

std::set<long> range(long first, long last) {
    std::set<long> s;
    for (long t = first; t <= last; ++t)
        s.insert(t);
    return s;
}

std::set<long> join(std::initializer_list<std::set<long>> parts) {
    std::set<long> s;
    for (const auto& p : parts)
        s.insert(p.begin(), p.end());
    return s;
}

}  // namespace

TEST_F(EditorWindow, SixHundredTwentySixViewsOnOneHundredNineContainersByClass) {
    std::map<std::string, int> counts;
    std::set<CView*> seen;
    for (const Placed& p : tree) {
        EXPECT_TRUE(seen.insert(p.view).second) << "in the tree twice: tag " << tagOf(p.view);
        ++counts[kind(p.view)];
    }
    // clang-format off
    const std::map<std::string, int> expected = {
        {"image", 131},      {"knob", 59},       {"display", 117},    {"button", 109},
        {"option menu", 30}, {"radio matrix", 3}, {"mouse area", 60}, {"sprite view", 31},
        {"xy view", 1},      {"manual link", 1}, {"label", 84},       {"container", 109},
    };
    // clang-format on
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(tree.size() - 109u, 626u) << "views besides the containers, the learn pop-up included";
    for (int n = 1; n <= 109; ++n)
        EXPECT_TRUE(seen.count(ed->container(n))) << "container " << n << " is not in the tree";
    EXPECT_TRUE(seen.count(ed->learnPopup));
    EXPECT_TRUE(seen.count(ed->xyView));
    EXPECT_TRUE(seen.count(ed->manualLink));

    // Every control the build made found a place in the tree: none was left behind.
    std::vector<long> leftBehind;
    for (TQControl* c : ed->tqFrame->controls)
        if (!seen.count(c))
            leftBehind.push_back(c->getTag());
    EXPECT_TRUE(leftBehind.empty()) << "built but not in the tree, first tag " << leftBehind.front();
    EXPECT_EQ(ed->tqFrame->controls.size(), tree.size());
}

TEST_F(EditorWindow, SeventeenAboutViewsObeyKeyOneAndSevenViewsNoMaskAtAll) {
    std::map<std::string, std::set<long>> keyOne;
    std::set<long> noMask;
    for (const Placed& p : tree) {
        const auto* c = dynamic_cast<const TQControl*>(p.view);
        ASSERT_NE(c, nullptr);
        if (dynamic_cast<const TQViewContainer*>(c)) {
            EXPECT_FALSE(c->hasVisibilityMask()) << "container " << containerNumber(c);
            continue;
        }
        if (!c->hasVisibilityMask()) {
            noMask.insert(c->getTag());
            continue;
        }
        EXPECT_EQ(c->visibilityMask, ed->visibleKeyMask) << c->getTag();
        if (c->visibilityBit == 1) {
            keyOne[kind(c)].insert(c->getTag());
        } else {
            EXPECT_EQ(c->visibilityBit, 0) << c->getTag();
        }
    }
    const std::map<std::string, std::set<long>> expected = {
        {"image", range(451, 463)}, {"mouse area", {523}}, {"sprite view", {555}}, {"label", {931, 932}}};
    EXPECT_EQ(keyOne, expected);
    std::size_t total = 0;
    for (const auto& [k, tags] : keyOne)
        total += tags.size();
    EXPECT_EQ(total, 17u);
    // The two harvester knobs, the four hidden holder menus and the learn pop-up.
    EXPECT_EQ(noMask, (std::set<long>{86, 87, 327, 328, 329, 330, 1000000}));
    // The key-one views all sit in container 109 (the About panel).
    for (const Placed& p : tree) {
        const auto* c = dynamic_cast<const TQControl*>(p.view);
        if (c && c->hasVisibilityMask() && c->visibilityBit == 1) {
            EXPECT_EQ(containerNumber(p.parent), 109) << c->getTag();
        }
    }
}

TEST_F(EditorWindow, OneHundredThirtyEightKnobsAndButtonsCarryTheLearnMenu) {
    ASSERT_NE(ed->learnMenu, nullptr);
    EXPECT_EQ(ed->learnMenu->getTag(), 326);
    std::map<std::string, std::set<long>> carriers;
    for (const Placed& p : tree) {
        const TQControl* menu = nullptr;
        if (auto* k = dynamic_cast<TQKnob*>(p.view))
            menu = k->menu;
        else if (auto* b = dynamic_cast<TQButton*>(p.view))
            menu = b->menu;
        else if (auto* d = dynamic_cast<TQDisplay*>(p.view))
            menu = d->menu;
        else if (auto* r = dynamic_cast<TQRadioMatrix*>(p.view))
            menu = r->menu;
        else if (auto* o = dynamic_cast<TQOptionMenu*>(p.view))
            menu = o->attachedMenu;
        if (menu == ed->learnMenu)
            carriers[kind(p.view)].insert(tagOf(p.view));
    }
    const std::set<long> knobs = join({range(0, 15), {20}, range(34, 60), range(65, 68), range(70, 72), range(89, 92)});
    const std::set<long> buttons = join({range(16, 19),
                                         range(21, 33),
                                         {61, 62, 64, 69},
                                         range(73, 85),
                                         {88, 229},
                                         range(233, 247),
                                         range(249, 259),
                                         range(266, 268),
                                         {273},
                                         range(280, 282),
                                         range(286, 293),
                                         range(295, 300)});
    ASSERT_EQ(knobs.size(), 55u);
    ASSERT_EQ(buttons.size(), 83u);
    EXPECT_EQ(carriers, (std::map<std::string, std::set<long>>{{"knob", knobs}, {"button", buttons}}));
    EXPECT_FALSE(ed->learnMenu->isVisible()) << "the menu itself stays hidden until a right click";
}

// Relative to its parent every view fits in the parent's size, except these, which the layout
// places so on purpose; each is pinned to its frame rectangle in a fresh engine's window as it
// opens.
TEST_F(EditorWindow, EveryViewLiesInsideItsParentSaveTheListedOnes) {
    struct Exception {
        std::string what;
        int container;  // 0: a control, known by tag
        long tag;
        CRect frame;
    };
    const std::vector<Exception> exceptions = {
        // The learn menu parks just above the window's top edge.
        {"learn menu", 0, 326, {1992, -8, 1994, -6}},
        // Pages taller or wider than their parent, cut off by it.
        {"Orbiter page content", 8, 0, {0, 304, 2002, 1380}},
        {"orbit destination icons", 36, 0, {0, 304, 2002, 1862}},
        {"modulation sequencer panel", 82, 0, {0, 0, 2048, 1536}},
        // Moving containers, drawn partly off their parent at their rest place.
        {"Modulation page", 37, 0, {0, 200, 2002, 1460}},
        {"modulation sources page (slide A)", 80, 0, {0, 0, 2002, 1536}},
        {"MIDI Slice holder", 85, 0, {0, 0, 840, 934}},
        {"trigger sequencer page", 88, 0, {0, 0, 2048, 1536}},
        {"Orbiter page footer (slide A)", 95, 0, {0, 400, 2002, 1762}},
        {"FX page (slide A)", 99, 0, {0, 0, 2002, 1536}},
        // The Settings panel's close area reaches 4 pixels below the panel.
        {"Settings close area", 0, 522, {1420, 102, 1986, 1118}},
    };
    // (The orbit value displays, built 4 pixels above the Orbiter page content, stand at their
    // destinations inside it once the refresh that ends the opening has run.)
    const auto isException = [&](const CView* v) -> const Exception* {
        for (const Exception& x : exceptions)
            if (x.container ? ed->container(x.container) == v
                            : tagOf(v) == x.tag && !dynamic_cast<const TQViewContainer*>(v))
                return &x;
        return nullptr;
    };
    const CRect window{0, 0, 2002, 1362};
    int listed = 0;
    for (const Placed& p : tree) {
        const CRect& r = p.view->getViewSize();
        const CRect& outer = p.parent == ed->tqFrame ? window : p.parent->getViewSize();
        const bool inside =
            r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom;
        const int n = containerNumber(p.view);
        if (const Exception* x = isException(p.view)) {
            ++listed;
            EXPECT_EQ(r, x->frame) << x->what;
            EXPECT_FALSE(inside) << x->what << " lies inside after all: take it off the list";
            continue;
        }
        EXPECT_TRUE(inside) << kind(p.view) << (n ? " container " : " tag ") << (n ? n : tagOf(p.view)) << " at "
                            << r.left << "," << r.top << "," << r.right << "," << r.bottom << " sticks out of "
                            << outer.left << "," << outer.top << "," << outer.right << "," << outer.bottom;
    }
    EXPECT_EQ(listed, int(exceptions.size()));
}
