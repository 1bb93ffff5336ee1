/*
 * Lists the rompler files of a folder and shares loaded romplers between users by counting
 * references. A scan only collects names; exchange loads a file on first request and releases the
 * previous rompler in the same call. Entry pointers from the find methods hold only until the next
 * scan rebuilds the list.
 */
#include "samples/TQRomplerLibrary.h"

#include <cstring>

#include "foundation/TQFileio.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"
#include "samples/TQRompler.h"

namespace {

// Rompler files: names of at least 3 characters ending in the last two letters of ".tqr".
bool isRomplerFile(const std::string& name) { return name.size() >= 3 && name.compare(name.size() - 2, 2, "qr") == 0; }

}  // namespace

void TQRomplerLibrary::addFiles(const std::string& folder, const std::string& category) {
    std::vector<std::string> files;
    TQ_ScanFolder(folder.c_str(), files, kTQFilesOnly);
    for (const std::string& file : files)
        if (isRomplerFile(file))
            entries.push_back({getFileNameWithoutExtension(file), category, nullptr, 0});
}

void TQRomplerLibrary::scanLibrary(bool force) {
    // These copies carry the instance pointers and counts past the clearing of the list.
    std::vector<Entry> inUse;
    for (const Entry& entry : entries)
        if (entry.refCount != 0)
            inUse.push_back(entry);

    std::string folder;
    char value[4096];
    if (getkeyvalue(settingsKey.c_str(), value, sizeof value))
        folder = value;
    // Done before the comparison, so that a setting with and without the closing slash counts as
    // the same folder.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (!force && folder == lastScannedFolder)
        return;

    entries.clear();
    libraryFolder = folder;
    std::vector<std::string> categories;
    TQ_ScanFolder(folder.c_str(), categories, kTQFoldersOnly);
    for (const std::string& category : categories)
        addFiles(folder + category + "/", category);
    // Comes last, so a search by name finds a file in a sub-folder before one of the same name
    // here.
    addFiles(folder, "none");
    lastScannedFolder = folder;

    // An entry in use takes the place of its fresh twin (same name and category); otherwise it is
    // listed after the fresh entries.
    for (const Entry& kept : inUse) {
        Entry* twin = nullptr;
        // An entry that already took over a kept rompler has an instance and is no longer a twin;
        // overwriting it would lose that rompler and its count.
        for (Entry& entry : entries)
            if (entry.instance == nullptr && entry.name == kept.name && entry.category == kept.category) {
                twin = &entry;
                break;
            }
        if (twin != nullptr)
            *twin = kept;
        else
            entries.push_back(kept);
    }
}

TQRomplerLibrary::Entry* TQRomplerLibrary::findRomplByName(const char* name) {
    if (name == nullptr)
        return nullptr;
    for (Entry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

TQRomplerLibrary::Entry* TQRomplerLibrary::findRomplByInstance(TQRompler* rompler) {
    if (rompler == nullptr)
        return nullptr;
    for (Entry& entry : entries)
        if (entry.instance == rompler)
            return &entry;
    return nullptr;
}

std::string TQRomplerLibrary::pathOf(const Entry& entry) const {
    std::string path = libraryFolder;
    if (entry.category != "none")
        path += entry.category;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + entry.name + ".tqr";
}

TQRompler* TQRomplerLibrary::exchange(TQRompler* current, const char* name, bool deleteNow) {
    Entry* from = findRomplByInstance(current);
    Entry* to = findRomplByName(name);
    if (from == to)
        return current;
    if (from != nullptr) {
        if (--from->refCount <= 0) {
            from->refCount = 0;
            if (deleteNow)
                delete from->instance;
            else
                releaseList.push_back(from->instance);
            // With the instance gone, the next request loads the file anew, even while the old
            // rompler still waits in the release list.
            from->instance = nullptr;
        }
    }
    if (to == nullptr)
        return nullptr;
    if (to->instance != nullptr) {
        ++to->refCount;
        return to->instance;
    }
    auto* rompler = new TQRompler;
    to->instance = rompler;
    // A file that fails to load still gives a counted rompler, without zones.
    rompler->loadTQRom(pathOf(*to).c_str());
    to->refCount = 1;
    return rompler;
}

void TQRomplerLibrary::removeRef(TQRompler* rompler) {
    Entry* entry = findRomplByInstance(rompler);
    if (entry == nullptr)
        return;
    // This path does not use the release list, so the last reference may be dropped only when no
    // voice still plays the rompler.
    if (--entry->refCount <= 0) {
        entry->refCount = 0;
        delete entry->instance;
        entry->instance = nullptr;
    }
}

void TQRomplerLibrary::cleanup() {
    for (TQRompler* rompler : releaseList)
        delete rompler;
    // Emptied so that the next cleanup does not delete the same romplers again.
    releaseList.clear();
}
