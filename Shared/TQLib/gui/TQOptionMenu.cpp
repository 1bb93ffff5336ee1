/*
 * Implements a drop-down menu control: an array of entries, the closed field that shows the
 * current one, and a pop-up list with nested sub-menus. open() measures the rows, fixes listRect
 * and puts the helper view in the frame as the modal control; the helper forwards drawing and
 * events back here until close() removes it. A click sets currentIndex and value and goes through
 * valueChanged(), which also receives sub-menu choices and step buttons and passes the result to
 * the listener. Hit tests, hover and drawing share listRect, scrollPosition and rowHeight(), so
 * those have to agree. update() polls for hovering and for outside changes, and stands still while
 * a mouse handler or a listener call is running.
 */
#include "gui/TQOptionMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Platform/runloop/Clock.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQStringHelpers.h"
#include "gui/TQDrawHelpers.h"
#include "gui/TQEditorBase.h"
#include "plugin/TQPluginBase.h"
#include "gui/TQFrame.h"
#include "gui/TQPictureFont.h"
#include "gui/TQScrollbar.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "foundation/TQRelaxed.h"

using namespace VSTGUI;

namespace {

bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

bool meets(const CRect& a, const CRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

void moveBy(CRect& r, CCoord dx, CCoord dy) {
    r.left += dx, r.right += dx;
    r.top += dy, r.bottom += dy;
}

// rfind with position 0 can match only at the start, so this is a prefix test: "-Tools" counts as
// a title, "A-T" does not.
bool isSeparatorOrTitle(const std::string& t) { return t == "-" || t.rfind("-T", 0) == 0; }

// Converting a float outside the range of long is undefined, hence the clamp; NaN and infinity
// become 0. The fraction is cut towards zero, so 2.9 gives 2 and -0.5 gives 0.
long truncated(float v) { return std::isfinite(v) ? long(std::clamp(double(v), -2.0e9, 2.0e9)) : 0; }

// The process-wide times of the last wheel steps of closed menus.
constexpr int64_t kNever = INT64_MIN / 2;
// Starts at half of INT64_MIN so that "now - last" in wheelGateOpen cannot overflow and the first
// wheel step passes.
int64_t gLastPresetStep = kNever;
int64_t gLastValueStep = kNever;

// A bitmap that is set and loaded (loading it now when it was made to load late).
bool ready(CBitmap* b) { return b && (b->isLoaded() || b->checkInitialization()); }

// Lets a step through once kWheelGateMs has passed since the last accepted one. A refused step
// leaves the time alone, so a steady stream of wheel events still steps at intervals instead of
// being blocked for as long as it lasts.
bool wheelGateOpen(int64_t& last) {
    const int64_t now = platform::runloop::nowMs();
    if (now - last < TQOptionMenu::kWheelGateMs)
        return false;
    last = now;
    return true;
}

}  // namespace

void TQOptionMenu::forgetWheelSteps() {
    gLastPresetStep = kNever;
    gLastValueStep = kNever;
}

// ---- helper -------------------------------------------------------------------------------------

TQMenuHelper::TQMenuHelper(CControlListener* l, TQFrame* f, TQOptionMenu* owner)
    : TQControl({0, 0, 0, 0}, l, -1, f), menu(owner) {
    type = kTQControlMenuHelper;
}

// The helper holds no list state of its own: drawing and input go straight to the menu, which
// therefore has to outlive it in the frame.
void TQMenuHelper::draw(CDrawContext* context) { menu->drawOpen(context); }
MouseResult TQMenuHelper::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    return menu->onMouseDown(where, buttons, touch);
}
MouseResult TQMenuHelper::onMouseUp(CPoint& where, const long& buttons, unsigned touch) {
    return menu->onMouseUp(where, buttons, touch);
}
MouseResult TQMenuHelper::onMouseMoved(CPoint& where, const long& buttons, unsigned touch) {
    return menu->onMouseMoved(where, buttons, touch);
}
void TQMenuHelper::onMouseCancelled(unsigned touch) { menu->onMouseCancelled(touch); }
bool TQMenuHelper::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    return menu->onWheel(where, distance, buttons);
}
void TQMenuHelper::looseFocus() { menu->looseFocus(); }
bool TQMenuHelper::hasOpenMenu() const { return menu->isOpen; }
bool TQMenuHelper::hitTest(const CPoint& where, long) { return inside(getViewSize(), where); }

// ---- construction -------------------------------------------------------------------------------

TQOptionMenu::TQOptionMenu(const CRect& r, CControlListener* l, long tag, TQFrame* f, const char* fixedText,
                           unsigned long long style)
    : TQControl(r, l, tag, f), menuStyle(style) {
    type = kTQControlOptionMenu;
    if (fixedText) {
        text = fixedText;
        hasText = true;
    }
    // The bar reports to this menu with tag 0, which valueChanged() answers by repainting the
    // helper, provided the menu's own tag is not 0.
    scrollbar = new TQScrollbarY({r.right - 13, r.top + 19, r.right - 2, r.bottom - 18}, this, 0, f, scrollSize,
                                 scrollPosition);
    scrollbar->color = kBlackCColor;
    scrollbar->thumbColor = kWhiteCColor;
    scrollbar->sizeDragEnabled = false;
    scrollbar->setVisible(false);
    if (menuStyle & kTQMenuFolder)
        folderPath.reserve(1024);
    chosenPath = "none";
    fontColor = kWhiteCColor;
    // The helper starts with an empty rectangle; open() gives it the list's rectangle and adds it
    // to the frame.
    helper = new TQMenuHelper(this, f, this);
    random.seed(std::random_device{}());
    // The menu owns these; the frame must not delete them at its end.
    if (frame)
        for (TQControl* owned : std::initializer_list<TQControl*>{scrollbar, helper}) {
            auto it = std::find(frame->controls.begin(), frame->controls.end(), owned);
            if (it != frame->controls.end())
                frame->controls.erase(it);
        }
}

TQOptionMenu::~TQOptionMenu() {
    // A menu that goes while its list is open takes the list out of the frame first, so that no
    // view is left forwarding to it.
    if (isOpen)
        close();
    removeAllEntry();
    // Released after close(), which still compares the helper with the frame's modal control and
    // removes it from the frame.
    helper->forget();
    scrollbar->forget();
}

// ---- entries ------------------------------------------------------------------------------------

bool TQOptionMenu::doAllocate(int n) {
    // Enlarges the array by n slots and moves the old ones over; a negative n counts as 0.
    // Pointers and references into the old array, such as those from getEntry(index), dangle
    // afterwards.
    auto* grown = new TQOptionMenuEntryInfo[std::size_t(nbAllocated + std::max(n, 0))];
    for (int i = 0; i < nbAllocated; ++i)
        grown[i] = std::move(entries[i]);
    delete[] entries;
    entries = grown;
    nbAllocated += std::max(n, 0);
    return true;
}

// Ends an entry's ownership of its sub-menu and user data. An open sub-menu is closed first, while
// it still exists, and then taken out of the frame's control list. Both pointers end as null, so a
// second call on the same slot does nothing.
void TQOptionMenu::freeEntry(TQOptionMenuEntryInfo& entry) {
    if (entry.subMenu) {
        if (openSubMenu == entry.subMenu)
            closeSubMenu();
        if (frame) {
            auto it = std::find(frame->controls.begin(), frame->controls.end(), entry.subMenu);
            if (it != frame->controls.end())
                frame->controls.erase(it);
        }
        entry.subMenu->forget();
    }
    delete entry.userData;
    entry.subMenu = nullptr;
    entry.userData = nullptr;
}

void TQOptionMenu::addEntries(std::vector<std::string> names) {
    for (const std::string& name : names)
        addEntry(name.c_str(), -1, false, nullptr, false);
}

// On success the menu takes over the caller's reference to the sub-menu, which freeEntry() gives
// back. On false nothing was stored and the caller keeps it. currentIndex is not touched here,
// unlike in the overload for text.
bool TQOptionMenu::addEntry(TQOptionMenu* subMenu, const char* entryText, bool inSecondFolder) {
    if (!subMenu || !entryText)
        return false;
    if (nbEntries >= nbAllocated)
        doAllocate(32);
    TQOptionMenuEntryInfo& e = entries[nbEntries];
    e = TQOptionMenuEntryInfo{};
    e.subMenu = subMenu;
    e.text = entryText;
    e.inSecondFolder = inSecondFolder;
    // The menu owns its sub-menus: the frame does not delete them at its end.
    if (frame) {
        auto it = std::find(frame->controls.begin(), frame->controls.end(), subMenu);
        if (it != frame->controls.end())
            frame->controls.erase(it);
    }
    ++nbEntries;
    return true;
}

