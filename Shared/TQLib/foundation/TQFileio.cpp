/*
 * Lists folders, reads, writes and copies files, and finds a few standard paths through POSIX and
 * C calls. The scan functions go through listFolder, which hands each entry it accepts to a
 * callback, and walkthroughFolder builds its recursion on those scans. writetopath and copyFile
 * both end in replaceFile, so they share its atomic write and its failure note. Scans append to
 * the caller's list and add nothing when the folder cannot be opened.
 */
#include "foundation/TQFileio.h"

#include "Platform/files/AtomicFile.h"
#include "foundation/TQMessageBox.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool endsWithSlash(const std::string& s) { return !s.empty() && s.back() == '/'; }

// Null or empty input would become "/", the root folder, so callers turn those away first.
std::string withSlash(const char* folder) {
    std::string s = folder ? folder : "";
    if (!endsWithSlash(s))
        s += '/';
    return s;
}

// Some file systems leave the entry type unknown; the entry itself is asked then.
bool entryIs(const std::string& folder, const struct dirent* e, unsigned char type, mode_t format) {
    if (e->d_type == type)
        return true;
    if (e->d_type != DT_UNKNOWN)
        return false;
    struct stat st;
    std::string full = folder + e->d_name;
    // lstat does not follow links, which matches what d_type reports: a symbolic link is neither a
    // folder nor a regular file here.
    return lstat(full.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == format;
}

bool entryIsFolder(const std::string& folder, const struct dirent* e) { return entryIs(folder, e, DT_DIR, S_IFDIR); }

bool entryIsRegularFile(const std::string& folder, const struct dirent* e) {
    return entryIs(folder, e, DT_REG, S_IFREG);
}

template <typename Fn>
void listFolder(const char* folder, TQFolderTypes type, Fn&& take) {
    if (!folder || !*folder)
        return;
    std::string dir = withSlash(folder);
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (const struct dirent* e = readdir(d)) {
        // Drops hidden entries and also "." and "..", without which walkthroughFolder would
        // descend into the same folder again and again.
        if (e->d_name[0] == '.')
            continue;
        bool isFolder = entryIsFolder(dir, e);
        // Whatever is not a folder counts as a file here, so links and pipes show up in a
        // files-only scan, while getNumEntriesInFolder counts regular files only. Entries arrive
        // in the order readdir gives them, unsorted.
        if (isFolder ? type == kTQFilesOnly : type == kTQFoldersOnly)
            continue;
        take(dir, e->d_name, isFolder);
    }
    closedir(d);
}

// Writes the bytes to a fresh file beside path and renames it over path, so a failed
// write never leaves a damaged file behind. A failure leaves errno and its reason for the notice.
bool replaceFile(const char* path, const void* data, unsigned long size, platform::files::NotRegularTarget others) {
    TQNoteSaveFailure(0, "");
    std::string reason;
    if (platform::files::writeFileAtomically(path, data, size, nullptr, 0666,
                                             platform::files::LinkAtTarget::writeThrough, others, &reason))
        return true;
    // errno is taken before the next calls can overwrite it and put back afterwards, so the caller
    // still finds the code that the failed write left.
    const int err = errno;
    TQNoteSaveFailure(err, reason);
    errno = err;
    return false;
}

// Reads the whole file; false when it cannot be opened or read completely.
bool readWhole(const char* path, std::vector<char>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    ok = size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        // An empty file counts as read, with no fread into an empty vector; copyFile turns that
        // case into a failure itself.
        ok = size == 0 || std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    return ok;
}

std::string homeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    struct passwd pw;
    struct passwd* result = nullptr;
    char buf[4096];
    // pw_dir points into the local buf, so it has to be copied into the returned string before the
    // function ends.
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return std::string();
}

}  // namespace

TQDirHelper::TQDirHelper(const char* d, const char* n, bool folder, bool f)
    : dir(d ? d : ""), name(n ? n : ""), isFolder(folder), flag(f) {}

TQDirHelper::TQDirHelper(const char* d, std::string n, bool folder, bool f)
    : dir(d ? d : ""), name(std::move(n)), isFolder(folder), flag(f) {}

