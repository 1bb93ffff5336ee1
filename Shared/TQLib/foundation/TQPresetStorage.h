#pragma once
// In-memory preset database of the tagged preset browser: the descriptions of the presets below
// the preset root, the tag and author lists with the presets that carry each entry, the
// browser's result list and a MIDI program list. Filled from the preset folders or from the
// database file "db.tq" in the preset root.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/TQMidiPrgList.h"
#include "foundation/TQPresetDescription.h"

struct TQTagEntry {
    std::string name;
    std::vector<uint32_t> presets;  // description indices
    bool selected = false;
};

class TQPresetStorage;

// Byte order of two texts: bytes compared as unsigned values over the shorter length, then the
// shorter text first. No case folding, no locale.
bool TQByteOrderLess(const std::string& a, const std::string& b);

// Orders description indices by the descriptions' names in byte order.
class TQPresetNameOrder {
public:
    explicit TQPresetNameOrder(const TQPresetStorage& s) : storage(&s) {}
    bool operator()(unsigned a, unsigned b) const;

private:
    const TQPresetStorage* storage;
};

class TQPresetStorage {
public:
    static constexpr int32_t kDatabaseFormat = 1;
    static constexpr int32_t kRecordMarker = 54398725;
    static constexpr int32_t kEndMarker = 646464353;

    TQPresetStorage() = default;
    TQPresetStorage(const TQPresetStorage&) = delete;
    TQPresetStorage& operator=(const TQPresetStorage&) = delete;

    // Adds a description for every preset file below the preset root, then the tag and author
    // lists, and replaces the result list with every description sorted by name.
    void readDirect();
    // Writes "db.tq" into the preset root (through a temporary file). Files of a foreign kind are
    // left out and named together in one message. False when the file could not be written.
    bool createDatabaseFile();
    // Adds the records of "db.tq", then builds the tag lists (also when the file is missing).
    // A damaged database adds nothing; false then, and when the file is missing or foreign.
    bool readDatabaseFile();
    // Rewrites desc's preset file (fileOf) with desc's block, keeping the header's tempo and sample
    // rate and the body. Refuses descriptions whose file is not known, files that are not regular
    // files (a pipe or a device is never opened) and compressed presets. On failure *reason (when
    // given) tells why: the system's reason, or what is wrong with the file.
    bool updatePreset(TQPresetDescription* desc, std::string* reason = nullptr);
    // The file of desc's preset: the file the record was read from; for a record that was not
    // read from a file, its path below the preset root with the extension. Empty when it is not
    // known: a record with the placeholder file name, or no preset root that is a whole path (a
    // path relative to the working folder would name some other file).
    std::string fileOf(const TQPresetDescription& desc) const;

    // Appends a copy of desc; `current` keeps pointing at the same record when the array grows.
    void addPreset(TQPresetDescription* desc);
    void buildTagLists();
    bool addTagToList(unsigned index, const char* tag, bool sort);
    bool addTagToAuthorList(unsigned index, const char* author);
    bool removeTagPreset(TQPresetDescription* desc, std::string& tag);
    bool removeAuthorPreset(TQPresetDescription* desc);

    uint32_t descriptionCount() const { return static_cast<uint32_t>(descriptions.size()); }
    uint32_t tagCount() const { return static_cast<uint32_t>(tags.size()); }
    uint32_t authorCount() const { return static_cast<uint32_t>(authors.size()); }
    // False while `current` points at the storage's own placeholder record.
    bool hasCurrent() const { return current != &noneEdited; }
    void clearCurrent() { current = &noneEdited; }

    // "<presetpath0>/" (no "/" added to an empty root).
    static std::string getPresetRoot();

    std::vector<TQPresetDescription> descriptions;  // element i has index i
    std::vector<TQTagEntry> tags;
    std::vector<TQTagEntry> authors;
    TQMidiPrgList midiPrograms;
    std::vector<uint32_t> result;
    int32_t selectedPosition = -1;  // position in result, -1 none
    bool resultChanged = false;     // set whenever a new result is taken
    // The description being edited; the storage's own placeholder record when there is none, so
    // it can always be read.
    TQPresetDescription* current = &noneEdited;
    // When set, readDirect only takes files whose name (with extension) is in the list.
    const std::vector<std::string>* fileFilter = nullptr;
    const char* extension = "tqpe";
    bool keepCase = false;

private:
    TQPresetDescription noneEdited;
    static bool removeFromList(std::vector<TQTagEntry>& list, const std::string& name, uint32_t index);
};
