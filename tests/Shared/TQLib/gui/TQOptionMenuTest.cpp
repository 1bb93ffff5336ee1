// The option menu: entries and the current entry, values, stepping buttons and drops; the pop-up
// list's placement, scrolling, choosing on press or on release, titles and disabled entries,
// sub-menus opened by hovering, and the wheel's 330 ms gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/graphics/RecordingContext.h"
#include "Platform/view/HostView.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQScrollbar.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;
using namespace guitest;
using platform::graphics::formatNumber;
using vstguitest::only;

namespace {

using Recorder = guitest::TagValueRecorder;

// A button reporting to the menu.
struct Button : CControl {
    Button(long tag, float v) : CControl({0, 0, 1, 1}, nullptr, tag) { value = v; }
    void draw(CDrawContext*) override {}
};

struct OneFile : CDragContainer {
    explicit OneFile(const char* p) : path(p) {}
    void* first(long& size, long& type) override {
        size = path ? long(std::strlen(path)) : 0;
        type = 0;
        return const_cast<char*>(path);
    }
    void* next(long&, long&) override { return nullptr; }
    long getType(long) const override { return 0; }
    long getCount() const override { return path ? 1 : 0; }
    const char* path;
};

TQOptionMenu* makeMenu(TQFrame* frame, Recorder* listener, std::initializer_list<const char*> texts,
                       uint64_t style = 0) {
    auto* m = new TQOptionMenu({10, 20, 110, 50}, listener, 42, frame, nullptr, style);
    for (const char* t : texts)
        m->addEntry(t);
    return m;
}

}  // namespace

TEST(TQOptionMenu, InsertingAndRemovingKeepTheCurrentEntry) {
    Scene s;
    Recorder rec;
    TQOptionMenu* m = makeMenu(s.frame, &rec, {"a", "b", "c"});
    EXPECT_EQ(m->currentIndex, 0);
    m->setCurrent(2);
    m->addEntry("new", 0);
    EXPECT_EQ(m->currentIndex, 3);
    std::string t;
    m->getEntry(3, t);
    EXPECT_EQ(t, "c");
    m->addEntry("appended", 99);  // past the end appends
    EXPECT_EQ(m->getNbEntries(), 5);
    EXPECT_EQ(m->getIndex("appended"), 4);

    m->setCurrent(0);
    m->removeEntry(0);
    EXPECT_EQ(m->currentIndex, -1);
    EXPECT_FALSE(m->removeEntry(7));
    while (m->getNbEntries() > 1)
        m->removeEntry(0);
    m->setCurrent(0);
    m->removeEntry(0);
    EXPECT_EQ(m->currentIndex, -1);
    EXPECT_EQ(m->getCurrent(nullptr), -1);

    // 1024 plain entries at most; the sub-menu form has no limit.
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(m->addEntry(std::to_string(i).c_str()));
    EXPECT_FALSE(m->addEntry("one too many"));
    EXPECT_TRUE(m->addEntry(makeMenu(s.frame, &rec, {"x"}), "folder"));
    EXPECT_EQ(m->getNbEntries(), 1025);
    EXPECT_FALSE(m->addEntry(static_cast<TQOptionMenu*>(nullptr), "no menu"));
    m->forget();
}

