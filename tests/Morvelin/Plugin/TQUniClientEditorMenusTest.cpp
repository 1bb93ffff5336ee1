// The editor's option menus, the MIDI-learn and preset menus, the menu prepare callbacks and the
// value converters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/graphics/Bundle.h"
#include "Platform/graphics/RecordingContext.h"
#include "Platform/view/Screen.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorMenuCallbacks.h"
#include "TQEditorTestSupport.h"
#include "TQUniClientTestHost.h"
#include "effects/TQEffect.h"
#include "foundation/TQRegistry.h"
#include "gui/TQButton.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQRadioMatrix.h"
#include "gui/TQViewContainer.h"
#include "support/TestEnv.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CParamDisplay.h"

namespace fs = std::filesystem;
using VSTGUI::CColor;
using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

using editortest::useProductBundle;

// An engine with its editor open headless.
struct OpenEditor {
    // A constructor cannot use the fatal ASSERT macros, so the result of open() is kept in ok and
    // each test asserts it first. The product bundle is set up before the engine is made and the
    // editor opened.
    OpenEditor() {
        useProductBundle();
        engine = enginetest::makeEngine();
        ed = engine->uniEditor;
        ok = ed->open(nullptr, nullptr);
    }
    // This body runs before the members are destroyed, so the engine is still alive while its
    // editor closes. The isOpen() check covers a test that has already closed the editor itself,
    // as the learn-menu test does.
    ~OpenEditor() {
        if (ed->isOpen())
            ed->close();
    }
    TQOptionMenu* menu(long tag) const { return editortest::findControl<TQOptionMenu>(ed, tag); }
    // The engine is owned here, while ed only borrows the editor that belongs to it. The pointer
    // must not be used once engine is gone.
    std::unique_ptr<TQUniClient> engine;
    TQUniClientEditor* ed = nullptr;
    bool ok = false;
};

// Runs one converter on a text buffer of the usual size. The buffer is filled with 'x' first, so a
// converter that wrote no terminator would show up as trailing x characters in the result. The
// last byte is then forced to zero, so building the string stops inside the array in that case
// too.
std::string converted(void (*convert)(float, char*), float v) {
    char text[VSTGUI::kConverterTextSize];
    std::memset(text, 'x', sizeof text);
    convert(v, text);
    text[sizeof text - 1] = '\0';
    return text;
}

// Copies the entry texts in index order. The result does not depend on the menu, so it stays valid
// when a prepare callback refills the entries afterwards.
std::vector<std::string> entriesOf(TQOptionMenu* m) {
    std::vector<std::string> out;
    for (int i = 0; i < m->getNbEntries(); ++i)
        out.push_back(m->getEntry(i)->text);
    return out;
}

bool sameColour(const CColor& a, const CColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

}  // namespace

// ---- value converters ----

TEST(UniClientEditorConverters, WorkedExamplesOfEveryConverter) {
    const float nan = std::nanf("");
    struct Case {
        void (*convert)(float, char*);
        float value;
        const char* text;
    };
    // The percent converters keep three significant digits: 0.05 gives "5.00", 0.5 gives "50.0"
    // and 1.0 gives "100". The -100 to 100 form maps 0..1 onto that range, so 0.55 becomes (2 x
    // 0.55 - 1) x 100 = 10.0, and NaN ends at the lower limit instead of printing "nan". Times
    // change from ms to s at 1000, and short ms values are padded to three characters, hence the
    // blank in " -5 ms". The zero cut touches decimals only: 1.00 becomes "1", but 10 and 150 keep
    // their zeros.
    const Case cases[] = {
        {convertPercent3Dig, 0.05f, "5.00 %"},
        {convertPercent3Dig, 0.5f, "50.0 %"},
        {convertPercent3Dig, 1.0f, "100 %"},
        {convertPercent3Dig, -0.5f, "-50.0 %"},
        {convertPercent3Dig, nan, "nan %"},
        {convertPercent3DigNarrow, 0.05f, "5.00%"},
        {convertPercent3DigNarrow, 0.5f, "50.0%"},
        {convertPercent3DigNarrow, 1.0f, "100%"},
        {convertPercent3DigNarrow, nan, "nan%"},
        {convert_100to100Percent3Dig, 0.5f, "0.00 %"},
        {convert_100to100Percent3Dig, 0.55f, "10.0 %"},
        {convert_100to100Percent3Dig, 0.00005f, "-100 %"},
        {convert_100to100Percent3Dig, 0.999995f, "100 %"},
        {convert_100to100Percent3Dig, 0.0f, "-100 %"},
        {convert_100to100Percent3Dig, 1.0f, "100 %"},
        {convert_100to100Percent3Dig, 0.25f, "-50.0 %"},
        {convert_100to100Percent3Dig, nan, "-100 %"},
        {convertMS, 999.4f, "999 ms"},
        {convertMS, 1000.0f, "1.00 s"},
        {convertMS, 12345.0f, "12.3 s"},
        {convertMS, -5.0f, " -5 ms"},
        {convertMS, nan, "nan ms"},
        // The trailing-zero cut.
        {convert_ValuePure3DigOpt, 12.5f, "12.5"},
        {convert_ValuePure3DigOpt, 1.0f, "1"},
        {convert_ValuePure3DigOpt, 10.0f, "10"},
        {convert_ValuePure3DigOpt, 0.05f, "0.05"},
        {convert_ValuePure3DigOpt, 150.0f, "150"},
        {convert_ValuePure3DigOpt, 2.5f, "2.5"},
        {convert_ValuePure3DigOpt, -0.5f, "-0.5"},
        {convert_ValuePure3DigOpt, 1234.5f, "1234"},
        {convert_ValuePure3DigOpt, nan, "nan"},
    };
    // The comparison is exact, with blanks and unit. The value is printed on failure because all
    // rows share this one assertion.
    for (const Case& c : cases)
        EXPECT_EQ(converted(c.convert, c.value), c.text) << c.value;
}

TEST(UniClientEditorConverters, HugeValuesStayInsideTheConverterBuffer) {
    // 3.4e38 printed whole is 39 digits; every converter still ends its text inside the buffer.
    for (auto convert : {convertPercent3Dig, convertPercent3DigNarrow, convert_100to100Percent3Dig,
                         convert_ValuePure3DigOpt, convertMS}) {
        // The 16 extra bytes lie behind the size a converter may use. They keep the 'x' filling
        // unless a converter writes too far.
        char text[VSTGUI::kConverterTextSize + 16];
        std::memset(text, 'x', sizeof text);
        convert(3.4e38f, text);
        // The length must be strictly smaller than the buffer size, because the terminator needs a
        // byte of its own.
        EXPECT_LT(std::strlen(text), static_cast<size_t>(VSTGUI::kConverterTextSize));
        EXPECT_EQ(text[VSTGUI::kConverterTextSize], 'x') << "nothing written past the buffer";
    }
}

