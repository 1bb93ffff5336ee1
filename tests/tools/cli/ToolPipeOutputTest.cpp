// The command-line tools write an output named by a named pipe, a device or /dev/stdout in place,
// as a reader waiting on the pipe expects: the reader gets what a file of that name would hold, and
// the pipe stays. An output named by a link to a regular file is written into that file, and the
// link stays. The audio tools, whose files patch their header at the end, write a null device of the
// test's own as well. A standard output that is a file the shell opened is written where its
// descriptor stands, and one opened non-blocking is waited on. An output that cannot be written
// keeps the file that was there, and the tool says which file and why.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolList.h"
#include "support/ChildProcess.h"
#include "support/DeviceNodes.h"
#include "support/PipeTargets.h"
#include "support/TestEnv.h"
#include "support/Wait.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBoundSeconds = 120;  // far beyond what any of them takes; only a wait reaches it

std::string toolPath(const char* name) {
    for (const auto& tool : kToolPrograms)
        if (std::strcmp(tool.name, name) == 0)
            return tool.path;
    ADD_FAILURE() << "no tool " << name;
    return name;
}

std::string q(const fs::path& p) { return tqtest::shellQuote(p.string()); }

// An 8000-frame stereo sine WAV file written by python3 (long enough to slice and analyse).
void writeTone(const fs::path& wav) {
    const fs::path py = wav.parent_path() / "tone.py";
    tqtest::writeFile(py, "import math, wave, struct\nw = wave.open('" + wav.string() +
                              "', 'wb')\nw.setnchannels(2)\nw.setsampwidth(2)\nw.setframerate(44100)\n"
                              "w.writeframes(b''.join(struct.pack('<hh', int(10000 * math.sin(i * 0.0627)),\n"
                              "    int(-8000 * math.sin(i * 0.0627))) for i in range(8000)))\n"
                              "w.close()\n");
    ASSERT_EQ(tqtest::runCommand("python3 " + q(py)).exitCode, 0);
    fs::remove(py);
}

// An 8 x 8 PNG file of one colour, written by python3 (zlib and struct), for the contact sheet.
const char kImage[] = "Point 4x4@2x.png";
void writeImage(const fs::path& png) {
    const fs::path py = png.parent_path() / "image.py";
    tqtest::writeFile(py,
                      "import struct, zlib\nw = h = 8\n"
                      "raw = b''.join(b'\\x00' + bytes([200, 100, 50, 255]) * w for _ in range(h))\n"
                      "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + "
                      "struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)\n"
                      "open('" +
                          png.string() +
                          "', 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + "
                          "chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) + "
                          "chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))\n");
    ASSERT_EQ(tqtest::runCommand("python3 " + q(py)).exitCode, 0);
    fs::remove(py);
}

// A tool's command line around its output, and where the output goes.
struct ToolCase {
    const char* tool;
    std::string before;  // the arguments before the output
    const char* output;  // the output's name
    std::string after;   // and after it
    bool folder;         // the output is a folder the tool writes the named file into
    bool device;         // a null device in the output's place as well
    bool named;          // the format comes from the output's name, so /dev/stdout is named by a link
};

// The tool's command line; toolCommand() runs it under the bound.
std::string toolLine(const ToolCase& c, const fs::path& dir, const fs::path& out) {
    return q(toolPath(c.tool)) + " " + c.before + " " + q(c.folder ? dir : out) + " " + c.after;
}

std::string toolCommand(const ToolCase& c, const fs::path& dir, const fs::path& out) {
    return "timeout -k 5 " + std::to_string(kBoundSeconds) + " " + toolLine(c, dir, out);
}