TEST(TQOptionMenu, CurrentEntriesCountWithOrWithoutSeparators) {
    Scene s;
    TQOptionMenu* m = makeMenu(s.frame, nullptr, {"plain", "-", "-Ttitle", "last"});
    m->setCurrent(3);
    char text[1024];
    EXPECT_EQ(m->getCurrent(text, false), 1);
    EXPECT_STREQ(text, "last");
    EXPECT_EQ(m->getCurrent(text, true), 3);
    m->setCurrent(0);
    EXPECT_TRUE(m->setCurrent(1, false));
    EXPECT_EQ(m->currentIndex, 3);
    EXPECT_FALSE(m->setCurrent(1, true));  // a separator
    EXPECT_TRUE(m->setCurrent(9, false) == false);
    EXPECT_TRUE(m->setCurrent("plain"));
    EXPECT_EQ(m->getValue(), 0.0f);
    EXPECT_FALSE(m->setCurrent("none such"));

    m->setValue(-0.5f);
    EXPECT_EQ(m->currentIndex, 0);
    m->setCurrent(3);
    m->setValue(-1.0f);
    EXPECT_EQ(m->getValue(), -1.0f);
    EXPECT_EQ(m->currentIndex, 3);
    // Codes beyond the entries are kept as values; the current entry then has no text.
    m->setValue(10054.0f);
    EXPECT_EQ(m->currentIndex, 10054);
    text[0] = 'x';
    text[1] = '\0';
    EXPECT_EQ(m->getCurrent(text, true), 10054);
    EXPECT_STREQ(text, "x");

    // A text that does not fit the caller's buffer is refused, not overrun.
    char small[4];
    EXPECT_FALSE(m->getEntry(0, small, sizeof small));
    EXPECT_TRUE(m->getEntry(3, small, sizeof small) == false);
    char fits[6];
    EXPECT_TRUE(m->getEntry(0, fits, sizeof fits));
    EXPECT_STREQ(fits, "plain");
    m->forget();
}

TEST(TQOptionMenu, ButtonsStepAndDropsNeedTheirBit) {
    Scene s;
    Recorder rec;
    TQOptionMenu* m = makeMenu(s.frame, &rec, {"a", "b", "c", "d"});
    Button pressedNext(TQOptionMenu::kNextTag, 1.0f), next(TQOptionMenu::kNextTag, 0.0f),
        previous(TQOptionMenu::kPreviousTag, 0.0f);
    m->setValue(3.0f);
    m->valueChanged(&pressedNext);
    EXPECT_EQ(m->getValue(), 3.0f);
    EXPECT_TRUE(rec.take().empty());
    m->valueChanged(&next);
    EXPECT_EQ(m->getValue(), 0.0f);
    m->valueChanged(&previous);
    EXPECT_EQ(m->getValue(), 3.0f);
    EXPECT_EQ(rec.take(), (Log{"42=0", "42=3"}));
    // The polled cell is taken first.
    float cell = 1.0f;
    m->valueSource = &cell;
    m->valueChanged(&next);
    EXPECT_EQ(m->getValue(), 2.0f);
    m->valueSource = nullptr;
    Button code(TQOptionMenu::kCode10053, 0.0f);
    m->valueChanged(&code);
    EXPECT_EQ(rec.take(), (Log{"42=2", "42=10053"}));

    OneFile file("/tmp/x.wav");
    EXPECT_FALSE(m->onDrop(&file, {0, 0}));
    m->onDragEnter(&file, {0, 0});
    EXPECT_FALSE(file.accept);
    EXPECT_TRUE(rec.take().empty());
    m->menuStyle |= kTQMenuAcceptsDrops;
    m->onDragEnter(&file, {0, 0});
    EXPECT_TRUE(file.accept);
    EXPECT_TRUE(m->onDrop(&file, {0, 0}));
    EXPECT_EQ(rec.take(), (Log{"42=5"}));
    EXPECT_TRUE(m->droppedPath.empty());
    m->forget();
}

TEST(TQOptionMenu, SubMenusCountAndAreFoundByPath) {
    Scene s;
    Recorder rec;
    TQOptionMenu* root = makeMenu(s.frame, &rec, {"a"});
    TQOptionMenu* sub = makeMenu(s.frame, &rec, {"x", "y", "z"});
    TQOptionMenu* deeper = makeMenu(s.frame, &rec, {"p"});
    sub->addEntry(deeper, "deeper");
    root->addEntry(sub, "folder");
    root->addEntry("b");
    EXPECT_EQ(root->getAbsoluteIndex(sub), 1);
    EXPECT_EQ(root->getAbsoluteIndex(deeper), 1 + 4 + 1);  // not an entry of root: every entry counts
    std::vector<int> path;
    EXPECT_TRUE(root->getSubmenuStack(deeper, path));
    EXPECT_EQ(path, (std::vector<int>{3, 1}));
    // A running count across the sub-menus.
    root->menuStyle |= kTQMenuRunningCount;
    sub->setValue(2.0f);
    root->valueChanged(sub);
    EXPECT_EQ(root->getValue(), 3.0f);
    EXPECT_EQ(rec.take(), (Log{"42=3"}));
    root->forget();  // takes its sub-menus along
}

