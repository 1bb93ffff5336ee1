// The command-line tools write an output named by a named pipe, a device or /dev/stdout in place,
// as a reader waiting on the pipe expects: the reader gets what a file of that name would hold, and
// the pipe stays. An output named by a link to a regular file is written into that file, and the
// link stays. The audio tools, whose files patch their header at the end, write a null device of the
// test's own as well. An output that cannot be written keeps the file that was there, and the tool
// says which file and why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolList.h"
#include "support/DeviceNodes.h"
#include "support/PipeTargets.h"
#include "support/TestEnv.h"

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

std::string toolCommand(const ToolCase& c, const fs::path& dir, const fs::path& out) {
    return "timeout -k 5 " + std::to_string(kBoundSeconds) + " " + q(toolPath(c.tool)) + " " + c.before + " " +
           q(c.folder ? dir : out) + " " + c.after;
}

// The inputs the writing tools read (a tone, a rom made of it, an image folder) and every writing
// tool with its output.
struct WritingTools {
    fs::path inputs = tqtest::makeTempDir("inputs");
    fs::path images = tqtest::makeTempDir("images");
    std::vector<ToolCase> cases;

    WritingTools() {
        writeTone(inputs / "Tone_c3.wav");
        const fs::path rom = inputs / "Set.tqr";
        EXPECT_EQ(tqtest::runCommand(q(toolPath("tq-rom")) + " import " + q(inputs) + " " + q(rom) + " >/dev/null 2>&1")
                      .exitCode,
                  0);
        writeImage(images / kImage);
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
            {"tq-fx", "render TQDelay --impulse --seconds 0.1 --out", "out.wav", "", false, false, false},
            {"tq-gallery", "bufferdraw --png", "out.png", "", false, false, false},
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
        // What a file of that name holds.
        const fs::path fileDir = tqtest::makeTempDir("file");
        ASSERT_EQ(tqtest::runCommand(command(fileDir, fileDir / c.output)).exitCode, 0);
        const std::string expected = tqtest::readFile(fileDir / c.output);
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

        // A standard output that is a pipe of the test's own, named /dev/stdout (or by a link to
        // it), gets the same bytes; the tool's report goes to stderr.
        const fs::path stdoutDir = tqtest::makeTempDir("stdout"), errDir = tqtest::makeTempDir("stderr");
        fs::path standardOutput = "/dev/stdout";
        if (c.named) {
            standardOutput = stdoutDir / c.output;
            fs::create_symlink("/dev/stdout", standardOutput);
        }
        const tqtest::CommandResult streamed = tqtest::runCommand(toolCommand(c, stdoutDir, standardOutput) + " 2>" +
                                                                  q(errDir / "stderr") + " </dev/null");
        EXPECT_EQ(streamed.exitCode, 0) << tqtest::readFile(errDir / "stderr");
        EXPECT_EQ(streamed.out.size(), expected.size());
        EXPECT_TRUE(streamed.out == expected) << "the standard output got other bytes than the file";
        if (c.named) {
            EXPECT_EQ(fs::read_symlink(standardOutput), "/dev/stdout");
            EXPECT_EQ(std::distance(fs::directory_iterator(stdoutDir), fs::directory_iterator()), 1);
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
        std::vector<std::string> naming;
        std::string line;
        for (std::istringstream lines(r.out); std::getline(lines, line);)
            if (line.find("'" + out.string() + "'") != std::string::npos)
                naming.push_back(line);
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
// the pipe, the folder and the reason, and the reader gets nothing.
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
        const char* reason;
    } faults[] = {{"missing", "", "No such file or directory"},
                  {"read-only", "", "Permission denied"},
                  {"full", "trap '' XFSZ; ulimit -f 0;", "File too large"}};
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
            std::vector<std::string> naming;
            std::string line;
            for (std::istringstream lines(r.out); std::getline(lines, line);)
                if (line.find("'" + pipe.string() + "'") != std::string::npos)
                    naming.push_back(line);
            ASSERT_EQ(naming.size(), 1u) << r.out;
            EXPECT_EQ(naming[0].rfind(std::string(c.tool) + ": ", 0), 0u) << naming[0];
            EXPECT_NE(naming[0].find("no spool file can be made in '" + spool.string() + "': " + f.reason),
                      std::string::npos)
                << naming[0];
            EXPECT_EQ(tqtest::folderNames(dir), std::vector<std::string>{std::string(c.output) + " (pipe)"});
        }
    }
    ASSERT_EQ(::chmod((spools / "read-only").c_str(), 0755), 0);
    EXPECT_TRUE(fs::is_empty(spools / "read-only"));
    EXPECT_TRUE(fs::is_empty(spools / "full"));
}
