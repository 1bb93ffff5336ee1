#pragma once
// The library's drop-down menu: an ordered list of entries (each with an optional sub-menu, user
// data, check mark, enabled and title flags), shown closed as one entry or a fixed text, opening
// its own list over the frame through a helper control that becomes the frame's modal control.
// It is also a listener: its own selections, its sub-menus, its scroll bar and stepping buttons
// report to it, and it reports to its own listener by tag and value.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gui/TQControl.h"
#include "gui/TQResizableBackground.h"
#include "vstgui/CControlListener.h"

class TQOptionMenu;
class TQScrollbarY;

class TQOptionMenuUserEntry {
public:
    virtual ~TQOptionMenuUserEntry() = default;
};

class TQOptionMenuUserEntryLong : public TQOptionMenuUserEntry {
public:
    explicit TQOptionMenuUserEntryLong(int32_t v) : value(v) {}
    int32_t value;
};

class TQOptionMenuExtraCallBack {
public:
    virtual ~TQOptionMenuExtraCallBack() = default;
    virtual void onMenuOpen(TQOptionMenu* menu) = 0;
    virtual void onMenuClose(TQOptionMenu* menu) = 0;
};

// One entry. The menu owns the sub-menu and the user data; the record itself frees neither.
struct TQOptionMenuEntryInfo {
    virtual ~TQOptionMenuEntryInfo() = default;
    TQOptionMenu* subMenu = nullptr;
    TQOptionMenuUserEntry* userData = nullptr;
    std::string text;
    bool checked = false;
    bool enabled = true;
    bool isTitle = false;
    bool inSecondFolder = false;
    bool keepsMenuOpen = false;
};

// The open list's stand-in in the frame: it passes drawing, the mouse, the wheel and focus loss on
// to its menu.
class TQMenuHelper : public TQControl {
public:
    TQMenuHelper(VSTGUI::CControlListener* listener, TQFrame* frame, TQOptionMenu* menu);
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;
    void looseFocus() override;
    bool hasOpenMenu() const override;
    // The helper answers every hit inside the list.
    bool hitTest(const VSTGUI::CPoint& where, long buttons = -1) override;

    TQOptionMenu* menu;
};

// The look of a list the menu draws alone, without pictures: an opaque ground inside an outline,
// the row under the pointer highlighted and a scroll bar whose thumb shows.
struct TQListLook {
    VSTGUI::CColor ground, text, highlight, highlightText, outline, bar, thumb;
};
// Dark text on a light ground.
inline constexpr TQListLook kTQListLookLight{.ground = {232, 232, 228, 255},
                                             .text = {0, 0, 0, 255},
                                             .highlight = {40, 40, 40, 255},
                                             .highlightText = {255, 255, 255, 255},
                                             .outline = {40, 40, 40, 255},
                                             .bar = {190, 190, 186, 255},
                                             .thumb = {60, 60, 60, 255}};
// Light text on a dark ground.
inline constexpr TQListLook kTQListLookDark{.ground = {40, 46, 58, 255},
                                            .text = {255, 255, 255, 255},
                                            .highlight = {52, 104, 168, 255},
                                            .highlightText = {255, 255, 255, 255},
                                            .outline = {150, 160, 175, 255},
                                            .bar = {60, 66, 80, 255},
                                            .thumb = {170, 180, 195, 255}};

// Style bits of TQOptionMenu::menuStyle.
enum TQOptionMenuStyle : uint64_t {
    kTQMenuNoSideBitmap = 1ull << 0,
    kTQMenuShowCurrent = 1ull << 1,
    kTQMenuFolder = 1ull << 3,
    kTQMenuSelectFolder = 1ull << 4,
    kTQMenuTree = 1ull << 5,
    kTQMenuPresetStepping = 1ull << 6,
    kTQMenuSavePreset = 1ull << 7,
    kTQMenuFolderTitle = 1ull << 8,
    kTQMenuRecentList = 1ull << 9,
    kTQMenuOpenOnHover = 1ull << 10,
    kTQMenuLoadPreset = 1ull << 11,
    kTQMenuNumbered = 1ull << 13,
    kTQMenuClosedLeft = 1ull << 14,
    kTQMenuSideBitmapLeft = 1ull << 15,
    kTQMenuClosedHighlight = 1ull << 16,
    kTQMenuAcceptsDrops = 1ull << 18,
    kTQMenuRunningCount = 1ull << 19,
    kTQMenuClosedAlign2 = 1ull << 20,
    kTQMenuNoHoverFill = 1ull << 21,
    kTQMenuBrackets = 1ull << 22,
    kTQMenuStriped = 1ull << 23,
    kTQMenuSampleMode = 1ull << 25,
    kTQMenuCurrentColour = 1ull << 26,
    kTQMenuSubMenuToListener = 1ull << 27,
    kTQMenuMarkCurrent = 1ull << 28,
    kTQMenuClosedAlign3 = 1ull << 29,
    kTQMenuFitText = 1ull << 30,
    kTQMenuNoExtension = 1ull << 31,
};