namespace {

// A frame in an open editor, for the pointer and the idle pass.
struct MenuScene {
    platform::view::HostView host{400, 300};
    Scene s;
    TQFrame* frame = nullptr;
    Recorder rec;
    MenuScene() {
        s.editor->open(&host, nullptr);
        frame = s.editor->tqFrame;
    }
    ~MenuScene() { s.editor->close(); }
    TQOptionMenu* menu(std::initializer_list<const char*> texts, uint64_t style = 0) {
        TQOptionMenu* m = makeMenu(frame, &rec, texts, style);
        m->fontSize = 30;
        m->rowSpaceAbove = m->rowSpaceBelow = 4;
        frame->addView(m);
        return m;
    }
    void pointer(CPoint p, unsigned buttons = 0) {
        host.setPointerState({double(p.x), double(p.y)}, buttons, 0);
        frame->idle();
    }
    MouseResult down(CPoint p, long buttons = kMouseLeft) { return frame->onMouseDown(p, buttons, 0); }
    MouseResult up(CPoint p, long buttons = kMouseLeft) { return frame->onMouseUp(p, buttons, 0); }
    // A menu of 20 entries: its list is taller than the 400 x 300 frame.
    TQOptionMenu* tallMenu() {
        std::vector<std::string> names;
        for (int i = 0; i < 20; ++i)
            names.push_back("entry " + std::to_string(i));
        TQOptionMenu* m = menu({});
        m->fillByVector(names);
        return m;
    }
};

}  // namespace

TEST(TQOptionMenuPopUp, OpensAtTheControlAndChoosesOnThePress) {
    MenuScene m;
    TQOptionMenu* menu = m.menu({"one", "two", "three"});
    EXPECT_EQ(m.down({20, 30}), kMouseHandled);
    ASSERT_TRUE(menu->isOpen);
    EXPECT_EQ(menu->listRect.top, 20);
    EXPECT_EQ(menu->listRect.left, 10);
    EXPECT_EQ(menu->listRect.bottom - menu->listRect.top, 118);  // 3 x 38 + 2 + 2
    EXPECT_EQ(m.frame->getModalControl(), menu->helper);
    // The release of the opening click is ignored: the list lies over the control.
    EXPECT_EQ(m.up({20, 30}), kMouseHandled);
    EXPECT_TRUE(menu->isOpen);
    EXPECT_TRUE(m.rec.take().empty());
    // A click on row 1 chooses it on the press and closes the list.
    const CCoord row1 = menu->listRect.top + 2 + 38 + 10;
    m.down({30, row1});
    EXPECT_FALSE(menu->isOpen);
    EXPECT_EQ(m.rec.take(), (Log{"42=1"}));
    EXPECT_EQ(m.frame->getModalControl(), nullptr);
    m.up({30, row1});
    EXPECT_TRUE(m.rec.take().empty());
}

TEST(TQOptionMenuPopUp, ADragFromTheControlChoosesOnRelease) {
    MenuScene m;
    TQOptionMenu* menu = m.menu({"one", "two", "three"});
    menu->listOffsetX = 106;  // the list opens beside the control
    m.down({20, 30});
    ASSERT_TRUE(menu->isOpen);
    EXPECT_FALSE(menu->swallowMouseUp);
    const CCoord row2 = menu->listRect.top + 2 + 2 * 38 + 10;
    CPoint moved{130, row2};
    m.frame->onMouseMoved(moved, kMouseLeft, 0);
    EXPECT_TRUE(m.rec.take().empty());
    CPoint release{130, row2};
    m.up(release);
    EXPECT_EQ(m.rec.take(), (Log{"42=2"}));
    EXPECT_FALSE(menu->isOpen);
    EXPECT_EQ(menu->currentIndex, 2);
}