// Inserts before index, or appends when index is negative or not below the count. The slot really
// used goes to outIndex, which addUserEntryData needs to find the new entry.
bool TQOptionMenu::addEntry(const char* entryText, int index, bool isTitle, int* outIndex, bool inSecondFolder) {
    if (nbEntries >= kMaxEntries)
        return false;
    if (nbEntries >= nbAllocated)
        doAllocate(32);
    const int oldCount = nbEntries;
    int pos = nbEntries;
    if (index >= 0 && index != nbEntries) {
        if (index < nbEntries) {
            // Runs from the end down, so that no entry is overwritten before it has been moved up.
            for (int i = nbEntries; i > index; --i)
                entries[i] = std::move(entries[i - 1]);
            pos = index;
        }
        // Keeps the selection on the same entry: with entry 2 current, inserting at 1 makes it 3.
        if (currentIndex >= index)
            ++currentIndex;
    }
    TQOptionMenuEntryInfo& e = entries[pos];
    // Clears what is left of the entry moved up, so that two slots do not hold the same sub-menu
    // or user data and free it twice.
    e = TQOptionMenuEntryInfo{};
    e.text = entryText ? entryText : "";
    e.isTitle = isTitle;
    e.inSecondFolder = inSecondFolder;
    if (outIndex)
        *outIndex = pos;
    ++nbEntries;
    // The first entry of an empty menu becomes current, as -1 turns into 0. An index that carried
    // a code beyond the entries, such as 10054 in a menu of 5, also falls back to 0.
    if (currentIndex < 0 || currentIndex > oldCount)
        currentIndex = 0;
    return true;
}

bool TQOptionMenu::addEntryData(const char* entryText, int index, int data) {
    return addUserEntryData(entryText, index, new TQOptionMenuUserEntryLong(data));
}

// Takes ownership of data whatever the outcome: the entry holds it on success, and it is deleted
// here when the menu is full. The caller must not use it after a false result.
bool TQOptionMenu::addUserEntryData(const char* entryText, int index, TQOptionMenuUserEntry* data) {
    int pos = -1;
    if (!addEntry(entryText, index, false, &pos, false)) {
        delete data;
        return false;
    }
    entries[pos].userData = data;
    return true;
}

// Replaces the old entries, along with their sub-menus and user data. Since i equals the count at
// each step, the names are appended in order; afterwards entry 0 is current, or -1 if names was
// empty. Names beyond kMaxEntries are dropped.
void TQOptionMenu::fillByVector(std::vector<std::string>& names) {
    removeAllEntry();
    for (std::size_t i = 0; i < names.size(); ++i)
        addEntry(names[i].c_str(), int(i), false, nullptr, false);
}

// Frees the entry and closes the gap. With entry 3 current, removing entry 1 makes it 2, so the
// same entry stays selected; removing the current entry itself moves the selection to the one
// before it.
bool TQOptionMenu::removeEntry(int index) {
    if (!validIndex(index))
        return false;
    freeEntry(entries[index]);
    for (int i = index; i < nbEntries - 1; ++i)
        entries[i] = std::move(entries[i + 1]);
    --nbEntries;
    // The last slot still holds what was moved down from it. It has to be reset, because
    // removeAllEntry() frees the whole allocated array and would otherwise release that sub-menu
    // and user data again.
    entries[nbEntries] = TQOptionMenuEntryInfo{};
    if (nbEntries == 0)
        currentIndex = -1;
    else if (currentIndex >= index)
        --currentIndex;
    return true;
}

// Walks over the allocated slots, not just the used ones, which relies on unused slots holding
// null pointers. The open sub-menu goes first, so that it is out of the frame before its entry is
// freed.
bool TQOptionMenu::removeAllEntry() {
    closeSubMenu();
    for (int i = 0; i < nbAllocated; ++i)
        freeEntry(entries[i]);
    delete[] entries;
    entries = nullptr;
    nbEntries = 0;
    nbAllocated = 0;
    currentIndex = -1;
    return true;
}

// The pointer goes into the entry array: it is valid until the array grows or is freed, and
// inserting or removing entries can put another entry in its place.
TQOptionMenuEntryInfo* TQOptionMenu::getEntry(int index) { return validIndex(index) ? &entries[index] : nullptr; }

// With a null out this only tells whether the entry exists. A text that does not fit is refused
// rather than cut: "abc" needs a capacity of 4, and more than 1023 characters fail at any
// capacity.
bool TQOptionMenu::getEntry(int index, char* out, std::size_t capacity) {
    if (!validIndex(index))
        return false;
    if (!out)
        return true;
    const std::string& t = entries[index].text;
    if (t.size() > 1023 || t.size() + 1 > capacity)
        return false;
    std::memcpy(out, t.c_str(), t.size() + 1);
    return true;
}

bool TQOptionMenu::getEntry(int index, std::string& out) {
    if (!validIndex(index))
        return false;
    out = entries[index].text;
    return true;
}

// A null text leaves the entry as it is and still returns true.
bool TQOptionMenu::setEntry(int index, const char* entryText) {
    if (!validIndex(index))
        return false;
    if (entryText)
        entries[index].text = entryText;
    return true;
}

// Compares whole texts with case, and returns the first match when texts repeat.
int TQOptionMenu::getIndex(const char* t) {
    if (!t)
        return -1;
    for (int i = 0; i < nbEntries; ++i)
        if (entries[i].text == t)
            return i;
    return -1;
}

// The extension is cut from the entries but not from name, so "Pad" finds "Pad.fxp" while
// "Pad.fxp" does not.
int TQOptionMenu::getIndexNoExtension(const char* name) {
    if (!name || nbEntries == 0)
        return -1;
    for (int i = 0; i < nbEntries; ++i)
        if (getFileNameWithoutExtension(entries[i].text) == name)
            return i;
    return -1;
}

// Like getIndex, but starts after the leading command rows, so a file named like a command row is
// still found.
int TQOptionMenu::searchEntry(const char* t) {
    if (!t)
        return -1;
    for (int i = getFirstValidIndex(); i < nbEntries; ++i)
        if (entries[i].text == t)
            return i;
    return -1;
}

bool TQOptionMenu::checkEntry(int index, bool state) {
    if (!validIndex(index))
        return false;
    entries[index].checked = state;
    return true;
}

bool TQOptionMenu::enableEntry(int index, bool state) {
    if (!validIndex(index))
        return false;
    entries[index].enabled = state;
    return true;
}

// The index is checked before the marks are cleared, so a wrong index leaves the old mark in
// place.
bool TQOptionMenu::checkEntryAlone(int index) {
    if (!validIndex(index))
        return false;
    for (int i = 0; i < nbEntries; ++i)
        entries[i].checked = false;
    entries[index].checked = true;
    return true;
}

bool TQOptionMenu::isCheckEntry(int index) { return validIndex(index) && entries[index].checked; }

TQOptionMenu* TQOptionMenu::getSubMenu(int index) { return validIndex(index) ? entries[index].subMenu : nullptr; }

TQOptionMenuUserEntry* TQOptionMenu::getUserEntry(int index) {
    return validIndex(index) ? entries[index].userData : nullptr;
}

// Returns 0 for a wrong index, for an entry without data and for data of another type, so a stored
// 0 cannot be told apart from none.
int TQOptionMenu::getUserData(int index) {
    auto* data = dynamic_cast<TQOptionMenuUserEntryLong*>(getUserEntry(index));
    return data ? data->value : 0;
}

bool TQOptionMenu::hasSubmenu() const {
    for (int i = 0; i < nbEntries; ++i)
        if (entries[i].subMenu)
            return true;
    return false;
}

// Number of rows at the top that the style flags reserve. With kTQMenuSavePreset and
// kTQMenuFolderTitle set this gives 2, while getFirstStepIndex() gives 1, because that one counts
// just the save and load rows.
int TQOptionMenu::getFirstValidIndex() const {
    int n = 0;
    for (uint64_t bit : {kTQMenuSelectFolder, kTQMenuSavePreset, kTQMenuFolderTitle, kTQMenuLoadPreset})
        if (menuStyle & bit)
            ++n;
    return n;
}

int TQOptionMenu::getFirstStepIndex() const {
    return ((menuStyle & kTQMenuSavePreset) ? 1 : 0) + ((menuStyle & kTQMenuLoadPreset) ? 1 : 0);
}

// Flattened position of row end: a plain row counts 1, a sub-menu row counts its entries, one
// level deep. For the rows A, a sub-menu of 3, B, runningCount(2) is 1 + 3 = 4. An empty sub-menu
// adds 0.
long TQOptionMenu::runningCount(int end) const {
    long sum = 0;
    for (int i = 0; i < std::min(end, int(nbEntries)); ++i)
        sum += entries[i].subMenu ? entries[i].subMenu->getNbEntries() : 1;
    return sum;
}

// For a sub-menu that is not among the entries, the result is the total count.
long TQOptionMenu::getAbsoluteIndex(TQOptionMenu* sub) {
    int end = nbEntries;
    for (int i = 0; i < nbEntries; ++i)
        if (entries[i].subMenu == sub) {
            end = i;
            break;
        }
    return runningCount(end);
}

// The indices are pushed while the recursion unwinds, so path runs from the innermost menu
// outwards and the row in this menu comes last. Without a match path stays as it was.
bool TQOptionMenu::getSubmenuStack(TQOptionMenu* sub, std::vector<int>& path) {
    for (int i = 0; i < nbEntries; ++i) {
        TQOptionMenu* m = entries[i].subMenu;
        if (!m)
            continue;
        if (m == sub || m->getSubmenuStack(sub, path)) {
            path.push_back(i);
            return true;
        }
    }
    return false;
}

// A non-null out must have room for 1024 bytes. Without an entry array it receives "Empty"; for an
// index that lies beyond the entries it is left alone. Without countSeparator the result skips
// separators and titles: in A, -, B, C with row 3 current, it is 2.
long TQOptionMenu::getCurrent(char* out, bool countSeparator) {
    if (!entries) {
        if (out)
            std::strcpy(out, "Empty");
        currentIndex = -1;
        return -1;
    }
    if (currentIndex < 0)
        return -1;
    const bool valid = currentIndex < nbEntries;
    if (countSeparator) {
        if (out && valid)
            std::snprintf(out, 1024, "%s", entries[currentIndex].text.c_str());
        return currentIndex;
    }
    long counted = 0;
    for (int i = 0; i < std::min(currentIndex, nbEntries); ++i)
        if (!isSeparatorOrTitle(entries[i].text))
            ++counted;
    if (out && valid)
        std::snprintf(out, 1024, "%s", entries[currentIndex].text.c_str());
    return counted;
}

