// tq-midi runs as a child process; its file is read back by midicsv and python3-mido.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Folds stderr into the captured output, so error messages can be compared and a failed assertion
// can print them. The command goes to the shell as it is, so callers quote paths themselves with
// q.
tqtest::CommandResult run(const std::string& command) { return tqtest::runCommand(command + " 2>&1"); }
std::string q(const fs::path& p) { return tqtest::shellQuote(p.string()); }

}  // namespace

TEST(TqMidiTool, DemoWritesTheOneNoteFile) {
    const fs::path dir = tqtest::makeTempDir("midi");
    const fs::path out = dir / "demo.mid";
    const auto made = run(tqtest::shellQuote(TQ_MIDI_TOOL) + " demo " + q(out));
    ASSERT_EQ(made.exitCode, 0) << made.out;
    // The whole file is compared byte for byte, so a change in event order, timing or lengths
    // shows up here even if both readers below would still accept it.
    const unsigned char expected[] = {0x4d, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00,
                                      0x60, 0x4d, 0x54, 0x72, 0x6b, 0x00, 0x00, 0x00, 0x1b, 0x00, 0xff, 0x51, 0x03,
                                      0x07, 0xa1, 0x20, 0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0x90,
                                      0x3c, 0x64, 0x60, 0x80, 0x3c, 0x00, 0x00, 0xff, 0x2f, 0x00};
    // The length is passed explicitly because the data contains zero bytes, and a string built
    // from the pointer alone would end at the first of them.
    EXPECT_EQ(tqtest::readFile(out), std::string((const char*)expected, sizeof expected));

    const auto csv = run("midicsv " + q(out));
    ASSERT_EQ(csv.exitCode, 0) << csv.out;
    // midicsv prints absolute times, so both the note's end and the end of the track stand at 96,
    // one quarter note at 96 ticks per quarter.
    EXPECT_EQ(csv.out,
              "0, 0, Header, 0, 1, 96\n"
              "1, 0, Start_track\n"
              "1, 0, Tempo, 500000\n"
              "1, 0, Time_signature, 4, 2, 24, 8\n"
              "1, 0, Note_on_c, 0, 60, 100\n"
              "1, 96, Note_off_c, 0, 60, 0\n"
              "1, 96, End_track\n"
              "0, 0, End_of_file\n");

    // The path is handed over as sys.argv[1] and not pasted into the Python source, so shell
    // quoting is all it needs.
    const auto mido =
        run("/usr/bin/python3 -c \"import sys, mido; m = mido.MidiFile(sys.argv[1]); "
            "print(m.type, m.ticks_per_beat, len(m.tracks)); "
            "[print(x) for x in m.tracks[0]]\" " +
            q(out));
    ASSERT_EQ(mido.exitCode, 0) << mido.out;
    // mido prints the time since the previous event, so the end of the track has time 0 here where
    // midicsv shows 96. It also resolves the denominator, which midicsv leaves as the power of
    // two: 2 there, 4 here.
    EXPECT_EQ(mido.out,
              "0 96 1\n"
              "MetaMessage('set_tempo', tempo=500000, time=0)\n"
              "MetaMessage('time_signature', numerator=4, denominator=4, clocks_per_click=24, "
              "notated_32nd_notes_per_beat=8, time=0)\n"
              "note_on channel=0 note=60 velocity=100 time=0\n"
              "note_off channel=0 note=60 velocity=0 time=96\n"
              "MetaMessage('end_of_track', time=0)\n");
}

TEST(TqMidiTool, WrongArgumentsAndUnwritablePaths) {
    const std::string tool = tqtest::shellQuote(TQ_MIDI_TOOL);
    // No command, a command without its output path and an unknown command must all count as wrong
    // arguments, with exit code 2.
    EXPECT_EQ(run(tool).exitCode, 2);
    EXPECT_EQ(run(tool + " demo").exitCode, 2);
    EXPECT_EQ(run(tool + " play x.mid").exitCode, 2);
    const auto help = run(tool + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("tq-midi demo OUT.mid"), std::string::npos);
    // The folder "no" is never created, so opening the output must fail. That is a run-time
    // failure with exit code 1, and the tool must not create the path on its own.
    const fs::path missing = tqtest::makeTempDir("midi") / "no" / "demo.mid";
    const auto failed = run(tool + " demo " + q(missing));
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "tq-midi: cannot write '" + missing.string() + "': No such file or directory\n");
    EXPECT_FALSE(fs::exists(missing));
}