TEST(TQOptionMenuPopUp, TitlesAndDisabledEntriesAndRowsPastTheEnd) {
    MenuScene m;
    TQOptionMenu* menu = m.menu({"title", "off", "on"});
    menu->getEntry(0)->isTitle = true;
    menu->enableEntry(1, false);
    CPoint at{10, 20};
    menu->open(nullptr, at, nullptr, false);
    m.up({20, 30});  // the release of the opening click
    const CCoord top = menu->listRect.top + 2;
    m.down({30, top + 10});  // the title: nothing chosen, still open
    EXPECT_TRUE(menu->isOpen);
    m.down({30, top + 38 + 10});  // disabled: current, untold, still open
    EXPECT_TRUE(menu->isOpen);
    EXPECT_EQ(menu->currentIndex, 1);
    EXPECT_EQ(menu->getValue(), 1.0f);
    EXPECT_TRUE(m.rec.take().empty());
    // A list taller than its rows: below the last row nothing is hit.
    menu->listRect.bottom += 200;
    menu->helper->setViewSize(menu->listRect);
    menu->helper->setMouseableArea(menu->listRect);
    m.down({30, top + 3 * 38 + 50});
    EXPECT_TRUE(m.rec.take().empty());
    menu->close();
}

TEST(TQOptionMenuPopUp, ATallListScrollsWithTheWheel) {
    MenuScene m;
    TQOptionMenu* menu = m.tallMenu();
    CPoint at{10, 20};
    menu->open(nullptr, at, nullptr, false);
    ASSERT_TRUE(menu->isOpen);
    EXPECT_EQ(menu->listRect.top, 0);
    EXPECT_EQ(menu->listRect.bottom, 300);  // the inset frame height 296, plus 4
    EXPECT_TRUE(menu->scrollbar->isVisible());
    EXPECT_FLOAT_EQ(menu->scrollSize, 1.0f - 296.0f / (20 * 38 + 4));
    // 296 inner pixels show 7 rows: 13 are hidden.
    EXPECT_TRUE(menu->onWheel({30, 100}, -1.0f, 0));
    EXPECT_FLOAT_EQ(menu->scrollPosition, 0.4f / 13.0f);
    menu->onWheel({30, 100}, -2.0f, 0);
    EXPECT_FLOAT_EQ(menu->scrollPosition, 1.2f / 13.0f);
    menu->onWheel({30, 100}, 50.0f, 0);
    EXPECT_EQ(menu->scrollPosition, 0.0f);
    EXPECT_FALSE(menu->onWheel({390, 100}, 1.0f, 0));  // outside the list
    // Scrolled to the end, the first row shown is entry 13.
    menu->scrollPosition = 1.0f;
    EXPECT_EQ(menu->firstRow(), 13);
    m.up({20, 30});  // the release of the opening click
    m.down({30, 2 + 10});
    EXPECT_EQ(m.rec.take(), (Log{"42=13"}));
}

