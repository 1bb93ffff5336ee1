// The project's one file write: what each kind of target becomes, planted links, and failures
// that must keep the old file and leave nothing behind.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "Platform/files/AtomicFile.h"
#include "support/ChildProcess.h"
#include "support/DeviceNodes.h"
#include "support/FileModesHold.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"
#include "support/Wait.h"

namespace fs = std::filesystem;
using platform::files::AtomicFile;
using platform::files::LinkAtTarget;
using platform::files::NotRegularTarget;
using platform::files::writeFileAtomically;

namespace {

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

struct stat lstatOf(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

// Runs fn in a child process that lacks the rights that let root ignore file modes, so a
// read-only folder is read-only whoever runs the tests. Returns the child's exit code.
int runWithoutOverride(const std::function<int()>& fn) {
    const pid_t pid = fork();
    if (pid == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) == 0) {
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                data[cap / 32].effective &= ~(1u << (cap % 32));
            if (syscall(SYS_capset, &header, data) != 0)
                _exit(90);
        }
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(AtomicFile, NewAndExistingRegularFiles) {
    const mode_t oldMask = ::umask(022);
    const fs::path dir = tqtest::makeTempDir("files");
    std::string error;

    // A new file gets the creation mode under the umask, or the mode asked for.
    ASSERT_TRUE(writeFileAtomically((dir / "a.bin").string(), "hello", 5, &error)) << error;
    EXPECT_EQ(tqtest::readFile(dir / "a.bin"), "hello");
    EXPECT_EQ(lstatOf(dir / "a.bin").st_mode & 07777, 0644u);
    ASSERT_TRUE(writeFileAtomically((dir / "private").string(), "p", 1, &error, 0600)) << error;
    EXPECT_EQ(lstatOf(dir / "private").st_mode & 07777, 0600u);

    // An existing file keeps its mode, gets the new bytes through a new file (a reader holding the
    // old one still sees the old bytes), and shorter content leaves no tail.
    tqtest::writeFile(dir / "b.bin", "old content that is long");
    ASSERT_EQ(::chmod((dir / "b.bin").c_str(), 0640), 0);
    const int reader = ::open((dir / "b.bin").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(writeFileAtomically((dir / "b.bin").string(), "new", 3, &error, 0600)) << error;
    EXPECT_EQ(tqtest::readFile(dir / "b.bin"), "new");
    EXPECT_EQ(lstatOf(dir / "b.bin").st_mode & 07777, 0640u);
    char old[3] = {};
    EXPECT_EQ(::read(reader, old, 3), 3);
    EXPECT_EQ(std::string(old, 3), "old");
    ::close(reader);

    // Empty content and a relative name (in the working folder).
    ASSERT_TRUE(writeFileAtomically("relative.bin", nullptr, 0, &error)) << error;
    EXPECT_EQ(tqtest::readFile("relative.bin"), "");

    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"a.bin", "private", "b.bin"}));
    ::umask(oldMask);
}

