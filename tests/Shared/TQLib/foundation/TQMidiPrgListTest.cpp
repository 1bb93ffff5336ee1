/*
 * Tests the list of 128 MIDI program slots: how it is laid out in memory and on disk, how it is
 * read back, and how single slots are loaded, moved and cleared. Input is built by hand as 32-bit
 * cells or by a python script, so the expected bytes do not come from the code under test. A file
 * is a five-cell header followed by a list body, and some tests feed the body alone to the chunk
 * reader. A recurring check is that input which fails to load leaves the list as it was.
 */
#include "foundation/TQMidiPrgList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/notify/Notify.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

class MidiPrgList : public ::testing::Test {
protected:
    void SetUp() override {
        TQLIB::setApplicationName("Morvelin");
        TQLIB::setPresetVersion(9);
        platform::notify::setBackend(&rec);
        dir = tqtest::makeTempDir();
    }
    void TearDown() override { platform::notify::setBackend(nullptr); }

    // Saves the script in the temporary folder and runs it with that folder as its single
    // argument. The quotes let the path contain spaces. The result is the raw status of system(),
    // where 0 means the script ran through without an exception or failed assert.
    int runPython(const std::string& script) {
        tqtest::writeFile(dir / "make.py", script);
        const std::string cmd = "/usr/bin/python3 '" + (dir / "make.py").string() + "' '" + dir.string() + "'";
        return std::system(cmd.c_str());
    }

    platform::notify::Recorder rec;
    fs::path dir;
};

// Copies the cells in the byte order of the machine, while the python script packs little-endian,
// so comparing the two relies on a little-endian host.
std::string cellBytes(const std::vector<int32_t>& cells) {
    return std::string(reinterpret_cast<const char*>(cells.data()), cells.size() * 4);
}

std::string slotBytes(const TQMidiPrgSlot& s) {
    return std::string(reinterpret_cast<const char*>(s.chunk->getCells()), s.cellCount() * 4);
}

// A plain preset chunk: header and the given body cells.
std::vector<int32_t> preset(std::vector<int32_t> body) {
    float tempo = 120.0f, rate = 44100.0f;
    int32_t t, r;
    std::memcpy(&t, &tempo, 4);
    std::memcpy(&r, &rate, 4);
    // The first cell is the length of the whole chunk in cells, header included: a body of two
    // cells gives 7. Tempo and rate were copied as bit patterns, since a conversion to integer
    // would change the stored bytes.
    std::vector<int32_t> cells = {int32_t(5 + body.size()), 9, t, r, 26101977};
    cells.insert(cells.end(), body.begin(), body.end());
    return cells;
}

// A list body (without header) with slot 3 holding two cells.
std::vector<int32_t> bodyWithSlot3() {
    // The marker is followed by the name as a length and its bytes, lowest byte first: 0x4f is "O"
    // and 0x6b is "k".
    std::vector<int32_t> b = {1010101, 2, 0x6b4f};  // "Ok"
    for (int i = 0; i < 128; ++i) {
        if (i == 3) {
            // A filled record is flag 1, name length, name, cell count and the cells. An empty
            // slot is a single 0. The whole body is therefore 3 + 127 + 6 = 136 cells.
            b.insert(b.end(), {1, 1, 'X', 2, 77, 88});
        } else {
            b.push_back(0);
        }
    }
    return b;
}

// Hands the cells to the chunk reader without a file or header, so a test sees the exact result
// code instead of the plain success flag of the file reader.
int readBody(TQMidiPrgList& list, const std::vector<int32_t>& cells, bool skip = false) {
    TQChunk chunk;
    chunk.setData(cells.data(), cells.size() * 4);
    return list.read(chunk, skip);
}

}  // namespace