TEST(TQOptionMenuPopUp, APressOnTheScrollBarScrollsTheListAndChoosesNothing) {
    MenuScene m;
    TQOptionMenu* menu = m.tallMenu();
    m.down({20, 30});
    m.up({20, 30});  // the release of the opening click
    ASSERT_TRUE(menu->isOpen);
    ASSERT_TRUE(menu->scrollbarVisible());
    // The bar is 296 high beside rows 38 high from y 2.
    const CRect bar = menu->scrollbarRect;
    ASSERT_EQ(bar.bottom - bar.top, 296);
    // The pointer moving from row 2 onto the bar leaves no row highlighted.
    m.pointer({30, 100});
    EXPECT_EQ(menu->hoverIndex, 2);
    m.pointer({bar.left + 1, 100});
    EXPECT_EQ(menu->hoverIndex, -1);
    // The frame hands a press on the open list to the list as a choice: on the bar, across its
    // width, it chooses nothing, and a press and release that do not move scroll nothing.
    for (CCoord x : {bar.left, (bar.left + bar.right) / 2, bar.right}) {
        EXPECT_EQ(m.down({x, 100}), kMouseHandled) << x;
        EXPECT_EQ(m.up({x, 100}), kMouseHandled) << x;
        EXPECT_TRUE(menu->isOpen) << x;
        EXPECT_EQ(menu->getValue(), 0.0f) << x;
        EXPECT_EQ(menu->scrollPosition, 0.0f) << x;
    }
    EXPECT_TRUE(m.rec.take().empty());
    // A press dragged 60 pixels down moves the thumb: 5 + 291 x 296 / 764 long (117), it travels
    // 179 pixels, so 60 / 179 of the 13 hidden rows scroll away: the list starts at entry 4.
    const CCoord x = (bar.left + bar.right) / 2;
    m.down({x, 100});
    CPoint dragged{x, 160};
    m.frame->onMouseMoved(dragged, kMouseLeft, 0);
    m.up(dragged);
    EXPECT_TRUE(menu->isOpen);
    EXPECT_NEAR(menu->scrollPosition, 0.335196f, 1e-5f);
    EXPECT_EQ(menu->firstRow(), 4);
    EXPECT_TRUE(m.rec.take().empty());
    // The first row shown is then chosen by a press on it.
    m.down({30, 2 + 10});
    EXPECT_EQ(m.rec.take(), (Log{"42=4"}));
    EXPECT_FALSE(menu->isOpen);
    // Cut to 3 entries the list opens without a bar, 11 pixels narrower: its rows answer up to its
    // right edge, where the bar stood before.
    std::vector<std::string> three{"a", "b", "c"};
    menu->removeAllEntry();
    menu->fillByVector(three);
    m.down({20, 30});
    m.up({20, 30});
    ASSERT_TRUE(menu->isOpen);
    ASSERT_FALSE(menu->scrollbarVisible());
    ASSERT_EQ(menu->listRect.right, bar.right - 8);
    m.down({menu->listRect.right - 2, 20 + 38 + 10});
    EXPECT_EQ(m.rec.take(), (Log{"42=1"}));
    EXPECT_FALSE(menu->isOpen);
}

TEST(TQOptionMenuPopUp, ATallListAtTheRightEdgeKeepsItsBarInsideTheFrameAndBesideItsRows) {
    // The frame keeps lists 4 pixels inside its 400 width; opened right-aligned at the pointer
    // (380) the list ends a pixel left of it. Either way the bar stands 3 pixels in from the
    // list's right edge, 11 wide, and a press on it chooses nothing.
    // clang-format off
    struct { bool alignRight; CCoord right; } cases[] = {
        {false, 396},
        {true,  379},
    };
    // clang-format on
    for (const auto& c : cases) {
        MenuScene m;
        TQOptionMenu* menu = m.tallMenu();
        CPoint at{380, 20};
        menu->showModal(TQModalMode(2), &at, 7, nullptr, c.alignRight);
        ASSERT_TRUE(menu->isOpen) << c.alignRight;
        ASSERT_TRUE(menu->scrollbarVisible()) << c.alignRight;
        EXPECT_EQ(menu->listRect.right, c.right) << c.alignRight;
        const CRect bar{c.right - 14, 2, c.right - 3, 298};
        EXPECT_EQ(menu->scrollbarRect, bar) << c.alignRight;
        EXPECT_EQ(menu->scrollbar->getViewSize(), bar) << c.alignRight;
        const CCoord x = (bar.left + bar.right) / 2;
        m.down({x, 100});
        m.up({x, 100});
        EXPECT_TRUE(menu->isOpen) << c.alignRight;
        EXPECT_TRUE(m.rec.take().empty()) << c.alignRight;
        menu->close();
    }
}

