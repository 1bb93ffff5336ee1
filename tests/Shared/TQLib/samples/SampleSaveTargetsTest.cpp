// The sample library's file writers (MIDI files, audio files, rompler files and their extracted
// samples) and a named pipe at the target: refused at once unless the caller asks for an in-place
// write, which the command-line tools do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"
#include "plugin/aeffect.h"
#include "samples/TQAudioFiles.h"
#include "samples/TQAudiofile.h"
#include "samples/TQMidiFile.h"
#include "samples/TQRompler.h"
#include "support/DeviceNodes.h"
#include "support/PipeTargets.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kBound = 30;  // seconds; far beyond what a save takes, only a wait reaches it
using platform::files::NotRegularTarget;

// Writes a file with a single note: note-on for key 60 with velocity 100 at time 0, ended by
// finishNoteOn at 1.0. The others argument goes straight to the writer and decides what happens to
// a target that is no regular file.
bool writeMidi(const std::string& path, NotRegularTarget others) {
    TQMidiFile writer(120, 4.0, 96);
    VstMidiEvent on{};
    on.type = kVstMidiType;
    on.byteSize = int32_t(sizeof on);
    on.midiData[0] = char(0x90);
    on.midiData[1] = 60;
    on.midiData[2] = 100;
    writer.addEvent(&on, 0.0);
    writer.finishNoteOn(1.0);
    return writer.writeFile(path.c_str(), others);
}

// A rompler with one zone whose sample comes from a 100-frame WAV file that python3 writes.
struct OneZone {
    OneZone() {
        const fs::path wav = tqtest::makeTempDir("tone") / "Tone.wav";
        // Frame i holds i * 300 on the left and the negative on the right. The largest value is 99
        // * 300 = 29700, which still fits the signed 16-bit field of struct.pack.
        const std::string script =
            "import wave, struct\nw = wave.open('" + wav.string() +
            "', 'wb')\nw.setnchannels(2)\nw.setsampwidth(2)\nw.setframerate(44100)\n"
            "w.writeframes(b''.join(struct.pack('<hh', i * 300, -i * 300) for i in range(100)))\n"
            "w.close()\n";
        const fs::path py = wav.parent_path() / "tone.py";
        tqtest::writeFile(py, script);
        EXPECT_EQ(tqtest::runCommand("python3 " + tqtest::shellQuote(py.string())).exitCode, 0);
        TQLIB::setPresetVersion(9);
        zone = rompler.addZone(60, 60, wav.c_str());
        EXPECT_EQ(zone->sample.frames, 100);
    }
    TQRompler rompler;
    TQSampleZone* zone = nullptr;
};

}  // namespace