// With countSeparator index is the raw row, and a "-" row is refused. Otherwise it counts the rows
// that are neither separator nor title: in A, -, B, C, index 2 selects row 3. If there are too few
// such rows the last row is taken. This overload changes currentIndex but not value.
bool TQOptionMenu::setCurrent(int index, bool countSeparator) {
    if (!validIndex(index))
        return false;
    if (countSeparator) {
        if (entries[index].text == "-")
            return false;
        currentIndex = index;
    } else {
        int found = nbEntries - 1, seen = 0;
        // The order in the condition matters: seen advances just for rows that are neither
        // separator nor title.
        for (int i = 0; i < nbEntries; ++i)
            if (!isSeparatorOrTitle(entries[i].text) && seen++ == index) {
                found = i;
                break;
            }
        currentIndex = found;
    }
    setDirty(true);
    return true;
}

bool TQOptionMenu::setCurrent(const char* t) {
    const int index = getIndex(t);
    if (index < 0)
        return false;
    currentIndex = index;
    value = float(index);
    return true;
}

// Each of the output pointers may be null. colour receives the background colour, textColour the
// font colour.
void TQOptionMenu::getFont(char* name, std::size_t capacity, int* size, CColor* colour, CColor* textColour) {
    if (name && capacity)
        std::snprintf(name, capacity, "%s", font && font->getName() ? font->getName() : "ArialMT");
    if (size)
        *size = fontSize;
    if (colour)
        *colour = backgroundColor;
    if (textColour)
        *textColour = fontColor;
}

// If several alignment flags are set, the first one tested here wins; without a flag the result is
// 1.
unsigned TQOptionMenu::closedAlignment() const {
    if (menuStyle & kTQMenuClosedAlign3)
        return 3;
    if (menuStyle & kTQMenuClosedAlign2)
        return 2;
    if (menuStyle & kTQMenuClosedLeft)
        return 0;
    return 1;
}

// Gives another menu the look of this one, so that a sub-menu matches its parent. Entries,
// menuStyle and the width limits stay as the target has them.
void TQOptionMenu::copyGuiSetinngs(TQOptionMenu* to) {
    if (!to)
        return;
    to->subMenuArrowBitmap = subMenuArrowBitmap;
    to->backgroundColor = backgroundColor;
    to->highlightColor = highlightColor;
    to->highlightTextColor = highlightTextColor;
    to->frameColor = frameColor;
    to->scrollbarColor = scrollbarColor;
    to->scrollbarThumbColor = scrollbarThumbColor;
    to->fontColor = fontColor;
    to->font = font;
    to->fontSize = fontSize;
    to->pictureFont = pictureFont;
    to->color = CColor{0, 0, 0, 0};
    to->padTop = padTop, to->padBottom = padBottom, to->padLeft = padLeft, to->padRight = padRight;
    to->closedPictureFont = closedPictureFont;
    to->hoverPictureFont = hoverPictureFont;
    to->titlePictureFont = titlePictureFont;
    to->listBackground = listBackground;
    to->drawFrame = drawFrame;
    to->rowSpaceAbove = rowSpaceAbove, to->rowSpaceBelow = rowSpaceBelow;
    to->arrowGap = arrowGap;
    to->scrollbarWidth = scrollbarWidth;
    to->scrollbar->thumbTop = scrollbar->thumbTop;
    to->scrollbar->thumbMiddle = scrollbar->thumbMiddle;
    to->scrollbar->thumbBottom = scrollbar->thumbBottom;
}

// ---- value --------------------------------------------------------------------------------------

void TQOptionMenu::setValue(float v) {
    // value takes whatever is given, but a negative or non-finite one leaves currentIndex alone.
    // The limit of 2.0e9 keeps the conversion within int32_t.
    value = v;
    // The value may carry codes (5, 10054): every entry access checks the index against the entries.
    if (std::isfinite(v) && std::trunc(v) >= 0) {
        currentIndex = int32_t(std::min(std::trunc(double(v)), 2.0e9));
        setDirty(true);
    }
}

// Steps over the raw rows, leading command rows included: with 4 entries, 3 wraps to 0.
void TQOptionMenu::nextEntry() {
    long v = truncated(value) + 1;
    if (v == nbEntries)
        v = 0;
    setValue(float(v));
    if (listener)
        listener->valueChanged(this);
}

// A value of 0 or less goes to the last row: with 4 entries, 0 becomes 3.
void TQOptionMenu::prevEntry() {
    const long t = truncated(value);
    setValue(float((t >= 1 ? t : nbEntries) - 1));
    if (listener)
        listener->valueChanged(this);
}

// ---- listener side ------------------------------------------------------------------------------

void TQOptionMenu::notifyListener(CControl* about) {
    // While this is set update() returns at once, so a poll that arrives during the listener's
    // call cannot change or reopen the menu.
    notifying = true;
    if (listener)
        listener->valueChanged(about);
    notifying = false;
    setDirty(true);
}

// Meeting point of all reports. A control with another tag is a step button, the random button or
// the scroll bar; one with the menu's own tag is the menu itself after a choice in its list, or a
// sub-menu. The result is put into value, and chosenPath for a tree, before the listener hears of
// it.
void TQOptionMenu::valueChanged(CControl* c) {
    if (!c)
        return;
    if (frame)
        hideTime = frame->clock + frame->infoHideDelay;
    auto* menu = dynamic_cast<TQOptionMenu*>(c);
    if (c->getTag() != getTag()) {
        const long tag = c->getTag();
        const bool released = c->getValue() == 0.0f;
        if (tag == kNextTag || tag == kPreviousTag) {
            // The step buttons act on release, when their value has gone back to 0.
            if (!released)
                return;
            // Takes over a value changed from outside since the last poll, so that the step starts
            // from there and not from the old row.
            if (valueSource && truncated(tqRelaxedLoad(*valueSource)) != currentIndex)
                setValue(float(truncated(tqRelaxedLoad(*valueSource))));
            if (menuStyle & kTQMenuPresetStepping) {
                changePreset(tag == kNextTag);
                return;
            }
            long v;
            if (tag == kNextTag) {
                v = truncated(value) + 1;
                // Stepping forward wraps past the leading rows: with 5 entries and just the save
                // row, 4 goes to 5 and then to 1. Stepping back does visit the leading rows and
                // wraps below 0 to the last one.
                if (v >= getNbEntries())
                    v = getFirstStepIndex();
            } else {
                v = truncated(value) - 1;
                if (v < 0)
                    v = getNbEntries() - 1;
            }
            setValue(float(v));
            if (listener)
                listener->valueChanged(this);
        } else if (tag == kCode10053) {
            if (released) {
                // Written to the field directly: setValue() would also copy the code into
                // currentIndex and lose the selected row.
                value = float(kCode10053);
                notifyListener(this);
            }
        } else if (tag == kRandomTag) {
            if (released) {
                value = float(kRandomTag);
                notifyListener(this);
            }
            // The random choice happens on the press, at value 1; the listener gets kRandomTag on
            // the release.
            if (c->getValue() == 1.0f)
                changePresetRandom(-1, false);
        } else if (tag == 0) {
            helper->setDirty(true);
        } else {
            TQMSGBOX("unknown value in TQOptionMenu::valueChanged : val:");
        }
        return;
    }
    const int leading = getFirstStepIndex();
    // A choice in the menu's own list is passed on just for rows up to leading: with leading 1,
    // rows 0 and 1 reach the listener and row 2 merely causes a repaint.
    if (c == this && has(kTQMenuFolder | kTQMenuTree)) {
        if (value < float(1 + leading))
            notifyListener(this);
        else
            setDirty(true);
        return;
    }
    if (c == this && (menuStyle & kTQMenuSelectFolder)) {
        notifyListener(this);
        return;
    }
    if ((menuStyle & kTQMenuTree) && menu) {
        std::string path;
        if ((menu->menuStyle & kTQMenuSampleMode) && menu->getValue() > 0.0f) {
            menu->getFilePath(path, "");
            value = float((menuStyle & kTQMenuSelectFolder) ? 2 : 1);
        } else {
            menu->getFilePath(path, extension.c_str());
            // The sub-menu's value is overwritten after getFilePath() has run; its currentIndex
            // keeps the chosen row.
            if (menu->menuStyle & kTQMenuSampleMode)
                menu->value = 100.0f;
            // For a file chosen in a sub-menu, value tells the kind of choice and not the row; the
            // file itself is in chosenPath and chosenName.
            value = float(1 + leading);
        }
        chosenPath = path;
        chosenName = getFileNameWithoutExtension(chosenPath);
        if (menuStyle & kTQMenuMarkCurrent) {
            // Clears the marks in the other sub-menus, so that one path stays marked: the opened
            // sub-menu's row here and the chosen row inside it.
            for (int i = 0; i < nbEntries; ++i)
                if (entries[i].subMenu && i != openedSubMenuIndex)
                    entries[i].subMenu->markedIndex = -1;
            markedIndex = openedSubMenuIndex;
        }
    } else if (menuStyle & kTQMenuRunningCount) {
        if (c == this) {
            value = float(runningCount(currentIndex));
        } else if (menu) {
            int holder = nbEntries;
            for (int i = 0; i < nbEntries; ++i)
                if (entries[i].subMenu == menu) {
                    holder = i;
                    break;
                }
            // Rows before the holding row plus the row inside the sub-menu. For A, a sub-menu of
            // 3, B, row 2 of the sub-menu gives 1 + 2 = 3, and B gives 4. closedEntryText() reads
            // the same numbering back.
            value = float(runningCount(holder)) + menu->getValue();
        }
    }
    // Decides which control the listener receives: the sub-menu itself if its style asks for it,
    // otherwise this menu with the value computed above.
    const bool passOn = menu && (menu->menuStyle & (kTQMenuSampleMode | kTQMenuSubMenuToListener));
    notifyListener(passOn ? c : this);
}

