#pragma once
// The catalogue of the rompler files (".tqr") of one library folder, which a setting names: each file
// is listed by name and category (the sub-folder it lies in, "none" directly in the folder), loaded on
// first request and shared between its users by reference counts.
//
// One thread (the editor's) uses a library and its romplers. A rompler a voice may still play is
// released with deleteNow false: it waits in the release list until cleanup(), which runs when no
// voice uses the listed romplers. The destructor deletes neither referenced romplers nor those of the
// release list.
#include <cstdint>
#include <string>
#include <vector>

class TQRompler;

class TQRomplerLibrary {
public:
    struct Entry {
        std::string name;      // the file name without extension
        std::string category;  // the sub-folder's name, or "none"
        TQRompler* instance = nullptr;
        int32_t refCount = 0;
    };

    explicit TQRomplerLibrary(const char* settingsKey) : settingsKey(settingsKey != nullptr ? settingsKey : "") {}
    virtual ~TQRomplerLibrary() = default;
    TQRomplerLibrary(const TQRomplerLibrary&) = delete;
    TQRomplerLibrary& operator=(const TQRomplerLibrary&) = delete;

    // Rebuilds the catalogue from the folder the setting names (one level of sub-folders, then the
    // folder itself, each in directory order). Without force nothing happens while the setting is
    // the one of the last scan. Entries in use are kept with their romplers and counts.
    void scanLibrary(bool force);

    // The first entry of that name (exact) or of that rompler; null when none.
    Entry* findRomplByName(const char* name);
    Entry* findRomplByInstance(TQRompler* rompler);

    // Releases current (when listed) and hands back the rompler called name, loading it on first
    // request; null when no entry has that name. The same entry for both: current unchanged. A
    // rompler whose last reference goes is deleted at once with deleteNow, else put in the release
    // list.
    TQRompler* exchange(TQRompler* current, const char* name, bool deleteNow);
    // Drops one reference; the last one deletes the rompler. Nothing for null or an unlisted rompler.
    void removeRef(TQRompler* rompler);
    // Deletes the romplers of the release list.
    void cleanup();

    const std::vector<Entry>& getEntries() const { return entries; }
    const std::vector<TQRompler*>& getReleaseList() const { return releaseList; }
    const std::string& getLibraryFolder() const { return libraryFolder; }

private:
    // The path of an entry's file.
    std::string pathOf(const Entry& entry) const;
    // Adds an entry for every rompler file directly in folder.
    void addFiles(const std::string& folder, const std::string& category);

    std::string settingsKey;
    std::string libraryFolder;
    std::vector<Entry> entries;
    std::vector<TQRompler*> releaseList;
    std::string lastScannedFolder;
};