// Programs 0 and 5 filled: the file is the header, 1010101, the list name, a filled record for
// slot 0, four empty slots, a filled record for slot 5 and 122 empty slots, as python lays it out.
TEST_F(MidiPrgList, FileLayoutWithProgramsZeroAndFive) {
    // Strings are a length cell and the bytes, padded with zeros to a multiple of four: "Alpha"
    // takes three pad bytes. The embedded presets keep their own headers, and the count before
    // each is in cells, hence the division by 4.
    const std::string script = R"PY(
import struct, sys
d = sys.argv[1]
def cells(*values):
    return b"".join(struct.pack("<f", v) if isinstance(v, float) else struct.pack("<i", v) for v in values)
def preset(*body):
    return cells(5 + len(body), 9, 120.0, 44100.0, 26101977, *body)
def string(s):
    b = s.encode()
    return cells(len(b)) + b + b"\0" * (-len(b) % 4)
alpha, beta = preset(11, 22), preset(33)
open(d + "/Alpha.tqpe", "wb").write(alpha)
open(d + "/Beta Pad.tqpe", "wb").write(beta)
body = cells(1010101) + string("Set")
body += cells(1) + string("Alpha") + cells(len(alpha) // 4) + alpha + cells(0, 0, 0, 0)
body += cells(1) + string("Beta Pad") + cells(len(beta) // 4) + beta + cells(*([0] * 122))
open(d + "/expected.tqmp", "wb").write(cells(5 + len(body) // 4, 9, 120.0, 44100.0, 26101977) + body)
)PY";
    ASSERT_EQ(runPython(script), 0);

    TQMidiPrgList list;
    list.listName = "Set";
    ASSERT_TRUE(list.addChunk((dir / "Alpha.tqpe").c_str(), 0));
    ASSERT_TRUE(list.addChunk((dir / "Beta Pad.tqpe").c_str(), 5));
    EXPECT_EQ(list.slots[5].name, "Beta Pad");
    const fs::path out = dir / "Live.tqmp";
    ASSERT_TRUE(list.write(out.c_str()));
    // The expected file contains "Set", so the name is stored as it was before the call, and the
    // list takes the file's name afterwards.
    EXPECT_EQ(list.listName, "Live.tqmp");
    EXPECT_EQ(tqtest::readFile(out), tqtest::readFile(dir / "expected.tqmp"));

    TQMidiPrgList back;
    back.listName = "old";
    ASSERT_TRUE(back.read((dir / "expected.tqmp").c_str()));
    // After loading from a path the file's name wins over both the old name and the "Set" stored
    // inside.
    EXPECT_EQ(back.listName, "expected.tqmp");
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(back.hasPrg(i), i == 0 || i == 5) << i;
    EXPECT_EQ(back.slots[0].name, "Alpha");
    EXPECT_EQ(back.slots[1].name, "empty");
    EXPECT_EQ(slotBytes(back.slots[0]), tqtest::readFile(dir / "Alpha.tqpe"));
    EXPECT_EQ(slotBytes(back.slots[5]), tqtest::readFile(dir / "Beta Pad.tqpe"));
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(MidiPrgList, BodiesThatDoNotFitChangeNothing) {
    struct Case {
        const char* what;
        std::vector<int32_t> body;
    };
    std::vector<int32_t> countTooLarge = bodyWithSlot3();
    // Three leading cells, three empty slots, then flag, name length and name of slot 3 put its
    // cell count at index 9.
    countTooLarge[3 + 3 + 3] = 1000;  // slot 3's cell count
    std::vector<int32_t> negativeCount = bodyWithSlot3();
    negativeCount[3 + 3 + 3] = -2;
    std::vector<int32_t> nameTooLong = bodyWithSlot3();
    nameTooLong[1] = 4000;
    std::vector<int32_t> truncated = bodyWithSlot3();
    // Dropping the last cell removes the flag of slot 127, while everything before it, slot 3
    // included, is still well formed.
    truncated.resize(truncated.size() - 1);
    const Case cases[] = {
        {"cell count beyond the data", countTooLarge},
        {"negative cell count", negativeCount},
        {"name longer than the data", nameTooLong},
        {"fewer than 128 slots", truncated},
        {"empty body", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQMidiPrgList list;
        list.listName = "Kept";
        // The first cell here is the length 6 where a list marker is expected. Slot 7 is filled
        // only after this, so that the next failing read has something it could destroy.
        ASSERT_EQ(readBody(list, preset({5})), TQMidiPrgList::kReadDamaged);  // header cells, not a body
        const std::vector<int32_t> kept = preset({1, 2, 3});
        list.slots[7].chunk->setData(kept.data(), kept.size() * 4);
        list.slots[7].name = "Keep";
        EXPECT_EQ(readBody(list, c.body), TQMidiPrgList::kReadDamaged);
        EXPECT_EQ(list.listName, "Kept");
        EXPECT_TRUE(list.hasPrg(7));
        EXPECT_EQ(list.slots[7].name, "Keep");
        EXPECT_EQ(slotBytes(list.slots[7]), cellBytes(kept));
        // Several of these bodies hold a readable start, and the truncated one a complete record
        // for slot 3. Its absence shows that nothing is applied until the whole body has been
        // accepted.
        EXPECT_FALSE(list.hasPrg(3));
    }
}

TEST_F(MidiPrgList, ReadsOlderBodiesEmptyRecordsAndSkips) {
    TQMidiPrgList list;
    list.listName = "Name";
    ASSERT_EQ(readBody(list, bodyWithSlot3()), TQMidiPrgList::kReadOk);
    // Read from a chunk, the list takes the name in the body, as there is no file name to replace
    // it.
    EXPECT_EQ(list.listName, "Ok");
    EXPECT_EQ(list.slots[3].name, "X");
    EXPECT_EQ(slotBytes(list.slots[3]), cellBytes({77, 88}));

    // Skipping consumes the cells and applies nothing.
    TQMidiPrgList skipped;
    TQChunk chunk;
    const std::vector<int32_t> body = bodyWithSlot3();
    chunk.setData(body.data(), body.size() * 4);
    ASSERT_EQ(skipped.read(chunk, true), TQMidiPrgList::kReadOk);
    // The cursor counts cells and must stand at 136, so that whatever follows the list in a chunk
    // can be read even when the list is skipped.
    EXPECT_EQ(chunk.getCursor(), body.size());
    EXPECT_FALSE(skipped.hasPrg(3));

    // An older body has no name: its second cell is already the flag of slot 0. A flagged record
    // without cells is an empty slot that keeps its name and is written as empty.
    std::vector<int32_t> old = {1010100, 1, 1, 'Z', 0};
    // One marker, four cells for the flagged record of slot 0 and 127 zeros for the other slots.
    old.resize(1 + 4 + 127, 0);
    ASSERT_EQ(readBody(list, old), TQMidiPrgList::kReadOk);
    EXPECT_EQ(list.listName, "Ok");
    EXPECT_FALSE(list.hasPrg(0));
    EXPECT_EQ(list.slots[0].name, "Z");
    // Slot 3 was filled by the first read, so a successful read also empties slots that the new
    // body leaves empty.
    EXPECT_FALSE(list.hasPrg(3));
    EXPECT_EQ(list.slots[3].name, "empty");

    TQMidiPrgList empty;
    empty.listName = "L";
    TQChunk counted;
    // A chunk without storage just moves its cursor, which gives the size to allocate: one marker,
    // two cells for "L" and 128 empty slots.
    empty.write(counted);  // counting pass
    EXPECT_EQ(counted.getCursor(), 1u + 2u + 128u);
}

TEST_F(MidiPrgList, FilesThatDoNotLoadLeaveTheListAlone) {
    const std::vector<int32_t> described = {6, 9, 0, 0, 26101978, 0};
    tqtest::writeFile(dir / "described.tqmp", cellBytes(described));
    tqtest::writeFile(dir / "foreign.tqmp", cellBytes({6, 9, 0, 0, 12345, 0}));
    std::vector<int32_t> damaged = preset(bodyWithSlot3());
    // The full length would be 5 + 136 = 141 cells; with 30 the data ends among the empty slots.
    damaged[0] = 30;  // the size cell cuts the list short
    tqtest::writeFile(dir / "damaged.tqmp", cellBytes(damaged));
    for (const char* name : {"missing.tqmp", "described.tqmp", "foreign.tqmp", "damaged.tqmp"}) {
        SCOPED_TRACE(name);
        TQMidiPrgList list;
        list.listName = "Mine";
        EXPECT_FALSE(list.read((dir / name).c_str()));
        EXPECT_EQ(list.listName, "Mine");
        EXPECT_FALSE(list.hasPrg(3));
    }
    // The recorder spans all four passes, so the missing, described and damaged files failed
    // without a message box.
    EXPECT_EQ(rec.calls().size(), 1u);  // the foreign file's message

    TQMidiPrgList list;
    EXPECT_FALSE(list.write((dir / "no" / "folder.tqmp").c_str()));
    // The list is named after the file only when writing succeeds.
    EXPECT_EQ(list.listName, "");
}

TEST_F(MidiPrgList, SlotOperations) {
    tqtest::writeFile(dir / "Lead.tqpe", cellBytes(preset({4})));
    tqtest::writeFile(dir / "Bogus.tqpe", cellBytes({6, 9, 0, 0, 4711, 0}));
    TQMidiPrgList list;
    ASSERT_TRUE(list.addChunk((dir / "Lead.tqpe").c_str(), 2));
    list.slots[7].name = "seven";

    // A move swaps the two slots, names included, so the target's old content lands in slot 2 and
    // is not lost.
    list.move(2, 7);
    EXPECT_TRUE(list.hasPrg(7));
    EXPECT_EQ(list.slots[7].name, "Lead");
    EXPECT_FALSE(list.hasPrg(2));
    EXPECT_EQ(list.slots[2].name, "seven");
    // Both ends are checked: 128 and -1 lie just outside 0 to 127, and either one makes the call
    // do nothing.
    list.move(0, 128);
    list.move(-1, 7);
    EXPECT_TRUE(list.hasPrg(7));

    EXPECT_FALSE(list.clearEntry(200));
    EXPECT_FALSE(list.hasPrg(-1));
    EXPECT_FALSE(list.hasPrg(128));
    EXPECT_TRUE(list.clearEntry(7));
    EXPECT_FALSE(list.hasPrg(7));
    EXPECT_EQ(list.slots[7].name, "empty");

    // A failed load empties the slot entirely; out-of-range slots are ignored.
    ASSERT_TRUE(list.addChunk((dir / "Lead.tqpe").c_str(), 9));
    EXPECT_FALSE(list.addChunk((dir / "Bogus.tqpe").c_str(), 9));
    EXPECT_FALSE(list.hasPrg(9));
    EXPECT_EQ(list.slots[9].name, "empty");
    // Filled again so that the missing file, like the foreign one above, has a loaded preset to
    // clear.
    ASSERT_TRUE(list.addChunk((dir / "Lead.tqpe").c_str(), 9));
    EXPECT_FALSE(list.addChunk((dir / "Missing.tqpe").c_str(), 9));
    EXPECT_FALSE(list.hasPrg(9));
    EXPECT_FALSE(list.addChunk((dir / "Lead.tqpe").c_str(), 128));
}

TEST_F(MidiPrgList, ProgramListsFolder) {
    const struct {
        const char* content;
        const char* folder;
    } cases[] = {{"/C", "/C/Midi Prg List/"}, {"/C/", "/C/Midi Prg List/"}, {"", "Midi Prg List/"}};
    // A trailing slash is not doubled, and an empty content path gives a relative folder without a
    // leading slash.
    for (const auto& c : cases) {
        ASSERT_TRUE(setkeyvalue("contentpath", c.content));
        EXPECT_EQ(TQMidiPrgList::getMidiProgramListsFolder(), c.folder);
    }
}