// Carries a choice made outside the list into the same fields that valueChanged() fills, then
// tells the listener. index counts from the first row after the leading ones, subIndex within that
// row's sub-menu.
void TQOptionMenu::selectCallBack(int kind, int index, int subIndex, std::string path, std::string name) {
    const int leading = getFirstValidIndex();
    switch (kind) {
    case 0: {
        const int a = leading + index;
        if (menuStyle & kTQMenuTree) {
            TQOptionMenu* sub = getSubMenu(a);
            if (!sub)
                return;
            // The sub-menu is set to the row before it is asked for the path, as it would be after
            // a click in its list.
            sub->setValue(float(subIndex));
            std::string found;
            sub->getFilePath(found, (menuStyle & kTQMenuSampleMode) ? "" : extension.c_str());
            chosenPath = found;
            chosenName = getFileNameWithoutExtension(chosenPath);
            value = float(1 + getFirstStepIndex());
        } else if (menuStyle & kTQMenuRunningCount) {
            // Unlike runningCount(), this leaves the leading rows out. With index 2, subIndex 1
            // and two sub-menus of 3 and 4 entries in front, the value is 3 + 4 + 1 = 8.
            long count = 0;
            if (index >= 1)
                for (int i = leading; i < std::min(a, int(nbEntries)); ++i)
                    count += entries[i].subMenu ? entries[i].subMenu->getNbEntries() : 1;
            value = float(count + subIndex);
        } else {
            value = float(a);
        }
        break;
    }
    case 1: value = (menuStyle & kTQMenuSelectFolder) ? 1.0f : 0.0f; break;
    case 2: {
        // A rescan is not a choice, so this case returns without calling the listener.
        ScanFolder(nullptr, extension.c_str(), -1, true);
        if (auto* plugin = frame ? dynamic_cast<TQPluginBase*>(frame->effect) : nullptr)
            plugin->rescanBankManager();
        return;
    }
    case 3:
    case 4:
        // An empty path leaves the earlier choice and value in place, yet the listener is still
        // called below.
        if (!path.empty()) {
            chosenPath = path;
            chosenName = name;
            value = kind == 3 ? float(1 + getFirstStepIndex()) : 0.0f;
        }
        break;
    default: break;
    }
    notifying = true;
    if (listener)
        listener->valueChanged(this);
    notifying = false;
}

// ---- drag and drop ------------------------------------------------------------------------------

void TQOptionMenu::onDragEnter(CDragContainer* drag, const CPoint&) {
    if (!drag || !(menuStyle & kTQMenuAcceptsDrops))
        return;
    long size = 0, kind = 0;
    drag->accept = drag->first(size, kind) != nullptr;
}

// Takes the first dragged item as a null-terminated path and reports it with the code 5 in value.
// currentIndex is not changed.
bool TQOptionMenu::onDrop(CDragContainer* drag, const CPoint&) {
    if (!drag || !(menuStyle & kTQMenuAcceptsDrops))
        return false;
    long size = 0, kind = 0;
    const void* item = drag->first(size, kind);
    if (!item)
        return false;
    droppedPath.assign(static_cast<const char*>(item), std::strlen(static_cast<const char*>(item)));
    value = 5.0f;
    if (listener)
        listener->valueChanged(this);
    // droppedPath holds the path during the listener's call only, so a listener that needs it
    // later has to copy it.
    droppedPath.clear();
    return true;
}

// ---- list geometry ------------------------------------------------------------------------------

bool TQOptionMenu::scrollbarVisible() const { return scrollbar && scrollbar->isVisible(); }

bool TQOptionMenu::onScrollbar(const CPoint& p) const {
    return isOpen && scrollbarVisible() && inside(scrollbarRect, p);
}

long TQOptionMenu::innerHeight() const { return long(listRect.bottom - (listRect.top + padTop + padBottom)); }

// Turns scrollPosition, 0 to 1, into the first visible row. With 50 rows of 20 pixels and an inner
// height of 400, 20 rows show and 30 are hidden, so position 0.5 gives row 15. Without a scroll
// bar it is row 0.
int TQOptionMenu::firstRow() const {
    if (!scrollbarVisible() || rowHeight() <= 0)
        return 0;
    const long shown = innerHeight() / rowHeight();
    return std::max(0, int(std::trunc(scrollPosition * float(nbEntries - shown))));
}

// Top of row k in the coordinates of listRect. With the list at 10, padTop 4, first row 15 and
// rows of 20, row 17 starts at 10 + 4 + 40 = 54. Rows scrolled out give values above the list.
long TQOptionMenu::rowTop(int k) const { return long(listRect.top) + padTop + long(k - firstRow()) * rowHeight(); }

int TQOptionMenu::rowAt(CCoord y, bool skipTitles) const {
    // Only rows that exist: a list taller than its rows has nothing below the last.
    for (int k = firstRow(); k < nbEntries; ++k) {
        const long top = rowTop(k);
        // Both ends count, so a point on the edge between two rows belongs to the upper one; if
        // that is a skipped title, the lower one takes it.
        if (top <= y && y <= top + rowHeight()) {
            if (skipTitles && entries[k].isTitle)
                continue;
            return k;
        }
    }
    return -1;
}

// Area of the closed field together with the chain of open sub-menus, gathered by recursion.
CRect TQOptionMenu::getSizeDirect() const {
    CRect r = size;
    if (openSubMenu)
        r.unite(openSubMenu->getSizeDirect());
    return r;
}

bool TQOptionMenu::checkUpdate(const CRect& r) const { return meets(r, size); }

// While an image list is open, the extent comes from the background picture and rect supplies just
// the top left corner. A picture past the right edge is moved in: with the frame ending at 800 and
// the picture at 830, the shift is -35 and it ends at 795.
void TQOptionMenu::setViewSize(CRect& rect, bool invalid) {
    CBitmap* background = getBackground();
    if (background && listBitmap && isOpen) {
        CRect r{rect.left, rect.top, rect.left + CCoord(background->getWidth()),
                rect.top + CCoord(background->getHeight())};
        if (frame && r.right > frame->getViewSize().right)
            moveBy(r, frame->getViewSize().right - 5 - r.right, 0);
        TQControl::setViewSize(r, invalid);
        return;
    }
    TQControl::setViewSize(rect, invalid);
}

// ---- opening and closing ------------------------------------------------------------------------

void TQOptionMenu::setListLook(const TQListLook& look, CFontDesc* listFont) {
    font = listFont ? listFont : gSystemFont;
    rowSpaceAbove = 1;
    rowSpaceBelow = 1;
    backgroundColor = look.ground;
    fontColor = look.text;
    highlightColor = look.highlight;
    highlightTextColor = look.highlightText;
    frameColor = look.outline;
    drawFrame = true;
    scrollbarColor = look.bar;
    scrollbarThumbColor = look.thumb;
}

// Opens the list one pixel right of and below where, or at the field's corner if where is null.
// The mode and the rectangle are not used.
void TQOptionMenu::showModal(TQModalMode, CPoint* where, long id, CRect*, bool alignRight) {
    additionalID = id;
    setVisible(true);
    CPoint at = where ? CPoint{where->x + 1, where->y + 1} : size.getTopLeft();
    open(nullptr, at, nullptr, alignRight);
}

