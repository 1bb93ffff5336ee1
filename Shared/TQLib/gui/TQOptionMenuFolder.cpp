// The folder and preset file menus: folder scans (flat and tree), filtered file names, file
// paths, the opening hook with the recent list, preselection of the preset in use, and preset
// stepping and random picks across the sub-menus.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/TQFileio.h"
#include "foundation/TQLIB.h"
#include "foundation/TQNameSort.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "plugin/TQPluginBase.h"

using namespace VSTGUI;

namespace {

// Sub-menus of tree scans: flat folder mode, numbered; and the custom folders of sample mode.
constexpr uint64_t kFolderSubMenuStyle = 0x3009;
constexpr uint64_t kCustomFolderSubMenuStyle = 0x2001119;

// The platform's system version, in the form 0xMMmp (0x1070 is 10.7).
uint32_t gSystemVersion = 0x1099;

// The match is case-sensitive, and a name equal to the tail counts as a match, so addEntries
// checks for a longer name itself before it cuts anything off.
bool endsWith(const std::string& name, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
}

int intPart(float v) { return std::isfinite(v) ? int(std::clamp(double(v), -2.0e9, 2.0e9)) : 0; }

// An empty folder stays empty; otherwise it would turn into "/" and a scan would read the root
// directory.
std::string withSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

uint32_t TQOptionMenu::systemVersion() { return gSystemVersion; }
// The version is one value shared by all menus. It takes effect at the next scan, because rows
// already added are not filtered again.
void TQOptionMenu::setSystemVersion(uint32_t version) { gSystemVersion = version; }

// ---- scans --------------------------------------------------------------------------------------

void TQOptionMenu::ScanFolder(const char* path, const char* ext, int id, bool full) {
    // An id of -1 keeps the present folderId. Any other id is stored even when the menu is not a
    // folder menu and the scan ends below.
    if (id != -1)
        folderId = id;
    if (!(menuStyle & kTQMenuFolder))
        return;
    std::string folder;
    // A full scan rebuilds the menu from its fixed rows up, and a null path rescans the folder
    // already held. The other mode keeps the existing rows and adds those of a second folder after
    // a null check.
    if (full) {
        if (path)
            folderPath = withSeparator(path);
        folder = folderPath;
        removeAllEntry();
        const bool brackets = (menuStyle & kTQMenuBrackets) != 0;
        const bool sample = (menuStyle & kTQMenuSampleMode) != 0;
        if (menuStyle & kTQMenuSelectFolder)
            addEntry(brackets ? "[Select Folder]" : "Select Folder", 0, false, nullptr, false);
        if (menuStyle & kTQMenuSavePreset)
            addEntry(brackets ? "[Save Preset]" : "Save Preset", 1, false, nullptr, false);
        if (menuStyle & kTQMenuLoadPreset) {
            // Sample mode wins over loadText here, whereas titleText wins over sample mode for the
            // title row below.
            std::string load = sample              ? (brackets ? "[Load Sample]" : "Load Sample")
                               : !loadText.empty() ? loadText
                               : brackets          ? "[Load Preset]"
                                                   : "Load Preset";
            addEntry(load.c_str(), 2, false, nullptr, false);
        }
        if (menuStyle & kTQMenuFolderTitle) {
            std::string title = !titleText.empty() ? titleText : sample ? "--Files--" : "--Presets--";
            addEntry(title.c_str(), 3, true, nullptr, false);
        }
    } else {
        if (!path)
            return;
        secondFolder = path;
        folder = secondFolder;
    }
    // The extension is kept because addEntries, later rescans and the stepping methods read it
    // from the member. It has to be set before addEntries runs.
    extension = ext ? ext : "";

    if (!(menuStyle & kTQMenuTree)) {
        std::vector<std::string> names;
        if (!folder.empty())
            TQ_ScanFolder(folder.c_str(), names, kTQFilesOnly);
        // Rows of a second folder are flagged as such, which is how getFilePath later knows which
        // of the two folders to put in front of the name.
        addEntries(names, ext, !full);
        return;
    }

    // A tree menu lists no files of its own. Each subfolder becomes a sub-menu that runs its own
    // full scan, and the rows here just lead to them.
    std::vector<TQDirHelper> folders;
    if (!folder.empty())
        TQ_ScanFolder(folder.c_str(), folders, kTQFoldersOnly);
    TQRegistry settings(TQLIB::getApplicationName());
    const long rowH = fontSize + rowSpaceAbove + rowSpaceBelow;
    const uint64_t inherited = menuStyle & (kTQMenuNoHoverFill | kTQMenuMarkCurrent | kTQMenuFitText);
    if (menuStyle & kTQMenuSampleMode) {
        // The four custom folders come before the scanned ones and get a row even when no path is
        // stored. The number n + 99 serves as both settings key suffix and folder id: n = 1 reads
        // "presetuserpath100" and scans with id 100.
        for (int n = 1; n <= 4; ++n) {
            const std::string name = "Custom Folder " + std::to_string(n);
            const std::string key = "presetuserpath" + std::to_string(n + 99);
            char value[1024] = "";
            // A key that is absent or holds an empty text counts as unset, and the sub-menu is
            // then scanned with a null path.
            const bool set = settings.getkeyvalue(key.c_str(), value, sizeof value) && value[0];
            auto* sub = new TQOptionMenu(size, this, getTag(), frame, nullptr,
                                         kCustomFolderSubMenuStyle | inherited | (menuStyle & kTQMenuNoExtension));
            sub->ScanFolder(set ? value : nullptr, ext, n + 99, true);
            setUpSubMenu(sub, rowH);
            addEntry(sub, name.c_str(), false);
        }
    }
    sortCaseInsensitiveFolders(folders);
    for (const TQDirHelper& d : folders) {
        if (!d.isFolder)
            continue;
        // The id of -1 passed with this path leaves the sub-menu's own folderId alone, unlike the
        // custom folders, which are numbered.
        const std::string subPath = withSeparator(d.dir) + d.name;
        auto* sub = new TQOptionMenu(
            size, this, getTag(), frame, nullptr,
            kFolderSubMenuStyle | inherited | (extension == "wav" ? uint64_t(kTQMenuNoExtension) : uint64_t(0)));
        sub->ScanFolder(subPath.c_str(), ext, -1, true);
        setUpSubMenu(sub, rowH);
        addEntry(sub, d.name.c_str(), d.flag);
    }
}

// Both kinds of sub-menu pass through here after their scan and before they are added, so they
// share this menu's font, list widths and scrollbar.
void TQOptionMenu::setUpSubMenu(TQOptionMenu* sub, long rowH) {
    // The sub-menu's list opens one row higher: its first row lies level with the hovered row.
    sub->listOffsetX = 0;
    sub->listOffsetY = int32_t(-rowH);
    sub->minListWidth = minListWidth;
    sub->maxListWidth = maxListWidth;
    sub->font = font;
    sub->fontSize = fontSize;
    sub->fontColor = fontColor;
    sub->scrollbarWidth = scrollbarWidth;
    sub->color = CColor{0, 0, 0, 0};
    copyGuiSetinngs(sub);
}

// The list is taken by value because it is sorted in place. Each call sorts just its own names, so
// the files of a second folder are not merged into the order of the first.
void TQOptionMenu::addEntries(std::vector<std::string> names, const char* ext, bool inSecondFolder) {
    if (names.empty())
        return;
    sortCaseInsensitive(names);
    const bool compressed = systemVersion() >= 0x1070;
    // Audio mode follows the member extension, not the ext argument. Such rows keep their full
    // file name, since one menu can mix several audio types.
    const bool audio = extension == "wav";
    // With ext "fxp", "Lead.fxp" has 8 characters, and 8 - 3 - 1 = 4 of them are kept, giving
    // "Lead". A name no longer than the extension is skipped, which also keeps that subtraction
    // from wrapping around.
    const std::size_t extLength = ext ? std::strlen(ext) : 0;
    for (const std::string& name : names) {
        if (audio) {
            bool keep = false;
            for (const char* tail : {"wav", "WAV", "aif", "AIF", "aiff", "AIFF"})
                keep = keep || endsWith(name, tail);
            // The compressed formats are listed only from system version 0x1070 on; below that
            // their files are left out of the menu.
            if (compressed)
                for (const char* tail : {"m4a", "M4A", "mp3", "MP3"})
                    keep = keep || endsWith(name, tail);
            if (keep)
                addEntry(name.c_str(), -1, false, nullptr, inSecondFolder);
        } else if (!ext) {
            addEntry(name.c_str(), -1, false, nullptr, inSecondFolder);
        } else if (name.size() > extLength && endsWith(name, ext)) {
            // The extension and the character before it (the dot) are cut off.
            const std::string shown = name.substr(0, name.size() - extLength - 1);
            addEntry(shown.c_str(), -1, false, nullptr, inSecondFolder);
        }
    }
}

// ---- paths and names ----------------------------------------------------------------------------

bool TQOptionMenu::getFilePath(std::string& out, const char* ext) {
    if (!(menuStyle & kTQMenuFolder))
        return false;
    std::string path;
    // The sources are tried in order: a dropped file, then the file chosen in a tree, then the row
    // that value points at. The text "none" in chosenPath means that nothing has been chosen yet.
    // On failure, out is left unchanged.
    if (!droppedPath.empty()) {
        path = droppedPath;
    } else if ((menuStyle & kTQMenuTree) && chosenPath != "none") {
        path = chosenPath;
    } else {
        const TQOptionMenuEntryInfo* entry = getEntry(intPart(value));
        if (!entry)
            return false;
        const std::string& folder = entry->inSecondFolder && !secondFolder.empty() ? secondFolder : folderPath;
        path = withSeparator(folder) + entry->text;
        // The extension cut off for display is put back here. For "wav", a name that already has
        // some extension is kept, so "Kick.aif" stays as it is while "Kick" becomes "Kick.wav".
        if (ext && *ext && !hasExtension(path.c_str(), ext) &&
            !(std::strcmp(ext, "wav") == 0 && hasExtension(path.c_str())))
            path += std::string(".") + ext;
    }
    // The limit applies to all three sources, including a dropped or chosen path.
    if (path.size() > kMaxPathLength)
        return false;
    out = path;
    return true;
}

bool TQOptionMenu::getFilePath(char* out, std::size_t capacity, const char* ext) {
    std::string path;
    // The capacity must include the terminating zero: a path of 10 characters needs 11. If it does
    // not fit, nothing is written, so the caller never gets a shortened path.
    if (!out || !getFilePath(path, ext) || path.size() + 1 > capacity)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

bool TQOptionMenu::getFileName(std::string& out) {
    if (!(menuStyle & kTQMenuFolder))
        return false;
    // In a tree the name comes from chosenName, which the stepping methods set together with
    // chosenPath. Otherwise it is the text of the current row.
    if ((menuStyle & kTQMenuTree) && chosenPath != "none") {
        out = chosenName;
        return true;
    }
    return getEntry(intPart(value), out);
}

// Points the menu at the folder of a given file and selects that file's row. True means that the
// path was usable and the folder was scanned, not that the file was found.
bool TQOptionMenu::doPathCheck(const char* filePath, const char* ext) {
    if (!filePath || std::strlen(filePath) > kMaxPathLength)
        return false;
    const std::string file = filePath;
    const std::size_t slash = file.find_last_of("/\\");
    // The separator stays on the folder. A path without one, or with its only one at position 0,
    // gives an empty folder, and then no directory is read.
    const std::string folder = slash != std::string::npos && slash >= 1 ? file.substr(0, slash + 1) : std::string();
    ScanFolder(folder.c_str(), ext, -1, true);
    // Row 0 is set first, so it remains the selection when the file has no row.
    setValue(0.0f);
    const int index = getIndex(getFileNameWithoutExtension(file).c_str());
    if (index >= 0)
        setValue(float(index));
    return true;
}

// ---- opening ------------------------------------------------------------------------------------

bool TQOptionMenu::prepareMenu() {
    // The recent list is fetched anew at each opening, so its rows reflect the list as it stands
    // at that moment.
    if (menuStyle & kTQMenuRecentList) {
        removeAllEntry();
        std::vector<std::string> recent;
        getTQRecentList(recentListName.c_str(), &recent, recentListMax);
        for (std::size_t i = 0; i < recent.size(); ++i)
            addEntry(recent[i].c_str(), int(i), false, nullptr, false);
    }
    if (rescanOnOpen) {
        // ScanFolder assigns folderPath and extension while it still reads its arguments. Local
        // copies keep those pointers valid throughout the scan.
        const std::string folder = folderPath;
        const std::string ext = extension;
        ScanFolder(folder.c_str(), ext.c_str(), -1, true);
    }
    // The callback runs last and sees the finished rows. Its result becomes the return value, and
    // without a callback the result is true.
    return !prepareCallBack || prepareCallBack(this, prepareUserData);
}

// Marks the row of the preset the plugin has in use, both here and in the sub-menu that holds it.
// When the plugin gives no usable position, the existing marks stay.
void TQOptionMenu::preselect() {
    if (folderId != 0 || !has(kTQMenuFolder | kTQMenuMarkCurrent) || !frame)
        return;
    auto* plugin = dynamic_cast<TQPluginBase*>(frame->effect);
    int folder = -1, file = -1;
    if (!plugin || !plugin->getCurrentFolderAndPath(folder, file))
        return;
    // The plugin counts folders without the fixed rows. With a first valid index of 4, folder 2 is
    // entry 6.
    const int a = getFirstValidIndex() + folder;
    if (folder < 0 || a >= nbEntries)
        return;
    if (TQOptionMenu* sub = entries[a].subMenu) {
        // The mark in the sub-menu left behind is cleared while markedIndex still names it, so
        // this must come before markedIndex is overwritten.
        if (validIndex(markedIndex) && markedIndex != a && entries[markedIndex].subMenu)
            entries[markedIndex].subMenu->markedIndex = -1;
        sub->markedIndex = file;
    }
    markedIndex = a;
}

// ---- stepping -----------------------------------------------------------------------------------

bool TQOptionMenu::hasRows(const TQOptionMenu* sub) const {
    // A sample-mode folder always holds its two leading rows.
    return sub && sub->nbEntries > ((sub->menuStyle & kTQMenuSampleMode) ? 2 : 0);
}

// Finds the displayed name in the sub-menus, moves one row up or down, crosses into a neighbouring
// folder at the ends, then stores the file reached and notifies the listener. The candidate may be
// -1 or equal to the row count, which means a step past the first or last row.
void TQOptionMenu::changePreset(bool next) {
    const int d = next ? 1 : -1;
    const std::string N = displayText ? *displayText : std::string();
    const bool nHasExtension = hasExtension(N.c_str());
    int folderEntry = -1;
    int candidate = 0;

    // 1. The current entries of the sub-menus, then the rows of N in each (later ones win).
    bool inLast = false;
    // The same file name can occur in several folders. A match in the sub-menu used by the
    // previous step ends the search, so stepping continues in that folder.
    for (int i = 0; i < nbEntries && !inLast; ++i) {
        TQOptionMenu* S = entries[i].subMenu;
        if (!S || !S->validIndex(S->currentIndex))
            continue;
        std::string t = S->entries[S->currentIndex].text;
        // The texts are compared without extension when the displayed name has none; otherwise
        // audio rows, which keep theirs, would not match.
        if (!nHasExtension && hasExtension(t.c_str()))
            t = getFileNameWithoutExtension(t);
        if (t == N) {
            folderEntry = i;
            candidate = S->currentIndex + d;
            inLast = S == lastSubMenu;
        }
    }
    // Without a match in the last used sub-menu, all sub-menus are searched by bare name, and a
    // hit here replaces one found above.
    if (!inLast) {
        const std::string bare = getFileNameWithoutExtension(N);
        for (int i = 0; i < nbEntries; ++i) {
            TQOptionMenu* S = entries[i].subMenu;
            if (!S)
                continue;
            const int row = S->getIndexNoExtension(bare.c_str());
            if (row >= 0) {
                folderEntry = i;
                candidate = row + d;
            }
        }
    }
    // 2. A sub-menu that holds N exactly.
    if (folderEntry < 0 && N != "Empty" && nbEntries > 0) {
        // This runs only when both searches failed, and here the first match wins.
        for (int i = 0; i < nbEntries && folderEntry < 0; ++i)
            if (TQOptionMenu* S = entries[i].subMenu; S && S->getIndex(N.c_str()) >= 0) {
                folderEntry = i;
                candidate = S->getIndex(N.c_str()) + d;
            }
    }
    TQOptionMenu* folder = folderEntry >= 0 ? entries[folderEntry].subMenu : nullptr;
    // Rows 0 and 1 are the leading rows of a sample folder and not files. Going back from row 2
    // gives 1, which becomes -1 and so leads to the previous folder; going forward lands on row 2.
    if (folder && (folder->menuStyle & kTQMenuSampleMode) && (candidate == 0 || candidate == 1))
        candidate = next ? 2 : -1;

    // 3. Across folders.
    int row = -1;
    if (folder) {
        const int count = folder->nbEntries;
        if (candidate == -1) {
            // Backwards, folders without files are skipped. If none is left before this one, the
            // search wraps to the end of the menu, and the last row of the folder found is taken.
            int j = folderEntry - 1;
            while (j >= 0 && !hasRows(entries[j].subMenu))
                --j;
            if (j < 0)  // from the last entry backwards
                for (j = nbEntries - 1; j >= 0 && entries[j].subMenu && !hasRows(entries[j].subMenu); --j) {}
            if (j >= 0 && entries[j].subMenu) {
                folderEntry = j;
                folder = entries[j].subMenu;
                row = folder->nbEntries - 1;
            } else {
                folder = nullptr;
            }
        } else if (candidate == count) {
            // Forwards there is no wrap here. Running off the end clears folder, and step 5 then
            // picks the first folder with files, which closes the circle.
            int j = folderEntry + 1;
            while (j < nbEntries && entries[j].subMenu && !hasRows(entries[j].subMenu))
                ++j;
            if (j < nbEntries && entries[j].subMenu) {
                folderEntry = j;
                folder = entries[j].subMenu;
                row = (folder->menuStyle & kTQMenuSampleMode) ? 2 : 0;
            } else {
                folder = nullptr;
            }
        } else if (candidate >= 0 && candidate < count) {
            row = candidate;
        } else {
            folder = nullptr;
        }
    }

    // 5. The first file of the first folder with files; a flat menu steps its own rows.
    if (!folder) {
        // This also serves a displayed name that was found nowhere, in either direction.
        for (int i = 0; i < nbEntries && !folder; ++i)
            if (hasRows(entries[i].subMenu)) {
                folderEntry = i;
                folder = entries[i].subMenu;
                row = (folder->menuStyle & kTQMenuSampleMode) ? 2 : 0;
            }
        if (!folder) {
            // A tree without files, or an empty menu, has nothing to step to, so the listener is
            // not called.
            if (menuStyle & kTQMenuTree || nbEntries == 0)
                return;
            const int L = getFirstValidIndex();
            // With first valid row 2 and 6 entries, stepping on from row 5 gives 6 and wraps to 2,
            // and stepping back from 2 gives 1 and wraps to 5. The fixed rows are never reached
            // this way.
            int r = getIndex(N.c_str()) + d;
            if (r >= nbEntries)
                r = L;
            if (r < L)
                r = next ? L : nbEntries - 1;
            setValue(float(r));
            std::string path;
            if (getFilePath(path, extension.c_str())) {
                chosenPath = path;
                chosenName = getFileNameWithoutExtension(path);
            }
            notifyListener(this);
            return;
        }
    }
    // The row must be set before getFilePath is called on the folder below, because that method
    // builds the path from the folder's current value.
    folder->setValue(float(row));

    // 6. Marks.
    if (menuStyle & kTQMenuMarkCurrent) {
        // All sub-menus are cleared first, so that one file row at most carries the mark after the
        // step.
        for (int i = 0; i < nbEntries; ++i)
            if (entries[i].subMenu)
                entries[i].subMenu->markedIndex = -1;
        markedIndex = folderEntry;
        folder->markedIndex = row;
    }
    // 7. The file reached.
    std::string path;
    if (!folder->getFilePath(path, extension.c_str()))
        return;
    // Remembered for the next step, where a match in this sub-menu takes precedence over files of
    // the same name elsewhere.
    lastSubMenu = folder;
    chosenPath = path;
    chosenName = getFileNameWithoutExtension(path);
    // In a tree, getFilePath takes the file from chosenPath, so value does not tell the listener
    // which row was reached.
    value = 5.0f;
    notifyListener(this);
}

void TQOptionMenu::changePresetRandom(int folderIndex, bool notify) {
    // A connected randomFolderSource overrides the argument. A negative number means a folder
    // picked at random, and a number past the end falls back to the last entry after the first
    // that has a sub-menu.
    const int f = randomFolderSource ? intPart(*randomFolderSource) : folderIndex;
    if (nbEntries == 0)
        return;
    TQOptionMenu* folder = nullptr;
    if (f >= 0) {
        if (f >= nbEntries) {
            for (int i = nbEntries - 1; i >= 1 && !folder; --i)
                folder = entries[i].subMenu;
        } else {
            folder = entries[f].subMenu;
        }
    } else {
        // Only folders with at least two rows take part. Each is equally likely whatever its size,
        // so files in small folders come up more often.
        std::vector<TQOptionMenu*> candidates;
        for (int i = 0; i < nbEntries; ++i)
            if (entries[i].subMenu && entries[i].subMenu->nbEntries >= 2)
                candidates.push_back(entries[i].subMenu);
        if (candidates.empty())
            return;
        folder = candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(random)];
    }
    if (!folder || folder->nbEntries == 0)
        return;
    // The bounds are inclusive, hence the - 1. The draw may return the row already in use.
    const int r = std::uniform_int_distribution<int>(0, folder->nbEntries - 1)(random);
    std::string current;
    // The path fetched here is only a test: if the folder's current selection gives none, the pick
    // is dropped and nothing changes.
    if (!folder->getFilePath(current, extension.c_str()))
        return;
    std::string path = withSeparator(folder->folderPath) + folder->entries[r].text;
    // A row text without a dot gets the extension, so "Lead" with "fxp" becomes "Lead.fxp"; audio
    // rows already carry theirs.
    if (folder->entries[r].text.find('.') == std::string::npos)
        path += "." + extension;
    if (path.size() > kMaxPathLength)
        return;
    // The members are written only after all checks have passed, so an early return leaves the
    // previous choice complete.
    value = float(r);
    chosenName = folder->entries[r].text;
    chosenPath = path;
    if (notify) {
        // When notifying, the drawn row is replaced by the first valid index before the listener
        // is called; the file itself is in chosenPath and chosenName.
        value = float(getFirstValidIndex());
        if (listener)
            listener->valueChanged(this);
    }
}