TEST(AtomicFile, LinksAtTheTargetAndBesideIt) {
    const fs::path dir = tqtest::makeTempDir("links");
    const fs::path victim = tqtest::makeTempDir("elsewhere") / "victim";
    tqtest::writeFile(victim, "precious");
    std::string error;

    // Links planted at the names a predictable writer would use are never followed nor replaced.
    const std::string target = (dir / "out.wav").string();
    std::vector<std::string> planted = {target + ".tmp", target + ".tmp" + std::to_string(getpid()),
                                        target + ".tmp-" + std::to_string(getpid()) + "-0", target + ".XXXXXX",
                                        (dir / ".out.wav.tmp").string()};
    for (const auto& p : planted)
        fs::create_symlink(victim, p);
    ASSERT_TRUE(writeFileAtomically(target, "new", 3, &error)) << error;
    EXPECT_EQ(tqtest::readFile(target), "new");
    EXPECT_EQ(tqtest::readFile(victim), "precious");
    for (const auto& p : planted)
        EXPECT_TRUE(fs::is_symlink(p)) << p;

    // While a file is being written, its temporary is a regular file of a hidden, unpredictable name
    // beside the target; two writers never share one.
    AtomicFile first, second;
    ASSERT_TRUE(first.open(target, &error)) << error;
    ASSERT_TRUE(second.open(target, &error)) << error;
    std::set<std::string> temps;
    for (const auto& name : namesIn(dir)) {
        if (name.rfind(".out.wav.tmp-", 0) != 0)
            continue;
        temps.insert(name);
        EXPECT_TRUE(S_ISREG(lstatOf(dir / name).st_mode)) << name;
    }
    EXPECT_EQ(temps.size(), 2u);
    first.discard();
    second.discard();

    // A link at the target itself: the file it names is replaced, the link stays a link.
    const fs::path real = dir / "real.bin";
    tqtest::writeFile(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
    fs::create_symlink("real.bin", dir / "alias.bin");
    ASSERT_TRUE(writeFileAtomically((dir / "alias.bin").string(), "via link", 8, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "alias.bin"));
    EXPECT_EQ(tqtest::readFile(real), "via link");
    EXPECT_EQ(lstatOf(real).st_mode & 07777, 0604u);

    // A link to nothing makes the file it names; the link stays a link.
    const fs::path nowhere = tqtest::makeTempDir("nowhere") / "made";
    fs::create_symlink(nowhere, dir / "dangling");
    ASSERT_TRUE(writeFileAtomically((dir / "dangling").string(), "d", 1, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(tqtest::readFile(nowhere), "d");

    EXPECT_EQ(tqtest::readFile(victim), "precious");
}

// A link at the target is never replaced. A chain of links is followed to its end, each relative
// link from its own folder: a file there is written, nothing there is made in the folder the chain
// ends in. An end whose folder does not exist, and a chain without an end, are refused; nothing is
// made anywhere and every link stays as it was.
TEST(AtomicFile, LinksAreFollowedToTheFileTheyName) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // name in the folder -> link text
        std::string made;                                        // the file written, in the folder; empty: refused
        int err;                                                 // errno of a refusal
    };
    const Case cases[] = {
        {"to nothing beside it", {{"out", "made.bin"}}, "made.bin", 0},
        {"to nothing in a sub-folder", {{"out", "sub/made.bin"}}, "sub/made.bin", 0},
        {"to nothing above it", {{"sub/out", "../made.bin"}}, "made.bin", 0},
        // The second link's text is taken from its own folder (sub), not from the first link's.
        {"a chain ending in nothing", {{"out", "sub/next"}, {"sub/next", "made.bin"}}, "sub/made.bin", 0},
        {"a chain ending at a file", {{"out", "sub/next"}, {"sub/next", "../file.bin"}}, "file.bin", 0},
        {"to nothing in a missing folder", {{"out", "missing/made.bin"}}, "", ENOENT},
        {"a chain ending in a missing folder", {{"out", "sub/next"}, {"sub/next", "missing/made.bin"}}, "", ENOENT},
        {"a chain without an end", {{"out", "sub/next"}, {"sub/next", "../out"}}, "", ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = tqtest::makeTempDir("chain");
        fs::create_directories(dir / "sub");
        tqtest::writeFile(dir / "file.bin", "old");
        const std::string target = (dir / c.links[0].first).string();
        for (const auto& [name, text] : c.links)
            fs::create_symlink(text, dir / name);
        std::set<std::string> before = namesIn(dir), beforeSub = namesIn(dir / "sub");

        std::string error;
        errno = 0;
        const bool written = writeFileAtomically(target, "new", 3, &error);
        for (const auto& [name, text] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
            EXPECT_EQ(fs::read_symlink(dir / name).string(), text) << name;
        }
        if (!c.made.empty()) {
            ASSERT_TRUE(written) << error;
            EXPECT_EQ(tqtest::readFile(dir / c.made), "new");
            (c.made.rfind("sub/", 0) == 0 ? beforeSub : before).insert(fs::path(c.made).filename().string());
        } else {
            EXPECT_FALSE(written);
            EXPECT_EQ(errno, c.err);
            EXPECT_NE(error.find(target), std::string::npos) << error;
            if (c.err == ENOENT) {
                EXPECT_NE(error.find("missing/made.bin', in a folder that does not exist"), std::string::npos) << error;
            }
            EXPECT_EQ(tqtest::readFile(dir / "file.bin"), "old");
        }
        // Nothing else, no temporary left in either folder.
        EXPECT_EQ(namesIn(dir), before);
        EXPECT_EQ(namesIn(dir / "sub"), beforeSub);
    }
}

TEST(AtomicFile, TargetsThatAreNotRegularFilesAreWrittenInPlace) {
    const fs::path dir = tqtest::makeTempDir("special");
    std::string error;

    // A FIFO stays a FIFO and its reader gets every byte, header patches included. The reader is
    // there first (so opening it for writing does not wait) and reads once the writer is done.
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    AtomicFile f;
    ASSERT_TRUE(f.open(fifo.string(), &error)) << error;
    EXPECT_TRUE(f.inPlace());
    ASSERT_TRUE(f.write("xxxx-body", 9, &error)) << error;
    ASSERT_EQ(::pwrite(f.fd(), "HEAD", 4, 0), 4);  // a writer that patches its header at the end
    ASSERT_TRUE(f.commit(&error)) << error;
    std::string got;
    char buf[64];
    ssize_t n;
    while ((n = ::read(reader, buf, sizeof buf)) > 0)
        got.append(buf, size_t(n));
    ::close(reader);
    EXPECT_EQ(got, "HEAD-body");
    EXPECT_TRUE(S_ISFIFO(lstatOf(fifo).st_mode));

    // A folder is refused and left alone.
    fs::create_directories(dir / "folder");
    EXPECT_FALSE(writeFileAtomically((dir / "folder").string(), "x", 1, &error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir / "folder"));

    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"pipe", "folder"}));
}