// What a file of the output's name holds once the tool wrote it.
std::string fileWrite(const ToolCase& c) {
    const fs::path dir = tqtest::makeTempDir("file");
    EXPECT_EQ(tqtest::runCommand(toolCommand(c, dir, dir / c.output) + " >/dev/null 2>&1 </dev/null").exitCode, 0);
    const std::string bytes = tqtest::readFile(dir / c.output);
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

// The name the tool is given for its standard output: name itself, or, for a tool that takes the
// format from the name, a link to it in dir named as the output.
fs::path standardOutputName(const ToolCase& c, const fs::path& dir, const fs::path& name) {
    if (!c.named)
        return name;
    fs::create_symlink(name, dir / c.output);
    return dir / c.output;
}

// Starts a tool with a descriptor of the test's own as its standard output, a file of the test's as
// its standard error and /dev/null as its input; an alarm ends it at the bound. With a file-size
// limit its signal is ignored, as a disk sends none. The shell execs the tool: the process is the
// tool's.
pid_t startTool(const std::string& line, int out, const fs::path& errFile, rlim_t fileSizeLimit = RLIM_INFINITY) {
    const std::string command = "exec " + line, err = errFile.string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int inFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (errFd < 0 || inFd < 0 || ::dup2(out, 1) < 0 || ::dup2(errFd, 2) < 0 || ::dup2(inFd, 0) < 0)
            ::_exit(126);
        rlimit limit{};
        if (fileSizeLimit != RLIM_INFINITY && ::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            limit.rlim_cur = fileSizeLimit;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(126);
        }
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(kBoundSeconds);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// A tool's exit code from its wait status; 128 and the signal for one a signal ended.
int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

int waitTool(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return exitCode(status);
}

// The lines of text that name path in quotes.
std::vector<std::string> linesNaming(const std::string& text, const fs::path& path) {
    std::vector<std::string> naming;
    std::string line;
    for (std::istringstream lines(text); std::getline(lines, line);)
        if (line.find("'" + path.string() + "'") != std::string::npos)
            naming.push_back(line);
    return naming;
}

// The inputs the writing tools read (a tone, a rom made of it, an image folder) and every writing
// tool with its output.
struct WritingTools {
    fs::path inputs = tqtest::makeTempDir("inputs");
    fs::path images = tqtest::makeTempDir("images");
    fs::path sessions = tqtest::makeTempDir("sessions");
    std::vector<ToolCase> cases;

    WritingTools() {
        writeTone(inputs / "Tone_c3.wav");
        const fs::path rom = inputs / "Set.tqr";
        EXPECT_EQ(tqtest::runCommand(q(toolPath("tq-rom")) + " import " + q(inputs) + " " + q(rom) + " >/dev/null 2>&1")
                      .exitCode,
                  0);
        writeImage(images / kImage);
        // The view's run logs each host step (--verbose) before the picture is written.
        const fs::path script = sessions / "set.txt";
        tqtest::writeFile(script, "set 1 0.25\nwait 60\n");
        const fs::path session = sessions / "saved.tqpe";
        EXPECT_EQ(tqtest::runCommand(q(toolPath("morvelin-host")) + " session save " + q(session) + " >/dev/null 2>&1")
                      .exitCode,
                  0);
        const std::string tone = q(inputs / "Tone_c3.wav");
        // clang-format off
        cases = {
            {"tq-midi", "demo", "out.mid", "", false, false, false},
            {"mvl-preset", "save", "out.tqpe", "0=0.25", false, false, false},
            {"tq-rom", "import " + q(inputs), "out.tqr", "", false, false, false},
            {"tq-rom", "extract " + q(rom), "Tone_c3.wav", "", true, true, true},
            {"tq-audio", "convert " + tone, "out.wav", "", false, true, true},
            {"tq-audio", "convert " + tone, "out.aiff", "", false, true, true},
            {"tq-audio", "preview " + tone, "out.wav", "", false, true, true},
            {"tq-audio", "grain " + tone, "out.wav", "--seconds 0.1", false, true, true},
            {"tq-slice", "play " + tone, "out.wav", "--slice 0 --math", false, true, true},
            {"morvelin-host", "render --seconds 0.2 --seed 1 --out", "out.wav", "", false, false, false},
            {"morvelin-host", "session save", "session.tqpe", "", false, false, false},
            {"morvelin-host", "session restore " + q(session) + " --save", "session.tqpe", "", false, false, false},
            {"morvelin-host", "view --seed 1 --verbose --script " + q(script) + " --png", "view.png", "", false, false, false},
            {"morvelin-host", "view --seed 1 --dump", "view.txt", "", false, false, false},
            {"tq-fx", "render TQDelay --impulse --seconds 0.1 --out", "out.wav", "", false, false, false},
            {"tq-gallery", "bufferdraw --png", "out.png", "", false, false, false},
            {"tq-gallery", "tableview --verbose --png", "out.png", "", false, false, false},
            {"tq-layers", "", "out.png", "", false, false, false},
            {"tq-testcard", "", "out.png", "", false, false, false},
            {"mvl-contactsheet", q(images), "out.png", "--frames " + q(kImage) + " 0", false, false, false},
        };
        // clang-format on
    }
};

}  // namespace

TEST(ToolPipeOutput, EachToolWritesANamedPipeInPlaceAndALinkThrough) {
    const WritingTools tools;
    for (const ToolCase& c : tools.cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.before + " " + c.output);
        auto command = [&](const fs::path& dir, const fs::path& out) {
            return toolCommand(c, dir, out) + " >/dev/null 2>&1 </dev/null";
        };
        const std::string expected = fileWrite(c);
        ASSERT_FALSE(expected.empty());

        // A named pipe with a reader gets the same bytes and stays a pipe.
        const fs::path pipeDir = tqtest::makeTempDir("pipe"), pipe = pipeDir / c.output;
        ASSERT_TRUE(tqtest::makePipe(pipe));
        {
            tqtest::PipeReader reader(pipe);
            ASSERT_TRUE(reader.isOpen());
            const int status = tqtest::runCommand(command(pipeDir, pipe)).exitCode;
            const std::string streamed = reader.finish();
            EXPECT_EQ(status, 0);
            EXPECT_EQ(streamed.size(), expected.size());
            EXPECT_TRUE(streamed == expected) << "the pipe got other bytes than the file";
        }
        EXPECT_EQ(tqtest::folderNames(pipeDir), std::vector<std::string>{std::string(c.output) + " (pipe)"});

        // A link to a regular file in another folder: that file gets the bytes, the link stays.
        const fs::path linkDir = tqtest::makeTempDir("link"), namedDir = tqtest::makeTempDir("named");
        const fs::path link = linkDir / c.output,
                       named = namedDir / ("named" + fs::path(c.output).extension().string());
        tqtest::writeFile(named, "the file before");
        fs::create_symlink(named, link);
        EXPECT_EQ(tqtest::runCommand(command(linkDir, link)).exitCode, 0);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), named);
        EXPECT_TRUE(tqtest::readFile(named) == expected) << "the named file does not hold the output";
        EXPECT_EQ(tqtest::folderNames(linkDir), std::vector<std::string>{c.output});
        EXPECT_EQ(tqtest::folderNames(namedDir), std::vector<std::string>{named.filename().string()});

        // A standard output that is a pipe of the test's own, named /dev/fd/1 or /dev/stdout (or by
        // a link to it), gets the same bytes and nothing else: the tool's report goes to stderr.
        // Nothing stays in the spool folder. A tool that wrote /dev/fd/1 wrong is not given
        // /dev/stdout: what it would make beside that name would be in the machine's /dev.
        bool rightBytes = true;
        for (const char* name : {"/dev/fd/1", "/dev/stdout"}) {
            if (!rightBytes)
                break;
            SCOPED_TRACE(name);
            const fs::path stdoutDir = tqtest::makeTempDir("stdout"), errDir = tqtest::makeTempDir("stderr"),
                           spool = tqtest::makeTempDir("spool");
            const fs::path standardOutput = standardOutputName(c, stdoutDir, name);
            const tqtest::CommandResult streamed =
                tqtest::runCommand("TMPDIR=" + q(spool) + " " + toolCommand(c, stdoutDir, standardOutput) + " 2>" +
                                   q(errDir / "stderr") + " </dev/null");
            rightBytes = streamed.exitCode == 0 && streamed.out == expected;
            EXPECT_EQ(streamed.exitCode, 0) << tqtest::readFile(errDir / "stderr");
            EXPECT_EQ(streamed.out.size(), expected.size());
            EXPECT_TRUE(streamed.out == expected) << "the standard output got other bytes than the file";
            if (c.named) {
                EXPECT_EQ(fs::read_symlink(standardOutput), name);
                EXPECT_EQ(std::distance(fs::directory_iterator(stdoutDir), fs::directory_iterator()), 1);
            }
            EXPECT_TRUE(fs::is_empty(spool));
        }

        if (c.device) {
            std::string why;
            const fs::path deviceDir = tqtest::makeTempDir("device");
            const fs::path node = tqtest::makeCharacterDevice(deviceDir, c.output, 1, 3, &why);
            if (node.empty()) {
                std::cout << "device skipped: " << why << "\n";
                continue;
            }
            EXPECT_EQ(tqtest::runCommand(command(deviceDir, node)).exitCode, 0);
            EXPECT_TRUE(tqtest::isCharacterDevice(node, 1, 3));
            EXPECT_EQ(std::distance(fs::directory_iterator(deviceDir), fs::directory_iterator()), 1);
        }
    }
}

