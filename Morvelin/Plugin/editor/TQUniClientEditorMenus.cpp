// The editor's option menus, the MIDI-learn menu and the preset menu, and the re-wiring of the
// preset arrows to the preset menu.
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "Plugin/editor/TQUniClientEditorMenuCallbacks.h"
#include "foundation/TQRegistry.h"
#include "gui/TQButton.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"

using VSTGUI::CColor;
using VSTGUI::CRect;

namespace {

// Plain bytes that let the colours sit in constexpr tables; colour() makes the toolkit's type
// where a menu needs it.
struct Rgba {
    unsigned char r, g, b, a;
    CColor colour() const { return CColor{r, g, b, a}; }
};

struct Box {
    int left, top, right, bottom;
};

// These bits are ORed into menuStyle after construction, so they add to the style a menu was
// constructed with and don't replace it.
constexpr uint64_t kListStyleBits = kTQMenuCurrentColour | kTQMenuFitText;

// The standard look of the lists.
constexpr Rgba kListFill{30, 30, 33, 255};
constexpr Rgba kScrollHandle{125, 125, 126, 255};
constexpr Rgba kListText{136, 136, 138, 255};
constexpr Rgba kHighlightText{160, 173, 169, 255};
constexpr Rgba kOutline{127, 150, 152, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// Editor fonts (0-based) the menus use.
constexpr int kFontMedium26 = 6;
constexpr int kFontMedium30 = 7;
constexpr int kFontBold30 = 8;
constexpr int kFontMedium29 = 9;
constexpr int kFontMedium25 = 10;
constexpr int kFontBold26 = 11;

// A menu's value is the position of an entry, and choice menus take that value from a parameter's
// step. The order of the texts in these lists therefore carries meaning: swapping two of them
// makes the same step show a different name.
constexpr const char* kShapes[] = {"Attack", "Solid", "Decay", "Sine", "Triangle", "Spike", "Notch", "Parabol"};
constexpr const char* kSources[] = {"Random Unipolar", "Random Bipolar", "Envelope", "LFO",
                                    "Mod Sequencer",   "Harvester",      "Key Range"};
constexpr const char* kLfoWaves[] = {"Sine", "Triangle", "Sawtooth", "Ramp", "Pulse", "Rand"};
constexpr const char* kEnvTriggers[] = {"Trigger Seq", "Transient", "MIDI Gate", "Rec Trigger"};
constexpr const char* kLfoTriggers[] = {"Free", "Trigger Seq", "Transient", "MIDI Gate", "Rec Trigger"};
constexpr const char* kScales[] = {"Fine", "Free", "Chrom", "Major", "Minor", "Octaves", "MIDI", "MIDI Arp"};
constexpr const char* kModTimes[] = {"Rand Div", "Env Attack", "Env Hold", "Env Decay", "LFO Rate"};
constexpr const char* kFilterMods[] = {"Direct", "Env", "LFO", "Seq"};
constexpr const char* kReverbModes[] = {"Reverb", "Spring", "Shimmer"};
constexpr const char* kDelayModes[] = {"Delay", "L/R Delay", "Flanger", "Flanger II", "Chorus", "Chorus II"};
constexpr const char* kHarvesterTriggers[] = {"Free", "Host Play", "Rec Trigger", "Midi Gate"};
constexpr const char* kHolderShapes[] = {"Attack", "Solid", "Decay", "Sine", "Triangle", "Spike", "Spiker", "Parab"};
constexpr const char* kHolderEntries[] = {"entry", "entry", "entry"};

// A view of one of the text arrays above. It owns nothing, which is fine because those arrays have
// static storage.
struct Entries {
    const char* const* texts;
    int count;
};

// The count is deduced from the array type, so adding or removing a text in a list needs no change
// in the rows that use it.
template <int N>
constexpr Entries entriesOf(const char* const (&texts)[N]) {
    return {texts, N};
}

// A choice menu that polls the step value of the parameter of its tag.
struct ChoiceMenuRow {
    long tag;
    int container;
    Box rect;
    uint64_t style;  // constructor style; the list bits are added
    Entries entries;
    // Handed to setValue once the entries have been added.
    float initial;
    Rgba closedText;
    Rgba current;
    int listOffsetX;
    Box margins;   // mouse margins: left, top, right, bottom
    bool ownFont;  // false: keeps the frame's default font object
};

constexpr Rgba kBlue{84, 118, 218, 255};
constexpr Rgba kCyan{80, 174, 204, 255};
constexpr Rgba kSand{192, 154, 94, 255};
constexpr Rgba kRose{209, 94, 118, 255};
constexpr Rgba kViolet{187, 100, 182, 255};
constexpr Rgba kGrey{125, 125, 126, 255};
constexpr Box kNoMargins{0, 0, 0, 0};
constexpr Box kTenAround{10, 10, 10, 10};

// clang-format off
constexpr ChoiceMenuRow kChoiceMenus[] = {
    {301,   2, {1406,  118, 1506,  168}, 0x1,    entriesOf(kShapes),            3.0f, {136, 136, 138, 255}, kCyan,   0,   kTenAround,        false},
    {302,  66, { 266,  672,  360,  722}, 0x1,    entriesOf(kSources),           0.1f, kBlue,                kBlue,   106, kNoMargins,        true},
    {303,  67, { 362,  672,  456,  722}, 0x1,    entriesOf(kSources),           0.1f, kBlue,                kBlue,   106, kNoMargins,        true},
    {304,  68, { 538,  672,  632,  722}, 0x1,    entriesOf(kSources),           0.1f, kCyan,                kCyan,   106, kNoMargins,        true},
    {305,  69, { 634,  672,  728,  722}, 0x1,    entriesOf(kSources),           0.1f, kCyan,                kCyan,   106, kNoMargins,        true},
    {306,  70, { 730,  672,  824,  722}, 0x1,    entriesOf(kSources),           0.0f, kCyan,                kCyan,   106, kNoMargins,        true},
    {307,  71, { 826,  672,  920,  722}, 0x1,    entriesOf(kSources),           0.1f, kCyan,                kCyan,   106, kNoMargins,        true},
    {308,  72, { 922,  672, 1016,  722}, 0x1,    entriesOf(kSources),           0.1f, kCyan,                kCyan,   106, kNoMargins,        true},
    {309,  73, {1098,  672, 1192,  722}, 0x1,    entriesOf(kSources),           0.1f, kSand,                kSand,   106, kNoMargins,        true},
    {310,  74, {1274,  672, 1368,  722}, 0x1,    entriesOf(kSources),           0.1f, kRose,                kRose,   106, kNoMargins,        true},
    {311,  75, {1370,  672, 1464,  722}, 0x1,    entriesOf(kSources),           0.1f, kRose,                kRose,   106, kNoMargins,        true},
    {312,  76, {1546,  672, 1640,  722}, 0x1,    entriesOf(kSources),           0.1f, kViolet,              kViolet, 106, kNoMargins,        true},
    {313,  77, {1642,  672, 1736,  722}, 0x1,    entriesOf(kSources),           0.1f, kViolet,              kViolet, 106, kNoMargins,        true},
    {314,  80, {1056, 1288, 1170, 1338}, 0x1,    entriesOf(kLfoWaves),          0.0f, {160, 173, 169, 255}, kSand,   0,   kTenAround,        false},
    {315,  80, { 808, 1288,  858, 1338}, 0x1,    entriesOf(kEnvTriggers),       1.0f, kSand,                kGrey,   60,  kTenAround,        true},
    {316,  80, {1088, 1190, 1138, 1240}, 0x1,    entriesOf(kLfoTriggers),       0.0f, kSand,                kGrey,   60,  kTenAround,        true},
    {317,  83, { 914,  552, 1028,  602}, 0x2,    entriesOf(kScales),            0.0f, kCyan,                kCyan,   128, {0, 0, 10, 10},    true},
    {318,  83, {1080,  552, 1210,  602}, 0x2,    entriesOf(kModTimes),          0.0f, kSand,                kSand,   128, kNoMargins,        true},
    {319,  83, {1260,  552, 1380,  602}, 0x2,    entriesOf(kFilterMods),        2.0f, kRose,                kRose,   128, kNoMargins,        true},
    {322, 100, {1528, 1288, 1656, 1338}, 0x2,    entriesOf(kReverbModes),       1.0f, kViolet,              kViolet, 128, kNoMargins,        true},
    {323, 101, {1802, 1288, 1930, 1338}, 0x2,    entriesOf(kDelayModes),        5.0f, kViolet,              kViolet, 128, kNoMargins,        true},
    {325, 107, { 306,  646,  534,  688}, 0x4002, entriesOf(kHarvesterTriggers), 2.0f, {160, 173, 169, 255}, {160, 173, 169, 255}, 128, kNoMargins, true},
};
// clang-format on

// The hidden holders of the engine's internal choices.
struct HolderMenuRow {
    long tag;
    int container;
    Box rect;
    int fontSize;
    Entries entries;
    bool shapes;  // the look of the window-shape holders
};

// clang-format off
constexpr HolderMenuRow kHolderMenus[] = {
    {327,  2, {432, 272, 532, 304}, 26, entriesOf(kHolderShapes),  true},
    {328,  2, {  0,   0,  40,  20}, 16, entriesOf(kHolderEntries), false},
    {329,  2, {432, 272, 532, 304}, 26, entriesOf(kHolderShapes),  true},
    {330, 99, {  0,   0,  40,  20}, 16, entriesOf(kHolderEntries), false},
};
// clang-format on

constexpr long kScaleMenuTag = kCmdScaleMenu;
constexpr long kLearnMenuTag = kCmdLearnMenu;
constexpr long kPresetNextButton = kCmdHeaderIncrement;
constexpr long kPresetPreviousButton = kCmdHeaderDecrement;

// Tag minus kFirst is the slot of a menu in optionMenus. A tag below kFirst, or kOptionMenus or
// more above it, would index outside the array, so new menu tags have to stay within that range.
constexpr long kFirst = TQUniClientEditor::kFirstOptionMenu;

CRect rectOf(const Box& b) { return CRect{b.left, b.top, b.right, b.bottom}; }

// The framed list background of "BG Popup" pieces.
void framePopupList(TQUniClientEditor& ed, TQOptionMenu* menu) {
    menu->listBackground.init(
        kListFill.colour(), ed.getBmp(tqBitmapId("BG Popup Top Left.png")),
        ed.getBmp(tqBitmapId("BG Popup Top Right.png")), ed.getBmp(tqBitmapId("BG Popup Top Mid.png")),
        ed.getBmp(tqBitmapId("BG Popup Bottom Left.png")), ed.getBmp(tqBitmapId("BG Popup Bottom Right.png")),
        ed.getBmp(tqBitmapId("BG Popup Bottom Mid.png")), ed.getBmp(tqBitmapId("BG Popup Mid Left.png")),
        ed.getBmp(tqBitmapId("BG Popup Mid Right.png")), nullptr, false);
}

// The look every choice menu shares; the caller sets what differs.
void standardLook(TQOptionMenu* menu) {
    // Callers run this first and then override single fields. The scale menu, for example,
    // replaces the scrollbar width of 11 with 26, and calling this later would undo such changes.
    menu->fontSize = 30;
    menu->scrollbarWidth = 11;
    menu->padTop = 10;
    menu->padBottom = 12;
    menu->padLeft = 24;
    menu->padRight = 10;
    menu->scrollbarColor = kListFill.colour();
    menu->scrollbarThumbColor = kScrollHandle.colour();
    menu->rowSpaceBelow = 4;
    menu->rowSpaceAbove = 4;
    menu->menuStyle |= kListStyleBits;
    menu->backgroundColor = kListFill.colour();
    // The highlight has the same colour as the background, so a highlighted row stands out only
    // through its text colour.
    menu->highlightColor = kListFill.colour();
    menu->fontColor = kListText.colour();
    menu->highlightTextColor = kHighlightText.colour();
    menu->frameColor = kOutline.colour();
    menu->color = kBlack.colour();
}

// Stores the margins in the order left, top, right, bottom, then applies the menu's own rectangle
// again; the rectangle itself doesn't grow by the margins.
void setMouseMargins(TQOptionMenu* menu, const Box& rect, const Box& margins) {
    menu->mouseMarginLeft = margins.left;
    menu->mouseMarginTop = margins.top;
    menu->mouseMarginRight = margins.right;
    menu->mouseMarginBottom = margins.bottom;
    CRect own = rectOf(rect);
    menu->setViewSize(own);
}

// Builds one menu from its table row: construct, register, connect to the parameter, apply the
// shared look, override what the row sets, queue for attachment, fill, and set the value. A new
// column of the table has to be applied after standardLook if that function writes the same field.
void buildChoiceMenu(TQUniClientEditor& ed, TQEditorBuild& build, const ChoiceMenuRow& row) {
    // The menus that draw nothing closed lie over the display of their choice: an empty fixed
    // text keeps the option menu's "MENU" stand-in off it.
    const char* fixedText = (row.style & kTQMenuNoSideBitmap) ? "" : nullptr;
    auto* menu = new TQOptionMenu(rectOf(row.rect), &ed, row.tag, ed.tqFrame, fixedText, row.style);
    ed.optionMenus[row.tag - kFirst] = menu;
    // The menu gets a pointer to the record's step cell, not a copy of the value, so the cell has
    // to stay valid as long as the menu reads it. Without an engine, or without a record for the
    // tag, valueSource keeps what the constructor gave it.
    if (TQParamRecord* record = ed.engine ? ed.engine->recordFor(static_cast<int>(row.tag)) : nullptr)
        menu->valueSource = record->stepped.cell();
    // One nonzero side is enough to apply all four. Tag 317 has {0, 0, 10, 10} and so gets margins
    // only at the right and bottom, while rows with kNoMargins skip the call entirely.
    if (row.margins.left || row.margins.top || row.margins.right || row.margins.bottom)
        setMouseMargins(menu, row.rect, row.margins);
    framePopupList(ed, menu);
    standardLook(menu);
    // The rows for tags 301 and 314 leave font untouched; closedFont is set for every row either
    // way.
    if (row.ownFont)
        menu->font = ed.getFont(kFontMedium30);
    menu->closedFont = ed.getFont(kFontMedium26);
    menu->closedTextColor = row.closedText.colour();
    menu->listOffsetX = row.listOffsetX;
    menu->currentTextColor = row.current.colour();
    ed.queue(build, menu, row.container, 1);
    for (int i = 0; i < row.entries.count; ++i)
        menu->addEntry(row.entries.texts[i], -1, false, nullptr, false);
    // Comes after the loop so that the value refers to a list that already has its entries.
    menu->setValue(row.initial);
    ed.commonSetup(menu);
}

// Differs from the choice menus in having no parameter cell. Its closed text comes from the resize
// helper and its list is rebuilt by ZoomMenuCreate at each opening.
void buildScaleMenu(TQUniClientEditor& ed, TQEditorBuild& build) {
    const Box rect{298, 816, 386, 850};
    auto* menu = new TQOptionMenu(rectOf(rect), &ed, kScaleMenuTag, ed.tqFrame, nullptr, 0x1000040);
    ed.optionMenus[kScaleMenuTag - kFirst] = menu;
    setMouseMargins(menu, rect, kTenAround);
    framePopupList(ed, menu);
    standardLook(menu);
    // Has to follow standardLook, which sets this width to 11.
    menu->scrollbarWidth = 26;
    menu->font = ed.getFont(kFontBold30);
    menu->closedFont = ed.getFont(kFontMedium26);
    menu->closedTextColor = CColor{162, 162, 162, 255};
    menu->listOffsetY = 50;
    menu->currentTextColor = kCyan.colour();
    menu->prepareCallBack = ZoomMenuCreate;
    menu->prepareUserData = &ed;
    // Points at the helper's own string, so the closed menu follows a zoom change without being
    // told. The helper has to outlive the menu for this reason.
    menu->displayText = &ed.getResizeHelper().getCurrentText();
    ed.queue(build, menu, 107, 1);
    // A placeholder that lasts until the first opening, when ZoomMenuCreate clears the list and
    // adds the real factors.
    menu->addEntry("100 ", -1, false, nullptr, false);
    menu->setValue(0.0f);
    ed.commonSetup(menu);
}

// This menu isn't tied to a place in the window. Its rectangle is 2 by 2 units and ends at y = -6,
// above the top edge of the frame. It also bypasses the layer queues and joins the frame at once,
// which is why no build record is passed in.
void buildLearnMenu(TQUniClientEditor& ed) {
    auto* menu = new TQOptionMenu(CRect{1992, -8, 1994, -6}, &ed, kLearnMenuTag, ed.tqFrame, nullptr, 0x1000001);
    ed.optionMenus[kLearnMenuTag - kFirst] = menu;
    framePopupList(ed, menu);
    menu->scrollbarWidth = 26;
    menu->padTop = 10;
    menu->padBottom = 12;
    menu->padLeft = 24;
    menu->padRight = 10;
    menu->scrollbarColor = kListFill.colour();
    menu->scrollbarThumbColor = kScrollHandle.colour();
    menu->font = ed.getFont(kFontMedium29);
    menu->fontSize = 29;
    menu->closedFont = ed.getFont(kFontMedium25);
    menu->closedTextColor = CColor{230, 230, 230, 255};
    menu->rowSpaceBelow = 6;
    menu->rowSpaceAbove = 4;
    menu->menuStyle |= kTQMenuFitText;
    menu->backgroundColor = kListFill.colour();
    menu->highlightColor = kListFill.colour();
    menu->fontColor = CColor{143, 144, 142, 255};
    menu->highlightTextColor = CColor{199, 199, 198, 255};
    menu->frameColor = kOutline.colour();
    menu->color = kBlack.colour();
    // MonsterMenuPrepare recognises the learn menu by comparing with this pointer. If it weren't
    // set, the callback would leave the two fixed entries below in place and never show the bound
    // controller.
    ed.learnMenu = menu;
    ed.addToFrameNow(menu);
    menu->addEntry("Midi Learn", -1, false, nullptr, false);
    menu->addEntry("Midi Clear", -1, false, nullptr, false);
    menu->setValue(0.0f);
    ed.commonSetup(menu);
    // Each opening names the controller bound to the control it was opened for.
    menu->prepareCallBack = MonsterMenuPrepare;
    menu->prepareUserData = &ed;
}

// Creates a menu that is queued like the others but hidden. It gets no parameter cell, no list
// background pieces, no initial value and no commonSetup call, so code that walks optionMenus
// can't assume those were set for every slot.
void buildHolderMenu(TQUniClientEditor& ed, TQEditorBuild& build, const HolderMenuRow& row) {
    auto* menu = new TQOptionMenu(rectOf(row.rect), &ed, row.tag, ed.tqFrame, nullptr, 0x2);
    ed.optionMenus[row.tag - kFirst] = menu;
    menu->fontSize = row.fontSize;
    menu->scrollbarWidth = 11;
    menu->padTop = menu->padBottom = menu->padLeft = menu->padRight = 0;
    menu->rowSpaceBelow = 0;
    // Only the three...
    if (row.shapes) {
        menu->closedTextColor = CColor{131, 131, 133, 255};
        menu->listOffsetY = 30;
        menu->currentTextColor = CColor{222, 135, 98, 255};
        menu->menuStyle |= kTQMenuCurrentColour;
        menu->rowSpaceAbove = 4;
        menu->backgroundColor = menu->highlightColor = kBlack.colour();
        menu->fontColor = CColor{209, 217, 123, 255};
        menu->highlightTextColor = CColor{73, 179, 142, 255};
    } else {
        // Everything the list could draw is black here, as these holders only carry neutral
        // entries.
        menu->backgroundColor = menu->highlightColor = menu->fontColor = menu->highlightTextColor = kBlack.colour();
    }
    menu->frameColor = kOutline.colour();
    menu->color = kBlack.colour();
    ed.queue(build, menu, row.container, 1);
    menu->setVisible(false);
    for (int i = 0; i < row.entries.count; ++i)
        menu->addEntry(row.entries.texts[i], i, false, nullptr, false);
}

}  // namespace

// Walks the tags upward once and merges two tables into that order, each with its own cursor. Both
// tables must therefore be sorted by ascending tag without duplicates: a row out of order never
// matches, its cursor stops there, and all later rows of that table are left unbuilt.
void TQUniClientEditor::buildMenuRun(TQEditorBuild& build) {
    // Clears pointers from an earlier build first, so a tag that gets no menu in this run reads as
    // null and not as a stale pointer.
    for (TQOptionMenu*& menu : optionMenus)
        menu = nullptr;
    learnMenu = nullptr;
    const ChoiceMenuRow* choice = kChoiceMenus;
    const HolderMenuRow* holder = kHolderMenus;
    for (long tag = kFirstOptionMenu; tag < kFirstOptionMenu + kOptionMenus; ++tag) {
        // The end test has to come before the tag test, because the cursor stands past the last
        // row once tag 325 is built. Between rows it simply waits: after 319 it points at 322, so
        // 320 and 321 fall through to the later branches.
        if (choice != std::end(kChoiceMenus) && choice->tag == tag) {
            buildChoiceMenu(*this, build, *choice++);
        } else if (holder != std::end(kHolderMenus) && holder->tag == tag) {
            buildHolderMenu(*this, build, *holder++);
        } else if (tag == kScaleMenuTag) {
            buildScaleMenu(*this, build);
        } else if (tag == kLearnMenuTag) {
            buildLearnMenu(*this);
        }
        // A few controls that aren't menus are created in the middle of the run, right after the
        // menu of the given tag. Moving these calls out of the loop changes the creation order,
        // which is the order the build's learn list keeps.
        if (tag == kParamFilterModChoice) {
            buildRadioMatrix(build, kParamAssignTarget);
            buildRadioMatrix(build, kParamBandSelect);
        } else if (tag == kCmdGrainWindow) {
            buildButton(build, kParamEnhance);
        } else if (tag == kCmdReverbAlgorithm) {
            buildRadioMatrix(build, kParamFilters);
            buildButton(build, kCmdPanelSwitch);
        }
    }
}

// The preset menu stays outside optionMenus and is reached through presetMenu and presetMenus. It
// sets its look field by field, without standardLook, so a change to the shared look doesn't reach
// it.
void TQUniClientEditor::buildPresetMenu(TQEditorBuild& build) {
    auto* menu = new TQOptionMenu(CRect{780, 16, 1222, 62}, this, kPresetMenuTag, tqFrame, "default", 0x100009e8);
    presetMenu = menu;
    framePopupList(*this, menu);
    menu->fontSize = 30;
    menu->scrollbarWidth = 34;
    menu->padTop = 10;
    menu->padBottom = 10;
    menu->padLeft = 24;
    menu->padRight = 24;
    menu->scrollbarColor = kListFill.colour();
    menu->scrollbarThumbColor = kHighlightText.colour();
    menu->closedFont = getFont(kFontBold26);
    menu->closedTextColor = kHighlightText.colour();
    menu->rowSpaceBelow = 4;
    menu->currentTextColor = kGrey.colour();
    menu->rowSpaceAbove = 4;
    menu->menuStyle |= kListStyleBits;
    menu->titleText = "--Preset--";
    menu->arrowGap = 2;
    menu->backgroundColor = menu->highlightColor = kListFill.colour();
    menu->fontColor = kHighlightText.colour();
    menu->highlightTextColor = kCyan.colour();
    menu->frameColor = menu->color = kBlack.colour();
    if (engine) {
        // The caption is fetched before the menu is pointed at it. Since displayText refers to the
        // member itself, later changes to presetCaption show up in the closed menu. Without an
        // engine there is no caption to take and the pointer keeps its constructed value.
        takePresetCaption();
        menu->displayText = &presetCaption;
    }
    presetMenus.push_back(menu);
    queue(build, menu, 1, 1);

    // Without the setting the menu keeps its leading entries: an empty folder scans nothing.
    char folder[1024] = {};
    {
        TQRegistry settings("Morvelin");
        char key[32];
        std::snprintf(key, sizeof key, "presetpath%d", 0);
        // Emptying the buffer again covers a failed read that has already written part of a path
        // into it.
        if (!settings.getkeyvalue(key, folder, sizeof folder))
            folder[0] = '\0';
    }
    menu->ScanFolder(folder, "tqpe", 0, true);
    commonSetup(menu);
}

// Finds the arrows by their original tags and then gives them new ones. A second call on the same
// buttons no longer finds them, so it won't move them to a different preset menu.
void tqRewirePresetArrows(const std::vector<TQControl*>& controls, TQOptionMenu* presetMenu) {
    TQButton* arrows[2] = {};
    for (TQControl* control : controls) {
        // Null entries and controls of other types are skipped, so a caller may pass an incomplete
        // or mixed list.
        auto* button = control ? dynamic_cast<TQButton*>(control) : nullptr;
        if (!button)
            continue;
        // The first button with each tag wins; further buttons with the same tag keep their
        // listener and tag.
        if (button->getTag() == kPresetNextButton && !arrows[0])
            arrows[0] = button;
        else if (button->getTag() == kPresetPreviousButton && !arrows[1])
            arrows[1] = button;
    }
    // The order matches arrows: index 0 is next, index 1 is previous.
    const long tags[2] = {TQOptionMenu::kNextTag, TQOptionMenu::kPreviousTag};
    for (int i = 0; i < 2; ++i) {
        if (!arrows[i])
            continue;
        arrows[i]->setListener(presetMenu);
        arrows[i]->setTag(tags[i]);
        arrows[i]->linkedValue = nullptr;
    }
}

// One stored button is enough to choose the first branch. The other is then passed as null and
// skipped, and the frame isn't searched for it. The search through the frame's controls runs only
// when neither is stored, and finds only buttons already in that list.
void TQUniClientEditor::rewirePresetButtons(TQEditorBuild&) {
    if (presetStepButtons[0] || presetStepButtons[1])
        tqRewirePresetArrows({presetStepButtons[0], presetStepButtons[1]}, presetMenu);
    else if (tqFrame)
        tqRewirePresetArrows(tqFrame->controls, presetMenu);
}