// ---- prepare callbacks ----

TEST(UniClientEditorMenuCallbacks, ZoomMenuListsTheFittingFactorsWithTheirListIndexes) {
    auto engine = enginetest::makeEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    // The menu is built by hand, so the callback can be called directly without opening the
    // editor. Its one entry "100 " is there to be replaced: it must not appear in the lists
    // expected below.
    TQOptionMenu menu(CRect{0, 0, 80, 30}, &ed, 324, nullptr, nullptr, 0x1000040);
    menu.addEntry("100 ");

    // 1920 x 1080: 0.5 x 2002 x f and 0.5 x 1362 x f fit up to f = 1.5.
    platform::view::setMainScreenSize(1920, 1080);
    ASSERT_EQ(ed.getResizeHelper().getCurrentText(), "100 %");
    // The callback returns true when it has filled the menu. Here the height sets the limit: f =
    // 1.5 needs 0.5 x 1362 x 1.5 = 1021.5 of the 1080 pixels, while 1.6 would need 1089.6.
    EXPECT_TRUE(ZoomMenuCreate(&menu, &ed));
    EXPECT_EQ(entriesOf(&menu),
              (std::vector<std::string>{"90 %", "100 %", "110 %", "120 %", "130 %", "140 %", "150 %"}));
    EXPECT_EQ(menu.getValue(), 1.0f) << "the current text is the second fitting factor";
    // The user data of a row is the factor's index in the resize helper's full list, not the row
    // number. The two agree here because no factor before 150 % is left out.
    for (int i = 0; i < menu.getNbEntries(); ++i)
        EXPECT_EQ(menu.getUserData(i), i);

    // 800 x 600: only 100 % fits (1.0 is always valid), and keeps its own index 1.
    platform::view::setMainScreenSize(800, 600);
    ZoomMenuCreate(&menu, &ed);
    // Even 90 % needs 0.5 x 2002 x 0.9 = 900.9 pixels of width, more than 800, so it is dropped.
    // That leaves 100 % in row 0 while its user data is 1, which is the case where row and factor
    // index differ.
    EXPECT_EQ(entriesOf(&menu), (std::vector<std::string>{"100 %"}));
    EXPECT_EQ(menu.getUserData(0), 1);
    EXPECT_EQ(menu.getValue(), 0.0f);

    // Choosing that entry zooms to 100 %, not to the factor list's first entry (90 %).
    ed.getResizeHelper().setScaleFactor(1.2f);
    ASSERT_EQ(ed.getResizeHelper().getCurrentText(), "120 %");
    menu.setValue(0.0f);
    ed.valueChanged(&menu);
    EXPECT_EQ(ed.getResizeHelper().getCurrentText(), "100 %");

    // No valid factor: no entries, value 0.
    ed.getResizeHelper().setCustomResize({1.5f, 2.0f});
    menu.setValue(3.0f);
    ZoomMenuCreate(&menu, &ed);
    EXPECT_EQ(menu.getNbEntries(), 0);
    EXPECT_EQ(menu.getValue(), 0.0f);
    // The screen size is set through a free function, not on this editor, so it outlives the test.
    // The larger size is put back for the tests that run after this one.
    platform::view::setMainScreenSize(1920, 1080);
}

TEST(UniClientEditorMenuCallbacks, LearnMenuNamesTheLowestBoundController) {
    auto engine = enginetest::makeEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    auto* learn = new TQOptionMenu(CRect{0, 0, 2, 2}, &ed, 326, nullptr, nullptr, 0x1000001);
    auto* other = new TQOptionMenu(CRect{0, 0, 2, 2}, &ed, 301, nullptr, nullptr, 1);
    ed.learnMenu = learn;
    learn->addEntry("Midi Learn");
    learn->addEntry("Midi Clear");
    // The additional ID is the parameter the menu is opened for, and the offset is the second
    // number of a binding. Together they are the pair that the callback looks up in the controller
    // map.
    learn->setAdditionalID(12);
    learn->setAdditionalIDOffset(0);

    // Without any binding the second entry reads "Clear" and no controller is named. The first
    // entry keeps its text.
    EXPECT_TRUE(MonsterMenuPrepare(learn, &ed));
    EXPECT_EQ(entriesOf(learn), (std::vector<std::string>{"Midi Learn", "Clear"}));

    // The map goes from controller number to the bindings it drives. The pair (12, 0) is bound by
    // controllers 7 and 3, and the lower one is named. On controller 3 it is the last of three
    // bindings, so the whole list has to be searched. Controller 1 holds (12, 1) and must be
    // passed over until the offset becomes 1.
    engine->controllerMap[7] = {{12, 0}};
    engine->controllerMap[3] = {{5, 0}, {12, 1}, {12, 0}};
    engine->controllerMap[1] = {{12, 1}};  // another id of the same parameter
    MonsterMenuPrepare(learn, &ed);
    EXPECT_EQ(entriesOf(learn), (std::vector<std::string>{"Midi Learn", "Clear (CC:3)"}));
    learn->setAdditionalIDOffset(1);
    MonsterMenuPrepare(learn, &ed);
    EXPECT_EQ(entriesOf(learn), (std::vector<std::string>{"Midi Learn", "Clear (CC:1)"}));
    // 127 is the highest MIDI controller number, so this checks that the search includes the upper
    // end of the range.
    engine->controllerMap[127] = {{40, 0}};
    learn->setAdditionalID(40);
    learn->setAdditionalIDOffset(0);
    MonsterMenuPrepare(learn, &ed);
    EXPECT_EQ(entriesOf(learn)[1], "Clear (CC:127)");

    // A remote menu goes back to 0; any other menu is left as it is.
    ed.remoteMenus[1] = other;
    other->addEntry("a");
    other->addEntry("b");
    other->setValue(1.0f);
    EXPECT_TRUE(MonsterMenuPrepare(other, &ed));
    EXPECT_EQ(other->getValue(), 0.0f);
    ed.remoteMenus[1] = nullptr;
    other->setValue(1.0f);
    MonsterMenuPrepare(other, &ed);
    EXPECT_EQ(other->getValue(), 1.0f);
    EXPECT_EQ(entriesOf(other), (std::vector<std::string>{"a", "b"}));
    // The editor's pointer is cleared before the menus are released, as remoteMenus[1] was above,
    // so the editor is not left pointing to them.
    ed.learnMenu = nullptr;
    learn->forget();
    other->forget();
}