class TQOptionMenu : public TQControl, public VSTGUI::CControlListener {
public:
    static constexpr int32_t kMaxEntries = 1024;
    // Tags of the buttons that step the menu.
    static constexpr long kNextTag = 10051, kPreviousTag = 10052, kCode10053 = 10053, kRandomTag = 10054;
    // Milliseconds between two wheel steps of a closed menu.
    static constexpr int64_t kWheelGateMs = 330;
    // The closed menus' wheel times are process-wide; this forgets them (as a freshly loaded library).
    static void forgetWheelSteps();
    using DrawEntryCallBack = void (*)(TQOptionMenu* menu, VSTGUI::CDrawContext* context, const VSTGUI::CRect& row,
                                       TQOptionMenuEntryInfo* entry, bool hovered, int index);
    using PrepareCallBack = bool (*)(TQOptionMenu* menu, void* userData);

    TQOptionMenu(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, long tag, TQFrame* frame,
                 const char* text, unsigned long long style);
    ~TQOptionMenu() override;

    // ---- entries ----
    bool doAllocate(int n);
    virtual void addEntries(std::vector<std::string> names);
    virtual bool addEntry(TQOptionMenu* subMenu, const char* text, bool inSecondFolder = false);
    virtual bool addEntry(const char* text, int index = -1, bool isTitle = false, int* outIndex = nullptr,
                          bool inSecondFolder = false);
    virtual bool addEntryData(const char* text, int index, int data);
    bool addUserEntryData(const char* text, int index, TQOptionMenuUserEntry* data);
    void fillByVector(std::vector<std::string>& names);
    virtual long getCurrent(char* text = nullptr, bool countSeparator = true);
    virtual bool setCurrent(int index, bool countSeparator = true);
    virtual bool setCurrent(const char* text);
    virtual TQOptionMenuEntryInfo* getEntry(int index);
    // Copies the text into text (capacity bytes); false when it does not fit.
    virtual bool getEntry(int index, char* text, std::size_t capacity);
    virtual bool getEntry(int index, std::string& text);
    virtual bool setEntry(int index, const char* text);
    virtual bool removeEntry(int index);
    virtual bool removeAllEntry();
    virtual int getNbEntries() const { return nbEntries; }
    virtual int getIndex(const char* text);
    virtual int getIndexNoExtension(const char* name);
    virtual bool checkEntry(int index, bool state);
    virtual bool enableEntry(int index, bool state);
    virtual bool checkEntryAlone(int index);
    virtual bool isCheckEntry(int index);
    TQOptionMenu* getSubMenu(int index);
    TQOptionMenuUserEntry* getUserEntry(int index);
    int getUserData(int index);
    bool hasSubmenu() const;
    int searchEntry(const char* text);
    // The leading entries of folder mode (bits 4, 7, 8 and 11).
    int getFirstValidIndex() const;
    // The entries a stepping button wraps to (bits 7 and 11).
    int getFirstStepIndex() const;
    long getAbsoluteIndex(TQOptionMenu* sub);
    bool getSubmenuStack(TQOptionMenu* sub, std::vector<int>& path);
    void copyGuiSetinngs(TQOptionMenu* to);
    virtual void getFont(char* name, std::size_t capacity, int* size, VSTGUI::CColor* colour,
                         VSTGUI::CColor* textColour);
    // The alignment of the closed text for drawStringAligned.
    unsigned closedAlignment() const;

    // ---- value ----
    void setValue(float v) override;
    void nextEntry();
    void prevEntry();

    // ---- listener side ----
    void valueChanged(VSTGUI::CControl* control) override;
    virtual void selectCallBack(int kind, int index, int subIndex, std::string path, std::string name);