// A writer that has targets that are not regular files refused never opens them: a pipe without a
// reader (where an open for writing would wait for ever), a link to it, a device node and a socket
// fail at once with ENOTSUP, a folder with EISDIR; each stays as it was and no temporary is left.
// A link itself is still replaced when asked, and a regular file is written as always. The writes
// run in a child process that an alarm ends after 30 s.
TEST(AtomicFile, RefusedTargetsThatAreNotRegularFilesAreNeverOpened) {
    const fs::path dir = tqtest::makeTempDir("refuse");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", dir / "pipe-link");
    fs::create_directories(dir / "folder");
    std::set<std::string> names = {"pipe", "pipe-link", "folder"};
    struct Case {
        std::string name;
        int err;
        mode_t type;  // of the name itself afterwards
    };
    std::vector<Case> cases = {
        {"pipe", ENOTSUP, S_IFIFO},
        {"pipe-link", ENOTSUP, S_IFLNK},
        {"folder", EISDIR, S_IFDIR},
    };
    std::string why;
    if (!tqtest::makeNullDevice(dir, &why).empty()) {
        cases.push_back({"null", ENOTSUP, S_IFCHR});
        names.insert("null");
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket").string();
    if (listener >= 0 && socketPath.size() < sizeof address.sun_path) {
        std::strcpy(address.sun_path, socketPath.c_str());
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            cases.push_back({"socket", ENOTSUP, S_IFSOCK});
            names.insert("socket");
        }
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = (dir / c.name).string();
        const tqtest::ChildEnd end = tqtest::runInChild(30, [&] {
            std::string error;
            errno = 0;
            if (writeFileAtomically(target, "x", 1, &error, 0600, LinkAtTarget::writeThrough, NotRegularTarget::refuse))
                return 1;
            if (errno != c.err)
                return 2;
            return error.find(target) != std::string::npos ? 0 : 3;
        });
        EXPECT_TRUE(end.exited) << "ended by signal " << end.signal << " (" << SIGALRM << ": the bound ran out)";
        EXPECT_EQ(end.code, 0) << "1: written, 2: another errno, 3: the message does not name the target";
        EXPECT_EQ(lstatOf(target).st_mode & S_IFMT, c.type);
    }
    if (listener >= 0)
        ::close(listener);
    EXPECT_EQ(namesIn(dir), names);

    // The link is replaced when links are to be replaced; the pipe it named stays.
    std::string error;
    ASSERT_TRUE(writeFileAtomically((dir / "pipe-link").string(), "file", 4, &error, 0600, LinkAtTarget::replace,
                                    NotRegularTarget::refuse))
        << error;
    EXPECT_EQ(tqtest::readFile(dir / "pipe-link"), "file");
    EXPECT_TRUE(S_ISFIFO(lstatOf(dir / "pipe").st_mode));
    ASSERT_TRUE(writeFileAtomically((dir / "pipe-link").string(), "again", 5, &error, 0600, LinkAtTarget::replace,
                                    NotRegularTarget::refuse))
        << error;
    EXPECT_EQ(tqtest::readFile(dir / "pipe-link"), "again");
    EXPECT_EQ(namesIn(dir), names);
}