namespace {

// An effect with options for attribute 2 alone. For any other id the output vector is left
// untouched, which is how an attribute says that it has none.
class OptionsEffect : public TQEffect {
public:
    explicit OptionsEffect(TQSystemInfo& info) : TQEffect(1, 0, info, nullptr) {}
    void getAttributeOptions(int id, std::vector<std::string>& out) override {
        if (id == 2)
            out.insert(out.end(), {"Low", "Mid", "High"});
    }
};

}  // namespace

TEST(UniClientEditorMenuCallbacks, EffectAttributeMenuListsTheEffectsOptions) {
    auto engine = enginetest::makeEngine();
    OptionsEffect effect(engine->sysInfo);
    TQOptionMenu menu(CRect{0, 0, 80, 30}, nullptr, 1, nullptr, nullptr, 0);
    menu.addEntry("old");
    menu.setValue(0.0f);
    // The callback receives its context as this pair of effect and attribute. The same object is
    // changed to another attribute further down, so the second call reuses the menu that the first
    // one filled.
    TQEffectAttributeMenuData data{&effect, 2};
    EXPECT_TRUE(FXHostParamAttrMenuCreate(&menu, &data));
    EXPECT_EQ(entriesOf(&menu), (std::vector<std::string>{"Low", "Mid", "High"}));
    // These rows carry no user data, which reads as -1, unlike the zoom menu whose rows store a
    // factor index.
    EXPECT_EQ(menu.getUserData(2), -1);
    EXPECT_EQ(menu.getValue(), 0.0f);

    // An attribute without options, and the effect base itself, offer nothing.
    data.attribute = 3;
    // Without options the callback returns false, but it still removes the three entries of the
    // previous call, so no options of another attribute remain in the list.
    EXPECT_FALSE(FXHostParamAttrMenuCreate(&menu, &data));
    EXPECT_EQ(menu.getNbEntries(), 0);
    TQEffect plain(2, 0, engine->sysInfo, nullptr);
    std::vector<std::string> options;
    plain.getAttributeOptions(2, options);
    EXPECT_TRUE(options.empty());
}

// ---- the option-menu run ----

namespace {

// One expected menu per row. The rows are checked field by field after opening, and the entry
// count is used again later to choose each menu's last entry.
struct MenuRow {
    long tag;
    int container;
    // Relative to the top left corner of the container, while the views themselves report window
    // coordinates. The test subtracts the container's origin before it compares.
    CRect rect;
    uint64_t style;
    int entries;
    const char* first;
    // The start value as set when the menu is made, before any poll. The integer part selects the
    // entry, so 0.1 stands on entry 0 just as 0.0 does, yet the two can be told apart.
    float initial;
    CColor closed;
    CColor current;
    // The distance from the menu's own top left corner to that of its open list, before the list
    // is moved up to fit the window.
    int offsetX, offsetY;
    int fontSize;
};

constexpr CColor kBlue{84, 118, 218, 255}, kCyan{80, 174, 204, 255}, kSand{192, 154, 94, 255}, kRose{209, 94, 118, 255},
    kViolet{187, 100, 182, 255}, kGrey{125, 125, 126, 255}, kLight{160, 173, 169, 255};
// These two style bits are shared by most rows. Rows 327 and 329 have bit 26 alone and rows 328
// and 330 have neither, so those four spell out their style.
constexpr uint64_t kBits = (1ull << 26) | (1ull << 30);

// clang-format off
const MenuRow kRows[] = {
    {301,   2, {1406,  118, 1506,  168}, 0x1 | kBits,       8, "Attack",          3.0f, {136, 136, 138, 255}, kCyan, 0, 0, 30},
    {302,  66, { 266,  672,  360,  722}, 0x1 | kBits,       7, "Random Unipolar", 0.1f, kBlue,   kBlue,   106, 0, 30},
    {303,  67, { 362,  672,  456,  722}, 0x1 | kBits,       7, "Random Unipolar", 0.1f, kBlue,   kBlue,   106, 0, 30},
    {304,  68, { 538,  672,  632,  722}, 0x1 | kBits,       7, "Random Unipolar", 0.1f, kCyan,   kCyan,   106, 0, 30},
    {305,  69, { 634,  672,  728,  722}, 0x1 | kBits,       7, "Random Unipolar", 0.1f, kCyan,   kCyan,   106, 0, 30},
    {306,  70, { 730,  672,  824,  722}, 0x1 | kBits,       7, "Random Unipolar", 0.0f, kCyan,   kCyan,   106, 0, 30},
    {307,  71, { 826,  672,  920,  722}, 0x1 | kBits,       7, "Random Unipolar", 0.1f, kCyan,   kCyan,   106, 0, 30},
    {308,  72, { 922,  672, 1016,  722}, 0x1 | kBits,       7, "Random Unipolar", 0.1f, kCyan,   kCyan,   106, 0, 30},
    {309,  73, {1098,  672, 1192,  722}, 0x1 | kBits,       7, "Random Unipolar", 0.1f, kSand,   kSand,   106, 0, 30},
    {310,  74, {1274,  672, 1368,  722}, 0x1 | kBits,       7, "Random Unipolar", 0.1f, kRose,   kRose,   106, 0, 30},
    {311,  75, {1370,  672, 1464,  722}, 0x1 | kBits,       7, "Random Unipolar", 0.1f, kRose,   kRose,   106, 0, 30},
    {312,  76, {1546,  672, 1640,  722}, 0x1 | kBits,       7, "Random Unipolar", 0.1f, kViolet, kViolet, 106, 0, 30},
    {313,  77, {1642,  672, 1736,  722}, 0x1 | kBits,       7, "Random Unipolar", 0.1f, kViolet, kViolet, 106, 0, 30},
    {314,  80, {1056, 1288, 1170, 1338}, 0x1 | kBits,       6, "Sine",            0.0f, kLight,  kSand,   0,   0, 30},
    {315,  80, { 808, 1288,  858, 1338}, 0x1 | kBits,       4, "Trigger Seq",     1.0f, kSand,   kGrey,   60,  0, 30},
    {316,  80, {1088, 1190, 1138, 1240}, 0x1 | kBits,       5, "Free",            0.0f, kSand,   kGrey,   60,  0, 30},
    {317,  83, { 914,  552, 1028,  602}, 0x2 | kBits,       8, "Fine",            0.0f, kCyan,   kCyan,   128, 0, 30},
    {318,  83, {1080,  552, 1210,  602}, 0x2 | kBits,       5, "Rand Div",        0.0f, kSand,   kSand,   128, 0, 30},
    {319,  83, {1260,  552, 1380,  602}, 0x2 | kBits,       4, "Direct",          2.0f, kRose,   kRose,   128, 0, 30},
    {322, 100, {1528, 1288, 1656, 1338}, 0x2 | kBits,       3, "Reverb",          1.0f, kViolet, kViolet, 128, 0, 30},
    {323, 101, {1802, 1288, 1930, 1338}, 0x2 | kBits,       6, "Delay",           5.0f, kViolet, kViolet, 128, 0, 30},
    {324, 107, { 298,  816,  386,  850}, 0x1000040 | kBits, 1, "100 ",            0.0f, {162, 162, 162, 255}, kCyan, 0, 50, 30},
    {325, 107, { 306,  646,  534,  688}, 0x4002 | kBits,    4, "Free",            2.0f, kLight,  kLight,  128, 0, 30},
    {327,   2, { 432,  272,  532,  304}, 0x2 | (1ull << 26), 8, "Attack",         0.0f, {131, 131, 133, 255}, {222, 135, 98, 255}, 0, 30, 26},
    {328,   2, {   0,    0,   40,   20}, 0x2,               3, "entry",           0.0f, VSTGUI::kTQInvalidColor, {0, 0, 0, 0}, 0, 0, 16},
    {329,   2, { 432,  272,  532,  304}, 0x2 | (1ull << 26), 8, "Attack",         0.0f, {131, 131, 133, 255}, {222, 135, 98, 255}, 0, 30, 26},
    {330,  99, {   0,    0,   40,   20}, 0x2,               3, "entry",           0.0f, VSTGUI::kTQInvalidColor, {0, 0, 0, 0}, 0, 0, 16},
};
// clang-format on

}  // namespace