TEST(TQOptionMenuPopUp, HoveringAFolderRowOpensItsSubMenuLevelWithTheRow) {
    MenuScene m;
    TQOptionMenu* menu = m.menu({"plain"});
    TQOptionMenu* sub = makeMenu(m.frame, &m.rec, {"x", "y"});
    sub->fontSize = 30;
    sub->rowSpaceAbove = sub->rowSpaceBelow = 4;
    sub->listOffsetY = -38;  // as the folder scans make them
    menu->addEntry(sub, "folder");
    TQOptionMenu* empty = makeMenu(m.frame, &m.rec, {});
    menu->addEntry(empty, "empty folder");
    CPoint at{10, 20};
    menu->open(nullptr, at, nullptr, false);
    const CCoord row1 = menu->listRect.top + 2 + 38;
    m.pointer({30, row1 + 10});
    ASSERT_EQ(menu->openSubMenu, sub);
    EXPECT_TRUE(sub->isOpen);
    EXPECT_EQ(sub->parentMenu, menu);
    EXPECT_EQ(sub->rowTop(0), row1 - 1);  // level with the hovered row
    EXPECT_EQ(sub->listRect.left, menu->listRect.right + 2);
    EXPECT_EQ(m.frame->getModalControl(), sub->helper);
    // A click in the sub-menu (whose list lies over its small anchor, so the press is let go)
    // chooses on the release and closes the whole chain.
    const CPoint y{sub->listRect.left + 10, CCoord(sub->rowTop(1) + 10)};
    m.down(y);
    EXPECT_TRUE(m.rec.take().empty());
    m.up(y);
    EXPECT_EQ(m.rec.take(), (Log{"42=1"}));
    EXPECT_FALSE(menu->isOpen);
    EXPECT_FALSE(sub->isOpen);

    menu->open(nullptr, at, nullptr, false);
    m.pointer({30, row1 + 10});
    ASSERT_EQ(menu->openSubMenu, sub);
    m.pointer({30, menu->listRect.top + 2 + 10});  // a plain row closes it
    EXPECT_EQ(menu->openSubMenu, nullptr);
    EXPECT_FALSE(sub->isOpen);
    m.pointer({30, row1 + 38 + 10});  // an empty folder opens nothing
    EXPECT_EQ(menu->openSubMenu, nullptr);
    EXPECT_EQ(menu->hoverIndex, 2);
    menu->close();
}

TEST(TQOptionMenuPopUp, TheWheelOnAClosedMenuStepsOncePer330Milliseconds) {
    Scene s;
    Recorder rec;
    TQOptionMenu* menu = makeMenu(s.frame, &rec, {"a", "b", "c"});
    s.time.clock.advance(1000);
    EXPECT_TRUE(menu->onWheel({20, 30}, 1.0f, 0));
    EXPECT_FALSE(menu->onWheel({20, 30}, 1.0f, 0));  // within 330 ms
    EXPECT_EQ(menu->getValue(), 1.0f);
    s.time.clock.advance(329);
    EXPECT_FALSE(menu->onWheel({20, 30}, 1.0f, 0));  // the refused step did not renew the time
    s.time.clock.advance(1);
    EXPECT_TRUE(menu->onWheel({20, 30}, -1.0f, 0));
    EXPECT_EQ(menu->getValue(), 0.0f);
    s.time.clock.advance(330);
    menu->onWheel({20, 30}, -1.0f, 0);
    EXPECT_EQ(menu->getValue(), 2.0f);  // wraps to the last entry
    EXPECT_EQ(rec.take(), (Log{"42=1", "42=0", "42=2"}));
    menu->forget();
}

TEST(TQOptionMenuPopUp, TheClosedControlShowsTheCurrentEntryOrNothingForACode) {
    Scene s;
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    CFontDesc font("Helvetica", 20);
    TQOptionMenu* menu = makeMenu(s.frame, nullptr, {"sine", "saw"}, kTQMenuShowCurrent);
    menu->font = &font;
    menu->fontSize = 20;
    menu->setValue(1.0f);
    menu->draw(&context);
    Log texts = only(recording.calls(), {"drawText "});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("\"saw\""), std::string::npos);
    recording.clear();
    menu->setValue(5.0f);  // a code, no entry
    menu->draw(&context);
    EXPECT_TRUE(only(recording.calls(), {"drawText "}).empty());
    menu->forget();
}