bool TQ_folderExists(const char* path) {
    if (!path)
        return false;
    struct stat st;
    // stat follows links, so a link to a folder passes here although the scans do not treat it as
    // one.
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool TQ_createFolder(const char* path) {
    if (!path || !*path)
        return false;
    if (mkdir(path, 0700) == 0)
        return true;
    // mkdir also reports EEXIST when a plain file has that name, so the path is checked to be a
    // folder. Parent folders are not created: a missing one makes the call fail.
    return errno == EEXIST && TQ_folderExists(path);
}

bool TQ_deleteFolder(const char*) { return false; }
bool TQ_deleteFile(const char*) { return false; }

void TQ_ScanFolder(const char* folder, std::vector<std::string>& names, TQFolderTypes type) {
    listFolder(folder, type, [&](const std::string&, const char* name, bool) { names.emplace_back(name); });
}

void TQ_ScanFolder(const char* folder, std::vector<TQDirHelper>& entries, TQFolderTypes type) {
    listFolder(folder, type, [&](const std::string& dir, const char* name, bool isFolder) {
        entries.emplace_back(dir.c_str(), name, isFolder, false);
    });
}

void TQ_ScanFolderForFiles(const char* folder, std::vector<std::string>& names, int withFolders) {
    // Folders come first, then files, all in one list with nothing to tell them apart.
    if (withFolders > 0)
        TQ_ScanFolder(folder, names, kTQFoldersOnly);
    TQ_ScanFolder(folder, names, kTQFilesOnly);
}

long getNumEntriesInFolder(const char* path, bool countFolders) {
    if (!path || !*path)
        return 0;
    std::string dir = withSlash(path);
    DIR* d = opendir(dir.c_str());
    if (!d)
        return 0;
    long count = 0;
    while (const struct dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        if (entryIsRegularFile(dir, e) || (countFolders && entryIsFolder(dir, e)))
            ++count;
    }
    closedir(d);
    return count;
}

TQFileio::~TQFileio() { deallocfilenames(); }

void TQFileio::deallocfilenames() {
    fileNames.clear();
    fileTypes.clear();
    fileCount = 0;
}

bool TQFileio::writetopath(const char* path, void* data, unsigned long size, platform::files::NotRegularTarget others) {
    if (!path || !*path)
        return false;
    return replaceFile(path, data, size, others);
}

bool TQFileio::readfrompath(const char* path, void* buffer, unsigned long size) {
    if (!path || !buffer || std::strlen(path) < 2)
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    // Reads the first size bytes; a longer file is fine, while a shorter one gives false with the
    // buffer partly filled. A size of 0 only tests that the file opens.
    size_t n = size ? std::fread(buffer, 1, size, f) : 0;
    std::fclose(f);
    return n == size;
}

bool TQFileio::testFileForOpenRead(const char* path) {
    if (!path || std::strlen(path) < 2)
        return false;
    // Non-blocking: a pipe without a writer would keep a plain open waiting.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

long TQFileio::getFileSizeInBytes(const char* path) {
    if (!path)
        return 0;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : 0;
    std::fclose(f);
    // 0 stands for an empty file as well as for one that could not be opened or measured.
    return size < 0 ? 0 : size;
}

bool TQFileio::copyFile(const char* source, const char* target) {
    if (!source || !target || std::strlen(source) < 2 || !*target)
        return false;
    std::vector<char> bytes;
    // The source is read completely into memory before the target is touched, so a failed read
    // leaves the target alone. An empty source is refused.
    if (!readWhole(source, bytes) || bytes.empty())
        return false;
    return replaceFile(target, bytes.data(), bytes.size(), platform::files::NotRegularTarget::refuse);
}

std::string TQFileio::getTmpPath() { return "/tmp/"; }

std::string TQFileio::getDesktopPath() {
    std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/Desktop";
}

std::string TQFileio::getPersonalPath() { return homeFolder(); }

const char* TQFileio::getFilterStr(unsigned int index) {
    // Five bytes per entry hold up to four letters and the terminator, as in "aiff" at index 3.
    static const char table[7][5] = {"NO", "wav", "aif", "aiff", "tqk", "tqp", "tqs"};
    return index < 7 ? table[index] : "";
}

unsigned long TQFileio::countFolder(unsigned long n) {
    // The limit is held to both fileCount and the size of fileTypes, so a large n cannot read past
    // the end. With types 1, 0, 1 and a matching fileCount, n = 2 gives 1 and n = 10 gives 2.
    unsigned long limit = n < fileCount ? n : static_cast<unsigned long>(fileCount);
    if (limit > fileTypes.size())
        limit = static_cast<unsigned long>(fileTypes.size());
    unsigned long count = 0;
    for (unsigned long i = 0; i < limit; ++i)
        if (fileTypes[i] == 1)
            ++count;
    return count;
}

void TQFileio::walkthroughFolder(const char* folder, void (*callback)(const char* path, void* user), void* user,
                                 TQFolderWalkMode mode) {
    if (!folder || !*folder || !callback)
        return;
    std::string dir = withSlash(folder);
    if (mode != kTQWalkFolderOnly) {
        std::vector<std::string> subs;
        TQ_ScanFolder(dir.c_str(), subs, kTQFoldersOnly);
        // One level means the direct subfolders and no deeper: for a/b/c started at a, the files
        // of b and then of a are reported, those of c are not. Linked folders are not entered, so
        // links cannot make the walk circle.
        TQFolderWalkMode next = mode == kTQWalkOneLevel ? kTQWalkFolderOnly : kTQWalkAllLevels;
        for (const std::string& s : subs)
            walkthroughFolder((dir + s + "/").c_str(), callback, user, next);
    }
    std::vector<std::string> files;
    TQ_ScanFolder(dir.c_str(), files, kTQFilesOnly);
    for (const std::string& f : files)
        callback((dir + f).c_str(), user);
}

bool TQFileio::isSupportedAudioFormat(const char* path) {
    if (!path)
        return false;
    // Only the name decides; the file is not opened. The text after the last dot is upper-cased
    // for ASCII letters, so "song.mp3" matches, and a name without a dot does not.
    const char* dot = std::strrchr(path, '.');
    std::string ext = dot ? dot + 1 : "";
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return ext == "WAV" || ext == "MP3";
}

bool TQFileio::createdir(const char*) { return false; }
bool TQFileio::deletefile(const char*) { return false; }
bool TQFileio::scanvolumes(unsigned long*) { return false; }