TEST(UniClientEditorMenus, EveryMenuOfTheRunSitsInItsContainerWithItsEntriesAndLook) {
    OpenEditor o;
    ASSERT_TRUE(o.ok);
    for (const MenuRow& row : kRows) {
        SCOPED_TRACE(row.tag);
        TQOptionMenu* m = o.menu(row.tag);
        ASSERT_NE(m, nullptr);
        // The menu must be found both by searching the controls and through the editor's own
        // lookup by tag, and both ways must lead to the same object.
        EXPECT_EQ(o.ed->optionMenu(row.tag), m);
        TQViewContainer* box = o.ed->container(row.container);
        ASSERT_EQ(m->getParentView(), static_cast<VSTGUI::CView*>(box));
        const CRect& r = m->getViewSize();
        const CRect& b = box->getViewSize();
        // For menu 302 this means that its left edge lies 266 pixels to the right of container 66,
        // wherever that container is placed in the window.
        EXPECT_EQ((CRect{r.left - b.left, r.top - b.top, r.right - b.left, r.bottom - b.top}), row.rect);
        EXPECT_EQ(m->menuStyle, row.style);
        EXPECT_EQ(m->getNbEntries(), row.entries);
        EXPECT_EQ(m->getEntry(0)->text, row.first);
        EXPECT_EQ(m->getValue(), row.initial);
        EXPECT_TRUE(sameColour(m->closedTextColor, row.closed));
        EXPECT_TRUE(sameColour(m->currentTextColor, row.current));
        EXPECT_EQ(m->listOffsetX, row.offsetX);
        EXPECT_EQ(m->listOffsetY, row.offsetY);
        EXPECT_EQ(m->fontSize, row.fontSize);
        // The rows from tag 327 on are menus that stay hidden. They have no value source, list
        // background or visibility mask. Menu 326 is not in the table and has a test of its own.
        const bool holder = row.tag >= 327;
        EXPECT_EQ(m->isVisible(), !holder);
        // Menu 324 is visible but has no value source, because a choice there goes to the resize
        // helper and not to an engine parameter.
        EXPECT_EQ(m->valueSource != nullptr, row.tag != 324 && !holder);
        EXPECT_EQ(m->listBackground.valid, !holder);
        // Closed, the menus of style 1 draw nothing: no caption, no stand-in text.
        if (row.style & 1) {
            EXPECT_TRUE(m->hasText);
            EXPECT_EQ(m->text, "");
        }
        EXPECT_EQ(m->visibilityMask != nullptr, !holder);
    }
    // The list font: the frame's default on 301 and 314, TealFont-Bold 30 on 324, else Medium 30.
    EXPECT_EQ(o.menu(301)->font, o.ed->tqFrame->defaultFont);
    EXPECT_EQ(o.menu(314)->font, o.ed->tqFrame->defaultFont);
    EXPECT_EQ(o.menu(324)->font, o.ed->getFont(8));
    EXPECT_EQ(o.menu(302)->font, o.ed->getFont(7));
    // 320, 321 and 331 are radio matrices: no menu of theirs.
    EXPECT_EQ(o.ed->optionMenu(320), nullptr);
    EXPECT_EQ(o.ed->optionMenu(321), nullptr);
    // Once the buttons exist, the preset arrows report to the preset menu under their new tags.
    for (TQControl* c : o.ed->tqFrame->controls) {
        // Tags 230 and 231 are the ones the arrow buttons are created with. The cast limits the
        // check to buttons, so another kind of control with such a tag would not matter.
        if (dynamic_cast<TQButton*>(c)) {
            EXPECT_TRUE(c->getTag() != 230 && c->getTag() != 231);
        }
    }
}

// The option-menu run builds its menus in tag order, with the radio matrices 320 and 321 after
// 319, the Enhance button 63 after menu 329, then menu 330, the radio matrix 331 and button 332.
TEST(UniClientEditorMenus, TheRunMakesItsRadioMatricesAndTwoButtonsInPlace) {
    OpenEditor o;
    ASSERT_TRUE(o.ok);
    // The expected names are put together in creation order. Tag 326, the learn menu, falls inside
    // the second range although it is missing from the table of rows.
    std::vector<std::string> expected;
    for (int tag = 301; tag <= 319; ++tag)
        expected.push_back("menu " + std::to_string(tag));
    for (const char* made : {"radio 320", "radio 321"})
        expected.push_back(made);
    for (int tag = 322; tag <= 329; ++tag)
        expected.push_back("menu " + std::to_string(tag));
    for (const char* made : {"button 63", "menu 330", "radio 331", "button 332"})
        expected.push_back(made);

    // The controls in creation order, from menu 301 to button 332.
    std::vector<std::string> made;
    for (TQControl* c : o.ed->tqFrame->controls) {
        const long tag = c->getTag();
        // The first cast that succeeds names the control. Any other class becomes "other" with its
        // tag, so an unexpected control within the run makes the comparison fail instead of being
        // skipped.
        const char* kind = dynamic_cast<TQOptionMenu*>(c)    ? "menu "
                           : dynamic_cast<TQRadioMatrix*>(c) ? "radio "
                           : dynamic_cast<TQButton*>(c)      ? "button "
                                                             : "other ";
        const std::string name = kind + std::to_string(tag);
        // Controls made before menu 301 are ignored, and the loop ends at button 332, so the test
        // depends on this stretch of the list alone. If menu 301 were missing, the result would
        // stay empty and differ from the expected names.
        if (made.empty() && name != "menu 301")
            continue;
        made.push_back(name);
        if (name == "button 332")
            break;
    }
    EXPECT_EQ(made, expected);
}

