// The command-line tools write an output named by a named pipe or a device in place, as a reader
// waiting on the pipe expects: the reader gets what a file of that name would hold, and the pipe
// stays. libsndfile cannot stream a WAV file into a pipe, so the audio tools write a null device of
// the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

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

}  // namespace

TEST(ToolPipeOutput, EachToolWritesANamedPipeInPlace) {
    const fs::path inputs = tqtest::makeTempDir("inputs");
    writeTone(inputs / "Tone_c3.wav");
    const fs::path rom = inputs / "Set.tqr";
    ASSERT_EQ(
        tqtest::runCommand(q(toolPath("tq-rom")) + " import " + q(inputs) + " " + q(rom) + " >/dev/null 2>&1").exitCode,
        0);
    struct Case {
        const char* tool;
        std::string before;  // the arguments before the output
        const char* output;  // the output's name
        std::string after;   // and after it
        bool folder;         // the output is a folder the tool writes the named file into
        bool device;         // a null device in the output's place, else a pipe
    };
    const Case cases[] = {
        {"tq-midi", "demo", "out.mid", "", false, false},
        {"mvl-preset", "save", "out.tqpe", "0=0.25", false, false},
        {"tq-rom", "import " + q(inputs), "out.tqr", "", false, false},
        {"tq-rom", "extract " + q(rom), "Tone_c3.wav", "", true, true},
        {"tq-audio", "convert " + q(inputs / "Tone_c3.wav"), "out.wav", "", false, true},
        {"tq-audio", "preview " + q(inputs / "Tone_c3.wav"), "out.wav", "", false, true},
        {"tq-audio", "grain " + q(inputs / "Tone_c3.wav"), "out.wav", "--seconds 0.1", false, true},
        {"tq-slice", "play " + q(inputs / "Tone_c3.wav"), "out.wav", "--slice 0 --math", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.before);
        const fs::path fileDir = tqtest::makeTempDir("file"), pipeDir = tqtest::makeTempDir("pipe");
        const fs::path file = fileDir / c.output, pipe = pipeDir / c.output;
        auto command = [&](const fs::path& dir, const fs::path& out) {
            return "timeout -k 5 " + std::to_string(kBoundSeconds) + " " + q(toolPath(c.tool)) + " " + c.before + " " +
                   q(c.folder ? dir : out) + " " + c.after + " >/dev/null 2>&1 </dev/null";
        };
        ASSERT_EQ(tqtest::runCommand(command(fileDir, file)).exitCode, 0);
        if (c.device) {
            std::string why;
            const fs::path node = tqtest::makeCharacterDevice(pipeDir, c.output, 1, 3, &why);
            if (node.empty()) {
                std::cout << "skipped: " << why << "\n";
                continue;
            }
            EXPECT_EQ(tqtest::runCommand(command(pipeDir, node)).exitCode, 0);
            EXPECT_TRUE(tqtest::isCharacterDevice(node, 1, 3));
            EXPECT_EQ(std::distance(fs::directory_iterator(pipeDir), fs::directory_iterator()), 1);
            continue;
        }
        ASSERT_TRUE(tqtest::makePipe(pipe));
        tqtest::PipeReader reader(pipe);
        ASSERT_TRUE(reader.isOpen());
        const int status = tqtest::runCommand(command(pipeDir, pipe)).exitCode;
        const std::string streamed = reader.finish();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(streamed, tqtest::readFile(file));
        EXPECT_TRUE(fs::is_fifo(pipe));
        EXPECT_EQ(std::distance(fs::directory_iterator(pipeDir), fs::directory_iterator()), 1);
    }
}