TEST(AtomicFile, DeviceNodesStayDevices) {
    const fs::path dir = tqtest::makeTempDir("dev");
    struct Case {
        const char* name;
        unsigned minor;  // of major 1: 3 is the null device, 7 the full device
        bool ok;
    };
    for (const Case& c : {Case{"null", 3, true}, Case{"full", 7, false}}) {
        SCOPED_TRACE(c.name);
        std::string why;
        const fs::path node = tqtest::makeCharacterDevice(dir, c.name, 1, c.minor, &why);
        if (node.empty())
            GTEST_SKIP() << why;
        std::string error;
        EXPECT_EQ(writeFileAtomically(node.string(), "bytes", 5, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find("failed"), std::string::npos) << error;
        }
        EXPECT_TRUE(tqtest::isCharacterDevice(node, 1, c.minor));
        // A link to the device writes to the device too.
        const fs::path link = dir / (std::string(c.name) + "-link");
        fs::create_symlink(node, link);
        EXPECT_EQ(writeFileAtomically(link.string(), "bytes", 5, &error), c.ok) << error;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(tqtest::isCharacterDevice(node, 1, c.minor));
    }
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"null", "full", "null-link", "full-link"}));
}

// /dev/stdout, /dev/fd/N and /proc/self/fd/N name a descriptor of the process; the link of a pipe or
// a socket reads "pipe:[N]", no file's name. A writer that writes in place sends the bytes through
// the descriptor, header patches included; one that refuses what is not a regular file refuses it
// and sends nothing. A link to such a name is the same. Each row gets fresh ends of its own.
TEST(AtomicFile, DescriptorNamesAreWrittenThroughTheirDescriptor) {
    const fs::path dir = tqtest::makeTempDir("descriptors");
    enum Kind { kPipe, kSocket };
    enum Form { kProcSelf, kDevFd, kLink };
    for (const Kind kind : {kPipe, kSocket})
        for (const Form form : {kProcSelf, kDevFd, kLink})
            for (const NotRegularTarget mode : {NotRegularTarget::writeInPlace, NotRegularTarget::refuse}) {
                const bool inPlace = mode == NotRegularTarget::writeInPlace;
                SCOPED_TRACE(std::string(kind == kPipe ? "pipe" : "socket") + " form " + std::to_string(form) +
                             (inPlace ? " in place" : " refused"));
                int ends[2];  // read, write
                ASSERT_EQ(kind == kPipe ? ::pipe2(ends, O_CLOEXEC)
                                        : ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends),
                          0);
                const std::string fd = std::to_string(ends[1]);
                std::string target = (form == kDevFd ? "/dev/fd/" : "/proc/self/fd/") + fd;
                if (form == kLink) {
                    fs::remove(dir / "out.wav");
                    fs::create_symlink(target, dir / "out.wav");
                    target = (dir / "out.wav").string();
                }
                AtomicFile f;
                std::string error;
                errno = 0;
                const bool opened = f.open(target, &error, 0666, LinkAtTarget::writeThrough, mode);
                if (inPlace) {
                    ASSERT_TRUE(opened) << error;
                    EXPECT_TRUE(f.inPlace());
                    ASSERT_TRUE(f.write("xxxx-body", 9, &error)) << error;
                    ASSERT_EQ(::pwrite(f.fd(), "HEAD", 4, 0), 4);
                    ASSERT_TRUE(f.commit(&error)) << error;
                } else {
                    EXPECT_FALSE(opened);
                    EXPECT_EQ(errno, ENOTSUP);
                    EXPECT_NE(error.find(target), std::string::npos) << error;
                }
                ::close(ends[1]);
                std::string got;
                char buf[64];
                ssize_t n;
                while ((n = ::read(ends[0], buf, sizeof buf)) > 0)
                    got.append(buf, size_t(n));
                ::close(ends[0]);
                EXPECT_EQ(got, inPlace ? "HEAD-body" : "");
            }
    EXPECT_TRUE(fs::is_symlink(dir / "out.wav"));
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"out.wav"});
}

