#pragma once
// Preset banks: every sub-folder of the preset root is a bank whose preset files are held in
// memory as chunk entries; the bank named "Midi Programs" serves MIDI program changes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/TQChunk.h"
#include "foundation/TQFileio.h"

// One preset in memory: the file's cells, or in path-only mode just the file's path (filePath).
class TQChunkEntry : public TQChunk {
public:
    std::string name;  // file name without folder and last extension

    bool holdsCells() const;
};

class TQChunkBank {
public:
    static constexpr size_t kMaxEntries = 128;
    static constexpr int32_t kMinSizeCells = 10;
    static constexpr int32_t kMaxSizeCells = 500000;

    TQChunkBank();
    ~TQChunkBank();
    TQChunkBank(const TQChunkBank&) = delete;
    TQChunkBank& operator=(const TQChunkBank&) = delete;

    // Rebuilds the bank from one folder. When heldBytesLeft is given, entries whose cells would
    // not fit into it are kept as path-only entries, and it is reduced by the bytes kept.
    void scanPath(const char* path, std::string extension, int minVersion, int tag, bool pathOnly,
                  uint64_t* heldBytesLeft = nullptr);
    int checkForName(std::string& name);
    void clear();

    size_t entryCount() const;
    // The entry itself; valid until the bank is scanned or cleared again (single-thread use).
    TQChunkEntry* entryAt(size_t index) const;
    // The entry with shared ownership: stays valid for the holder across rescans and clears.
    std::shared_ptr<TQChunkEntry> shareEntry(size_t index) const;
    uint64_t heldBytes() const;

    std::string name = "empty";
    std::vector<std::shared_ptr<TQChunkEntry>> entries;

private:
    void replaceEntries(std::vector<std::shared_ptr<TQChunkEntry>>& fresh);
    mutable std::mutex entriesLock;  // guards the list against a program-change worker's lookups
};

class TQChunkBankManager {
public:
    static constexpr size_t kMaxBanks = 128;
    static constexpr uint64_t kDefaultHeldBytesLimit = 512ull * 1024 * 1024;

    TQChunkBankManager(std::string extension, int minVersion, int tag);
    ~TQChunkBankManager();
    TQChunkBankManager(const TQChunkBankManager&) = delete;
    TQChunkBankManager& operator=(const TQChunkBankManager&) = delete;

    void scanFolder(const char* root, bool clear);
    void rescanBank(unsigned long bank);
    void clear();

    int getBankIndex(std::string& name);
    int getBankProgramIndex(unsigned long bank, std::string& name);
    // Copies at most 64 bytes of the entry's name and a terminator (out needs 65 bytes), or "empty".
    void getProgramName(char* out, unsigned long bank, unsigned long program);
    TQChunkEntry* getChunkEntry(unsigned long bank, unsigned long program);
    bool getChunkEntryCopy(TQChunkEntry& out, unsigned long bank, unsigned long program);
    TQChunkEntry* getMidiPrg(unsigned long program);
    // For the program-change worker: the entry stays alive while held, whatever scans run meanwhile.
    std::shared_ptr<TQChunkEntry> getMidiPrgShared(unsigned long program);
    unsigned long getNextBankWithContent(unsigned long bank);
    unsigned long getPrevBankWithContent(unsigned long bank);
    bool getCurrentFolderAndPath(std::string& name, int& bank, int& program);
    int getByteSize() const;
    // Total bytes of preset cells held in memory, without the int limit of getByteSize.
    uint64_t getHeldBytes() const;

    std::function<void(std::vector<TQDirHelper>&)> folderSorter;
    std::string root;
    TQChunkBank banks[kMaxBanks];
    std::string extension;
    int32_t minVersion = 0;
    int32_t tag = 0;
    std::atomic<int32_t> midiBank{-1};
    std::atomic<uint64_t> bankCount{0};
    bool pathOnly = false;
    // Cells beyond this many bytes are not held in memory; such presets become path-only entries.
    uint64_t heldBytesLimit = kDefaultHeldBytesLimit;

private:
    std::string bankFolder(unsigned long bank) const;
};