TEST(UniClientEditorMenus, AChoiceReachesTheEngineAndThePollShowsItsStepValue) {
    OpenEditor o;
    ASSERT_TRUE(o.ok);
    // Hidden menus do not poll: show the Modulation page, the slots' source menus (their
    // visibility comes from the audio path's matrix step) and Settings (325).
    o.engine->setParameter(kParamHarvesterOff, 1.0f);
    o.engine->setParameter(kCmdSettingsPanel, 1.0f);
    // No audio is processed in this test, so the matrix step is called by hand. The idle() after
    // it lets the editor take over the new visibility before the menus are used.
    o.engine->matrixControl();
    o.ed->idle();
    for (const MenuRow& row : kRows) {
        // The scale menu 324 has no engine parameter, and the rows above 326 are the hidden menus
        // without a value source.
        if (row.tag == 324 || row.tag >= 326)
            continue;
        SCOPED_TRACE(row.tag);
        TQOptionMenu* m = o.menu(row.tag);
        const int last = row.entries - 1;
        // The last entry is chosen because it differs from 0 in every menu. Menu 301 has 8
        // entries, so the engine must keep 7 as the step value.
        m->setValue(static_cast<float>(last));
        o.ed->valueChanged(m);
        EXPECT_EQ(o.engine->recordFor(static_cast<int>(row.tag))->stepped, static_cast<float>(last));
        // The menu shows what the engine keeps, whatever it was told.
        m->setValue(0.0f);
        o.ed->idle();
        EXPECT_EQ(m->currentIndex, last);
        EXPECT_EQ(m->getValue(), static_cast<float>(last));
    }
    // 314 goes to the engine as index x 0.16667667.
    EXPECT_FLOAT_EQ(o.engine->recordFor(kParamList)->value, 5 * 0.16667667f);

    // The integer part selects; a negative step value leaves the index alone.
    TQOptionMenu* shape = o.menu(301);
    // The step value is written straight into the engine's record, past the menu, so a change of
    // the index can come from the poll alone. 2.7 selects entry 2, and -1 then leaves it there.
    auto& step = o.engine->recordFor(kParamListCC)->stepped;
    step = 2.7f;
    o.ed->idle();
    EXPECT_EQ(shape->currentIndex, 2);
    step = -1.0f;
    o.ed->idle();
    EXPECT_EQ(shape->currentIndex, 2);
}

TEST(UniClientEditorMenus, SourceMenusKeepTheirStartValueWhileTheStepValueIsZero) {
    OpenEditor o;
    ASSERT_TRUE(o.ok);
    // This is the precondition of the test: the integer part of each step value is 0, the same
    // entry the menus start on. A poll that wrote the step value into the menu would turn 0.1 into
    // 0.0.
    for (long tag = 302; tag <= 313; ++tag)
        ASSERT_EQ(std::trunc(o.engine->recordFor(static_cast<int>(tag))->stepped), 0.0f) << tag;
    o.ed->idle();
    for (long tag = 302; tag <= 313; ++tag)
        EXPECT_EQ(o.menu(tag)->getValue(), tag == 306 ? 0.0f : 0.1f) << tag;
}

TEST(UniClientEditorMenus, MouseMarginsWidenTheClickableArea) {
    OpenEditor o;
    ASSERT_TRUE(o.ok);
    // The margins are in pixels beyond the view rectangle, one for each side. Menu 317 is widened
    // to the right and downwards only.
    struct Case {
        long tag;
        int left, top, right, bottom;
    };
    const Case cases[] = {{301, 10, 10, 10, 10}, {314, 10, 10, 10, 10}, {315, 10, 10, 10, 10}, {316, 10, 10, 10, 10},
                          {324, 10, 10, 10, 10}, {317, 0, 0, 10, 10},   {302, 0, 0, 0, 0},     {325, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TQOptionMenu* m = o.menu(c.tag);
        const CRect r = m->getViewSize();
        // Each point moves along one axis and stays on the middle of the other, so a failure
        // belongs to exactly one side.
        const VSTGUI::CCoord midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
        // The border itself still counts as inside. With a margin of 10 a point 10 pixels to the
        // left hits and one at 11 misses; with a margin of 0 the edge of the view hits and the
        // next pixel does not.
        EXPECT_TRUE(m->hitTest(CPoint{r.left - c.left, midY}));
        EXPECT_FALSE(m->hitTest(CPoint{r.left - c.left - 1, midY}));
        EXPECT_TRUE(m->hitTest(CPoint{r.right + c.right, midY}));
        EXPECT_FALSE(m->hitTest(CPoint{r.right + c.right + 1, midY}));
        EXPECT_TRUE(m->hitTest(CPoint{midX, r.top - c.top}));
        EXPECT_FALSE(m->hitTest(CPoint{midX, r.top - c.top - 1}));
        EXPECT_TRUE(m->hitTest(CPoint{midX, r.bottom + c.bottom}));
        EXPECT_FALSE(m->hitTest(CPoint{midX, r.bottom + c.bottom + 1}));
    }
}

TEST(UniClientEditorMenus, ListsOpenAtTheirOffsetsWithThirtyEightPixelLines) {
    OpenEditor o;
    ASSERT_TRUE(o.ok);
    struct Case {
        long tag;
        int dx, dy, height;
    };
    // 22 pixels of margins (10 + 12) around lines of 30 + 4 + 4. A list that would reach below
    // the window (1362 high) moves up until it ends at its bottom.
    const Case cases[] = {
        {302, 106, 0, 7 * 38 + 22}, {315, 60, 0, 4 * 38 + 22}, {318, 128, 0, 5 * 38 + 22}, {324, 0, 50, 7 * 38 + 22}};
    // Seven lines make 7 x 38 + 22 = 288 pixels and four make 174, so the list of menu 315 can
    // start no lower than 1362 - 174 = 1188. Menu 324 holds one entry while closed; its height of
    // seven lines comes from the factors that are listed when it opens.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TQOptionMenu* m = o.menu(c.tag);
        CPoint inside{m->getViewSize().left + 2, m->getViewSize().top + 2};
        m->onMouseDown(inside, VSTGUI::kMouseLeft, 0);
        ASSERT_TRUE(m->isOpen);
        EXPECT_EQ(m->listRect.left, m->getViewSize().left + c.dx);
        EXPECT_EQ(m->listRect.top, std::min<VSTGUI::CCoord>(m->getViewSize().top + c.dy, 1362 - c.height));
        EXPECT_EQ(m->listRect.bottom - m->listRect.top, c.height);
        // Losing the focus closes the list, so the next menu is pressed with no other list open.
        m->looseFocus();
        EXPECT_FALSE(m->isOpen);
    }
}