namespace {

// The image draws of a recording backend's log, one "WxH x y w h from sx sy" each: the width and
// height of the image (which tells the bitmaps apart), the area drawn and where in the image it
// came from.
Log images(const Log& calls) {
    Log out;
    double cx = 0, cy = 0, cw = 0, ch = 0;
    for (const std::string& line : calls) {
        if (line.rfind("clipToRect ", 0) == 0)
            std::sscanf(line.c_str() + 11, "%lf %lf %lf %lf", &cx, &cy, &cw, &ch);
        double iw, ih, x, y;
        if (line.rfind("drawImage ", 0) == 0 &&
            std::sscanf(line.c_str() + 10, "%lf %lf %lf %lf", &iw, &ih, &x, &y) == 4) {
            char buffer[160];
            std::snprintf(buffer, sizeof buffer, "%gx%g %g %g %g %g from %g %g", iw, ih, cx, cy, cw, ch, cx - x,
                          cy - y);
            out.push_back(buffer);
        }
    }
    return out;
}

// A frame with a menu of three entries at font size 30 and a recording context to draw into.
struct PictureScene {
    Scene s;
    platform::graphics::RecordingContext recording;
    CDrawContext context{nullptr, &recording, nullptr};
    TQOptionMenu* menu = nullptr;
    std::vector<CBitmap*> bitmaps;
    explicit PictureScene(uint64_t style) {
        menu = makeMenu(s.frame, nullptr, {"a", "b", "c"}, style);
        menu->fontSize = 30;
        s.frame->addView(menu);
    }
    ~PictureScene() {
        if (menu->isOpen)
            menu->close();
        for (CBitmap* b : bitmaps)
            b->forget();
    }
    CBitmap* bitmap(long w, long h) {
        bitmaps.push_back(new CBitmap(*s.frame, w, h));
        return bitmaps.back();
    }
};

}  // namespace

TEST(TQOptionMenuPictures, AnImageListCutsItsRowsFromThePictures) {
    PictureScene p(0);
    TQOptionMenu* menu = p.menu;
    menu->setBackground(p.bitmap(100, 200));
    menu->listBitmap = p.bitmap(101, 200);
    menu->listSelectionBitmap = p.bitmap(102, 200);
    CPoint at{10, 20};
    menu->open(nullptr, at, nullptr, false);
    ASSERT_TRUE(menu->isOpen);
    // The list takes the size of the control's image.
    EXPECT_EQ(text(menu->listRect), "10 20 110 220");
    menu->setCurrent(2);
    menu->hoverIndex = 1;
    menu->drawOpen(&p.context);
    // In the list's own coordinates (its layer lies at the list): the whole image behind the list,
    // then each row from its own place in a picture (row k from k x 30 + padTop): the current row
    // from the selection picture, the hovered row from the list picture, the others from the
    // control's image. No text. The list keeps its place in the frame.
    EXPECT_EQ(images(p.recording.calls()), (Log{"100x200 0 0 100 200 from 0 0", "100x200 0 2 99 30 from 0 2",
                                                "101x200 0 32 99 30 from 0 32", "102x200 0 62 99 30 from 0 62"}));
    EXPECT_TRUE(only(p.recording.calls(), {"drawText"}).empty());
    EXPECT_EQ(text(menu->listRect), "10 20 110 220");
}

TEST(TQOptionMenuPictures, TheClosedControlShowsAFrameOfItsImageWithoutAStateStrip) {
    PictureScene p(kTQMenuShowCurrent);
    TQOptionMenu* menu = p.menu;  // {10, 20, 110, 50}
    menu->setBackground(p.bitmap(80, 90));
    CBitmap missing(CResourceDescription("no such picture.png"), 0);
    struct Case {
        const char* what;
        CBitmap* state;
        CBitmap* list;
        float value;
        Log expected;
    } cases[] = {
        {"a state strip that loads", p.bitmap(70, 90), nullptr, 2, {"70x90 10 20 70 30 from 0 40"}},
        {"a state strip that does not load", &missing, nullptr, 2, {"80x90 10 20 80 30 from 0 60"}},
        {"an image list", nullptr, p.bitmap(81, 90), 1, {"80x90 10 20 80 30 from 0 30"}},
        {"a code past the entries", nullptr, p.bitmap(81, 90), 5, {}},
    };
    menu->stateBitmapFrameHeight = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menu->stateBitmap = c.state;
        menu->listBitmap = c.list;
        menu->setValue(c.value);
        p.recording.clear();
        menu->draw(&p.context);
        EXPECT_EQ(images(p.recording.calls()), c.expected);
        EXPECT_TRUE(only(p.recording.calls(), {"drawText"}).empty());
    }
    // A side image on the left shifts the frame right by its width and widens its area as much.
    menu->menuStyle |= kTQMenuSideBitmapLeft | kTQMenuNoSideBitmap;
    menu->sideBitmap = p.bitmap(12, 60);
    menu->setValue(0);
    p.recording.clear();
    menu->draw(&p.context);
    EXPECT_EQ(images(p.recording.calls()), (Log{"80x90 22 20 92 30 from 0 0"}));
    menu->stateBitmap = menu->listBitmap = nullptr;
}

