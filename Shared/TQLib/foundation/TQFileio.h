#pragma once
// Small file layer: folder tests and scans, whole-file reads and writes, file copies,
// user folders and a recursive walk over a folder tree.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/files/AtomicFile.h"

enum TQFolderTypes : int {
    kTQFilesOnly = 1,
    kTQFoldersOnly = 2,
    kTQFilesAndFolders = 0,
};

enum TQFolderWalkMode : int {
    kTQWalkFolderOnly = 0,
    kTQWalkOneLevel = 1,
    kTQWalkAllLevels = 2,
};

// One entry of a folder scan.
class TQDirHelper {
public:
    TQDirHelper(const char* dir, const char* name, bool isFolder, bool flag);
    TQDirHelper(const char* dir, std::string name, bool isFolder, bool flag);

    std::string dir;   // the scanned folder, ending with "/"
    std::string name;  // the entry's name
    bool isFolder = false;
    bool flag = false;
};

bool TQ_folderExists(const char* path);
// Creates the folder (owner-only rights). True when the folder exists afterwards.
bool TQ_createFolder(const char* path);
bool TQ_deleteFolder(const char* path);
bool TQ_deleteFile(const char* path);

// Appends the names of a folder's entries in listing order; names beginning with "." are left out.
void TQ_ScanFolder(const char* folder, std::vector<std::string>& names, TQFolderTypes type);
void TQ_ScanFolder(const char* folder, std::vector<TQDirHelper>& entries, TQFolderTypes type);
// Sub-folder names first when withFolders > 0, then the file names.
void TQ_ScanFolderForFiles(const char* folder, std::vector<std::string>& names, int withFolders);
long getNumEntriesInFolder(const char* path, bool countFolders);

class TQFileio {
public:
    TQFileio() = default;
    virtual ~TQFileio();
    TQFileio(const TQFileio&) = delete;
    TQFileio& operator=(const TQFileio&) = delete;

    // Writes size bytes through a temporary file in the same folder that is then renamed into place;
    // true only when every byte was written and the file replaced. A device or pipe at path is
    // refused unless others says to write it in place: a save the user starts never waits on
    // anything outside the process (errno is then ENOTSUP, see TQSaveFailureReason).
    bool writetopath(const char* path, void* data, unsigned long size,
                     platform::files::NotRegularTarget others = platform::files::NotRegularTarget::refuse);
    // Reads size bytes from the file's start; false when the file holds fewer.
    bool readfrompath(const char* path, void* buffer, unsigned long size);
    bool testFileForOpenRead(const char* path);
    long getFileSizeInBytes(const char* path);
    // Copies a regular file's bytes over target, as writetopath writes them (a device or pipe at
    // target is refused).
    bool copyFile(const char* source, const char* target);

    std::string getTmpPath();
    std::string getDesktopPath();
    std::string getPersonalPath();
    const char* getFilterStr(unsigned int index);
    unsigned long countFolder(unsigned long n);

    void walkthroughFolder(const char* folder, void (*callback)(const char* path, void* user), void* user,
                           TQFolderWalkMode mode);
    bool isSupportedAudioFormat(const char* path);

    bool createdir(const char*);
    bool deletefile(const char*);
    bool scanvolumes(unsigned long*);

    void deallocfilenames();

    std::vector<std::string> fileNames;
    std::vector<unsigned char> fileTypes;  // 1 marks a folder
    uint64_t fileCount = 0;
};
