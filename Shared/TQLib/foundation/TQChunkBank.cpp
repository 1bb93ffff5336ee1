/*
 * Turns a folder of preset folders into banks of entries that can be looked up by index or name.
 * TQChunkBankManager scans each subfolder into one TQChunkBank, whose files have to pass readHead,
 * the magic and size tests and then, unless only paths are wanted, readCells and bodyAccepted. A
 * byte budget runs through the scan, and a preset that does not fit in what is left is listed by
 * path. Each bank swaps its finished list in under its mutex, so shared entries outlive a rescan,
 * while pointers from entryAt are merely borrowed.
 */
#include "foundation/TQChunkBank.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "foundation/TQNameSort.h"
#include "foundation/TQPresetDescription.h"
#include "foundation/TQStringHelpers.h"

namespace {

uint32_t cellAt(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The text between the last two separators, or the whole path with fewer than two.
std::string lastFolderName(const std::string& path) {
    size_t last = path.find_last_of("/\\");
    // Stopping at index 0 keeps last - 1 below from wrapping to npos. For "/presets/Bass/" the
    // separators found are at 13 and 8, which leaves "Bass".
    if (last == std::string::npos || last == 0)
        return path;
    size_t prev = path.find_last_of("/\\", last - 1);
    if (prev == std::string::npos)
        return path;
    return path.substr(prev + 1, last - prev - 1);
}

struct FileHead {
    int32_t sizeCells = 0;
    uint32_t magic = 0;
    uint64_t fileBytes = 0;
};

// Reads the five header cells and the file's real size; false when the file cannot be read.
bool readHead(const std::string& path, FileHead& head) {
    // Only regular files are opened: a pipe left in a bank folder would block the scan.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char b[20];
    bool ok = std::fread(b, 1, 20, f) == 20;
    // Asked again of the open file, because the path may have come to name something else since
    // stat(), and this size is the one compared with the size cell.
    if (ok)
        ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    std::fclose(f);
    if (!ok)
        return false;
    head.sizeCells = static_cast<int32_t>(cellAt(b));
    head.magic = cellAt(b + 16);
    head.fileBytes = static_cast<uint64_t>(st.st_size);
    return true;
}

bool readCells(const std::string& path, std::vector<uint32_t>& cells, size_t count) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    cells.assign(count, 0);
    bool ok = std::fread(cells.data(), 4, count, f) == count;
    std::fclose(f);
    return ok;
}

// Whether a held preset's body passes the manager's version and tag; reads only within the chunk.
bool bodyAccepted(TQChunkEntry& entry, const std::vector<uint32_t>& cells, int minVersion, int tag) {
    if (!entry.readHeader(true))
        return false;
    if (entry.magic == kTQChunkMagicDescription) {
        TQPresetDescription description;
        description.getFromChunk(entry, false);
        if (entry.readError())
            return false;
    }
    // For a plain chunk p is 5: the version is cell 6, the kind cell 7 and the tag cell 8, so at
    // least 9 cells are needed. A description moves all of them by its length.
    uint64_t p = entry.getCursor();
    if (p + 3 >= cells.size())
        return false;
    int32_t version = static_cast<int32_t>(cells[p + 1]);
    if (version < minVersion)
        return false;
    int32_t kind = static_cast<int32_t>(cells[p + 2]);
    // A kind below 2 passes without its tag being compared.
    return kind < 2 || static_cast<int32_t>(cells[p + 3]) == tag;
}

}  // namespace

bool TQChunkEntry::holdsCells() const { return getCells() != nullptr; }

TQChunkBank::TQChunkBank() = default;

TQChunkBank::~TQChunkBank() = default;

// The previous entries leave through fresh, so the caller destroys them after the lock is released
// and readers do not wait for that.
void TQChunkBank::replaceEntries(std::vector<std::shared_ptr<TQChunkEntry>>& fresh) {
    std::lock_guard<std::mutex> lock(entriesLock);
    entries.swap(fresh);
}

void TQChunkBank::clear() {
    std::vector<std::shared_ptr<TQChunkEntry>> none;
    replaceEntries(none);
    name = "empty";
}

size_t TQChunkBank::entryCount() const {
    std::lock_guard<std::mutex> lock(entriesLock);
    return entries.size();
}

TQChunkEntry* TQChunkBank::entryAt(size_t index) const {
    std::lock_guard<std::mutex> lock(entriesLock);
    return index < entries.size() ? entries[index].get() : nullptr;
}

std::shared_ptr<TQChunkEntry> TQChunkBank::shareEntry(size_t index) const {
    std::lock_guard<std::mutex> lock(entriesLock);
    return index < entries.size() ? entries[index] : nullptr;
}

uint64_t TQChunkBank::heldBytes() const {
    std::lock_guard<std::mutex> lock(entriesLock);
    uint64_t total = 0;
    for (const auto& e : entries)
        if (e->holdsCells())
            total += 4ull * static_cast<uint32_t>(e->sizeCells);
    return total;
}

