/*
 * Converts a preset's metadata to and from the cells of a chunk, and builds the preset's file path
 * from a stored setting, the folder and the file name. addToChunk and getFromChunk must keep the
 * same field order, since the block carries no field names, just a leading version that tells the
 * reader which fields exist. The three public path builders differ only in the setting key they
 * hand to buildPath.
 */
#include "foundation/TQPresetDescription.h"

#include <cstring>
#include <vector>

#include "foundation/TQChunk.h"
#include "foundation/TQFileio.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"

namespace {

void upperAscii(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
}

// A stored string ends at its first zero byte.
void readString(TQChunk& chunk, std::string& out) {
    std::string s;
    chunk.getString(s);
    if (size_t z = s.find('\0'); z != std::string::npos)
        s.resize(z);
    out = std::move(s);
}

void appendSlashUnlessThere(std::string& s) {
    if (!s.empty() && s.back() != '/')
        s += '/';
}

}  // namespace

void TQPresetDescription::addToChunk(TQChunk& chunk) {
    chunk.addInt(kBlockVersion);
    chunk.addString(author.c_str());
    chunk.addString(tag1.c_str());
    chunk.addString(tag2.c_str());
    chunk.addString(tag3.c_str());
    chunk.addString(tag4.c_str());
    chunk.addInt(rating);
    chunk.addString(folder.c_str());
}

void TQPresetDescription::getFromChunk(TQChunk& chunk, bool keepCase) {
    int v = chunk.getInt();
    // The version decides which optional fields are read, and a wrong choice shifts every later
    // read. A block of 11000 has a name, three tags and no folder, so tag4 becomes "Untagged";
    // 11001 adds the stored tag4, 11002 drops the name, and 11003 adds the folder after the
    // rating.
    if (v < 11002)
        readString(chunk, name);
    readString(chunk, author);
    readString(chunk, tag1);
    readString(chunk, tag2);
    readString(chunk, tag3);
    if (v < 11001)
        tag4 = "Untagged";
    else
        readString(chunk, tag4);
    rating = chunk.getInt();
    if (v >= 11003)
        readString(chunk, folder);
    if (!keepCase) {
        upperAscii(author);
        upperAscii(tag1);
        upperAscii(tag2);
        upperAscii(tag3);
        upperAscii(tag4);
    }
}

std::string& TQPresetDescription::buildPath(std::string& out, const char* settingKey) const {
    std::vector<char> value(4096, '\0');
    out.clear();
    if (getkeyvalue(settingKey, value.data(), value.size()))
        out = value.data();
    appendSlashUnlessThere(out);
    out += folder;
    // With an empty folder the root's own slash is still last, so none is doubled. The setting
    // "/p", folder "Bass" and file "Deep" give "/p/Bass/Deep".
    if (out.empty() || out.back() != '/')
        out += '/';
    out += fileName;
    return out;
}

std::string& TQPresetDescription::createFilePathWithoutExtension(std::string& out) const {
    return buildPath(out, "presetpath0");
}

std::string& TQPresetDescription::createFilePathWithoutExtensioniOSUser(std::string& out) const {
    return buildPath(out, "presetuserpath0");
}

std::string& TQPresetDescription::createFilePathWithoutExtensioniOSUserSave(std::string& out) const {
    return buildPath(out, "presetsavepath0");
}

bool TQPresetDescription::getFinalPath(std::string& out, const char* ext) const {
    createFilePathWithoutExtension(out);
    // A null or empty ext leaves the path as built.
    if (ext && *ext && !compareextension(out.c_str(), ext)) {
        out += '.';
        out += ext;
    }
    TQFileio io;
    return out.size() >= 2 && io.testFileForOpenRead(out.c_str());
}

bool TQPresetDescription::matchFolderAndName(const TQPresetDescription* other) const {
    return other && fileName == other->fileName && folder == other->folder;
}

size_t TQPresetDescription::getMemorySize() const {
    return sizeof(*this) + author.size() + tag1.size() + tag2.size() + tag3.size() + tag4.size() + folder.size();
}