// A descriptor name (/dev/fd/N, /proc/self/fd/N, a link to one) of a regular file open for writing,
// as a shell's "> file" or ">> file" leaves standard output, is written through that descriptor: at
// the end where it appends (wherever it was moved), else at its position, cutting nothing that was
// in the file; its position ends past the bytes, so a later write through it follows them. The
// file is not replaced. A descriptor open only for reading, and a writer that refuses what is not a
// regular file, replace the file by its name as always (the descriptor keeps the file it had).
TEST(AtomicFile, OwnRegularFileDescriptorsAreWrittenWhereTheyStand) {
    const fs::path dir = tqtest::makeTempDir("own");
    const fs::path file = dir / "out.bin";
    const std::string before = "before\n0123456789abcdefghij\n";  // 7 + 21 bytes
    enum Form { kProcSelf, kDevFd, kLink };
    const struct {
        Form form;
        int flags;
        off_t at;  // where the descriptor stands when the write starts
        NotRegularTarget mode;
        std::string expected;  // the file afterwards, "after\n" written through the descriptor last
    } rows[] = {
        {kDevFd, O_WRONLY | O_APPEND, 0, NotRegularTarget::writeInPlace, before + "HEAD-bodyafter\n"},
        {kProcSelf, O_RDWR, 7, NotRegularTarget::writeInPlace, "before\nHEAD-bodyafter\nfghij\n"},
        {kLink, O_WRONLY, 28, NotRegularTarget::writeInPlace, before + "HEAD-bodyafter\n"},
        {kDevFd, O_WRONLY, 7, NotRegularTarget::refuse, "HEAD-body"},
        {kDevFd, O_RDONLY, 7, NotRegularTarget::writeInPlace, "HEAD-body"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("form " + std::to_string(r.form) + ", flags " + std::to_string(r.flags) + ", at " +
                     std::to_string(r.at) + (r.mode == NotRegularTarget::refuse ? ", refused" : ""));
        fs::remove(dir / "link.bin");
        tqtest::writeFile(file, before);
        const int fd = ::open(file.c_str(), r.flags | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, r.at, SEEK_SET), r.at);
        std::string target = (r.form == kProcSelf ? "/proc/self/fd/" : "/dev/fd/") + std::to_string(fd);
        if (r.form == kLink) {
            fs::create_symlink(target, dir / "link.bin");
            target = (dir / "link.bin").string();
        }
        const bool through = r.mode == NotRegularTarget::writeInPlace && r.flags != O_RDONLY;
        AtomicFile f;
        std::string error;
        ASSERT_TRUE(f.open(target, &error, 0666, LinkAtTarget::writeThrough, r.mode)) << error;
        EXPECT_EQ(f.inPlace(), through);
        ASSERT_TRUE(f.write("xxxx-body", 9, &error)) << error;
        ASSERT_EQ(::pwrite(f.fd(), "HEAD", 4, 0), 4);
        ASSERT_TRUE(f.commit(&error)) << error;
        if (through) {
            EXPECT_EQ(::write(fd, "after\n", 6), 6);
        }
        ::close(fd);
        EXPECT_EQ(tqtest::readFile(file), r.expected);
        EXPECT_EQ(namesIn(dir),
                  (r.form == kLink ? std::set<std::string>{"out.bin", "link.bin"} : std::set<std::string>{"out.bin"}));
    }
}