int TQChunkBank::checkForName(std::string& wanted) {
    std::lock_guard<std::mutex> lock(entriesLock);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->name == wanted)
            return static_cast<int>(i);
    return -1;
}

void TQChunkBank::scanPath(const char* pathIn, std::string ext, int minVersion, int tag, bool pathOnly,
                           uint64_t* heldBytesLeft) {
    std::string path = pathIn ? pathIn : "";
    if (!path.empty() && path.back() != '/')
        path += '/';

    // The old entries go first; holders of shared entries keep theirs.
    std::vector<std::shared_ptr<TQChunkEntry>> fresh;
    {
        // The closing brace frees the entries nobody shares before any file is read, so their
        // cells and the new ones are not in memory together. Until the final swap the bank reads
        // as empty.
        std::vector<std::shared_ptr<TQChunkEntry>> old;
        replaceEntries(old);
    }
    name = lastFolderName(path);

    std::vector<std::string> files;
    TQ_ScanFolder(path.c_str(), files, kTQFilesOnly);
    sortCaseInsensitive(files);

    for (const std::string& file : files) {
        if (fresh.size() >= kMaxEntries)
            break;
        if (!compareextension(file.c_str(), ext.c_str()))
            continue;
        std::string full = path + file;
        FileHead head;
        if (!readHead(full, head))
            continue;
        if (!isAcceptedChunkMagic(head.magic))
            continue;
        // An implausible size cell leaves out this file only.
        if (head.sizeCells < kMinSizeCells || head.sizeCells > kMaxSizeCells)
            continue;

        auto entry = std::make_shared<TQChunkEntry>();
        entry->name = getFileNameWithoutExtension(file);
        // No body is read here, so the minimum version and the tag are not applied to these files.
        if (pathOnly) {
            entry->filePath = full;
            fresh.push_back(std::move(entry));
            continue;
        }
        // A file shorter than its size cell claims is damaged.
        const size_t count = static_cast<size_t>(head.sizeCells);
        if (head.fileBytes < 4ull * count)
            continue;
        std::vector<uint32_t> cells;
        if (!readCells(full, cells, count))
            continue;
        entry->setData(cells.data(), 4 * count);
        if (!bodyAccepted(*entry, cells, minVersion, tag))
            continue;
        const uint64_t bytes = 4ull * count;
        if (heldBytesLeft) {
            // With 10000 bytes left, a preset of 3000 cells (12000 bytes) is listed by path, yet a
            // later one of 2000 cells still fits and leaves 2000.
            if (*heldBytesLeft < bytes) {
                // Beyond the memory cap the preset is listed by its path and read when it is used.
                entry->reset();
                entry->filePath = full;
            } else {
                *heldBytesLeft -= bytes;
            }
        }
        // bodyAccepted has moved the cursor past the header and any description; the entry is
        // handed out at cell 0 again.
        entry->setCursor(0);
        fresh.push_back(std::move(entry));
    }
    replaceEntries(fresh);
}

TQChunkBankManager::TQChunkBankManager(std::string ext, int minVer, int t)
    : folderSorter(sortCaseInsensitiveFolders), extension(std::move(ext)), minVersion(minVer), tag(t) {
    pathOnly = extension == "tqd";
}

TQChunkBankManager::~TQChunkBankManager() = default;

void TQChunkBankManager::clear() {
    for (TQChunkBank& b : banks)
        b.clear();
    bankCount = 0;
}

void TQChunkBankManager::scanFolder(const char* rootIn, bool clearFirst) {
    root = rootIn ? rootIn : "";
    std::string base = root;
    if (!base.empty() && base.back() != '/')
        base += '/';
    if (clearFirst) {
        clear();
        midiBank = -1;
    }
    // Without clearFirst the new banks are appended, so an array already full has to stop here
    // before banks[index] runs past its end.
    if (bankCount >= kMaxBanks)
        return;

    std::vector<TQDirHelper> folders;
    TQ_ScanFolder(base.c_str(), folders, kTQFoldersOnly);
    if (folderSorter)
        folderSorter(folders);
    else
        sortCaseInsensitiveFolders(folders);

    // One budget serves all banks: a folder scanned early can use it up and leave later ones
    // listed by path. Bytes already held by kept banks are taken off first, and a total over the
    // limit gives 0 instead of wrapping.
    uint64_t left = heldBytesLimit;
    uint64_t held = getHeldBytes();
    left = held < left ? left - held : 0;
    for (const TQDirHelper& folder : folders) {
        const uint64_t index = bankCount;
        TQChunkBank& bank = banks[index];
        std::string path = base + folder.name;
        bank.scanPath(path.c_str(), extension, minVersion, tag, pathOnly, pathOnly ? nullptr : &left);
        bank.name = folder.name;
        if (std::strcmp(tq_toupper(folder.name.c_str()), "MIDI PROGRAMS") == 0)
            midiBank = static_cast<int32_t>(index);
        // Raised after the bank is filled and named, since lookups take every bank below bankCount
        // as ready.
        bankCount = index + 1;
        if (bankCount >= kMaxBanks)
            break;
    }
}

