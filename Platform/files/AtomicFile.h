#pragma once
// The one way files are written: a whole file is written under a unique temporary name in the
// target's folder (created exclusively, never through a link), synced, given the target's mode
// (or the creation mode under the umask), renamed over the target, and the folder synced. A
// failed write keeps the old file and leaves no temporary behind.
//
// A target that exists and is not a regular file (a device, a FIFO, a terminal, /dev/stdout) is
// never replaced: the bytes are written to it in place, unless the caller has such a target refused
// (NotRegularTarget::refuse). A folder is always refused.
//
// A link at the target is written through, the link itself never replaced: what the chain of links
// ends at is written as above (the kernel tells its kind, so /dev/stdout, /dev/fd/N and
// /proc/self/fd/N write the descriptor's pipe, socket, terminal or device in place). When such a
// name is one of this process's own descriptors open for writing, and targets that are not regular
// files are written in place, the bytes go through that descriptor as it was opened: a regular file
// (a shell's "> file" or ">> file") at its position, or at the end when it appends, nothing before
// it cut and the position moved past what was written. A chain that ends at nothing (a link to
// nothing) makes the file its links' text names (each relative to its own folder), when that file's
// folder exists; else the write is refused (errno ENOENT) with a message that names the file the
// link leads to. Only LinkAtTarget::replace replaces the link itself.
//
// The temporary file (".<name>.tmp-" and eight letters or digits) stays locked while it is
// written. Temporaries of that pattern for the same file that nobody holds any more (a writer
// killed during its save) are regular files of ours and are removed when the file is next saved.
//
// Writers see one seekable descriptor in every case (for an in-place target an unnamed spool file
// in spoolFolder() that commit() copies out), so formats that patch their header at the end work
// everywhere. A spool that cannot be made or written is told as spoolFailure() tells it. A target
// that would block (opened non-blocking) is waited on; one that fails once part of the file went
// out tells how much: "<the system's text>; N of M bytes went out".
//
// A failure the system reported leaves its error number in errno as well as in the message.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform::files {

// What a link at the target's name means.
enum class LinkAtTarget {
    writeThrough,  // the file it names is written or made (a link to a device or FIFO: in place)
    replace,       // the link itself is replaced by the new file; what it names is never touched
};

// What a target that exists and is not a regular file (nor a folder) means.
enum class NotRegularTarget {
    writeInPlace,  // the bytes are written to it in place (an open that may wait, as on a FIFO)
    refuse,        // open() fails at once with errno ENOTSUP; the target is never opened
};

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // discards an uncommitted file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts a file for target. newFileMode is the mode a new file gets (the umask applies); an
    // existing file keeps its own. False with a message in *error when no file can be started;
    // errno then tells why: EISDIR for a folder, ENOTSUP for any other target that is not a
    // regular file when others is refuse, ENOENT for a link to nothing in a folder that does not
    // exist. With refuse, the target is looked at only here: a
    // non-regular file that takes its name later is replaced by commit()'s rename.
    bool open(const std::string& target, std::string* error = nullptr, mode_t newFileMode = 0666,
              LinkAtTarget links = LinkAtTarget::writeThrough,
              NotRegularTarget others = NotRegularTarget::writeInPlace);

    // The descriptor the bytes go to (seekable); -1 when nothing is open. It stays owned here.
    int fd() const { return mFd; }
    bool isOpen() const { return mFd >= 0; }
    // True when the target is written in place (it is not a regular file, or is a descriptor of ours).
    bool inPlace() const { return mOut >= 0; }
    const std::string& target() const { return mTarget; }
    // The temporary file being written; empty when none is, or the target is written in place.
    const std::string& temporaryPath() const { return mTemp; }
    // Why the last open(), write() or commit() failed, without the file's name: the system's text
    // ("Is a directory", "Permission denied") or what was refused ("it is not a regular file").
    const std::string& reason() const { return mReason; }

    // Appends bytes at the descriptor's position; false (with *error) on any failure.
    bool write(const void* data, size_t size, std::string* error = nullptr);
    // For a writer that writes fd() itself: why its write failed with err, kept as reason(). For
    // an in-place target that is the spool: spoolFailure(folder, err, true).
    const std::string& writeFailed(int err);

    // Puts the written file in place. False with *error when anything failed; the old file is then
    // kept and the temporary removed. Nothing is open afterwards either way.
    bool commit(std::string* error = nullptr);

    // Drops the written bytes; the target is left as it was.
    void discard();

private:
    bool fail(std::string* error, const std::string& what, int err);
    // As fail(), with why in place of the system's text.
    bool refuse(std::string* error, const std::string& what, int err, const std::string& why);
    bool openSpoolFor(std::string* error, const std::string& cannot);

    std::string mTarget;       // as given (for messages)
    std::string mFinal;        // the name renamed over: the target, or the file its link names
    std::string mTemp;         // the temporary's name; empty for an in-place target
    std::string mReason;       // of the last failure
    std::string mSpoolFolder;  // where the spool of an in-place target is made
    int mFd = -1;              // temporary file or spool
    int mLock = -1;            // holds the temporary's lock until it is renamed or removed
    int mOut = -1;             // the in-place target
    bool mKeepMode = false;    // an existing file's mode is given back at commit
    mode_t mMode = 0;
};

// A new temporary file for finalPath in its folder, named as every writer here names them (the
// pattern above, the file's name cut to its first 200 bytes so that any valid name fits), created
// exclusively with mode (the umask applies) and never through a link. It stays locked through
// *lockFd, a descriptor of its own: close that only once the temporary is renamed or removed.
// Stale temporaries of the same file are removed. Returns the read-write descriptor with the name
// in *tempPath, or -1 with errno set (EEXIST: no free name).
int openTemporaryFor(const std::string& finalPath, mode_t mode, std::string* tempPath, int* lockFd);

// Writes size bytes as the whole content of target through an AtomicFile. On failure errno is as
// the failing step left it (see open()), and *reason, when given, holds its reason() alone.
bool writeFileAtomically(const std::string& target, const void* data, size_t size, std::string* error = nullptr,
                         mode_t newFileMode = 0666, LinkAtTarget links = LinkAtTarget::writeThrough,
                         NotRegularTarget others = NotRegularTarget::writeInPlace, std::string* reason = nullptr);

// The folder spool files are made in: TMPDIR, else /tmp.
std::string spoolFolder();

// How a spool file in folder is told when it cannot be made (made false: "no spool file can be made
// in '<folder>': <text>") or written: "the spool file in '<folder>' filled up: <text>" for a full
// disk or a size limit, else "the spool file in '<folder>' cannot be written: <text>".
std::string spoolFailure(const std::string& folder, int err, bool made);

// "; nothing was written" for a tool's failure line, or "" when reason (a failed write's reason())
// tells that part of the file went out to its target before the failure.
const char* nothingWrittenNote(const std::string& reason);

// Writes all of data to fd; a descriptor that would block (one opened non-blocking) is waited on.
// *sent, when given, counts the bytes written. False with errno set on a failure.
bool writeAll(int fd, const void* data, size_t size, size_t* sent = nullptr);

// True when path names what the process's standard output is (/dev/stdout, a link to it, or the
// pipe or file that output goes to): a tool's report of that write then goes to stderr, so that the
// reader gets the file's bytes only.
bool isStandardOutput(const std::string& path);

}  // namespace platform::files