// A descriptor someone opened non-blocking, whose reader is slow (it starts reading only once the
// writer sleeps with the first bytes sent, or is done), is waited on, never failed: the whole file
// arrives.
TEST(AtomicFile, ANonBlockingDescriptorIsWaitedOn) {
    std::string bytes(300000, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + (i * 7 + i / 4096) % 26);
    const std::string writer = "/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/stat";
    for (const bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "socket" : "pipe");
        int ends[2];  // read, write
        ASSERT_EQ(socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) : ::pipe2(ends, O_CLOEXEC), 0);
        ASSERT_EQ(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
        std::atomic<bool> done{false};
        std::string got;
        std::thread reader([&] {
            tqtest::waitUntil([&] {
                int queued = 0;
                return done.load() ||
                       (::ioctl(ends[0], FIONREAD, &queued) == 0 && queued > 0 && tqtest::processState(writer) == 'S');
            });
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
                got.append(buffer, size_t(n));
        });
        std::string error;
        AtomicFile f;
        const bool written = f.open("/dev/fd/" + std::to_string(ends[1]), &error) &&
                             f.write(bytes.data(), bytes.size(), &error) && f.commit(&error);
        done = true;
        ::close(ends[1]);
        reader.join();
        ::close(ends[0]);
        EXPECT_TRUE(written) << error;
        EXPECT_EQ(got.size(), bytes.size());
        EXPECT_TRUE(got == bytes) << "the reader got other bytes than were written";
    }
}

// A target that fails once part of the file went out (a regular file descriptor past which a
// file-size limit lets only some bytes) says how many of the file's bytes went out; one that fails
// before any did says only why. The file keeps what it had and the bytes that went out.
TEST(AtomicFile, AFailureAfterPartOfTheFileWentOutTellsHowMuch) {
    const fs::path file = tqtest::makeTempDir("part") / "out.bin";
    const std::string before(100, '#'), bytes(100, 'b');
    const struct {
        rlim_t limit;
        std::string reason;
        size_t out;
    } rows[] = {{150, "File too large; 50 of 100 bytes went out", 50}, {100, "File too large", 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.limit);
        tqtest::writeFile(file, before);
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::string target = "/dev/fd/" + std::to_string(fd);
        AtomicFile f;
        std::string error;
        bool written = false;
        errno = 0;
        {
            tqtest::FileSizeLimit limit(r.limit);
            ASSERT_TRUE(limit.active);
            written = f.open(target, &error) && f.write(bytes.data(), bytes.size(), &error) && f.commit(&error);
        }
        EXPECT_EQ(errno, EFBIG);
        ::close(fd);
        EXPECT_FALSE(written);
        EXPECT_EQ(error, "writing '" + target + "' failed: " + r.reason);
        EXPECT_EQ(f.reason(), r.reason);
        EXPECT_STREQ(platform::files::nothingWrittenNote(f.reason()), r.out > 0 ? "" : "; nothing was written");
        EXPECT_EQ(tqtest::readFile(file), before + bytes.substr(0, r.out));
    }
}