// Lays out and shows the list in a fixed order: prepare the entries, find the width, place and
// shift the rectangle, turn it into a scrolling list if it is too high, and finally hand it to the
// helper. If there is no frame or prepareMenu() refuses, nothing opens.
void TQOptionMenu::open(CDrawContext*, CPoint& where, CRect*, bool alignRight) {
    if (!frame)
        return;
    if (currentIndex == -1)
        currentIndex = 0;
    // Has to be cleared here, or onMouseUp() would ignore releases because of the choice made the
    // last time.
    selectionMade = false;
    if (!prepareMenu())
        return;
    const long rowH = rowHeight();
    // The same size that drawOpenList() sets, so the measured widths fit the text drawn later.
    const long listFontSize = fontSize - fontSizeReduction + rowSpaceAbove;
    ready(rowStripeBitmap);
    ready(stateBitmap);
    long textW = 0, markerW = 0;
    if (ready(listBitmap)) {
        listWidth = listBitmap->getWidth();
    } else {
        // Starting from the field's width keeps the list from becoming narrower than the field;
        // with kTQMenuFitText the texts alone decide.
        listWidth = (menuStyle & kTQMenuFitText) ? 0 : long(size.right - size.left);
        CDrawContext measure(frame, nullptr, nullptr);
        if (font)
            measure.setFont(font, listFontSize, -1);
        auto width = [&](const char* t) {
            return pictureFont ? pictureFont->getStringWidth(t) : measure.getStringWidth(t);
        };
        for (int i = 0; i < nbEntries; ++i) {
            std::string shown = entries[i].text;
            if (has(kTQMenuNumbered | kTQMenuFitText))
                shown = std::to_string(i) + ". " + shown;
            listWidth = std::max<int64_t>(listWidth, width(shown.c_str()));
        }
        textW = long(listWidth);
        // A widest text of 100 with 5 pixels of padding on both sides gives 118, or 134 when rows
        // are numbered; the sub-menu marker is added below.
        listWidth = textW + padLeft + padRight + 8 + ((menuStyle & kTQMenuNumbered) ? 16 : 0);
        if (subMenuArrowBitmap) {
            markerW = subMenuArrowBitmap->getWidth();
            listWidth += markerW;
        } else if (hasSubmenu()) {
            const long w = width(">  ");
            listWidth += w;
            markerW = w + arrowGap;
        }
        preselect();
    }
    const CRect& fr = frame->getViewSize();
    const CRect F{fr.left + 2, fr.top + 2, fr.right - 2, fr.bottom - 2};
    if (menuStyle & kTQMenuFitText) {
        // Computed afresh from the bare text width, dropping the extras added above. Room for the
        // scroll bar is included when the rows are higher than the frame.
        listWidth = textW + markerW + padLeft + padRight + 12;
        if (F.bottom < CCoord(nbEntries * rowH + padTop + padBottom))
            listWidth += scrollbarWidth + arrowGap;
    }
    // 0 means no limit. The minimum is applied last and wins if the two contradict each other.
    if (maxListWidth != 0)
        listWidth = std::min<int64_t>(listWidth, maxListWidth);
    if (minListWidth != 0)
        listWidth = std::max<int64_t>(listWidth, minListWidth);
    // A list that does not fit to the right of the opening point is put against the right margin:
    // with F.right 798, width 200 and where.x 700, it starts at 598.
    const CCoord x = listWidth <= F.right - where.x ? where.x : F.right - CCoord(listWidth);
    listRect = {0, 0, CCoord(listWidth), CCoord(nbEntries * rowH + padTop + padBottom)};
    if (listBitmap && ready(getBackground())) {
        listRect.right = getBackground()->getWidth();
        listRect.bottom = getBackground()->getHeight();
    }
    // The top starts at 1 or lower on the screen, so a top of 0 or less further down can come just
    // from the upward shift, which is the sign of a list too high for the frame.
    const CCoord y = std::max<CCoord>(where.y + listOffsetY, 1);
    moveBy(listRect, x + listOffsetX, y);
    scrollbar->setVisible(false);

    TQEditorBase* editor = frame->getTQEditor();
    const CCoord limit = (fr.bottom - fr.top) + (editor ? CCoord(editor->extraHeight) : 0);
    // In a frame 600 high without extra height, a list of 300 opened at 400 ends at 700 and moves
    // up to 300. One of 900 opened at 1 lands at -300 and becomes a scrolling list below.
    if (listRect.bottom > limit)
        moveBy(listRect, 0, limit - listRect.bottom);
    const auto keepInside = [&] {
        if (listRect.right > F.right - F.left)
            moveBy(listRect, (F.right - F.left) - listRect.right, 0);
    };
    keepInside();
    if ((menuStyle & kTQMenuStriped) && listBackground.top && listBackground.bottom) {
        const CCoord both = CCoord(listBackground.top->getHeight() + listBackground.bottom->getHeight());
        if (listRect.bottom - listRect.top < both)
            listRect.bottom = listRect.top + both - 25;
    }
    if (listRect.top <= 0) {
        // Too tall for the frame: a scrolling list as high as the frame.
        const double fullHeight = double(listRect.bottom - listRect.top);
        const double H = double(F.bottom - F.top);
        scrollPosition = 0.0f;
        // The hidden share of the list: 900 pixels of rows in 596 give about 0.34.
        scrollSize = fullHeight > 0 ? float(1.0 - H / fullHeight) : 0.0f;
        listRect.top = 0;
        // F is 2 pixels smaller than the frame on each side, so H + 4 is the frame's full height.
        listRect.bottom = fixedListHeight != 0 ? fixedListHeight : CCoord(H + 4);
        // With kTQMenuFitText the width already has room for the bar, and the height is cut to
        // whole rows instead: bottom 600, padding 4 and 4 and rows of 20 leave 592, 12 too many,
        // so the list ends at 588 with 29 rows.
        if (!(menuStyle & kTQMenuFitText)) {
            // Wider by the bar, and still inside the frame.
            listRect.right += scrollbarWidth;
            keepInside();
        } else if (rowH > 0)
            listRect.bottom -= (long(listRect.bottom) - padTop - padBottom) % rowH;
        // The plain place of the bar. The cases below adjust or replace it, and kTQMenuStriped
        // comes last and wins.
        scrollbarRect = {listRect.right - 3 - scrollbarWidth, listRect.top + 2, listRect.right - 3,
                         listRect.bottom - 2};
        const bool complete = listBackground.valid && !listBackground.cornersOnly;
        if (complete && listBackground.topRight && listBackground.bottomRight) {
            moveBy(scrollbarRect, 3 - CCoord(listBackground.topRight->getWidth()), 0);
            scrollbarRect.top += CCoord(listBackground.topRight->getHeight());
            scrollbarRect.bottom -= CCoord(listBackground.bottomRight->getHeight()) + 4;
        }
        if (menuStyle & kTQMenuFitText)
            scrollbarRect = {listRect.right - padRight - scrollbarWidth, listRect.top + padTop,
                             listRect.right - padRight, listRect.bottom - padBottom - rowSpaceBelow};
        if (menuStyle & kTQMenuStriped)
            scrollbarRect = {listRect.right - padRight, CCoord(padTop), listRect.right - padRight + 16,
                             listRect.bottom - padBottom};
        scrollbar->setViewSize(scrollbarRect);
        scrollbar->setVisible(true);
        scrollbar->color = scrollbarColor;
        scrollbar->thumbColor = scrollbarThumbColor;
    }
    // When the list covers the field, the release of the opening press would land on a row and
    // choose it; onMouseUp() drops that one release.
    swallowMouseUp = meets(listRect, size);
    isOpen = true;
    hoverIndex = -1;
    if (menuStyle & kTQMenuTree)
        chosenPath = "none";
    if (alignRight && where.x > listRect.left) {
        // Puts the list's right edge 2 pixels left of the opening point.
        const CCoord dx = (where.x - 2) - listRect.right;
        moveBy(listRect, dx, 0);
        // The bar goes along with its list.
        moveBy(scrollbarRect, dx, 0);
        if (scrollbarVisible())
            scrollbar->setViewSize(scrollbarRect);
    }
    // The helper gets the rectangle after the last shift, because it receives the list's mouse
    // events and drawOpen() assumes that its layer starts at the list's corner.
    helper->setViewSize(listRect);
    helper->setMouseableArea(listRect);
    frame->addView(helper, false);
    helper->TQControl::showModal(TQModalMode(2));
    if (extraCallBack)
        extraCallBack->onMenuOpen(this);
}

void TQOptionMenu::closeSubMenu() {
    if (!openSubMenu)
        return;
    TQOptionMenu* sub = openSubMenu;
    // Cleared before the sub-menu closes, so that a call coming back here meanwhile finds nothing
    // left to close.
    openSubMenu = nullptr;
    sub->close();
    // Counterpart of addView() and remember() in hoverTrack(); the entry keeps its own reference,
    // so the sub-menu can be opened again.
    if (frame)
        frame->removeView(sub, true);
    setDirty(true);
}

// Closes from the innermost list outwards. The former modal control is restored only if the helper
// is the modal one now, so that another control which has taken over since is not pushed aside.
void TQOptionMenu::close() {
    closeSubMenu();
    isOpen = false;
    hoverIndex = -1;
    if (!frame)
        return;
    if (frame->getModalControl() == helper) {
        frame->setModalControl(helper->previousModal);
        helper->previousModal = nullptr;
        frame->setDirty(true);
    }
    frame->removeView(helper, false);
    frame->setRedrawAll();
    if (extraCallBack)
        extraCallBack->onMenuClose(this);
}

void TQOptionMenu::looseFocus() {
    // parentMenu is the outermost menu, see hoverTrack(), so closing it takes down the whole
    // chain.
    if (parentMenu)
        parentMenu->close();
    else
        close();
}

// ---- mouse and wheel ----------------------------------------------------------------------------

namespace {

// Sets a flag for the life of a handler, whichever way it returns.
struct FlagScope {
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    // Sets the flag to false instead of restoring its old value, so two scopes on the same flag
    // must not be nested.
    ~FlagScope() { flag = false; }
    bool& flag;
};

}  // namespace