// ---- the MIDI-learn menu ----

TEST(UniClientEditorMenus, TheLearnMenuNamesItsControllerArmsAndClears) {
    OpenEditor o;
    ASSERT_TRUE(o.ok);
    TQOptionMenu* learn = o.ed->learnMenu;
    ASSERT_NE(learn, nullptr);
    EXPECT_EQ(learn, o.menu(326));
    EXPECT_EQ(learn->getParentView(), static_cast<VSTGUI::CView*>(o.ed->tqFrame)) << "a direct child of the frame";
    EXPECT_FALSE(learn->isVisible()) << "hidden by the end phase";
    EXPECT_EQ(learn->prepareCallBack, &MonsterMenuPrepare);
    // One pixel more than the 38 of the lists measured in the previous test.
    EXPECT_EQ(learn->rowHeight(), 39);

    // Opened for control 7 without a mapping, then with controller 7 mapped to it.
    CPoint where{100, 100};
    // The last argument is the control the menu is opened for. The prepare callback runs as part
    // of the opening, so the entries are already up to date when the call returns.
    learn->showModal(TQModalMode(2), &where, 7);
    EXPECT_EQ(entriesOf(learn), (std::vector<std::string>{"Midi Learn", "Clear"}));
    learn->looseFocus();
    // The key is the controller number, and the first number of the pair is the parameter. The
    // menu has to be opened again, because its text is made on opening.
    o.engine->controllerMap[7] = {{7, 0}};
    learn->showModal(TQModalMode(2), &where, 7);
    EXPECT_EQ(entriesOf(learn), (std::vector<std::string>{"Midi Learn", "Clear (CC:7)"}));
    learn->looseFocus();

    // Its first entry arms learning for the control, its second clears the control's mapping.
    learn->setValue(0.0f);
    o.ed->valueChanged(learn);
    EXPECT_EQ(o.engine->learnParameter.load(), 7);
    EXPECT_TRUE(o.engine->controllerMap[7].empty()) << "learning drops the old binding first";
    // Controller 9 drives two parameters, so the check shows that clearing removes the binding of
    // parameter 7 and leaves that of parameter 8.
    o.engine->controllerMap[9] = {{7, 0}, {8, 0}};
    learn->setValue(1.0f);
    o.ed->valueChanged(learn);
    EXPECT_EQ(o.engine->controllerMap[9].size(), 1u);
    EXPECT_EQ(o.engine->controllerMap[9][0].param, 8);

    // Closing forgets the menus with their views.
    o.ed->close();
    EXPECT_EQ(o.ed->learnMenu, nullptr);
    EXPECT_EQ(o.ed->presetMenu, nullptr);
    EXPECT_EQ(o.ed->optionMenu(301), nullptr);
}

// ---- the preset menu and its arrows ----

namespace {

// A preset folder: banks "a" (two presets), "B" (one), "c" (two), an empty bank and a preset in
// the root. Each preset stores its own density (parameter 4).
struct PresetFolder {
    // Writes real preset files with the given engine and then points the preset path setting at
    // them. The tests create it before they open the editor, so the folder is in place when the
    // preset menu is filled.
    explicit PresetFolder(TQUniClient& engine) : root(tqtest::makeTempDir("presets")) {
        const struct {
            const char* bank;
            const char* name;
            float density;
        } presets[] = {{"a", "a1", 0.11f}, {"a", "a2", 0.12f}, {"B", "b1", 0.21f},
                       {"c", "c1", 0.31f}, {"c", "c2", 0.32f}, {"", "root", 0.9f}};
        // An empty bank name leaves the path at the root itself, so that preset lies beside the
        // banks. It is missing from the menu the tests expect, as only folders become banks. The
        // density is set before each save, which makes every file recognisable by its value.
        for (const auto& p : presets) {
            fs::create_directories(root / p.bank);
            engine.setParameter(kParamDensity, p.density);
            const fs::path file = root / p.bank / (std::string(p.name) + ".tqpe");
            EXPECT_TRUE(engine.save(file.c_str(), 0)) << file;
        }
        // The bank contains a file, but not a preset, so it must be listed with an empty sub-menu.
        fs::create_directories(root / "d empty");
        tqtest::writeFile(root / "d empty" / "notes.txt", "x");
        // 0.5 is stored in none of the files, so any loaded preset changes the density visibly.
        engine.setParameter(kParamDensity, 0.5f);
        TQRegistry("Morvelin").setkeyvalue("presetpath0", root.c_str());
    }
    fs::path root;
};

float density(TQUniClient& e) { return e.recordFor(kParamDensity)->value; }

// What an arrow tells the preset menu: a press, then a release.
void pressArrow(TQOptionMenu* menu, long tag, bool release = true) {
    // A temporary control carries the arrow's tag to the preset menu. Value 1 is the press and 0
    // the release; with release set to false the arrow stays held, and no step may follow.
    TQControl arrow(CRect{0, 0, 10, 10}, menu, tag, nullptr);
    arrow.setValue(1.0f);
    menu->valueChanged(&arrow);
    if (release) {
        arrow.setValue(0.0f);
        menu->valueChanged(&arrow);
    }
}

}  // namespace

