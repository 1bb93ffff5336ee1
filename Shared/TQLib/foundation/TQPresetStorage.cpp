/*
 * Fills the in-memory preset records by scanning the folders below the preset root or by loading
 * db.tq, and writes a single record back to its preset file. Both ways of filling pass through
 * addPreset, which gives each record its index, and then buildTagLists, which files the indices
 * under tags and authors. Those indices are positions in `descriptions`, so its elements must keep
 * their places. createDatabaseFile reads the preset files anew and does not use the records in
 * memory. Records loaded from db.tq carry no file name, so fileOf has no path for them and
 * updatePreset refuses them.
 */
#include "foundation/TQPresetStorage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "foundation/TQChunk.h"
#include "foundation/TQChunkFiles.h"
#include "foundation/TQFileio.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"

namespace {

constexpr size_t kMaxNamesInMessage = 20;

bool isCompressed(uint32_t magic) {
    return magic == kTQChunkMagicCompressed || magic == kTQChunkMagicCompressedDescription;
}

// Reads a whole file into the chunk without a message. The accepted magic; 0 for a file of
// another kind (or one too short for a header); -1 when the file cannot be opened.
long loadKind(TQChunk& chunk, const std::string& path) {
    if (chunk.LoadFromFile(path.c_str(), true))
        return static_cast<long>(chunk.magic);
    // A failed load does not tell a foreign file from one that cannot be opened, so a plain open
    // decides. createDatabaseFile reports the first kind and skips the second silently.
    std::FILE* f = tqchunkfile::openRegularForRead(path.c_str());
    if (!f)
        return -1;
    std::fclose(f);
    return 0;
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A string element; the text ends at its first zero byte.
bool readText(TQChunk& chunk, std::string& out) {
    out.clear();
    if (!chunk.getString(out))
        return false;
    out.resize(std::strlen(out.c_str()));
    return true;
}

// One of "Grob", "Nice", "Komisch", "Fett", drawn from the library's shared generator.
const char* randomWord() {
    static const char* const kWords[] = {"Grob", "Nice", "Komisch", "Fett"};
    const float v = TQLIB::getRandStartValue();
    // The product is cut to a whole number: 0.5 gives 1.65 and so "Nice", 0.95 gives 3.135 and so
    // "Fett". The clamp keeps a result such as 4 inside the four words.
    int i = static_cast<int>(static_cast<double>(v) * 3.3);
    i = std::clamp(i, 0, 3);
    return kWords[i];
}

// The path as a whole path: a relative one is resolved from the working folder now (links and
// ".." as the system follows them), so that it keeps naming the same file.
std::string wholePath(const std::string& path) {
    // An absolute path is returned as it is, with its links unresolved. A failure further down
    // gives an empty string, which fileOf treats as no source file.
    if (!path.empty() && path[0] == '/')
        return path;
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(path, ec);
    if (ec)
        return std::string();
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(whole, ec);
    return ec ? std::string() : resolved.string();
}

std::vector<std::string> scan(const std::string& folder, TQFolderTypes type) {
    std::vector<std::string> names;
    if (!folder.empty())
        TQ_ScanFolder(folder.c_str(), names, type);
    return names;
}

}  // namespace

bool TQByteOrderLess(const std::string& x, const std::string& y) {
    const size_t n = std::min(x.size(), y.size());
    const int c = n ? std::memcmp(x.data(), y.data(), n) : 0;
    return c != 0 ? c < 0 : x.size() < y.size();
}

bool TQPresetNameOrder::operator()(unsigned a, unsigned b) const {
    return TQByteOrderLess(storage->descriptions[a].name, storage->descriptions[b].name);
}

std::string TQPresetStorage::getPresetRoot() {
    char value[4096] = {0};
    if (!getkeyvalue("presetpath0", value, sizeof value))
        value[0] = 0;
    std::string root = value;
    if (!root.empty() && root.back() != '/')
        root += '/';
    return root;
}

void TQPresetStorage::readDirect() {
    const std::string root = getPresetRoot();
    // Files lying in the root itself, db.tq among them, are not visited. With no root set, scan
    // returns an empty list and no record is added.
    for (const std::string& folder : scan(root, kTQFoldersOnly)) {
        const std::string folderPath = root + folder + "/";
        for (const std::string& f : scan(folderPath, kTQFilesOnly)) {
            if (fileFilter && std::find(fileFilter->begin(), fileFilter->end(), f) == fileFilter->end())
                continue;
            const std::string path = folderPath + f;
            // A pipe, socket or device in a bank folder is no preset: opening one could wait for ever.
            if (!compareextension(path.c_str(), extension) || !tqchunkfile::isRegularPath(path.c_str()))
                continue;
            TQChunk chunk;
            const long kind = loadKind(chunk, path);
            TQPresetDescription desc;
            // Compressed files, foreign files and files that cannot be opened match neither branch
            // and keep the default metadata, so they are still listed under their file name.
            if (kind == kTQChunkMagicPlain) {
                desc.author = "NOAUTHOR";
                desc.tag1 = desc.tag2 = desc.tag3 = desc.tag4 = "UNTAGGED";
            } else if (kind == kTQChunkMagicDescription) {
                desc.getFromChunk(chunk, keepCase);
                if (chunk.readError())
                    desc = TQPresetDescription();  // a damaged block counts as none
            }
            // These fields are set after the block is read, because getFromChunk may have filled
            // folder and name from the file; the place where the file lies now wins over what it
            // stores.
            desc.folder = folder;
            desc.fileName = f.substr(0, f.rfind('.'));  // a backslash in the name is no separator
            desc.sourceFile = wholePath(path);
            desc.name = keepCase ? desc.fileName : upperAscii(desc.fileName);
            addPreset(&desc);
        }
    }
    buildTagLists();
    result.clear();
    for (uint32_t i = 0; i < descriptionCount(); ++i)
        result.push_back(i);
    // The sort is stable, so presets of the same name stay in index order.
    std::stable_sort(result.begin(), result.end(), TQPresetNameOrder(*this));
}

bool TQPresetStorage::createDatabaseFile() {
    const std::string root = getPresetRoot();
    if (root.empty())
        return false;
    TQStreamChunk db;
    if (!db.WriteToFile((root + "db.tq").c_str(), false))
        return false;
    db.addInt(kDatabaseFormat);
    std::vector<std::string> foreign;
    for (const std::string& folder : scan(root, kTQFoldersOnly)) {
        const std::string folderPath = root + folder + "/";
        for (const std::string& f : scan(folderPath, kTQFilesOnly)) {
            TQChunk chunk;
            const long kind = loadKind(chunk, folderPath + f);
            if (kind < 0 || isCompressed(static_cast<uint32_t>(kind)))
                continue;
            TQPresetDescription desc;
            if (kind == kTQChunkMagicPlain) {
                desc.name = f;
                desc.author = "Teal Quarry";
                desc.tag1 = folder;
                desc.tag2.clear();
                desc.tag3 = randomWord();
                desc.tag4.clear();
                desc.rating = 0;
            } else if (kind == kTQChunkMagicDescription) {
                // The version is read ahead and the cursor put back, since getFromChunk has to
                // start on the version cell itself. The version is needed afterwards to tell
                // whether the block supplied a name.
                const uint32_t blockStart = chunk.getCursor();
                const int version = chunk.getInt();
                chunk.setCursor(blockStart);
                desc.getFromChunk(chunk, keepCase);
                if (chunk.readError()) {
                    foreign.push_back(folder + "/" + f);
                    continue;
                }
                if (version >= 11002)
                    desc.name = f;  // such blocks hold no name
            } else {
                foreign.push_back(folder + "/" + f);
                continue;
            }
            // readDatabaseFile reads these cells in the same order, so the two must change
            // together. The scanned folder is stored instead of desc.folder, which a block may
            // have filled with another place.
            db.addInt(kRecordMarker);
            db.addString(desc.name.c_str());
            db.addString(folder.c_str());
            db.addString(desc.author.c_str());
            db.addString(desc.tag1.c_str());
            db.addString(desc.tag2.c_str());
            db.addString(desc.tag3.c_str());
            db.addString(desc.tag4.c_str());
            db.addInt(desc.rating);
        }
    }
    db.addInt(kEndMarker);
    const bool written = db.close();
    if (!foreign.empty()) {
        // One message for all foreign files instead of one per file.
        std::string names;
        for (size_t i = 0; i < foreign.size() && i < kMaxNamesInMessage; ++i)
            names += "\n" + foreign[i];
        if (foreign.size() > kMaxNamesInMessage)
            names += "\n(" + std::to_string(foreign.size() - kMaxNamesInMessage) + " more)";
        TQMSGBOX("\t This is no valid %s format!%s", TQLIB::getApplicationName(), names.c_str());
    }
    return written;
}

bool TQPresetStorage::readDatabaseFile() {
    const std::string root = getPresetRoot();
    bool ok = false;
    TQStreamChunk db;
    if (!root.empty() && db.LoadFromFile((root + "db.tq").c_str())) {
        // Records are collected here first and added only after the loop has ended well, so damage
        // in the last record leaves `descriptions` untouched.
        std::vector<TQPresetDescription> staged;
        db.getInt();  // the database format
        ok = !db.readError();
        while (ok && db.remainingCells() > 0) {
            const int marker = db.getInt();
            if (marker == kEndMarker)
                break;
            if (marker != kRecordMarker) {
                ok = false;
                break;
            }
            TQPresetDescription d;
            ok = readText(db, d.name) && readText(db, d.folder) && readText(db, d.author) && readText(db, d.tag1) &&
                 readText(db, d.tag2) && readText(db, d.tag3) && readText(db, d.tag4);
            d.rating = db.getInt();
            ok = ok && !db.readError();
            if (ok)
                staged.push_back(std::move(d));
        }
        if (ok)
            for (TQPresetDescription& d : staged)
                addPreset(&d);
    }
    buildTagLists();
    return ok;
}

bool TQPresetStorage::updatePreset(TQPresetDescription* desc, std::string* reason) {
    auto fail = [reason](const std::string& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!desc)
        return fail("no preset");
    const std::string path = fileOf(*desc);
    if (path.empty())
        return fail(desc->fileName.empty() || desc->fileName == TQPresetDescription().fileName
                        ? "the preset's file is not known"
                        : "the preset folder is not known");
    // errno is cleared ahead of the file calls, so that a number left by an earlier call cannot
    // pass for the cause of this failure.
    errno = 0;
    if (!TQFileio().testFileForOpenRead(path.c_str()))
        return fail(TQSystemReason("the file cannot be opened"));
    // A pipe or a device is never read or written in place: the save would wait on it.
    if (!tqchunkfile::isRegularPath(path.c_str()))
        return fail("it is not a regular file");
    // The old file's content is kept in this chunk until the end, because its body is written back
    // to the same path further down.
    TQChunk old;
    errno = 0;
    if (!old.LoadFromFile(path.c_str(), false))
        return fail(TQSystemReason("the file holds no preset"));
    if (isCompressed(old.magic))
        return fail("the preset is compressed");  // the block cannot go in front of a compressed body
    uint32_t bodyStart = kTQChunkHeaderCells;
    if (old.magic == kTQChunkMagicDescription) {
        // The old block is read just to move the cursor past it; its contents are thrown away in
        // favour of desc. A plain preset has no block, so its body starts right after the header.
        TQPresetDescription dropped;
        dropped.getFromChunk(old, keepCase);
        if (old.readError())
            return fail("its description is damaged");
        bodyStart = old.getCursor();
    }
    const uint32_t end = static_cast<uint32_t>(old.sizeCells);
    // A block that reaches past the end of the data has to be refused before the file is opened
    // for writing; the test further down would merely drop the body.
    if (bodyStart > end)
        return fail("its description is damaged");

    TQStreamChunk out;
    out.tempo = old.tempo;
    out.sampleRate = old.sampleRate;
    errno = 0;
    if (!out.WriteToFile(path.c_str(), true))
        return fail(TQSaveFailureReason("the file cannot be written"));
    errno = 0;
    desc->addToChunk(out);
    // The old body follows the new block unchanged. With bodyStart 10 and end 110, 400 bytes are
    // copied from byte 40; when the two are equal the preset has no body and nothing is copied.
    if (end > bodyStart)
        out.writeBytes(old.getCells() + size_t(bodyStart) * 4, (end - bodyStart) * 4);
    return out.close() || fail(TQSaveFailureReason("the file cannot be written"));
}

std::string TQPresetStorage::fileOf(const TQPresetDescription& desc) const {
    if (!desc.sourceFile.empty())
        return desc.sourceFile;
    // Descriptions read from the database carry the placeholder file name; a path built from it
    // would name some other file.
    if (desc.fileName.empty() || desc.fileName == TQPresetDescription().fileName)
        return std::string();
    // The path the description builds, from a root read once here.
    const std::string root = getPresetRoot();
    if (root.empty() || root[0] != '/')
        return std::string();
    // Root "/p/", folder "Bass" and file name "Deep" give "/p/Bass/Deep.tqpe" with the default
    // extension.
    std::string path = root + desc.folder;
    if (path.back() != '/')
        path += '/';
    path += desc.fileName;
    if (extension && *extension && !compareextension(path.c_str(), extension))
        path += std::string(".") + extension;
    return path;
}

void TQPresetStorage::addPreset(TQPresetDescription* desc) {
    if (!desc)
        return;
    // `current` may point outside the array, as at noneEdited, and std::less orders even unrelated
    // pointers. The position is kept because growing the array moves its elements.
    const std::less<const TQPresetDescription*> before;
    const bool editing = !descriptions.empty() && !before(current, descriptions.data()) &&
                         before(current, descriptions.data() + descriptions.size());
    const size_t editedAt = editing ? static_cast<size_t>(current - descriptions.data()) : 0;
    // Room grows from 128 to 256, 512 and so on. desc must not point into `descriptions` itself,
    // as the reserve would leave it dangling before the copy is made.
    if (descriptions.size() == descriptions.capacity())
        descriptions.reserve(descriptions.empty() ? 128 : descriptions.size() * 2);
    desc->index = static_cast<int32_t>(descriptions.size());
    descriptions.push_back(*desc);
    if (editing)
        current = &descriptions[editedAt];
}

void TQPresetStorage::buildTagLists() {
    for (uint32_t i = 0; i < descriptionCount(); ++i) {
        const TQPresetDescription& d = descriptions[i];
        const std::string* t[4] = {&d.tag1, &d.tag2, &d.tag3, &d.tag4};
        for (int k = 0; k < 4; ++k) {
            // A tag repeated in a later slot is skipped: "BASS", "BASS", "", "" yields one entry
            // for "BASS" and one for the empty tag, which is listed like the others.
            bool seen = false;
            for (int j = 0; j < k; ++j)
                seen = seen || *t[j] == *t[k];
            if (!seen)
                addTagToList(i, t[k]->c_str(), false);
        }
        addTagToAuthorList(i, d.author.c_str());
    }
}

// True means that a new entry was created, false that the tag was already known, whether or not
// index was added to it. Names are compared exactly, so "Bass" and "BASS" are two entries.
bool TQPresetStorage::addTagToList(unsigned index, const char* tag, bool sort) {
    const std::string name = tag ? tag : "";
    for (TQTagEntry& e : tags) {
        if (e.name != name)
            continue;
        if (std::find(e.presets.begin(), e.presets.end(), index) == e.presets.end()) {
            e.presets.push_back(index);
            if (sort)
                std::sort(e.presets.begin(), e.presets.end());
        }
        return false;
    }
    tags.push_back(TQTagEntry{name, {index}, false});
    return true;
}

bool TQPresetStorage::addTagToAuthorList(unsigned index, const char* author) {
    const std::string name = author ? author : "";
    for (TQTagEntry& e : authors) {
        if (e.name == name) {
            e.presets.push_back(index);
            return false;
        }
    }
    authors.push_back(TQTagEntry{name, {index}, false});
    return true;
}

// True means that the entry itself was erased along with its one preset; the entries behind it
// then move up, so positions held into the list shift. False covers an unknown name, an index not
// listed and an entry that stays.
bool TQPresetStorage::removeFromList(std::vector<TQTagEntry>& list, const std::string& name, uint32_t index) {
    auto it = std::find_if(list.begin(), list.end(), [&](const TQTagEntry& e) { return e.name == name; });
    if (it == list.end())
        return false;
    if (it->presets.size() == 1) {
        if (it->presets[0] != index)
            return false;
        list.erase(it);
        return true;
    }
    std::erase(it->presets, index);
    return false;
}

bool TQPresetStorage::removeTagPreset(TQPresetDescription* desc, std::string& tag) {
    return desc && removeFromList(tags, tag, static_cast<uint32_t>(desc->index));
}

// The entry is looked up by desc's present author, so this has to be called before the author is
// changed.
bool TQPresetStorage::removeAuthorPreset(TQPresetDescription* desc) {
    return desc && removeFromList(authors, desc->author, static_cast<uint32_t>(desc->index));
}