    // ---- folder and preset file menus ----
    // Longest path the menu hands out or reads from; longer ones are refused, never cut.
    static constexpr std::size_t kMaxPathLength = 4095;
    // Fills the menu from a folder: its files (flat mode) or its sub-folders as sub-menus (tree
    // mode, bit 5), after the leading rows; without full the files of path are appended.
    virtual void ScanFolder(const char* path, const char* ext, int id, bool full);
    // Sorted file names; with an extension only the names that end in it, cut before their dot.
    virtual void addEntries(std::vector<std::string> names, const char* ext, bool inSecondFolder);
    // The full path of the chosen file; false without one or when it would be too long.
    virtual bool getFilePath(std::string& out, const char* ext);
    // Copies the path into out (capacity bytes); false when there is none or it does not fit.
    bool getFilePath(char* out, std::size_t capacity, const char* ext);
    bool getFileName(std::string& out);
    // Rescans the folder of filePath and makes that file current; false for a path too long.
    bool doPathCheck(const char* filePath, const char* ext);
    // The recent list, the rescan on opening and prepareCallBack; false keeps the menu closed.
    bool prepareMenu();
    // Steps to the next or previous file across the sub-menus and announces value 5.
    void changePreset(bool next);
    // Picks a random file of a folder (-1: any folder with two or more files).
    void changePresetRandom(int folderIndex, bool notify);
    // Seeds the menu's own random generator (drawn from by changePresetRandom).
    void seedRandom(uint32_t seed) { random.seed(seed); }
    // The system version the audio formats of folder menus depend on (0x1070 and later list
    // m4a and mp3); settable for tests.
    static uint32_t systemVersion();
    static void setSystemVersion(uint32_t version);

    // ---- pop-up ----
    // Gives the open list the look and the font (the system font for null), rows one pixel
    // apart from their text.
    void setListLook(const TQListLook& look, VSTGUI::CFontDesc* listFont);
    void open(VSTGUI::CDrawContext* context, VSTGUI::CPoint& where, VSTGUI::CRect* rect, bool alignRight);
    void close();
    void drawOpen(VSTGUI::CDrawContext* context);
    void drawList(VSTGUI::CDrawContext* context, const VSTGUI::CRect& firstRow, int hoverRow, bool onlyMarkedRows);
    int rowHeight() const { return fontSize + rowSpaceAbove + rowSpaceBelow; }
    long innerHeight() const;
    int firstRow() const;
    long rowTop(int k) const;
    bool scrollbarVisible() const;
    // The point lies on the open list's visible scroll bar.
    bool onScrollbar(const VSTGUI::CPoint& p) const;