TEST(TQOptionMenuPictures, AStripedListShiftsItsRowsAndStripesTheEvenOnes) {
    PictureScene p(kTQMenuStriped);
    TQOptionMenu* menu = p.menu;
    for (const char* t : {"d", "e"})
        menu->addEntry(t);
    menu->rowStripeBitmap = p.bitmap(40, 8);
    CPoint at{10, 20};
    menu->open(nullptr, at, nullptr, false);
    ASSERT_TRUE(menu->isOpen);
    menu->hoverIndex = 1;
    menu->drawOpen(&p.context);
    // In the list's own coordinates: rows from padTop + 2 = 4, 30 (the font size) apart; rows 0,
    // 2 and 4 striped with tiles from 3 pixels left of the row (5 - 3) to its right edge
    // (113 + 2), the last cut.
    EXPECT_EQ(menu->listRect.right - menu->listRect.left, 113);
    Log expected;
    for (int top : {4, 64, 124})
        for (const char* tile : {"2 %d 40 8", "42 %d 40 8", "82 %d 33 8"}) {
            char area[64];
            std::snprintf(area, sizeof area, tile, top);
            expected.push_back(std::string("40x8 ") + area + " from 0 0");
        }
    EXPECT_EQ(images(p.recording.calls()), expected);
    Log texts = only(p.recording.calls(), {"drawText "});
    ASSERT_EQ(texts.size(), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_NE(texts[k].find(" 5 " + std::to_string(24 + 30 * k) + " "), std::string::npos) << k;
    // The hovered row is filled blue.
    const Log calls = p.recording.calls();
    auto fill = std::find(calls.begin(), calls.end(), "fillRect 5 35 109 29");
    ASSERT_NE(fill, calls.end());
    EXPECT_NE(std::find(calls.begin(), fill, "setFillColor 0 0 1 1"), fill);
}

TEST(TQOptionMenuPictures, AScrollingListDrawsItsRowsAndBarInsideItsOwnRectangle) {
    PictureScene p(0);
    TQOptionMenu* menu = p.menu;
    for (int i = 0; i < 17; ++i)
        menu->addEntry(("entry " + std::to_string(i)).c_str());
    menu->fontSize = 30;
    menu->rowSpaceAbove = menu->rowSpaceBelow = 4;
    CPoint at{40, 20};
    menu->open(nullptr, at, nullptr, false);
    ASSERT_TRUE(menu->isOpen);
    ASSERT_TRUE(menu->scrollbarVisible());
    const CRect list = menu->listRect, bar = menu->scrollbar->getViewSize();
    ASSERT_EQ(list.top, 0);
    ASSERT_GT(list.left, 0);
    menu->scrollPosition = 1.0f;
    menu->drawOpen(&p.context);
    const double w = list.right - list.left, h = list.bottom - list.top;
    // The background fills the list from the origin; the bar (3 in from the right, 2 from top and
    // bottom, 11 wide) stands at the list's right edge; the last row drawn is the last entry.
    const Log fills = only(p.recording.calls(), {"fillRect "});
    ASSERT_FALSE(fills.empty());
    // (A filled rectangle reaches the backend one pixel lower and one smaller each way.)
    EXPECT_EQ(fills.front(), "fillRect 0 1 " + formatNumber(w - 1) + " " + formatNumber(h - 1));
    EXPECT_NE(
        std::find(fills.begin(), fills.end(), "fillRect " + formatNumber(w - 14) + " 3 10 " + formatNumber(h - 5)),
        fills.end());
    const Log texts = only(p.recording.calls(), {"drawText "});
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find("\"entry 16\""), std::string::npos) << texts.back();
    EXPECT_NE(texts.front().find(" 5 "), std::string::npos) << texts.front();  // padLeft, not 40 + 5
    // The list and its bar keep their places in the frame.
    EXPECT_EQ(menu->listRect, list);
    EXPECT_EQ(menu->scrollbar->getViewSize(), bar);
}