// On a closed menu a press opens the list, or the attached menu for the right button. On an open
// one it starts a drag of the bar, chooses a row, or closes the list when it falls outside.
MouseResult TQOptionMenu::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    if (!isVisible())
        return kMouseNotHandled;
    openedSubMenuIndex = -1;
    FlagScope busy(inMouseEvent);
    scrollbarDragging = false;
    if (!isOpen) {
        if (!inside(getMouseableArea(), where))
            return kMouseNotHandled;
        if ((buttons & kMouseRight) && attachedMenu) {
            CRect r = attachedMenu->getViewSize();
            // The attached menu is moved to the pointer and opened with this menu's tag as its id,
            // which tells its user where it was called from.
            moveBy(r, where.x - r.left, where.y - r.top);
            attachedMenu->setViewSize(r);
            attachedMenu->showModal(TQModalMode(2), &where, getTag(), nullptr, false);
            attachedMenu->setAdditionalID(getTag());
            return kMouseHandledNoTracking;
        }
        CPoint at = size.getTopLeft();
        open(nullptr, at, nullptr, false);
        hideInfo();
        return kMouseHandled;
    }
    if (onScrollbar(where)) {
        scrollbarDragging = true;
        scrollbar->onMouseDown(where, buttons, touch);
        return kMouseHandled;
    }
    if (inside(listRect, where)) {
        // Titles are skipped; a press that hits no row is taken and leaves the list open.
        const int k = rowAt(where.y, true);
        if (k < 0)
            return kMouseHandled;
        currentIndex = k;
        value = float(k);
        // The row is current from here on, but a disabled one is not reported. A row that keeps
        // the menu open is reported by onMouseUp() instead.
        if (!entries[k].enabled || entries[k].keepsMenuOpen)
            return kMouseHandled;
        // Set before the report, so that the release belonging to this press does not choose a
        // second time.
        selectionMade = true;
        if (menuStyle & kTQMenuMarkCurrent)
            markedIndex = k;
        valueChanged(this);
    }
    // The press goes on to the outermost menu, whose list may lie under the pointer; if it does
    // not, that menu closes the whole chain.
    if (parentMenu)
        return parentMenu->onMouseDown(where, buttons, touch);
    looseFocus();
    return kMouseHandled;
}

// The early returns depend on their order: first the release of the opening press, then the end of
// a drag of the bar, then the places where no row can be chosen. What remains chooses a row, for a
// press that did not do so already.
MouseResult TQOptionMenu::onMouseUp(CPoint& where, const long& buttons, unsigned touch) {
    if (swallowMouseUp) {
        swallowMouseUp = false;
        return kMouseHandled;
    }
    if (scrollbarDragging) {
        scrollbarDragging = false;
        return kMouseHandled;
    }
    FlagScope busy(inMouseEvent);
    if (onScrollbar(where)) {
        // The frame hands a press on the open list here: on the bar it starts a drag of the bar and
        // chooses nothing.
        scrollbarDragging = true;
        scrollbar->onMouseDown(where, buttons, touch);
        return kMouseHandled;
    }
    if (!inside(listRect, where)) {
        // Off the list a click can step the value, wrapping at both ends: with 4 entries, back
        // from 0 gives 3 and forward from 3 gives 0. Only value changes; currentIndex stays.
        if (clickStepsBack) {
            const long t = truncated(value);
            value = float(t <= 0 ? nbEntries - 1 : t - 1);
            if (listener)
                listener->valueChanged(this);
        } else if (clickStepsForward) {
            long t = truncated(value) + 1;
            if (t == nbEntries)
                t = 0;
            value = float(t);
            if (listener)
                listener->valueChanged(this);
        }
        return kMouseHandledNoTracking;
    }
    if (firstRow() >= nbEntries || selectionMade)
        return kMouseHandled;
    // Titles are found here, unlike on a press, so a release on one stops at the check below
    // instead of reaching its neighbour.
    int k = rowAt(where.y, false);
    // The padding above row 0 counts as part of it when that row keeps the menu open.
    if (k < 0 && nbEntries > 0 && entries[0].keepsMenuOpen && where.y <= rowTop(0) + rowHeight())
        k = 0;
    if (k < 0)
        return kMouseHandled;
    currentIndex = k;
    value = float(k);
    const TQOptionMenuEntryInfo& e = entries[k];
    if (e.isTitle || e.subMenu || !e.enabled)
        return kMouseHandled;
    // Copied beforehand, because the listener may refill the entries during valueChanged() and
    // leave e dangling.
    const bool keepsOpen = e.keepsMenuOpen;
    valueChanged(this);
    selectionMade = !keepsOpen;
    if (!keepsOpen)
        looseFocus();
    return kMouseHandled;
}

MouseResult TQOptionMenu::onMouseMoved(CPoint& where, const long& buttons, unsigned touch) {
    if (inMouseEvent)
        return kMouseHandled;
    // Passed on first, so that a drag of the outermost menu's bar goes on while the pointer is
    // over a sub-menu.
    if (parentMenu)
        parentMenu->onMouseMoved(where, buttons, touch);
    if (scrollbarDragging) {
        // A move without a button means that the release did not arrive here, so the drag ends.
        if (buttons & (kMouseLeft | kMouseRight | kMouseMiddle)) {
            const float before = scrollPosition;
            scrollbar->onMouseMoved(where, buttons, touch);
            if (scrollPosition != before && frame)
                frame->invalidRect(listRect);
        } else {
            scrollbarDragging = false;
        }
    }
    return kMouseHandled;
}

void TQOptionMenu::onMouseCancelled(unsigned) {
    scrollbarDragging = false;
    looseFocus();
    setDirty(true);
}

// An open list scrolls; a closed menu steps through presets or values, at most one step per
// kWheelGateMs for each of the two kinds across all menus.
bool TQOptionMenu::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (isOpen) {
        if (scrollbarVisible() && inside(listRect, where)) {
            const long hidden = nbEntries - (rowHeight() > 0 ? innerHeight() / rowHeight() : 0);
            // The position is converted to rows, moved by 0.4 rows per unit and converted back, so
            // the speed does not depend on the list's length. With 30 hidden rows, 0.5 and
            // distance 1 give (15 - 0.4) / 30, about 0.487. Zero hidden rows would divide by zero.
            if (hidden != 0)
                scrollPosition =
                    std::clamp((scrollPosition * float(hidden) - 0.4f * distance) / float(hidden), 0.0f, 1.0f);
            if (frame) {
                frame->invalidRect(listRect);
                frame->setDirty(true);
            }
            helper->setDirty(true);
            return true;
        }
        return parentMenu ? parentMenu->onWheel(where, distance, buttons) : false;
    }
    if (menuStyle & kTQMenuPresetStepping) {
        // Tested before the gate, so that an event without distance does not use up the interval.
        if (distance == 0.0f || !(menuStyle & kTQMenuTree))
            return false;
        if (!wheelGateOpen(gLastPresetStep))
            return false;
        // Turning down goes to the next preset, whereas the value stepping below goes up with a
        // positive distance.
        changePreset(distance < 0.0f);
        return true;
    }
    if (!wheelGateOpen(gLastValueStep))
        return false;
    long v = truncated(value) + (distance > 0.0f ? 1 : -1);
    if (v >= getNbEntries())
        v = getFirstStepIndex();
    if (v < 0)
        v = getNbEntries() - 1;
    setValue(float(v));
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return true;
}

// ---- polling and hover --------------------------------------------------------------------------

void TQOptionMenu::hoverTrack(const CPoint& p) {
    // On the scroll bar no row is highlighted: a press there chooses none.
    if (onScrollbar(p)) {
        // With a sub-menu open the highlight stays, as it shows which row the sub-menu belongs to.
        if (hoverIndex >= 0 && !openSubMenu) {
            hoverIndex = -1;
            helper->setDirty(true);
        }
        return;
    }
    CCoord right = listRect.right;
    // A tree list leaves out the strip of the bar and the right border, so moving towards the bar
    // does not switch sub-menus.
    if ((menuStyle & kTQMenuTree) && scrollbarVisible()) {
        right -= scrollbarRect.right - scrollbarRect.left + 3;
        if (listBackground.valid && !listBackground.cornersOnly && listBackground.topRight)
            right -= CCoord(listBackground.topRight->getWidth());
    }
    if (p.x < listRect.left || p.x > right)
        return;
    int k = -1;
    for (int row = firstRow(); row < nbEntries; ++row) {
        const long top = rowTop(row);
        // The highlighted row is skipped, so resting on it finds nothing and returns; sub-menus
        // open and close when the row changes. The -1 keeps the rows from sharing an edge.
        if (row != hoverIndex && top <= p.y && p.y <= top + rowHeight() - 1) {
            k = row;
            break;
        }
    }
    if (k < 0)
        return;
    TQOptionMenu* sub = entries[k].subMenu;
    if (!sub) {
        closeSubMenu();
    } else if (sub != openSubMenu) {
        closeSubMenu();
        // A row with an empty sub-menu is highlighted but opens nothing.
        if (sub->getNbEntries() > 0) {
            // Points to the outermost menu at any depth, which is what looseFocus() and the
            // forwarded mouse events build on.
            sub->parentMenu = parentMenu ? parentMenu : this;
            // A stub 18 pixels wide next to the list. open() takes the field's width as the least
            // list width, so the sub-menu's own texts decide.
            CRect r{listRect.right + 2, p.y, listRect.right + 20, p.y + 5};
            sub->setViewSize(r);
            sub->setMouseableArea(r);
            frame->addView(sub, false);
            sub->remember();
            openSubMenu = sub;
            // Taking off padTop cancels the padding open() adds again: if the sub-menu has the
            // same padding and no offset, its first row starts at the last pixel line of this row.
            CPoint at{listRect.right + subMenuGap + 2, CCoord(rowTop(k) + rowHeight() - 1 - padTop)};
            sub->open(nullptr, at, nullptr, false);
            // valueChanged() uses this to mark the row through which a choice was made.
            openedSubMenuIndex = k;
        }
    } else {
        closeSubMenu();
    }
    hoverIndex = k;
    helper->setDirty(true);
}