std::string TQChunkBankManager::bankFolder(unsigned long bank) const {
    std::string path = root;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += banks[bank].name;
    if (path.back() != '/')
        path += '/';
    return path;
}

void TQChunkBankManager::rescanBank(unsigned long bank) {
    if (bank >= bankCount)
        return;
    // The bank's own bytes are left out because its entries are dropped by the scan. With a limit
    // of 1000, 700 elsewhere and 250 here, the scan may use 300, not 50.
    uint64_t others = 0;
    for (unsigned long i = 0; i < bankCount; ++i)
        if (i != bank)
            others += banks[i].heldBytes();
    uint64_t left = others < heldBytesLimit ? heldBytesLimit - others : 0;
    banks[bank].scanPath(bankFolder(bank).c_str(), extension, minVersion, tag, pathOnly, pathOnly ? nullptr : &left);
}

int TQChunkBankManager::getBankIndex(std::string& wanted) {
    for (unsigned long i = 0; i < bankCount; ++i)
        if (banks[i].name == wanted)
            return static_cast<int>(i);
    return -1;
}

int TQChunkBankManager::getBankProgramIndex(unsigned long bank, std::string& wanted) {
    if (bank >= bankCount)
        return -1;
    return banks[bank].checkForName(wanted);
}

// Cuts the name to 64 bytes, so out must have room for 65 with the NUL. A bank or program out of
// range gives "empty".
void TQChunkBankManager::getProgramName(char* out, unsigned long bank, unsigned long program) {
    if (!out)
        return;
    // Host threads ask while the editor may rescan the bank: the entry is held, not borrowed.
    const std::shared_ptr<TQChunkEntry> e = bank < bankCount ? banks[bank].shareEntry(program) : nullptr;
    if (!e) {
        std::strcpy(out, "empty");
        return;
    }
    size_t n = e->name.size() < 64 ? e->name.size() : 64;
    std::memcpy(out, e->name.data(), n);
    out[n] = '\0';
}

TQChunkEntry* TQChunkBankManager::getChunkEntry(unsigned long bank, unsigned long program) {
    if (bank >= bankCount)
        return nullptr;
    return banks[bank].entryAt(program);
}

// Reads the file again instead of copying held cells, so it works for entries listed by path too.
// out.name is set even when the load then fails.
bool TQChunkBankManager::getChunkEntryCopy(TQChunkEntry& out, unsigned long bank, unsigned long program) {
    TQChunkEntry* e = getChunkEntry(bank, program);
    if (!e)
        return false;
    std::string path = bankFolder(bank) + e->name + "." + extension;
    out.name = e->name;
    return out.LoadFromFile(path.c_str(), false);
}

TQChunkEntry* TQChunkBankManager::getMidiPrg(unsigned long program) {
    // Copied once, so the range test and the index use the same value even if a scan changes
    // midiBank in between.
    int32_t m = midiBank;
    if (m < 0 || static_cast<uint64_t>(m) >= bankCount)
        return nullptr;
    return banks[m].entryAt(program);
}

std::shared_ptr<TQChunkEntry> TQChunkBankManager::getMidiPrgShared(unsigned long program) {
    int32_t m = midiBank;
    if (m < 0 || static_cast<uint64_t>(m) >= bankCount)
        return nullptr;
    return banks[m].shareEntry(program);
}

// The search includes bank itself and does not wrap round. A result of 0 means either bank 0 or
// nothing found, so check entryCount() when that matters.
unsigned long TQChunkBankManager::getNextBankWithContent(unsigned long bank) {
    for (unsigned long i = bank; i < bankCount; ++i)
        if (banks[i].entryCount() > 0)
            return i;
    return 0;
}

unsigned long TQChunkBankManager::getPrevBankWithContent(unsigned long bank) {
    if (bank >= bankCount)
        return 0;
    // Decrements inside the test, so bank 2 visits 2, 1, 0 and ends; a test of i >= 0 would always
    // hold for an unsigned index.
    for (unsigned long i = bank + 1; i-- > 0;)
        if (banks[i].entryCount() > 0)
            return i;
    return 0;
}

bool TQChunkBankManager::getCurrentFolderAndPath(std::string& wanted, int& bank, int& program) {
    if (!pathOnly)
        return false;
    for (unsigned long i = 0; i < bankCount; ++i) {
        int p = banks[i].checkForName(wanted);
        if (p >= 0) {
            bank = static_cast<int>(i);
            program = p;
            return true;
        }
    }
    return false;
}

uint64_t TQChunkBankManager::getHeldBytes() const {
    if (pathOnly)
        return 0;
    uint64_t total = 0;
    for (unsigned long i = 0; i < bankCount; ++i)
        total += banks[i].heldBytes();
    return total;
}

int TQChunkBankManager::getByteSize() const {
    uint64_t total = getHeldBytes();
    // Clamped because the 64-bit total may exceed what an int holds.
    return total > 0x7fffffffull ? 0x7fffffff : static_cast<int>(total);
}