// A standard output that is a file the shell opened, for appending (">> log", its descriptor moved
// back to the start: appending goes to the end all the same) or plainly with a line already written
// (its position past that line), keeps that line; the tool's bytes follow it, and what the shell
// writes through the descriptor afterwards follows them.
TEST(ToolPipeOutput, EachToolWritesAStandardOutputFileWhereItsDescriptorStands) {
    const WritingTools tools;
    const struct {
        const char* name;
        bool append;
    } opens[] = {{"/dev/stdout", true}, {"/dev/fd/1", false}};
    for (const ToolCase& c : tools.cases) {
        const std::string expected = fileWrite(c);
        for (const auto& o : opens) {
            SCOPED_TRACE(std::string(c.tool) + " " + c.before + " " + c.output + " to " + o.name +
                         (o.append ? ", appending" : ""));
            const fs::path dir = tqtest::makeTempDir("stdout"), log = tqtest::makeTempDir("log") / "log",
                           err = tqtest::makeTempDir("stderr") / "stderr";
            const int fd =
                ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (o.append ? O_APPEND : 0), 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "before\n", 7), 7);
            if (o.append) {
                ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
            }
            const int code = waitTool(startTool(toolLine(c, dir, standardOutputName(c, dir, o.name)), fd, err));
            EXPECT_EQ(::write(fd, "after\n", 6), 6);
            ::close(fd);
            EXPECT_EQ(code, 0) << tqtest::readFile(err);
            const std::string got = tqtest::readFile(log);
            EXPECT_EQ(got.size(), expected.size() + 13);
            EXPECT_TRUE(got == "before\n" + expected + "after\n") << "the file holds other bytes";
        }
    }
}

