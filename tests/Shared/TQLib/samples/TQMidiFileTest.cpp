// The MIDI file writer: its files read back by python3-mido (and their bytes where they matter).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugin/aeffect.h"
#include "samples/TQMidiFile.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Prints a file as mido reads it: "type T ppq P" then one line per message of each track, track
// by track, with its delta time; meta messages of the fixed track start are shown as their kind.
const char kReader[] = R"PY(
import sys, mido
m = mido.MidiFile(sys.argv[1])
print('type', m.type, 'ppq', m.ticks_per_beat, 'tracks', len(m.tracks))
for n, t in enumerate(m.tracks):
    print('track', n)
    for msg in t:
        if msg.is_meta:
            if msg.type == 'set_tempo':
                print(msg.time, 'tempo', msg.tempo)
            elif msg.type == 'time_signature':
                print(msg.time, 'sig', msg.numerator, msg.denominator, msg.clocks_per_click, msg.notated_32nd_notes_per_beat)
            else:
                print(msg.time, msg.type)
        else:
            print(msg.time, ' '.join('%02x' % b for b in msg.bytes()))
)PY";

// Runs the reader script on the file and returns its text, which the cases compare as a whole. A
// failed run is reported with EXPECT_EQ, because the ASSERT macros need a function returning void,
// and the caller still gets whatever was printed.
std::string readBack(const fs::path& file) {
    // The lambda runs on the first call only; later calls reuse the same script file, so one
    // temporary folder serves the whole test run.
    static const fs::path script = [] {
        const fs::path p = tqtest::makeTempDir("mido") / "read.py";
        tqtest::writeFile(p, kReader);
        return p;
    }();
    // Standard error is merged into the output, so when mido rejects a file its traceback appears
    // in the failure message.
    const auto r = tqtest::runCommand("/usr/bin/python3 " + tqtest::shellQuote(script.string()) + " " +
                                      tqtest::shellQuote(file.string()) + " 2>&1");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

// Builds a short MIDI event. The cast to char keeps the bit pattern of values above 127, so a
// status such as 0x90 is stored intact even where char is signed.
VstMidiEvent msg(int status, int data1, int data2) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.midiData[0] = (char)status;
    e.midiData[1] = (char)data1;
    e.midiData[2] = (char)data2;
    e.midiData[3] = 0x55;  // ignored
    return e;
}

// One call to addEvent: the event and its position in quarter-note beats. At 96 ticks per beat,
// beat 2.0 comes out as tick 192.
struct Added {
    VstMidiEvent event;
    double beat;
};

// 120 BPM (tempo 500000), 4/4, as every track starts.
const std::string kStart = "0 tempo 500000\n0 sig 4 4 24 8\n";

}  // namespace