void TQOptionMenu::update(CDrawContext* context) {
    if (!isVisible() || inMouseEvent || notifying)
        return;
    // Follows a value owned elsewhere. The mark is dropped, since it belonged to the earlier
    // choice.
    if (valueSource && truncated(tqRelaxedLoad(*valueSource)) != currentIndex) {
        setValue(float(truncated(tqRelaxedLoad(*valueSource))));
        markedIndex = -1;
    }
    if (reprepareOnFlag && prepareUserData) {
        // The cast is unchecked: with reprepareOnFlag set, prepareUserData must point to a
        // TQMenuPrepareRequest.
        auto* request = static_cast<TQMenuPrepareRequest*>(prepareUserData);
        if (request->reprepare) {
            // Cleared before the callback, so that a request made during it is kept for the next
            // poll.
            request->reprepare = false;
            if (prepareCallBack)
                prepareCallBack(this, prepareUserData);
        }
    }
    updateInfo();
    CPoint p;
    const bool located = frame && frame->getCurrentMouseLocation(p);
    // Over its own list this menu handles the hover and the sub-menu is not polled; elsewhere the
    // poll goes down the chain until a list contains the pointer.
    if (located && isOpen && inside(listRect, p) && !scrollbarDragging) {
        hoverTrack(p);
        return;
    }
    if (openSubMenu) {
        openSubMenu->update(context);
    } else if ((menuStyle & kTQMenuOpenOnHover) && !isOpen && located && inside(size, p)) {
        TQControl* modal = frame->getModalControl();
        TQOptionMenu* modalMenu = dynamic_cast<TQOptionMenu*>(modal);
        // The modal control of an open list is its helper, so the menu behind it has to be looked
        // up.
        if (!modalMenu)
            if (auto* h = dynamic_cast<TQMenuHelper*>(modal))
                modalMenu = h->menu;
        // Another hover menu is closed in this pass; this one opens on a later poll, once no modal
        // control is left.
        if (modalMenu && (modalMenu->menuStyle & kTQMenuOpenOnHover))
            modalMenu->looseFocus();
        else if (!modal)
            open(context, p, nullptr, false);
        updateInfo();
    }
    const bool nowHovered = hoverTextColor != kTQInvalidColor && located && inside(getMouseableArea(), p) && !isOpen;
    if (nowHovered != hovered) {
        hovered = nowHovered;
        setDirty(true);
    }
}

// ---- drawing ------------------------------------------------------------------------------------

std::string TQOptionMenu::rowText(int k) const {
    return (menuStyle & kTQMenuNoExtension) ? getFileNameWithoutExtension(entries[k].text) : entries[k].text;
}

// Finds the text for a flattened index, the reverse of runningCount(). In A, a sub-menu of 3, B,
// index 3 falls below 1 + 3, so it is entry 3 - 1 = 2 of the sub-menu, and index 4 is B. The
// pointer is valid until the entries change.
const std::string* TQOptionMenu::closedEntryText(int index) const {
    if (index < 0)
        return nullptr;
    int row = 0;
    for (int i = 0; i < nbEntries; ++i) {
        if (const TQOptionMenu* sub = entries[i].subMenu) {
            if (index < row + sub->nbEntries)
                return &sub->entries[index - row].text;
            row += sub->nbEntries;
        } else {
            if (index == row)
                return &entries[i].text;
            ++row;
        }
    }
    return nullptr;
}

void TQOptionMenu::drawOpen(CDrawContext* context) {
    if (!context || !isOpen)
        return;
    // The helper's layer lies at the list: the list draws in its own coordinates, from (0, 0).
    const CRect savedList = listRect, savedBarRect = scrollbarRect;
    CRect savedBar = scrollbar->getViewSize();
    // For a list at (300, 120) everything moves by (-300, -120), the bar included, so the
    // distances between them stay the same.
    const CCoord dx = -listRect.left, dy = -listRect.top;
    moveBy(listRect, dx, dy);
    moveBy(scrollbarRect, dx, dy);
    CRect localBar = savedBar;
    moveBy(localBar, dx, dy);
    scrollbar->setViewSize(localBar, false);
    drawOpenList(context);
    // Hit tests and hovering work in the frame's coordinates, so the rectangles must be back in
    // place before the next event.
    listRect = savedList;
    scrollbarRect = savedBarRect;
    scrollbar->setViewSize(savedBar, false);
}

void TQOptionMenu::drawOpenList(CDrawContext* context) {
    CRect list = listRect;
    // A picture background is used if it covers the whole list; a smaller one is replaced by a
    // plain fill.
    if (listBackground.valid)
        listBackground.draw(list, context);
    else if (CBitmap* b = getBackground();
             b && b->getWidth() >= list.right - list.left && b->getHeight() >= list.bottom - list.top)
        b->drawAlphaBlend(context, list, CPoint{0, 0}, static_cast<unsigned char>(bitmapAlpha));
    else {
        context->setFillColor(backgroundColor);
        context->drawRect(list, kStyleFilled);
    }
    context->setFillColor(highlightColor);
    context->setFontColor(fontColor);
    if (font)
        context->setFont(font, fontSize - fontSizeReduction + rowSpaceAbove, -1);
    const CCoord width = list.right - list.left;
    CRect row{list.left + (listBitmap ? 0 : padLeft), list.top + padTop, 0, list.top + padTop + rowHeight()};
    const bool complete = listBackground.valid && !listBackground.cornersOnly && listBackground.topRight;
    // The right end is set in stages: the border or 1 pixel, then less the bar; kTQMenuFitText
    // and, last, kTQMenuStriped replace the result.
    row.right = list.left + width - (complete ? CCoord(listBackground.topRight->getWidth()) : 1);
    if (scrollbarVisible())
        row.right -= scrollbarRect.right - scrollbarRect.left;
    if (menuStyle & kTQMenuFitText)
        row.right = list.left + width - padRight - (scrollbarVisible() ? scrollbarWidth + arrowGap : 0);
    if (menuStyle & kTQMenuStriped)
        row.right = list.left + width - padRight + 2;
    drawList(context, row, hoverIndex, false);
    if (scrollbarVisible())
        scrollbar->draw(context);
    if (drawFrame) {
        context->setFrameColor(frameColor);
        context->drawRect(list, kStyleStroked);
    }
    // Just the innermost open list draws a shadow.
    if (!openSubMenu && (style & kTQStyleShadow))
        drawShadow(context, &list);
}

void TQOptionMenu::drawList(CDrawContext* context, const CRect& firstRowRect, int hoverRow, bool onlyMarkedRows) {
    const long rowH = rowHeight();
    const CCoord bottomLimit = listRect.top + (listRect.bottom - listRect.top) - padBottom;
    CColor fill = highlightColor;
    // The striped list: a header above the first row, a stripe behind every even row, each row
    // drawn 2 pixels low and the rows fontSize apart.
    const bool striped = (menuStyle & kTQMenuStriped) && rowStripeBitmap;
    const CCoord step = striped ? CCoord(fontSize) : CCoord(rowH);
    if (striped) {
        if (hoverPictureFont) {
            CRect header = firstRowRect;
            moveBy(header, 0, -15);
            hoverPictureFont->draw(context, header, recentListName.c_str(), 0, true, 0);
        }
        fill = kBlueCColor;
    }
    CBitmap* background = getBackground();
    const bool imageList = ready(listBitmap);
    CRect next = firstRowRect;
    // The step sits in the loop header, so rows left out by "continue" still take up their height.
    // A row whose lower edge would pass the padding is not drawn, so no row is cut in half.
    for (int k = firstRow(); k < nbEntries && next.bottom <= bottomLimit; ++k, moveBy(next, 0, step)) {
        CRect row = next;
        if (striped) {
            // Moves the copy, so the 2 pixels do not add up from row to row.
            moveBy(row, 0, 2);
            // A stripe without width would keep the loop below from advancing.
            if (k % 2 == 0 && rowStripeBitmap->getWidth() > 0) {
                const CCoord w = CCoord(rowStripeBitmap->getWidth());
                const CCoord h = CCoord(rowStripeBitmap->getHeight());
                for (CCoord x = row.left - 3; x < row.right; x += w) {
                    CRect tile{x, row.top, std::min(x + w, row.right), row.top + h};
                    rowStripeBitmap->draw(context, tile, CPoint{0, 0});
                }
            }
        }
        TQOptionMenuEntryInfo& e = entries[k];
        // The marked row looks the same as the hovered one; titles are not highlighted.
        const bool hot = (k == hoverRow || k == markedIndex) && !e.isTitle;
        if (onlyMarkedRows && !hot)
            continue;
        if (imageList) {
            // Rows cut from pictures of the whole list.
            CBitmap* picture = k == currentIndex && listSelectionBitmap ? listSelectionBitmap
                               : k == hoverRow                          ? listBitmap
                                                                        : background;
            // The picture holds the rows fontSize apart below padTop: with 16 and 4, row 3 is cut
            // from height 52.
            if (picture)
                picture->drawAlphaBlend(context, row, CPoint{0, CCoord(k) * fontSize + padTop},
                                        static_cast<unsigned char>(std::clamp(bitmapAlpha, 0, 255)));
        } else if (drawEntryCallBack) {
            drawEntryCallBack(this, context, row, &e, k == hoverIndex, k);
        } else {
            drawRowText(context, row, k, hot, fill);
        }
        // Drawn after the row, so that the highlight fill does not cover the marker.
        drawMarker(context, row, k, hoverRow);
    }
}