    void showModal(TQModalMode mode, VSTGUI::CPoint* where = nullptr, long additionalID = -1,
                   VSTGUI::CRect* rect = nullptr, bool alignRight = false) override;
    void looseFocus() override;
    void draw(VSTGUI::CDrawContext* context) override;
    bool checkUpdate(const VSTGUI::CRect& r) const override;
    VSTGUI::CRect getSizeDirect() const override;
    long getVirtualHeight() override { return innerHeight(); }
    void update(VSTGUI::CDrawContext* context) override;
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    void onDragEnter(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    void addMenu(TQControl* menu) override { attachedMenu = menu; }
    void setAdditionalID(long id) override { additionalID = id; }
    void setAdditionalIDOffset(long offset) override { additionalIDOffset = offset; }
    long getAdditionalID() override { return additionalID; }
    long getAdditionalIDOffset() override { return additionalIDOffset; }

    TQOptionMenuExtraCallBack* extraCallBack = nullptr;
    DrawEntryCallBack drawEntryCallBack = nullptr;
    VSTGUI::CBitmap* listBitmap = nullptr;
    VSTGUI::CBitmap* listSelectionBitmap = nullptr;
    VSTGUI::CBitmap* stateBitmap = nullptr;
    VSTGUI::CBitmap* rowStripeBitmap = nullptr;
    int32_t stateBitmapFrameHeight = 0;
    VSTGUI::CColor hoverTextColor = VSTGUI::kTQInvalidColor;
    VSTGUI::CFontDesc* closedFont = nullptr;
    VSTGUI::CColor closedTextColor = VSTGUI::kTQInvalidColor;
    TQResizableBackground listBackground;
    TQPictureFont* closedPictureFont = nullptr;
    TQPictureFont* hoverPictureFont = nullptr;
    TQPictureFont* titlePictureFont = nullptr;
    TQScrollbarY* scrollbar = nullptr;  // owned
    TQControl* attachedMenu = nullptr;
    VSTGUI::CColor backgroundColor = VSTGUI::kDarkOrange;
    VSTGUI::CColor highlightColor = VSTGUI::kWhiteCColor;
    VSTGUI::CColor highlightTextColor = VSTGUI::kBlackCColor;
    VSTGUI::CColor frameColor = VSTGUI::kBlackCColor;
    VSTGUI::CColor scrollbarColor = VSTGUI::kBlackCColor;
    VSTGUI::CColor scrollbarThumbColor{0, 0, 0, 0};
    VSTGUI::CColor currentTextColor{0, 0, 0, 0};
    VSTGUI::CRect listRect;
    VSTGUI::CRect scrollbarRect;
    std::string droppedPath;
    std::string chosenPath = "none";
    std::string extension;
    std::string recentListName;
    std::string chosenName;
    std::string titleText;
    std::string loadText;
    PrepareCallBack prepareCallBack = nullptr;
    TQOptionMenu* openSubMenu = nullptr;
    TQOptionMenu* parentMenu = nullptr;
    TQOptionMenu* lastSubMenu = nullptr;
    VSTGUI::CBitmap* subMenuArrowBitmap = nullptr;
    VSTGUI::CBitmap* sideBitmap = nullptr;
    const std::string* displayText = nullptr;
    const std::string* displayText2 = nullptr;
    int32_t showSecondLine = 0;
    void* prepareUserData = nullptr;
    const float* valueSource = nullptr;
    const float* randomFolderSource = nullptr;
    std::string folderPath;  // folder mode only
    std::string secondFolder;
    std::string text;  // the fixed closed text
    bool hasText = false;
    float fontSpacing = 0.0f;
    int32_t recentListMax = 0;
    int32_t minListWidth = 0;
    int32_t maxListWidth = 0;
    int32_t fixedListHeight = 0;
    int32_t listOffsetX = 0;
    int32_t listOffsetY = 0;
    int64_t listWidth = -1;
    int32_t bitmapAlpha = 245;
    int32_t hoverIndex = -1;
    int32_t nbEntries = 0;
    int32_t currentIndex = 0;
    int32_t nbAllocated = 0;
    long additionalID = 0;
    long additionalIDOffset = 0;
    uint64_t menuStyle;
    int32_t padTop = 2;
    int32_t padBottom = 2;
    int32_t padLeft = 5;
    int32_t padRight = 0;
    int32_t fontSizeReduction = 4;
    int32_t rowSpaceAbove = 0;
    int32_t folderId = -1;
    int32_t rowSpaceBelow = 0;
    int32_t scrollbarWidth = 11;
    int32_t textInsetLeft = 0;
    int32_t subMenuGap = 0;
    int32_t markedIndex = -1;
    int32_t openedSubMenuIndex = -1;
    int32_t arrowGap = 2;
    float scrollSize = 0.0f;
    float scrollPosition = 0.0f;
    TQMenuHelper* helper = nullptr;
    bool scrollbarDragging = false;
    bool isOpen = false;
    bool clickStepsBack = false;
    bool clickStepsForward = false;
    bool drawFrame = false;
    bool inMouseEvent = false;
    bool selectionMade = false;
    bool notifying = false;
    bool swallowMouseUp = false;
    bool reprepareOnFlag = false;
    bool rescanOnOpen = false;
    bool hovered = false;

private:
    bool has(uint64_t bits) const { return (menuStyle & bits) == bits; }
    bool validIndex(int index) const { return entries && index >= 0 && index < nbEntries; }
    void freeEntry(TQOptionMenuEntryInfo& entry);
    void notifyListener(VSTGUI::CControl* about);
    long runningCount(int end) const;
    void closeSubMenu();
    // The list row under y, from the first visible row on, skipping titles when asked.
    int rowAt(VSTGUI::CCoord y, bool skipTitles) const;
    void hoverTrack(const VSTGUI::CPoint& p);
    std::string rowText(int k) const;
    void drawRowText(VSTGUI::CDrawContext* context, const VSTGUI::CRect& row, int k, bool hot,
                     const VSTGUI::CColor& fill);
    void drawMarker(VSTGUI::CDrawContext* context, const VSTGUI::CRect& row, int k, int hoverRow);
    // The open list with the list rectangle at the origin.
    void drawOpenList(VSTGUI::CDrawContext* context);
    // The text of entry index counted through the sub-menus' rows; null when out of range.
    const std::string* closedEntryText(int index) const;

    void preselect();
    bool hasRows(const TQOptionMenu* sub) const;
    void setUpSubMenu(TQOptionMenu* sub, long rowH);

    TQOptionMenuEntryInfo* entries = nullptr;  // nbAllocated slots, nbEntries used
    std::mt19937 random;
};

// A request the owner of prepareUserData sets to have the menu prepared again at its next poll.
struct TQMenuPrepareRequest {
    bool reprepare = false;
};