// Each case feeds a new writer and compares mido's view of the file with the expected text. Times
// there are deltas, not positions. In the channel 3 case, note 60 starts twice and stops once, so
// one release is still due: at beat 4.0 (tick 384), 96 ticks after the event at beat 3.0 (tick
// 288). On the 1/240 grid, 2.999 * 240 = 719.76 rounds to 720, which is beat 3.0 or tick 288.
TEST(TQMidiFile, WritesFilesThatReadBackAsRecorded) {
    const struct {
        const char* name;
        std::vector<Added> events;
        double finishAt;  // finishNoteOn when >= 0
        std::string expected;
    } cases[] = {
        {"no events: format 0, one track of tempo, signature and end",
         {},
         -1,
         "type 0 ppq 96 tracks 1\ntrack 0\n" + kStart + "0 end_of_track\n"},
        {"channels 1 and 10: format 1, channel 1 first, each track timed from its start",
         {{msg(0x99, 36, 90), 2.0}, {msg(0x90, 60, 100), 1.0}, {msg(0x89, 36, 0), 3.0}},
         -1,
         "type 1 ppq 96 tracks 2\ntrack 0\n" + kStart + "96 90 3c 64\n0 end_of_track\ntrack 1\n" + kStart +
             "192 99 24 5a\n96 89 24 00\n0 end_of_track\n"},
        {"system messages are never stored",
         {{msg(0xF0, 1, 2), 0.0}, {msg(0xF8, 0, 0), 0.5}, {msg(0xFF, 0x2F, 0), 1.0}},
         -1,
         "type 0 ppq 96 tracks 1\ntrack 0\n" + kStart + "0 end_of_track\n"},
        {"positions on the 1/240-beat grid: 0.00208 is 0, 2.999 is 3.0",
         {{msg(0x90, 60, 100), 0.00208}, {msg(0x80, 60, 0), 2.999}},
         -1,
         "type 0 ppq 96 tracks 1\ntrack 0\n" + kStart + "0 90 3c 64\n288 80 3c 00\n0 end_of_track\n"},
        {"at the length: controller dropped, note-off and velocity-0 note-on kept",
         {{msg(0x90, 60, 100), 0.0}, {msg(0xB0, 7, 100), 4.0}, {msg(0x80, 60, 0), 4.0}, {msg(0x90, 62, 0), 5.0}},
         -1,
         "type 0 ppq 96 tracks 1\ntrack 0\n" + kStart + "0 90 3c 64\n384 80 3c 00\n96 90 3e 00\n0 end_of_track\n"},
        {"finishNoteOn closes the one note held on channel 3 once",
         {{msg(0x92, 60, 100), 0.0},
          {msg(0x92, 60, 90), 1.0},
          {msg(0x82, 60, 0), 2.0},
          {msg(0x92, 64, 80), 2.5},
          {msg(0x92, 64, 0), 3.0}},
         4.0,
         "type 0 ppq 96 tracks 1\ntrack 0\n" + kStart +
             "0 92 3c 64\n96 92 3c 5a\n96 82 3c 00\n48 92 40 50\n48 92 40 00\n96 82 3c 00\n0 end_of_track\n"},
        {"an event earlier than the one before it gets delta 0",
         {{msg(0x90, 60, 100), 2.0}, {msg(0x90, 62, 100), 1.0}, {msg(0x80, 60, 0), 3.0}},
         -1,
         "type 0 ppq 96 tracks 1\ntrack 0\n" + kStart + "192 90 3c 64\n0 90 3e 64\n192 80 3c 00\n0 end_of_track\n"},
        {"program change and channel pressure carry one data byte",
         {{msg(0xC4, 12, 99), 0.0}, {msg(0xD4, 70, 99), 0.5}, {msg(0xE4, 0, 64), 1.0}, {msg(0xA4, 60, 33), 1.5}},
         -1,
         "type 0 ppq 96 tracks 1\ntrack 0\n" + kStart +
             "0 c4 0c\n48 d4 46\n48 e4 00 40\n48 a4 3c 21\n0 end_of_track\n"},
    };
    const fs::path dir = tqtest::makeTempDir("midi");
    int n = 0;
    for (const auto& c : cases) {
        // 120 BPM, a length of 4.0 beats and 96 ticks per beat. The length is what makes the
        // controller at beat 4.0 fall out in the case about events at the end.
        TQMidiFile writer(120, 4.0, 96);
        // True is expected for the system messages and the late controller too, although they
        // never reach the file: the result does not tell whether an event was stored.
        for (const Added& a : c.events)
            EXPECT_TRUE(writer.addEvent(&a.event, a.beat));
        if (c.finishAt >= 0.0)
            writer.finishNoteOn(c.finishAt);
        // Each case gets its own file name, so a file left by an earlier case can't be read by
        // mistake.
        const fs::path file = dir / ("case" + std::to_string(n++) + ".mid");
        ASSERT_TRUE(writer.writeFile(file.c_str())) << c.name;
        EXPECT_EQ(readBack(file), c.expected) << c.name;
    }
}