void TQOptionMenu::drawRowText(CDrawContext* context, const CRect& row, int k, bool hot, const CColor& fill) {
    TQOptionMenuEntryInfo& e = entries[k];
    std::string shown = rowText(k);
    // The number is the row's index from 0. A title shows none but still uses one up: after a
    // title in row 0 the next row reads "1. ".
    if ((menuStyle & kTQMenuNumbered) && !e.isTitle)
        shown = std::to_string(k) + ". " + shown;
    CRect r = row;
    if (hot) {
        context->setFontColor(highlightTextColor);
        if (!(menuStyle & kTQMenuNoHoverFill)) {
            context->setFillColor(fill);
            context->drawRect(r, kStyleFilled);
        }
        if (hoverPictureFont)
            hoverPictureFont->draw(context, r, shown.c_str(), 0, true, 0);
        else
            context->drawString(shown.c_str(), r, 0, kAlignLeft);
        // Put back for the rows that follow, as the font colour is set once per list in
        // drawOpenList().
        context->setFontColor(fontColor);
    } else if (e.isTitle) {
        if (titlePictureFont)
            titlePictureFont->draw(context, r, shown.c_str(), 1, true, 0);
        else
            context->drawString(shown.c_str(), r, 0, kAlignCenter);
    } else {
        TQPictureFont* pf =
            (!e.enabled && titlePictureFont && (menuStyle & kTQMenuNumbered)) ? titlePictureFont : pictureFont;
        // Compared with value and not with currentIndex, so a code or a flattened value can colour
        // a different row or none.
        const bool current = (menuStyle & kTQMenuCurrentColour) && float(k) == value;
        if (current)
            context->setFontColor(currentTextColor);
        const bool centred = k == 0 && pf && has(kTQMenuSavePreset | kTQMenuBrackets);
        if (pf)
            pf->draw(context, r, shown.c_str(), centred ? 1 : 0, true, 0);
        else
            context->drawString(shown.c_str(), r, 0, kAlignLeft);
        if (current)
            context->setFontColor(fontColor);
    }
}

void TQOptionMenu::drawMarker(CDrawContext* context, const CRect& row, int k, int hoverRow) {
    const TQOptionMenuEntryInfo& e = entries[k];
    if (!e.subMenu || e.subMenu->getNbEntries() <= 0)
        return;
    if (subMenuArrowBitmap) {
        const CCoord w = CCoord(subMenuArrowBitmap->getWidth());
        CCoord right = row.right - (scrollbarVisible() ? 13 : 0);
        CRect r{right - w, row.top + 1, right, row.top + 1 + CCoord(fontSize)};
        // The arrow picture holds two frames, each fontSize high: the normal one on top and the
        // one for the hovered row below it.
        subMenuArrowBitmap->draw(context, r, CPoint{0, k == hoverRow ? CCoord(fontSize) : 0});
    } else if (pictureFont) {
        TQPictureFont* pf = k == hoverRow && hoverPictureFont ? hoverPictureFont : pictureFont;
        const bool complete = listBackground.valid && !listBackground.cornersOnly;
        CRect r{row.left, row.top, row.right - (complete ? 0 : padRight), row.bottom};
        pf->draw(context, r, ">  ", 3, true, 0);
    } else {
        context->setFontColor(fontColor);
        CRect r{row.left, row.top, row.right - ((menuStyle & kTQMenuFitText) ? 0 : padRight), row.bottom};
        context->drawString("\xe2\x80\xba", r, 0, kAlignRight);
    }
}

// Draws the closed field in one of three ways: the current entry as picture or text, the preset
// name from displayText, or a fixed caption. A striped menu leaves out the caption. The side
// picture comes last, on top.
void TQOptionMenu::draw(CDrawContext* context) {
    if (!context || !isVisible())
        return;
    context->setFillColor((menuStyle & kTQMenuClosedHighlight) ? highlightColor : backgroundColor);
    context->setFontColor(highlightTextColor);
    if (size.right - size.left <= 0)
        return;
    CRect textRect{size.left + textInsetLeft, size.top, size.right, size.bottom};
    const unsigned align = closedAlignment();
    // Room for the left side picture is kept while the menu is closed; an open one starts its text
    // at the edge.
    const bool sideLeft =
        (menuStyle & kTQMenuSideBitmapLeft) && sideBitmap && !isOpen && !(menuStyle & kTQMenuNoSideBitmap);
    if (sideLeft)
        textRect.left += CCoord(sideBitmap->getWidth());
    CColor textColour = highlightTextColor;
    if (hovered && hoverTextColor != kTQInvalidColor)
        textColour = hoverTextColor;
    else if (closedTextColor != kTQInvalidColor)
        textColour = closedTextColor;
    auto closedFontOn = [&] {
        CFontDesc* f = closedFont ? closedFont : font;
        if (f)
            context->setFont(f, fontSize - fontSizeReduction, -1);
    };
    CBitmap* background = getBackground();
    if ((menuStyle & kTQMenuShowCurrent) && currentIndex >= 0) {
        // A value carrying a code (no entry) shows nothing.
        const bool stateReady = ready(stateBitmap);
        if (stateReady) {
            if (currentIndex < nbEntries) {
                CRect r{size.left, size.top, size.left + CCoord(stateBitmap->getWidth()), size.bottom};
                // One frame per entry, stacked downwards: with a frame height of 20, entry 3 is
                // cut from height 60.
                stateBitmap->draw(context, r, CPoint{0, CCoord(currentIndex) * stateBitmapFrameHeight});
            }
        } else if ((listBitmap || stateBitmap) && background) {
            // The control's own image holds one frame per entry, fontSize high.
            if (currentIndex < nbEntries) {
                const CCoord side =
                    (menuStyle & kTQMenuSideBitmapLeft) && sideBitmap ? CCoord(sideBitmap->getWidth()) : 0;
                CRect r{size.left + side, size.top, size.left + side + CCoord(background->getWidth()) + side,
                        size.bottom};
                background->drawAlphaBlend(context, r, CPoint{0, CCoord(currentIndex) * fontSize},
                                           static_cast<unsigned char>(std::clamp(bitmapAlpha, 0, 255)));
            }
        } else if (const std::string* shown = closedEntryText(currentIndex)) {
            // An index out of the entries (a value carrying a code) shows no text.
            if (closedPictureFont) {
                closedPictureFont->draw(context, textRect, shown->c_str(), align, true, 0);
            } else {
                closedFontOn();
                context->setFontColor(textColour);
                context->setFontSpace(fontSpacing);
                drawStringAligned(context, textRect, shown->c_str(), align);
                // Reset so that the spacing does not carry over to what is drawn next in this
                // context.
                context->setFontSpace(0);
            }
        }
    } else if ((menuStyle & kTQMenuPresetStepping) && displayText) {
        if (background)
            background->draw(context, size, CPoint{0, 0});
        std::string shown = *displayText;
        CColor colour = textColour;
        const std::size_t notFound = shown.find("not found:");
        if (!closedPictureFont && notFound != std::string::npos) {
            // The prefix is 10 characters long, so "not found: Pad" becomes " Pad" and the colour
            // alone shows the state. With a picture font, which takes no colour here, the whole
            // text stays.
            shown = shown.size() > 10 ? shown.substr(10) : std::string();
            colour = CColor{255, 71, 22, 255};
        }
        // With a second line the field is split in half: displayText2 above, the preset name
        // below.
        const bool twoLines = displayText2 && showSecondLine != 0;
        const CCoord half = (size.bottom - size.top) / 2;
        CRect upper{textRect.left, size.top, textRect.right, size.top + half};
        CRect lower{textRect.left, size.top + half, textRect.right, size.bottom};
        if (closedPictureFont) {
            if (twoLines) {
                closedPictureFont->draw(context, upper, displayText2->c_str(), align, true, 1);
                closedPictureFont->draw(context, lower, shown.c_str(), align, true, 1);
            } else {
                closedPictureFont->draw(context, textRect, shown.c_str(), align, true, 2);
            }
        } else {
            closedFontOn();
            context->setFontColor(colour);
            if (twoLines) {
                drawStringAligned(context, upper, displayText2->c_str(), align);
                drawStringAligned(context, lower, shown.c_str(), align);
            } else {
                drawStringAligned(context, textRect, shown.c_str(), align);
            }
        }
    } else if (!(menuStyle & kTQMenuStriped)) {
        const char* fixed = hasText ? text.c_str() : "MENU";
        if (closedPictureFont) {
            closedPictureFont->draw(context, textRect, fixed, align, true, 0);
        } else {
            closedFontOn();
            context->setFontColor(fontColor);
            drawStringAligned(context, textRect, fixed, align);
        }
    }
    if (sideBitmap && !(menuStyle & kTQMenuNoSideBitmap)) {
        const CCoord w = CCoord(sideBitmap->getWidth());
        CRect r = (menuStyle & kTQMenuSideBitmapLeft) ? CRect{size.left, size.top, size.left + w, size.bottom}
                                                      : CRect{size.right - w, size.top, size.right, size.bottom};
        // The side picture holds two frames as high as the field, the upper for the closed menu
        // and the lower for the open one.
        sideBitmap->draw(context, r, CPoint{0, isOpen ? size.bottom - size.top : 0});
    }
}