// A standard output that is a pipe or a socket opened non-blocking, with room for a few kilobytes,
// whose reader is slow: it reads only once the tool sleeps with its first bytes sent (what it could
// send in, the rest waiting), or has ended. The whole file arrives and nothing else.
TEST(ToolPipeOutput, EachToolWaitsOnANonBlockingStandardOutput) {
    const WritingTools tools;
    for (const ToolCase& c : tools.cases) {
        const std::string expected = fileWrite(c);
        for (const bool socket : {false, true}) {
            SCOPED_TRACE(std::string(c.tool) + " " + c.before + " " + c.output +
                         (socket ? " to a socket" : " to a pipe"));
            const fs::path dir = tqtest::makeTempDir("stdout"), err = tqtest::makeTempDir("stderr") / "stderr";
            int ends[2];  // read, write
            ASSERT_EQ(socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) : ::pipe2(ends, O_CLOEXEC),
                      0);
            ASSERT_EQ(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
            // Room for a few kilobytes only, so that the files beyond that fill it.
            const int room = 4096;
            ASSERT_EQ(socket ? ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room)
                             : ::fcntl(ends[1], F_SETPIPE_SZ, room) - room,
                      0);
            const pid_t pid = startTool(toolLine(c, dir, standardOutputName(c, dir, "/dev/stdout")), ends[1], err);
            ::close(ends[1]);
            ASSERT_GT(pid, 0);
            const std::string state = "/proc/" + std::to_string(pid) + "/stat";
            int status = 0;
            bool ended = false;
            tqtest::waitUntil(
                [&] {
                    if (::waitpid(pid, &status, WNOHANG) == pid)
                        return ended = true;
                    pollfd readable{ends[0], POLLIN, 0};
                    ::poll(&readable, 1, 10);  // a pause between looks, which decides nothing
                    int queued = 0;
                    return ::ioctl(ends[0], FIONREAD, &queued) == 0 && queued > 0 && tqtest::processState(state) == 'S';
                },
                kBoundSeconds);
            std::string got;
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
                got.append(buffer, size_t(n));
            ::close(ends[0]);
            EXPECT_EQ(ended ? exitCode(status) : waitTool(pid), 0) << tqtest::readFile(err);
            EXPECT_EQ(got.size(), expected.size());
            EXPECT_TRUE(got == expected) << "the reader got other bytes than the file";
        }
    }
}