TEST(UniClientEditorMenus, ThePresetMenuListsTheBanksAndLoadsAPickedPreset) {
    useProductBundle();
    auto engine = enginetest::makeEngine();
    PresetFolder folder(*engine);
    TQUniClientEditor& ed = *engine->uniEditor;
    ASSERT_TRUE(ed.open(nullptr, nullptr));
    TQOptionMenu* menu = ed.presetMenu;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ed.presetMenus, (std::vector<TQOptionMenu*>{menu}));
    EXPECT_EQ(menu->getParentView(), static_cast<VSTGUI::CView*>(ed.container(1)));
    EXPECT_EQ(menu->menuStyle, 0x100009e8ull | kBits);
    EXPECT_EQ(menu->text, "default");
    // The menu shows the editor's caption through a pointer, so a new preset name appears without
    // another call to the menu. Its own text stays "default".
    EXPECT_EQ(menu->displayText, &ed.presetCaption);
    // The banks are sorted without regard to case: by character code "B" would come before "a".
    // They follow the two commands and the title, so the first bank is row 3.
    EXPECT_EQ(entriesOf(menu),
              (std::vector<std::string>{"Save Preset", "Load Preset", "--Preset--", "a", "B", "c", "d empty"}));
    EXPECT_TRUE(menu->getEntry(2)->isTitle);
    ASSERT_NE(menu->getSubMenu(3), nullptr);
    EXPECT_EQ(entriesOf(menu->getSubMenu(3)), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(entriesOf(menu->getSubMenu(5)), (std::vector<std::string>{"c1", "c2"}));
    EXPECT_EQ(menu->getSubMenu(6)->getNbEntries(), 0);

    // A pick in a sub-menu reaches the preset menu, which has the editor load the file.
    TQOptionMenu* bankC = menu->getSubMenu(5);
    // No mouse has opened the sub-menu here, so the row it belongs to is set by hand. Value 1 is
    // then the second preset of bank "c", and its density of 0.32 shows that this file was loaded.
    menu->openedSubMenuIndex = 5;
    bankC->setValue(1.0f);
    menu->valueChanged(bankC);
    EXPECT_EQ(menu->getValue(), 3.0f);
    EXPECT_FLOAT_EQ(density(*engine), 0.32f);
    EXPECT_EQ(*menu->displayText, "c2") << "the caption is the engine's preset name";
    ed.close();
}

TEST(UniClientEditorMenus, TheArrowsStepThroughTheBanksOnRelease) {
    useProductBundle();
    auto engine = enginetest::makeEngine();
    PresetFolder folder(*engine);
    TQUniClientEditor& ed = *engine->uniEditor;
    ASSERT_TRUE(ed.open(nullptr, nullptr));
    TQOptionMenu* menu = ed.presetMenu;
    ASSERT_NE(menu, nullptr);
    const long next = TQOptionMenu::kNextTag, previous = TQOptionMenu::kPreviousTag;

    // Holding an arrow does nothing.
    engine->setPresetName("Empty");
    ed.idle();
    // The arrow is held and not released, so the density must still be the 0.5 left by the preset
    // folder.
    pressArrow(menu, next, false);
    EXPECT_FLOAT_EQ(density(*engine), 0.5f);
    // From "Empty" the first preset of the first bank.
    pressArrow(menu, next);
    EXPECT_FLOAT_EQ(density(*engine), 0.11f);
    EXPECT_EQ(engine->presetName, "a1");
    // On through the banks, from the last preset of the last non-empty bank back to the first.
    const struct {
        long arrow;
        const char* name;
        float density;
    } steps[] = {{next, "a2", 0.12f},     {next, "b1", 0.21f},     {next, "c1", 0.31f},
                 {next, "c2", 0.32f},     {next, "a1", 0.11f},     {previous, "c2", 0.32f},
                 {previous, "c1", 0.31f}, {previous, "b1", 0.21f}, {previous, "a2", 0.12f}};
    // Name and density are both checked, so the step must have loaded the file and not merely
    // renamed the preset.
    for (const auto& s : steps) {
        pressArrow(menu, s.arrow);
        EXPECT_EQ(engine->presetName, s.name);
        EXPECT_FLOAT_EQ(density(*engine), s.density) << s.name;
    }

    // The window's own arrows, clicked: the step comes with the release.
    for (int i = 0; i < 2; ++i) {
        TQButton* arrow = ed.presetStepButtons[i];
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->getTag(), i == 0 ? next : previous);
        EXPECT_EQ(arrow->getListener(), menu);
        EXPECT_EQ(arrow->linkedValue, nullptr);
    }
    // The table above ended on "a2", so the real button must go on to "b1" in the next bank.
    TQButton* forward = ed.presetStepButtons[0];
    const CRect r = forward->getViewSize();
    CPoint at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // A press that is not handled would make the release below meaningless, so the test stops here
    // in that case.
    ASSERT_NE(forward->onMouseDown(at, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseNotHandled);
    EXPECT_EQ(engine->presetName, "a2") << "nothing while held";
    forward->onMouseUp(at, VSTGUI::kMouseLeft, 0);
    EXPECT_EQ(engine->presetName, "b1");
    EXPECT_FLOAT_EQ(density(*engine), 0.21f);
    ed.close();
}

TEST(UniClientEditorMenus, WithoutAPresetFolderThePresetMenuKeepsItsCommands) {
    useProductBundle();
    auto engine = enginetest::makeEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    // An empty setting (as a missing one) scans nothing, not the working folder; a folder that
    // does not exist lists nothing either.
    fs::create_directories("bank");
    tqtest::writeFile("bank/x.tqpe", "x");
    // The same engine and editor are used for both settings. The editor is closed at the end of
    // each round, so the next open() reads the new setting.
    for (const std::string& folder : std::vector<std::string>{"", (tqtest::tempRoot() / "missing").string()}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(TQRegistry("Morvelin").setkeyvalue("presetpath0", folder.c_str()));
        ASSERT_TRUE(ed.open(nullptr, nullptr));
        TQOptionMenu* menu = ed.presetMenu;
        EXPECT_EQ(entriesOf(menu), (std::vector<std::string>{"Save Preset", "Load Preset", "--Preset--"}));
        // The arrows then do nothing.
        const std::string name = engine->presetName;
        // Nothing may be loaded, so the value has to be exactly the same and no tolerance is used.
        const float before = density(*engine);
        pressArrow(menu, TQOptionMenu::kNextTag);
        EXPECT_EQ(engine->presetName, name);
        EXPECT_EQ(density(*engine), before);
        ed.close();
    }
}

TEST(UniClientEditorMenus, ThePresetArrowsAreRewiredToThePresetMenu) {
    useProductBundle();
    auto engine = enginetest::makeEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    float cell = 0.0f;
    TQOptionMenu presetMenu(CRect{0, 0, 10, 10}, &ed, 558, nullptr, nullptr, 0x100009e8);
    std::vector<TQButton*> buttons;
    std::vector<TQControl*> controls;
    // 229 is a neighbouring tag that must be left alone. All three buttons begin with the editor
    // as listener and a linked value, so every change and every untouched field can be seen.
    for (int tag : {229, 230, 231}) {
        buttons.push_back(new TQButton(CRect{0, 0, 10, 10}, &ed, tag, nullptr, nullptr, false, 0));
        buttons.back()->linkedValue = &cell;
        controls.push_back(buttons.back());
    }
    // The function picks the arrows from the list by their tags. Each gets a new tag, the preset
    // menu as listener and no linked value.
    tqRewirePresetArrows(controls, &presetMenu);
    EXPECT_EQ(buttons[1]->getTag(), 10051);
    EXPECT_EQ(buttons[2]->getTag(), 10052);
    for (TQButton* b : {buttons[1], buttons[2]}) {
        EXPECT_EQ(b->getListener(), &presetMenu);
        EXPECT_EQ(b->linkedValue, nullptr);
    }
    EXPECT_EQ(buttons[0]->getTag(), 229) << "other buttons keep their wiring";
    EXPECT_EQ(buttons[0]->getListener(), &ed);
    EXPECT_EQ(buttons[0]->linkedValue, &cell);

    // Without a preset menu the arrows get no listener, their tags all the same.
    buttons[1]->setTag(230);
    buttons[1]->linkedValue = &cell;
    tqRewirePresetArrows(controls, nullptr);
    EXPECT_EQ(buttons[1]->getTag(), 10051);
    EXPECT_EQ(buttons[1]->getListener(), nullptr);
    EXPECT_EQ(buttons[1]->linkedValue, nullptr);
    for (TQButton* b : buttons)
        b->forget();
}

