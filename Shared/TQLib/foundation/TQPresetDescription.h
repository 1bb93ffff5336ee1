#pragma once
// A preset's metadata and the description block that follows the header of a described preset file.
#include <cstddef>
#include <cstdint>
#include <string>

class TQChunk;

class TQPresetDescription {
public:
    static constexpr int32_t kBlockVersion = 11003;

    TQPresetDescription() = default;

    // Appends the current block (or counts its cells in a counting pass).
    void addToChunk(TQChunk& chunk);
    // Reads a block at the chunk's read position; older layouts are read by their version cell.
    // Unless keepCase, author and tags are raised to upper case.
    void getFromChunk(TQChunk& chunk, bool keepCase);

    // Path of the preset without extension: the setting "presetpath0", the folder, the file name.
    std::string& createFilePathWithoutExtension(std::string& out) const;
    std::string& createFilePathWithoutExtensioniOSUser(std::string& out) const;
    std::string& createFilePathWithoutExtensioniOSUserSave(std::string& out) const;
    // Full path with the extension (added unless present); true when the file opens for reading.
    bool getFinalPath(std::string& out, const char* ext) const;

    bool matchFolderAndName(const TQPresetDescription* other) const;
    size_t getMemorySize() const;

    std::string name = "name";
    std::string fileName = "name";
    std::string folder = "path";
    std::string author = "author";
    std::string info = "info";
    std::string tag1, tag2, tag3, tag4;
    int32_t rating = 0;
    int32_t index = 0;
    // The whole path of the file the record was read from; empty for a record that was not read
    // from a preset file. Saves of the record go there (TQPresetStorage::fileOf).
    std::string sourceFile;

private:
    std::string& buildPath(std::string& out, const char* settingKey) const;
};