// A standard output that is a file with room for only half of the tool's file (a file-size limit
// past what the file held; its signal ignored, as a disk sends none): the tool exits 1 with one line
// that names the output and says why and how many of the file's bytes went out, never that nothing
// was written. The file holds what it had and those bytes.
TEST(ToolPipeOutput, AFailureAfterPartOfTheFileWentOutTellsHowMuch) {
    const WritingTools tools;
    for (const ToolCase& c : tools.cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.before + " " + c.output);
        const std::string expected = fileWrite(c);
        // Room for the spool and the tool's other files below the limit.
        const std::string before(expected.size() + 4096, '#');
        const size_t half = expected.size() / 2;
        const fs::path dir = tqtest::makeTempDir("stdout"), log = tqtest::makeTempDir("log") / "log",
                       err = tqtest::makeTempDir("stderr") / "stderr";
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, before.data(), before.size()), ssize_t(before.size()));
        const fs::path output = standardOutputName(c, dir, "/dev/stdout");
        const int code = waitTool(startTool(toolLine(c, dir, output), fd, err, before.size() + half));
        ::close(fd);
        const std::string told = tqtest::readFile(err);
        EXPECT_EQ(code, 1) << told;
        const std::vector<std::string> naming = linesNaming(told, output);
        ASSERT_EQ(naming.size(), 1u) << told;
        EXPECT_EQ(naming[0].rfind(std::string(c.tool) + ": ", 0), 0u) << naming[0];
        EXPECT_NE(naming[0].find("File too large; " + std::to_string(half) + " of " + std::to_string(expected.size()) +
                                 " bytes went out"),
                  std::string::npos)
            << naming[0];
        EXPECT_EQ(told.find("nothing was written"), std::string::npos) << told;
        EXPECT_TRUE(tqtest::readFile(log) == before + expected.substr(0, half)) << "the file holds other bytes";
    }
}