// A target written in place goes through a spool file in TMPDIR. A spool that cannot be made (its
// folder missing or read-only) or that fills up (the disk full: a file-size limit) fails the write
// with a message that says which, names the spool's folder and the reason; the reader gets nothing.
TEST(AtomicFile, ASpoolThatCannotBeMadeNamesItsFolder) {
    const fs::path dir = tqtest::makeTempDir("spool");
    fs::create_directories(dir / "read-only");
    fs::create_directories(dir / "full");
    ASSERT_EQ(::chmod((dir / "read-only").c_str(), 0555), 0);
    const struct {
        const char* folder;
        bool atOpen;  // else at the first write
        const char* reason;
    } cases[] = {{"missing", true, "No such file or directory"},
                 {"read-only", true, "Permission denied"},
                 {"full", false, "File too large"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string spool = (dir / c.folder).string();
        ASSERT_EQ(::setenv("TMPDIR", spool.c_str(), 1), 0);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        const std::string target = "/proc/self/fd/" + std::to_string(ends[1]);
        std::string error;
        bool written = false;
        {
            tqtest::FileModesHold modes;
            tqtest::FileSizeLimit limit(16);
            ASSERT_TRUE(limit.active);
            AtomicFile f;
            const std::string bytes(100, 'b');
            written = f.open(target, &error) && f.write(bytes.data(), bytes.size(), &error) && f.commit(&error);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(error,
                  c.atOpen
                      ? "cannot write '" + target + "': no spool file can be made in '" + spool + "': " + c.reason
                      : "writing '" + target + "' failed: the spool file in '" + spool + "' filled up: " + c.reason);
        ::close(ends[1]);
        char buf[8];
        EXPECT_EQ(::read(ends[0], buf, sizeof buf), 0) << "the reader got bytes";
        ::close(ends[0]);
    }
    ASSERT_EQ(::chmod((dir / "read-only").c_str(), 0755), 0);
    EXPECT_TRUE(fs::is_empty(dir / "read-only"));
    EXPECT_TRUE(fs::is_empty(dir / "full"));
}

TEST(AtomicFile, FailedWritesKeepTheOldFileAndLeaveNoTemporary) {
    const fs::path dir = tqtest::makeTempDir("fail");
    const fs::path target = dir / "keep.bin";
    tqtest::writeFile(target, "old");

    // A read-only folder: nothing can be started, the old file stays.
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    const int readOnly = runWithoutOverride([&] {
        std::string error;
        if (writeFileAtomically(target.string(), "new", 3, &error))
            return 1;
        return error.find("keep.bin") != std::string::npos ? 0 : 2;
    });
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(readOnly, 0);

    // The disk fills up half-way (a file-size limit): the write fails, the old file stays.
    const int full = runWithoutOverride([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(100000, 'n');
        std::string error;
        return writeFileAtomically(target.string(), big.data(), big.size(), &error) ? 1 : 0;
    });
    EXPECT_EQ(full, 0);

    // A writer dropped before commit (an error elsewhere) leaves the old file too.
    {
        AtomicFile f;
        std::string error;
        ASSERT_TRUE(f.open(target.string(), &error)) << error;
        ASSERT_TRUE(f.write("partial", 7, &error)) << error;
    }

    EXPECT_EQ(tqtest::readFile(target), "old");
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"keep.bin"}));
    // A missing folder is an error that names the file.
    std::string error;
    EXPECT_FALSE(writeFileAtomically((dir / "no" / "x.bin").string(), "x", 1, &error));
    EXPECT_NE(error.find("x.bin"), std::string::npos) << error;
}