TEST(TQMidiFile, ByteLayoutOfTheDemoAndTheEmptyFile) {
    const fs::path dir = tqtest::makeTempDir("midi");
    TQMidiFile writer(120, 4.0, 96);
    const VstMidiEvent on = msg(0x90, 0x3C, 0x64), off = msg(0x80, 0x3C, 0);
    writer.addEvent(&on, 0.0);
    writer.addEvent(&off, 1.0);
    EXPECT_EQ(writer.getNumTracks(), 1);
    ASSERT_TRUE(writer.writeFile((dir / "a.mid").c_str()));
    // The track length 0x1b is 27 bytes: 7 for the tempo, 8 for the signature, 4 for each of the
    // two notes and 4 for the end. The tempo bytes 07 a1 20 are 500000, and the denominator 4 is
    // stored as its power of two, 02.
    const unsigned char expected[] = {0x4d, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00,
                                      0x60, 0x4d, 0x54, 0x72, 0x6b, 0x00, 0x00, 0x00, 0x1b, 0x00, 0xff, 0x51, 0x03,
                                      0x07, 0xa1, 0x20, 0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0x90,
                                      0x3c, 0x64, 0x60, 0x80, 0x3c, 0x00, 0x00, 0xff, 0x2f, 0x00};
    // The size is passed explicitly because the data contains zero bytes, which would end a C
    // string early.
    EXPECT_EQ(tqtest::readFile(dir / "a.mid"), std::string((const char*)expected, sizeof expected));
    EXPECT_EQ(writer.path, (dir / "a.mid").string());
    // The events stay: a second file is the same.
    ASSERT_TRUE(writer.writeFile((dir / "b.mid").c_str()));
    EXPECT_EQ(tqtest::readFile(dir / "b.mid"), tqtest::readFile(dir / "a.mid"));

    TQMidiFile empty(120, 4.0, 96);
    // Without events the writer has no track of its own, yet the file must still contain one.
    EXPECT_EQ(empty.getNumTracks(), 0);
    ASSERT_TRUE(empty.writeFile((dir / "e.mid").c_str()));
    const std::string bytes = tqtest::readFile(dir / "e.mid");
    // Header, track header, then 7 bytes of tempo, 8 of signature and 4 of track end.
    ASSERT_EQ(bytes.size(), 14u + 8u + 19u);
    EXPECT_EQ(bytes.substr(18, 4), std::string("\0\0\0\x13", 4));
}

TEST(TQMidiFile, VariableLengthQuantitiesAndLongDeltas) {
    // The quantities as the file holds them: a delta of 200 ticks is 81 48, and each value of
    // the table lands as its bytes after the track start.
    // clang-format off
    const struct {
        int value;
        // Entries containing a zero byte need the explicit length; "\x81\x00" as a plain literal
        // would shrink to one byte. The values sit on both sides of the points where another 7-bit
        // group is needed, such as 127 and 128.
        std::string bytes;
    } cases[] = {
        {0, std::string("\x00", 1)}, {127, "\x7f"},     {128, std::string("\x81\x00", 2)},
        {200, "\x81\x48"},           {16383, "\xff\x7f"}, {16384, std::string("\x81\x80\x00", 3)},
        {2097152, std::string("\x81\x80\x80\x00", 4)},    {(1 << 28) - 1, "\xff\xff\xff\x7f"},
    };
    // clang-format on
    const fs::path dir = tqtest::makeTempDir("midi");
    for (const auto& c : cases) {
        TQMidiFile writer(120, 4.0, 96);
        const VstMidiEvent on = msg(0x90, 60, 1);
        writer.addEvent(&on, 0.0);
        // Setting the tick directly gets past the length of 4.0 beats, which is only tick 384. As
        // the first event of the track, its delta equals its tick.
        writer.tracks[0].events[0]->deltaFrames = c.value;  // the event's tick
        const fs::path file = dir / ("v" + std::to_string(c.value) + ".mid");
        ASSERT_TRUE(writer.writeFile(file.c_str())) << c.value;
        const std::string bytes = tqtest::readFile(file);
        // Skips the header (14), the track header (8) and the tempo and signature (15). Including
        // the three message bytes shows that the quantity ends exactly where it should.
        EXPECT_EQ(bytes.substr(14 + 8 + 15, c.bytes.size() + 3), c.bytes + "\x90\x3c\x01") << c.value;
    }

    // A delta of 2^28 ticks does not fit: no file (and an older one stays as it was).
    TQMidiFile far(120, 4.0, 96);
    const VstMidiEvent on = msg(0x90, 60, 1);
    far.addEvent(&on, 0.0);
    // One more than the largest value four 7-bit groups can hold.
    far.tracks[0].events[0]->deltaFrames = 1 << 28;
    const fs::path file = dir / "far.mid";
    EXPECT_FALSE(far.writeFile(file.c_str()));
    EXPECT_FALSE(fs::exists(file));
    // With old content in place, a writer that opened the target before checking the delta would
    // leave it truncated.
    tqtest::writeFile(file, "old");
    EXPECT_FALSE(far.writeFile(file.c_str()));
    EXPECT_EQ(tqtest::readFile(file), "old");
}