// On a full disk (a file-size limit of 0 blocks; its signal ignored, as a disk sends none) every
// writing tool exits 1 with one line naming the output and the system's reason, and the file that
// was there is kept whole with nothing beside it.
TEST(ToolPipeOutput, OnAFullDiskEachToolKeepsTheFileBeforeAndSaysWhy) {
    const WritingTools tools;
    for (const ToolCase& c : tools.cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.before + " " + c.output);
        const fs::path dir = tqtest::makeTempDir("full"), out = dir / c.output;
        tqtest::writeFile(out, "the file before");
        // Standard error goes through a pipe, which the limit does not cut short.
        const tqtest::CommandResult r =
            tqtest::runCommand("( ( trap '' XFSZ; ulimit -f 0; exec timeout -k 5 " + std::to_string(kBoundSeconds) +
                               " " + q(toolPath(c.tool)) + " " + c.before + " " + q(c.folder ? dir : out) + " " +
                               c.after + " ) 2>&1 >/dev/null </dev/null; echo \"exit $?\" ) | cat");
        EXPECT_EQ(r.out.substr(r.out.rfind("exit ")), "exit 1\n") << r.out;
        const std::vector<std::string> naming = linesNaming(r.out, out);
        ASSERT_EQ(naming.size(), 1u) << r.out;
        EXPECT_EQ(naming[0].rfind(std::string(c.tool) + ": ", 0), 0u) << naming[0];
        EXPECT_NE(naming[0].find(": File too large"), std::string::npos) << naming[0];
        EXPECT_EQ(tqtest::readFile(out), "the file before");
        EXPECT_EQ(tqtest::folderNames(dir), std::vector<std::string>{c.output});
    }
}

// Pipe output goes through a spool file in TMPDIR. When that folder is missing, read-only (for
// root too: the tool runs without the rights that ignore file modes) or full (a file-size limit
// of 0 blocks, which the pipe does not feel), every writing tool exits 1 with one line that names
// the pipe, the folder and the reason, told apart: no spool file made, or one that filled up. The
// reader gets nothing.
TEST(ToolPipeOutput, WhenNoSpoolFileCanBeMadeEachToolNamesItsFolder) {
    const WritingTools tools;
    const fs::path spools = tqtest::makeTempDir("spools");
    fs::create_directories(spools / "read-only");
    fs::create_directories(spools / "full");
    ASSERT_EQ(::chmod((spools / "read-only").c_str(), 0555), 0);
    const std::string lowered =
        ::geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search,-fowner " : "";
    const struct {
        const char* folder;
        std::string setup;
        bool made;  // the spool was made and filled up
        const char* reason;
    } faults[] = {{"missing", "", false, "No such file or directory"},
                  {"read-only", "", false, "Permission denied"},
                  {"full", "trap '' XFSZ; ulimit -f 0;", true, "File too large"}};
    for (const ToolCase& c : tools.cases) {
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(c.tool) + " " + c.before + " " + c.output + ", TMPDIR " + f.folder);
            const fs::path spool = spools / f.folder;
            const fs::path dir = tqtest::makeTempDir("pipe"), pipe = dir / c.output;
            ASSERT_TRUE(tqtest::makePipe(pipe));
            tqtest::PipeReader reader(pipe);
            ASSERT_TRUE(reader.isOpen());
            // Standard error goes through a pipe, which the limit does not cut short.
            const tqtest::CommandResult r = tqtest::runCommand(
                "( ( " + f.setup + " export TMPDIR=" + q(spool) + "; exec " + lowered + toolCommand(c, dir, pipe) +
                " ) 2>&1 >/dev/null </dev/null; echo \"exit $?\" ) | cat");
            EXPECT_EQ(reader.finish(), "");
            EXPECT_EQ(r.out.substr(r.out.rfind("exit ")), "exit 1\n") << r.out;
            const std::vector<std::string> naming = linesNaming(r.out, pipe);
            ASSERT_EQ(naming.size(), 1u) << r.out;
            EXPECT_EQ(naming[0].rfind(std::string(c.tool) + ": ", 0), 0u) << naming[0];
            EXPECT_NE(naming[0].find((f.made ? "the spool file in '" + spool.string() + "' filled up: "
                                             : "no spool file can be made in '" + spool.string() + "': ") +
                                     f.reason),
                      std::string::npos)
                << naming[0];
            EXPECT_EQ(tqtest::folderNames(dir), std::vector<std::string>{std::string(c.output) + " (pipe)"});
        }
    }
    ASSERT_EQ(::chmod((spools / "read-only").c_str(), 0755), 0);
    EXPECT_TRUE(fs::is_empty(spools / "read-only"));
    EXPECT_TRUE(fs::is_empty(spools / "full"));
}