TEST(SampleSaveTargets, EveryWriterRefusesANamedPipeAtOnce) {
    OneZone rom;
    // extractFiles gets a folder and names the file after the sample, so the pipe must carry this
    // name to stand in its way.
    const std::string sampleFile = rom.zone->sample.name + ".wav";
    struct Case {
        const char* writer;
        std::string file;
        // Each entry reduces its writer's own result to whether something was written.
        std::function<bool(const fs::path&)> write;
    };
    const Case cases[] = {
        {"TQMidiFile::writeFile", "a.mid",
         [](const fs::path& p) { return writeMidi(p.string(), NotRegularTarget::refuse); }},
        {"TQAudioFiles::writeFile", "b.wav",
         [](const fs::path& p) {
             TQAudioFiles files;
             const int made = files.writeFile(p.c_str(), 0, 44100, 9);
             // The holder's object is deleted by the caller, here before the lambda returns, so
             // that ending the writer falls within the bounded child too.
             delete files.audioFile;
             return made != 0;
         }},
        {"TQAudioFiles::writeFile", "c.aiff",
         [](const fs::path& p) {
             TQAudioFiles files;
             const int made = files.writeFile(p.c_str(), 0, 44100, 9);
             delete files.audioFile;
             return made != 0;
         }},
        {"TQAudiofile::openafwrite", "d.wav",
         [](const fs::path& p) { return TQAudiofile().openafwrite(p.c_str()) == 1; }},
        {"TQRompler::saveTQRom", "e.tqr", [&](const fs::path& p) { return rom.rompler.saveTQRom(p.c_str()); }},
        {"TQRompler::extractFiles", sampleFile,
         [&](const fs::path& p) { return rom.rompler.extractFiles(p.parent_path().c_str()) != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer + (" " + c.file));
        // A fresh folder for each case, so the listing at the end shows what this writer alone
        // left.
        const fs::path dir = tqtest::makeTempDir("pipe");
        const fs::path pipe = dir / c.file;
        ASSERT_TRUE(tqtest::makePipe(pipe));
        // Opening a pipe for writing waits until a reader comes, and none does here. The child's
        // bound turns such a wait into a failed report. The reason is collected in the child as
        // well, since its errno does not reach the parent.
        const std::string report = tqtest::reportFromChild(kBound, [&] {
            // Cleared first, so that the reason reported comes from this write and not from an
            // earlier call.
            errno = 0;
            const bool written = c.write(pipe);
            return (written ? "written, " : "refused, ") + TQSaveFailureReason("no reason");
        });
        EXPECT_EQ(report, "refused, it is not a regular file");
        EXPECT_TRUE(fs::is_fifo(pipe));
        // The exact listing also catches a temporary file left beside the pipe.
        EXPECT_EQ(tqtest::folderNames(dir), std::vector<std::string>{std::string(c.file) + " (pipe)"});
    }
}

TEST(SampleSaveTargets, AWriterAskedForInPlaceWritesAPipeOrADevice) {
    OneZone rom;
    // A pipe gets the bytes a file would hold, header patches of the audio files included. The audio
    // writers are given a null device of the test's own as well.
    struct Case {
        const char* writer;
        std::function<bool(const fs::path&, NotRegularTarget)> write;
        bool device;
    };
    const Case cases[] = {
        {"TQMidiFile::writeFile", [](const fs::path& p, NotRegularTarget o) { return writeMidi(p.string(), o); },
         false},
        {"TQRompler::saveTQRom",
         [&](const fs::path& p, NotRegularTarget o) { return rom.rompler.saveTQRom(p.c_str(), o); }, false},
        {"TQAudiofile::openafwrite",
         [](const fs::path& p, NotRegularTarget o) {
             TQAudiofile out(44100);
             const float samples[4] = {0.5f, -0.5f, 0.25f, -0.25f};
             // Each step runs only if the one before it gave 1, and a failing close makes the
             // whole write count as failed.
             return out.openafwrite(p.c_str(), o) == 1 && out.writefloat(samples, samples, 4) == 1 && out.close() == 1;
         },
         true},
        {"TQAudiofile::openafwrite, then an AIFF header",
         [](const fs::path& p, NotRegularTarget o) {
             TQAudiofile out(44100);
             return out.openafwrite(p.c_str(), o) == 1 && out.writeaifheader(0) == 1 && out.close() == 1;
         },
         true},
        {"TQAudioFiles::writeFile",
         [](const fs::path& p, NotRegularTarget o) {
             TQAudioFiles files;
             const bool created = files.writeFile(p.c_str(), 4, 44100, 9, o) != 0;
             float samples[4] = {0.5f, -0.5f, 0.25f, -0.25f};
             float* channels[2] = {samples, samples};
             const bool written = created && files.audioFile->setData(channels, 4, false);
             // setData was told not to close, so the file is closed here. The pointer is tested
             // because writeFile can leave the holder empty.
             if (files.audioFile)
                 files.audioFile->closeFile();
             delete files.audioFile;
             return written;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        const fs::path dir = tqtest::makeTempDir("inplace");
        // Both names end in .wav because TQAudioFiles::writeFile picks its writer by the
        // extension.
        const fs::path pipe = dir / "pipe.wav", file = dir / "file.wav";
        // The regular file comes first. It shows that refuse does not hinder an ordinary target,
        // and it supplies the bytes the pipe is compared with.
        ASSERT_TRUE(c.write(file, NotRegularTarget::refuse));
        ASSERT_TRUE(tqtest::makePipe(pipe));
        {
            // The write runs in a child with a bound: a writer that opened the pipe again after its
            // reader saw the end would wait for ever.
            tqtest::PipeReader reader(pipe);
            // The reader has to be there before the child starts, or the child's open would wait
            // for one until the bound.
            ASSERT_TRUE(reader.isOpen());
            const tqtest::ChildEnd end =
                tqtest::runInChild(kBound, [&] { return c.write(pipe, NotRegularTarget::writeInPlace) ? 0 : 1; });
            EXPECT_TRUE(end.exited && end.code == 0) << "code " << end.code << ", signal " << end.signal;
            EXPECT_EQ(reader.finish(), tqtest::readFile(file));
        }
        EXPECT_TRUE(fs::is_fifo(pipe));
        EXPECT_EQ(tqtest::folderNames(dir), (std::vector<std::string>{"file.wav", "pipe.wav (pipe)"}));
        // The MIDI and rompler cases end here; the rest goes on with the device.
        if (!c.device)
            continue;
        std::string why;
        // Major 1, minor 3 is the null device on Linux. Where the node cannot be made the path
        // comes back empty, and this part is skipped with the reason printed instead of failing.
        const fs::path node = tqtest::makeCharacterDevice(dir, "null.wav", 1, 3, &why);
        if (node.empty()) {
            std::cout << "device skipped: " << why << "\n";
            continue;
        }
        EXPECT_FALSE(c.write(node, NotRegularTarget::refuse));
        EXPECT_TRUE(c.write(node, NotRegularTarget::writeInPlace));
        // The node must still be the device: a writer that renamed a finished file over its target
        // would have put a regular file in its place.
        EXPECT_TRUE(tqtest::isCharacterDevice(node, 1, 3));
        EXPECT_EQ(tqtest::folderNames(dir), (std::vector<std::string>{"file.wav", "null.wav", "pipe.wav (pipe)"}));
    }
}