TEST(TQMidiFile, RefusesWhatTheFileCannotHold) {
    const fs::path dir = tqtest::makeTempDir("midi");
    const VstMidiEvent on = msg(0x90, 60, 100);
    // Tempo below 4 BPM: 60000000 / bpm needs more than 24 bits (bpm 0 has no tempo at all).
    for (unsigned bpm : {0u, 1u, 3u}) {
        TQMidiFile writer(bpm, 4.0, 96);
        writer.addEvent(&on, 0.0);
        const fs::path file = dir / ("bpm" + std::to_string(bpm) + ".mid");
        EXPECT_FALSE(writer.writeFile(file.c_str())) << bpm;
        EXPECT_FALSE(fs::exists(file)) << bpm;
    }
    // The slowest whole tempo that fits: 60000000 / 4 = 15000000, below the 24-bit limit of
    // 16777215, while 3 BPM gives 20000000.
    TQMidiFile four(4, 4.0, 96);
    four.addEvent(&on, 0.0);
    ASSERT_TRUE(four.writeFile((dir / "bpm4.mid").c_str()));
    EXPECT_NE(readBack(dir / "bpm4.mid").find("0 tempo 15000000\n"), std::string::npos);

    // A folder that does not exist, and no path.
    TQMidiFile writer(120, 4.0, 96);
    writer.addEvent(&on, 0.0);
    // The writer doesn't create missing parent folders.
    EXPECT_FALSE(writer.writeFile((dir / "missing" / "x.mid").c_str()));
    EXPECT_FALSE(writer.writeFile(""));
    EXPECT_FALSE(writer.writeFile(nullptr));

    // A position whose tick passes the 32-bit field: held at its top, and refused when written.
    TQMidiFile huge(120, 1e15, 96);
    // Beat 1e12 is 9.6e13 ticks, far beyond 32 bits. The length of 1e15 beats keeps the event
    // inside the recording, so it is stored and not dropped.
    huge.addEvent(&on, 1e12);
    ASSERT_EQ(huge.tracks[0].events.size(), 1u);
    EXPECT_EQ(huge.tracks[0].events[0]->deltaFrames, 2147483647);
    // The held tick 2147483647 is still above the largest delta, 2^28 - 1.
    EXPECT_FALSE(huge.writeFile((dir / "huge.mid").c_str()));
    EXPECT_FALSE(fs::exists(dir / "huge.mid"));

    // Note numbers above 127 are not held notes.
    TQMidiFile high(120, 4.0, 96);
    const VstMidiEvent wild = msg(0x90, 200, 100);
    high.addEvent(&wild, 0.0);
    high.finishNoteOn(4.0);
    // The event itself is stored, but finishNoteOn adds no release for it.
    ASSERT_EQ(high.tracks[0].events.size(), 1u);
    // Tick 0 shows that the one event is the original; a release at beat 4.0 would be at tick 384.
    EXPECT_EQ(high.tracks[0].events[0]->deltaFrames, 0);
}