// A writer killed during its save leaves its temporary behind; the next save of the same file
// removes it and others of that exact pattern that nobody holds, and nothing else: not the
// temporary of a writer still at work, not links, folders, FIFOs, other users' files, nor names
// that only look alike.
TEST(AtomicFile, TheNextSaveRemovesTemporariesThatKilledWritersLeft) {
    const fs::path dir = tqtest::makeTempDir("stale");
    const fs::path target = dir / "song.tqpe";
    const fs::path victim = tqtest::makeTempDir("elsewhere") / "victim";
    tqtest::writeFile(victim, "precious");

    // A writer in a child process, killed after it wrote part of the file.
    int ready[2], never[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(never), 0);
    const pid_t child = fork();
    if (child == 0) {
        AtomicFile f;
        std::string error;
        const bool started = f.open(target.string(), &error) && f.write("half of it", 10, &error);
        char c = started ? '1' : '0';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(never[0], &c, 1);  // waits for the kill
        _exit(0);
    }
    char started = 0;
    ASSERT_EQ(::read(ready[0], &started, 1), 1);
    ASSERT_EQ(started, '1');
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    for (int fd : {ready[0], ready[1], never[0], never[1]})
        ::close(fd);
    const std::set<std::string> killed = namesIn(dir);
    ASSERT_EQ(killed.size(), 1u);
    ASSERT_EQ(killed.begin()->rfind(".song.tqpe.tmp-", 0), 0u) << *killed.begin();

    // Stale ones of the pattern, and names beside them that must stay.
    tqtest::writeFile(dir / ".song.tqpe.tmp-abcdEF12", "stale");
    tqtest::writeFile(dir / ".song.tqpe.tmp-00000000", "");
    const std::set<std::string> kept = {
        ".song.tqpe.tmp-abcdEF1",    // seven letters
        ".song.tqpe.tmp-abcdEF123",  // nine
        ".song.tqpe.tmp-abcd_F12",   // not a letter or digit
        ".song.tqpe.tmp-abcdEF12~",  // a trailing mark
        "song.tqpe.tmp-abcdEF12",    // not hidden
        ".song.tqp.tmp-abcdEF12",    // another file's
        ".other.tqpe.tmp-abcdEF12",  // another file's
    };
    for (const auto& name : kept)
        tqtest::writeFile(dir / name, "not ours to remove");
    fs::create_symlink(victim, dir / ".song.tqpe.tmp-linkLINK");
    fs::create_directories(dir / ".song.tqpe.tmp-folder00");
    ASSERT_EQ(::mkfifo((dir / ".song.tqpe.tmp-fifo0000").c_str(), 0600), 0);
    // Another user's file (only root can make one).
    const bool foreign = ::geteuid() == 0;
    if (foreign) {
        tqtest::writeFile(dir / ".song.tqpe.tmp-someone1", "theirs");
        ASSERT_EQ(::chown((dir / ".song.tqpe.tmp-someone1").c_str(), 65534, 65534), 0);
    }

    // A writer of the same file still at work.
    AtomicFile working;
    std::string error;
    ASSERT_TRUE(working.open(target.string(), &error)) << error;
    ASSERT_TRUE(working.write("second", 6, &error)) << error;

    ASSERT_TRUE(writeFileAtomically(target.string(), "first", 5, &error)) << error;
    EXPECT_EQ(tqtest::readFile(target), "first");
    std::set<std::string> expected = kept;
    for (const char* name :
         {"song.tqpe", ".song.tqpe.tmp-linkLINK", ".song.tqpe.tmp-folder00", ".song.tqpe.tmp-fifo0000"})
        expected.insert(name);
    if (foreign)
        expected.insert(".song.tqpe.tmp-someone1");
    const std::set<std::string> now = namesIn(dir);
    std::set<std::string> others;
    for (const auto& name : now)
        if (!expected.count(name))
            others.insert(name);
    ASSERT_EQ(others.size(), 1u) << "only the live writer's temporary";
    EXPECT_FALSE(killed.count(*others.begin())) << "the killed writer's temporary stayed";
    for (const auto& name : expected)
        EXPECT_TRUE(now.count(name)) << name;
    EXPECT_TRUE(fs::is_symlink(dir / ".song.tqpe.tmp-linkLINK"));
    EXPECT_EQ(tqtest::readFile(victim), "precious");

    // The writer at work was left alone and finishes.
    ASSERT_TRUE(working.commit(&error)) << error;
    EXPECT_EQ(tqtest::readFile(target), "second");
}