// ---- open lists in the window ----

namespace {

// The texts an open list draws, in order, through the recording backend.
std::vector<std::string> drawnRows(TQOptionMenu* m) {
    // Drawing goes to a recorder that keeps each call as a line of text, so the rows can be read
    // without comparing pixels. The list is drawn directly, apart from the window.
    platform::graphics::RecordingContext recording;
    VSTGUI::CDrawContext context(nullptr, &recording, nullptr);
    m->drawOpen(&context);
    std::vector<std::string> out;
    for (const std::string& line : recording.calls()) {
        // Searching backwards from position 0 can match at the start only, so this tests whether
        // the line begins with the prefix.
        if (line.rfind("drawText ", 0) != 0)
            continue;
        // A text line holds two quoted parts, and the second is the drawn text. The four quote
        // positions mark both: with "x" followed by "Attack", q3 and q4 enclose Attack, and the
        // length q4 - q3 - 1 leaves the quotes out.
        const std::size_t q1 = line.find('"'), q2 = line.find('"', q1 + 1);
        const std::size_t q3 = line.find('"', q2 + 1), q4 = line.find('"', q3 + 1);
        out.push_back(line.substr(q3 + 1, q4 - q3 - 1));
    }
    return out;
}

}  // namespace

TEST(UniClientEditorMenus, EveryKindOfOpenListIsDrawnInTheWindowWithItsEntries) {
    const std::vector<std::string> sources = {"Random Unipolar", "Random Bipolar", "Envelope", "LFO",
                                              "Mod Sequencer",   "Harvester",      "Key Range"};
    // Everything is repeated at double size. The expected rows stay the same, while inWindow()
    // turns the list rectangles into window pixels.
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        editortest::WindowScene w(zoom);
        PresetFolder folder(*w.engine);
        ASSERT_TRUE(w.open());
        struct Case {
            long tag;
            int button;  // 1: the right button on the learn-menu control below
            // An empty list means that the rows are taken from the menu itself once it is open, as
            // the scale menu's entries depend on the screen.
            std::vector<std::string> rows;
        };
        // The marker of a bank with presets, drawn after its name.
        const std::string kMarker = "\xe2\x80\xba";
        // A list of each kind: the default list font (301), a list with its own font and offset
        // (302), a caption menu (317) and one with a left caption (325), the UI scale (its rows
        // made on opening), the preset menu's banks and the learn menu opened by a right click
        // on the knob of modulation slot 1.
        const Case cases[] = {
            {301, 0, {"Attack", "Solid", "Decay", "Sine", "Triangle", "Spike", "Notch", "Parabol"}},
            {302, 0, sources},
            {317, 0, {"Fine", "Free", "Chrom", "Major", "Minor", "Octaves", "MIDI", "MIDI Arp"}},
            {325, 0, {"Free", "Host Play", "Rec Trigger", "Midi Gate"}},
            {324, 0, {}},
            {558, 0, {"Save Preset", "Load Preset", "--Preset--", "a", kMarker, "B", kMarker, "c", kMarker, "d empty"}},
            {326, 1, {"Midi Learn", "Clear"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.tag);
            const bool settings = c.tag == 324 || c.tag == 325;
            // Menus 324 and 325 are reachable only while the Settings panel is shown. The same
            // click at the end of the loop hides it again, so each case starts from the same
            // window.
            if (settings) {  // the Settings panel, from its header button
                w.click(1961, 41);
                w.ed->idle();
            }
            TQOptionMenu* m = editortest::findControl<TQOptionMenu>(w.ed, c.tag);
            ASSERT_NE(m, nullptr);
            const CRect r =
                c.button == 1 ? editortest::findControl<TQControl>(w.ed, 34)->getViewSize() : m->getViewSize();
            // Taken with the panel already in place and the list still closed, so the difference
            // measured below comes from the list.
            const editortest::WindowPixels before = w.render();
            w.click((r.left + r.right) / 2, (r.top + r.bottom) / 2, c.button);
            ASSERT_TRUE(m->isOpen);
            const CRect list = w.inWindow(m->listRect);
            const double area = (list.right - list.left) * (list.bottom - list.top);
            ASSERT_GT(area, 0);
            // More than half of the pixels must change, so a list of which only some text or a
            // frame was drawn would not pass.
            EXPECT_GT(double(w.render().differing(before, list)), 0.5 * area);
            // Read after the click on purpose, because the scale menu gets its rows while it
            // opens.
            const std::vector<std::string> rows = c.rows.empty() ? entriesOf(m) : c.rows;
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(drawnRows(m), rows);
            if (c.tag == 558) {
                // Hovering a bank opens its list beside the row, numbered, drawn in the window.
                const CRect& at = m->listRect;
                // Three rows, the two commands and the title, lie above the first bank. Half a row
                // more puts the pointer in the middle of bank "a".
                w.move(at.left + 40, at.top + m->padTop + 3 * m->rowHeight() + m->rowHeight() / 2);
                w.ed->idle();
                TQOptionMenu* bank = m->openSubMenu;
                ASSERT_NE(bank, nullptr);
                ASSERT_TRUE(bank->isOpen);
                const CRect sub = w.inWindow(bank->listRect);
                // The earlier picture contains neither the list nor the bank's list, so it serves
                // for this comparison too.
                EXPECT_GT(double(w.render().differing(before, sub)),
                          0.5 * (sub.right - sub.left) * (sub.bottom - sub.top));
                // The numbers are added when the list is drawn and start at 0. The entries
                // themselves hold the bare names "a1" and "a2".
                EXPECT_EQ(drawnRows(bank), (std::vector<std::string>{"0. a1", "1. a2"}));
            }
            // The list must be closed before the next case takes its first picture, or it would be
            // part of the background there.
            m->looseFocus();
            EXPECT_FALSE(m->isOpen);
            if (settings) {
                w.click(1961, 41);
                w.ed->idle();
            }
        }
    }
}
