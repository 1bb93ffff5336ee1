/*
 * Tests the storage that collects the descriptions of presets below a root folder, either by
 * scanning the bank folders or by reading a database file, and that writes edited descriptions
 * back into preset files. Files are built by hand as cells: a five-cell header whose last cell
 * tells the kind of file, then an optional description block and the body. The fixture gives every
 * test its own root folder, which the storage finds through the registry, and a recorder that
 * catches message boxes. Tags, authors and results refer to descriptions by their index, so many
 * checks concern those numbers.
 */
#include "foundation/TQPresetStorage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Platform/notify/Notify.h"
#include "foundation/TQChunk.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMidiPrgList.h"
#include "foundation/TQRegistry.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

using Cells = std::vector<int32_t>;

// Keeps the bit pattern of the float, as header cells store tempo and rate that way; a plain
// conversion would store 120.0 as the integer 120.
int32_t f(float v) { return std::bit_cast<int32_t>(v); }

// A string element laid out by hand: length cell, bytes, zero pad.
Cells str(const std::string& s) {
    Cells c = {int32_t(s.size())};
    // Padding fills the last cell: five bytes get three zeros and take two cells after the length,
    // while a multiple of four gets none.
    std::string padded = s + std::string((4 - s.size() % 4) % 4, '\0');
    for (size_t i = 0; i < padded.size(); i += 4) {
        uint32_t w = 0;
        // The first byte goes into the lowest bits. The step through uint8_t keeps bytes above 127
        // from being sign-extended into the rest of the cell.
        for (int k = 0; k < 4; ++k)
            w |= uint32_t(uint8_t(padded[i + k])) << (8 * k);
        c.push_back(int32_t(w));
    }
    return c;
}

// The left side is taken by value, so appending changes a copy and parts can be joined in one
// expression.
Cells operator+(Cells a, const Cells& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first cell is the total length in cells, header included. The last header cell selects the
// kind: 26101977 is a plain chunk, 26101978 has a description block before the body, and 26453980
// marks a compressed preset.
Cells chunkFile(uint32_t magic, const Cells& rest, float tempo = 120.0f, float rate = 44100.0f) {
    return Cells{int32_t(5 + rest.size()), 9, f(tempo), f(rate), int32_t(magic)} + rest;
}

// Tests fill this with brace lists, so the member order must stay the order in which the strings
// and the rating are given there.
struct Block {
    std::string author, t1, t2, t3, t4;
    int rating;
    std::string folder;
};

Cells block(const Block& b) {
    // Version 11003 stores no preset name: after the version come author, four tags, rating and
    // folder.
    return Cells{11003} + str(b.author) + str(b.t1) + str(b.t2) + str(b.t3) + str(b.t4) + Cells{b.rating} +
           str(b.folder);
}

void writeCells(const fs::path& p, const Cells& cells) {
    tqtest::writeFile(p, std::string(reinterpret_cast<const char*>(cells.data()), cells.size() * 4));
}

std::string bytesOf(const Cells& cells) {
    return std::string(reinterpret_cast<const char*>(cells.data()), cells.size() * 4);
}

// Runs work on a thread and tells whether it came back within a few seconds. Afterwards the
// writing ends of the pipes are opened and closed until it has come back, so that a reader left
// waiting in open() on one of them returns and the test ends either way.
bool returnsInTime(const std::function<void()>& work, const std::vector<fs::path>& pipes) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // The worker uses the local promise and the caller's variables by reference, so this function
    // must not return before the thread is joined.
    std::thread worker([&] {
        work();
        done.set_value();
    });
    const bool inTime = finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Opening a pipe for writing without waiting fails while nobody reads it. Once a reader waits
    // in open() it succeeds and wakes that reader, and the close then gives it an end of file. The
    // loop repeats because the work may open several pipes in turn.
    while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        for (const fs::path& p : pipes)
            if (const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close(fd);
    worker.join();
    return inTime;
}

class PresetStorage : public ::testing::Test {
protected:
    void SetUp() override {
        TQLIB::setApplicationName("Morvelin");
        // Has to agree with the 9 that chunkFile puts into the second header cell.
        TQLIB::setPresetVersion(9);
        // The tag words written to the database come from a shared generator; a fixed start makes
        // them repeatable, and the python check begins with the same number.
        TQLIB::randStart = 64523;
        platform::notify::setBackend(&rec);
        root = tqtest::makeTempDir("presets");
        ASSERT_TRUE(setkeyvalue("presetpath0", root.c_str()));
    }
    void TearDown() override { platform::notify::setBackend(nullptr); }

    void put(const std::string& rel, const Cells& cells) {
        // Bank folders are created on demand, so a test can name a new one in the path.
        fs::create_directories((root / rel).parent_path());
        writeCells(root / rel, cells);
    }

    // Searches by file name, since the display name may have been turned to upper case. The
    // pointer leads into the storage's array and is valid until that array grows.
    const TQPresetDescription* byFile(const TQPresetStorage& s, const std::string& fileName) {
        for (const auto& d : s.descriptions)
            if (d.fileName == fileName)
                return &d;
        return nullptr;
    }

    static std::vector<std::string> names(const std::vector<TQTagEntry>& list) {
        std::vector<std::string> out;
        for (const auto& e : list)
            out.push_back(e.name);
        return out;
    }

    platform::notify::Recorder rec;
    fs::path root;
};

}  // namespace

TEST_F(PresetStorage, ReadDirectDescribesEveryPresetFile) {
    put("Pads/Soft.tqpe", chunkFile(26101977, {1, 2}));
    // The block names another folder than the one the file lies in, and repeats a tag, so both
    // cases can be checked below.
    put("Bass/Deep.tqpe", chunkFile(26101978, block({"ann", "Bass", "Bass", "Dark", "", 4, "Elsewhere"}) + Cells{7}));
    put("Bass/Odd.tqpe", Cells{6, 9, 0, 0, 4711, 0});
    put("Bass/notes.txt", chunkFile(26101977, {}));
    // The author's length of 400 bytes reaches far beyond the end of the file.
    put("Bass/Cut.tqpe", chunkFile(26101978, Cells{11003, 400}));  // damaged block
    put("loose.tqpe", chunkFile(26101977, {}));                    // not in a bank folder

    TQPresetStorage s;
    s.readDirect();
    // Soft, Deep, Odd and Cut count. A file with another extension and one directly in the root
    // are left out, while unreadable contents do not exclude a preset.
    ASSERT_EQ(s.descriptionCount(), 4u);
    EXPECT_TRUE(rec.calls().empty());

    const auto* soft = byFile(s, "Soft");
    ASSERT_NE(soft, nullptr);
    // The display name is upper case because keepCase is off; the file name keeps its spelling, as
    // it must still lead to the file.
    EXPECT_EQ(soft->name, "SOFT");
    EXPECT_EQ(soft->folder, "Pads");
    EXPECT_EQ(soft->author, "NOAUTHOR");
    for (const auto* t : {&soft->tag1, &soft->tag2, &soft->tag3, &soft->tag4})
        EXPECT_EQ(*t, "UNTAGGED");

    const auto* deep = byFile(s, "Deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->name, "DEEP");
    EXPECT_EQ(deep->folder, "Bass");  // the scanned folder, not the block's
    EXPECT_EQ(deep->author, "ANN");
    EXPECT_EQ(deep->tag3, "DARK");
    EXPECT_EQ(deep->rating, 4);

    for (const char* other : {"Odd", "Cut"}) {
        const auto* d = byFile(s, other);
        ASSERT_NE(d, nullptr) << other;
        // An unknown kind or a damaged block leaves the constructor's texts, which differ from the
        // "NOAUTHOR" of a readable plain preset.
        EXPECT_EQ(d->author, "author");
        EXPECT_EQ(d->tag1, "");
    }
    for (uint32_t i = 0; i < s.descriptionCount(); ++i)
        EXPECT_EQ(s.descriptions[i].index, int32_t(i));

    // Results sorted by name; tags once per preset, the empty tag included.
    std::vector<std::string> sorted;
    for (uint32_t i : s.result)
        sorted.push_back(s.descriptions[i].name);
    EXPECT_EQ(sorted, (std::vector<std::string>{"CUT", "DEEP", "ODD", "SOFT"}));
    std::vector<std::string> tagNames = names(s.tags);
    std::sort(tagNames.begin(), tagNames.end());
    EXPECT_EQ(tagNames, (std::vector<std::string>{"", "BASS", "DARK", "UNTAGGED"}));
    for (const auto& e : s.tags) {
        if (e.name == "BASS") {
            // Deep carries this tag twice but is listed once.
            EXPECT_EQ(e.presets, std::vector<uint32_t>{uint32_t(deep->index)});
        }
        if (e.name == "") {
            // Odd and Cut have four empty tags each, yet count once per preset.
            EXPECT_EQ(e.presets.size(), 3u);  // Deep's fourth tag, Odd and Cut
        }
    }
    std::vector<std::string> authorNames = names(s.authors);
    std::sort(authorNames.begin(), authorNames.end());
    EXPECT_EQ(authorNames, (std::vector<std::string>{"ANN", "NOAUTHOR", "author"}));

    // keepCase and the file filter (which applies in every folder).
    put("Keys/Soft.tqpe", chunkFile(26101977, {}));
    // The filter holds file names with their extension, so it finds Soft in both Pads and Keys.
    const std::vector<std::string> filter = {"Soft.tqpe"};
    TQPresetStorage filtered;
    filtered.keepCase = true;
    filtered.fileFilter = &filter;
    filtered.readDirect();
    ASSERT_EQ(filtered.descriptionCount(), 2u);
    for (const auto& d : filtered.descriptions)
        EXPECT_EQ(d.name, "Soft");
    // An empty list is not the same as no filter: it lets no file through, and the two records of
    // the earlier scan stay.
    const std::vector<std::string> none;
    filtered.fileFilter = &none;
    filtered.readDirect();
    EXPECT_EQ(filtered.descriptionCount(), 2u);
}

// "db.tq" is decoded by python, which also re-implements the shared generator behind the tag3
// words; then it reads back into a storage.
TEST_F(PresetStorage, DatabaseFileDecodesWithPythonAndReadsBack) {
    put("Pads/Soft.tqpe", chunkFile(26101977, {1}));
    // Ten files and Soft make eleven plain presets, one generated word each, which is why the
    // script draws eleven words.
    for (const char* n : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"})
        put(std::string("Leads/") + n + ".tqpe", chunkFile(26101977, {}));
    put("Keys/Keyed.tqpe", chunkFile(26101978, block({"Bo", "Warm", "", "", "Soft", 5, "X"}) + Cells{3}));
    // The compressed preset gets no record and causes no message: the script and the count of 12
    // below expect just the eleven plain presets and Keyed.
    put("Keys/Packed.tqpe", chunkFile(26453980, {10, 0}));
    // Neither of these has the preset extension, yet both must show up in the message, so the
    // database pass looks beyond that extension.
    put("Keys/readme.txt", Cells{0x64616572});
    put("Leads/junk.bin", Cells{1, 2, 3, 4, 5, 6});

    TQPresetStorage s;
    ASSERT_TRUE(s.createDatabaseFile());
    // One message for both foreign files.
    ASSERT_EQ(rec.calls().size(), 1u);
    const std::string text = rec.calls()[0].text;
    // A search limited to position 0 is a test for the start of the text.
    EXPECT_EQ(text.rfind("\t This is no valid Morvelin format!", 0), 0u) << text;
    EXPECT_NE(text.find("Keys/readme.txt"), std::string::npos);
    EXPECT_NE(text.find("Leads/junk.bin"), std::string::npos);

    // The script redoes 32-bit signed arithmetic: it wraps the product, and takes the remainder of
    // the absolute value because python rounds toward minus infinity where C++ truncates toward
    // zero. Rounding to float after each operation matches single precision. From 64523 the first
    // step gives 1086639778; times 2^-32 plus 0.5 is about 0.753, times 3.3 about 2.48, so index 2
    // picks "Komisch".
    const std::string script = R"PY(
import struct, sys
data = open(sys.argv[1], "rb").read()
cells = struct.unpack("<%di" % (len(data) // 4), data)
assert len(data) % 4 == 0 and cells[0] == len(cells), (cells[0], len(cells))
assert cells[1] == 9 and struct.unpack("<ff", data[8:16]) == (120.0, 44100.0) and cells[4] == 26101977
assert cells[5] == 1 and cells[-1] == 646464353
pos = 6
def text():
    global pos
    n = cells[pos]
    s = data[4 * pos + 4:4 * pos + 4 + n].decode()
    pos += 1 + (n + 3) // 4
    return s
records = []
while pos < len(cells) - 1:
    assert cells[pos] == 54398725, pos
    pos += 1
    r = [text() for _ in range(7)]
    r.append(cells[pos])
    pos += 1
    records.append(r)
assert pos == len(cells) - 1
def step(x):
    t = (x * 16807 + 2201717) & 0xffffffff
    t = t - (1 << 32) if t >= (1 << 31) else t
    r = abs(t) % 2147483647
    return -r if t < 0 else r
def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]
x, words = 64523, []
for _ in range(11):
    x = step(x)
    words.append(["Grob", "Nice", "Komisch", "Fett"][int(f32(f32(float(x)) * 2.0 ** -32 + 0.5) * 3.3)])
plain = [r for r in records if r[2] == "Teal Quarry"]
assert sorted(r[0] for r in plain) == sorted(["Soft.tqpe"] + ["%s.tqpe" % c for c in "ABCDEFGHIJ"]), plain
for r in plain:
    folder = "Pads" if r[0] == "Soft.tqpe" else "Leads"
    assert r[1] == folder and r[3] == folder and r[4] == "" and r[6] == "" and r[7] == 0, r
assert [r[5] for r in plain] == words, ([r[5] for r in plain], words)
assert len(set(words)) > 1
described = [r for r in records if r[2] != "Teal Quarry"]
assert described == [["Keyed.tqpe", "Keys", "BO", "WARM", "", "", "SOFT", 5]], described
)PY";
    const fs::path py = tqtest::makeTempDir() / "check.py";
    tqtest::writeFile(py, script);
    // A failed assert in the script ends python with a nonzero status, which fails the test here.
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + py.string() + "' '" + (root / "db.tq").string() + "'").c_str()), 0);

    TQPresetStorage back;
    ASSERT_TRUE(back.readDatabaseFile());
    ASSERT_EQ(back.descriptionCount(), 12u);
    const TQPresetDescription* keyed = nullptr;
    for (const auto& d : back.descriptions) {
        EXPECT_EQ(d.fileName, "name");  // records hold no file name
        EXPECT_EQ(d.info, "info");
        // The record's name is the file name with its extension, unlike the bare name a direct
        // scan gives.
        if (d.name == "Keyed.tqpe")
            keyed = &d;
    }
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->folder, "Keys");
    EXPECT_EQ(keyed->tag2, "");
    EXPECT_EQ(keyed->rating, 5);
    std::vector<std::string> authorNames = names(back.authors);
    std::sort(authorNames.begin(), authorNames.end());
    // The plain presets share one author in the database, so eleven records lead to a single entry
    // besides "BO".
    EXPECT_EQ(authorNames, (std::vector<std::string>{"BO", "Teal Quarry"}));
}

TEST_F(PresetStorage, DamagedOrMissingDatabaseAddsNothing) {
    // A record is its marker, then name, folder, author and four tags as strings, then the rating.
    const Cells rec1 =
        Cells{54398725} + str("One") + str("F") + str("A") + str("t") + str("") + str("") + str("") + Cells{2};
    const Cells rec2 =
        Cells{54398725} + str("Two") + str("F") + str("A") + str("t") + str("") + str("x") + str("") + Cells{1};
    struct Case {
        const char* what;
        Cells file;
        bool ok;
        uint32_t added;
    };
    // The first record is complete and the second claims a name of 9999 bytes. Nothing may be
    // added, so records take effect only after the whole file has been read.
    Cells cut = chunkFile(26101977, Cells{1} + rec1 + Cells{54398725, 9999});
    // A missing end marker is accepted when the data ends right after a record; a wrong marker, a
    // missing rating or another kind of file rejects everything.
    const Case cases[] = {
        {"two records", chunkFile(26101977, Cells{1} + rec1 + rec2 + Cells{646464353}), true, 2},
        {"no end marker", chunkFile(26101977, Cells{1} + rec1), true, 1},
        {"foreign record marker",
         chunkFile(26101977, Cells{1} + rec1 + Cells{12345} + Cells(rec2.begin() + 1, rec2.end())), false, 0},
        {"string beyond the data", cut, false, 0},
        {"rating missing", chunkFile(26101977, Cells{1} + Cells(rec1.begin(), rec1.end() - 1)), false, 0},
        {"described, not a database", chunkFile(26101978, Cells{1} + rec1), false, 0},
        {"foreign file", Cells{6, 9, 0, 0, 4711, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeCells(root / "db.tq", c.file);
        TQPresetStorage s;
        TQPresetDescription mine;
        mine.tag1 = "Mine";
        // A preset that is present beforehand shows that reading adds to the storage, and that a
        // failed read does not remove what was there.
        s.addPreset(&mine);
        EXPECT_EQ(s.readDatabaseFile(), c.ok);
        EXPECT_EQ(s.descriptionCount(), 1 + c.added);
        // The tag lists are built in every case.
        const std::vector<std::string> tagNames = names(s.tags);
        EXPECT_NE(std::find(tagNames.begin(), tagNames.end(), "Mine"), tagNames.end());
        if (c.added == 2) {
            // An empty tag keeps its place in the record, so the "x" after it must arrive in the
            // third tag.
            EXPECT_EQ(s.descriptions[2].tag2, "");
            EXPECT_EQ(s.descriptions[2].tag3, "x");
        }
    }
    fs::remove(root / "db.tq");
    TQPresetStorage s;
    EXPECT_FALSE(s.readDatabaseFile());
    EXPECT_EQ(s.descriptionCount(), 0u);
}

TEST_F(PresetStorage, PipesAmongThePresetsAreSkippedWithoutWaiting) {
    put("Pads/Soft.tqpe", chunkFile(26101977, {1}));
    put("Bass/Deep.tqpe", chunkFile(26101978, block({"Ann", "Bass", "", "", "", 2, "Bass"}) + Cells{7}));
    // The pipes carry the preset extension, so their names alone do not exclude them from a scan.
    // Opening one for reading normally waits until a writer appears, which is why the work runs
    // under a time limit.
    const std::vector<fs::path> pipes = {root / "Pads/x.tqpe", root / "Bass/y.tqpe"};
    for (const fs::path& p : pipes)
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p;

    TQPresetStorage s;
    bool written = false;
    ASSERT_TRUE(returnsInTime(
        [&] {
            s.readDirect();
            written = s.createDatabaseFile();
        },
        pipes));
    std::vector<std::string> files;
    for (const TQPresetDescription& d : s.descriptions)
        files.push_back(d.folder + "/" + d.fileName);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Bass/Deep", "Pads/Soft"}));
    EXPECT_TRUE(written);
    EXPECT_TRUE(rec.calls().empty()) << "a pipe is no foreign preset";
    TQPresetStorage back;
    ASSERT_TRUE(back.readDatabaseFile());
    EXPECT_EQ(back.descriptionCount(), 2u);

    // Loading one by name: a preset, a program list and the database each refuse the pipe.
    const fs::path db = root / "db.tq";
    // The database written above is replaced by a pipe of the same name.
    fs::remove(db);
    ASSERT_EQ(::mkfifo(db.c_str(), 0644), 0);
    TQPresetDescription piped;
    piped.folder = "Pads";
    piped.fileName = "x";
    // The flags start as true, so a false below can come only from the calls themselves.
    bool loaded = true, updated = true, listRead = true, dbRead = true;
    TQPresetStorage fromDb;
    TQMidiPrgList list;
    // Every pipe the work could open must be in the list, since a reader stuck on an unlisted one
    // would not be released and the join would wait forever.
    ASSERT_TRUE(returnsInTime(
        [&] {
            TQChunk chunk;
            loaded = chunk.LoadFromFile(pipes[0].c_str(), false);
            updated = s.updatePreset(&piped);
            listRead = list.read(pipes[1].c_str());
            dbRead = fromDb.readDatabaseFile();
        },
        {pipes[0], pipes[1], db}));
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(updated);
    EXPECT_FALSE(listRead);
    EXPECT_FALSE(dbRead);
    EXPECT_TRUE(rec.calls().empty());
    // The paths must still be pipes, so none of the refused calls has put a regular file in their
    // place.
    for (const fs::path& p : {pipes[0], pipes[1], db})
        EXPECT_TRUE(fs::is_fifo(p)) << p;
}

TEST_F(PresetStorage, UpdatePresetRewritesTheBlockAndKeepsTheRest) {
    const Cells body = {10, 20, 30};
    // Tempo and rate differ from the usual 120 and 44100, so a header that was rebuilt from
    // defaults would be noticed.
    put("Pads/Soft.tqpe", chunkFile(26101977, body, 98.5f, 48000.0f));
    TQPresetStorage s;
    s.keepCase = true;
    s.readDirect();
    ASSERT_EQ(s.descriptionCount(), 1u);
    TQPresetDescription d = s.descriptions[0];
    d.author = "Ann";
    d.tag1 = "Pad";
    d.tag2 = d.tag3 = d.tag4 = "";
    d.rating = 3;
    ASSERT_TRUE(s.updatePreset(&d));
    const Block b1 = {"Ann", "Pad", "", "", "", 3, "Pads"};
    // The plain file becomes the kind with a block, inserted between header and body. The length
    // cell grows with it: 5 header cells, 11 for the block and 3 for the body make 19.
    EXPECT_EQ(tqtest::readFile(root / "Pads/Soft.tqpe"),
              bytesOf(chunkFile(26101978, block(b1) + body, 98.5f, 48000.0f)));

    // A second update replaces the block and keeps the body.
    d.tag4 = "Warm pad";
    ASSERT_TRUE(s.updatePreset(&d));
    const Block b2 = {"Ann", "Pad", "", "", "Warm pad", 3, "Pads"};
    EXPECT_EQ(tqtest::readFile(root / "Pads/Soft.tqpe"),
              bytesOf(chunkFile(26101978, block(b2) + body, 98.5f, 48000.0f)));
    EXPECT_TRUE(rec.calls().empty());
    // The folder must hold the preset alone, with no temporary file left over from writing.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(root / "Pads"))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Soft.tqpe"});
}

TEST_F(PresetStorage, ARecordKeepsTheWholePathOfItsFileWhereverTheWorkingFolderMoves) {
    put("Pads/Soft.tqpe", chunkFile(26101977, {10, 20}));
    // The root given relative to the working folder at the scan; the working folder then moves.
    const fs::path scanFolder = fs::current_path();
    ASSERT_TRUE(setkeyvalue("presetpath0", fs::relative(root, scanFolder).c_str()));
    TQPresetStorage s;
    s.readDirect();
    ASSERT_EQ(s.descriptionCount(), 1u);
    // The scan stores an absolute path although the root was relative, and this is what the update
    // below depends on.
    EXPECT_EQ(s.descriptions[0].sourceFile, (root / "Pads/Soft.tqpe").string());
    const fs::path elsewhere = tqtest::makeTempDir("elsewhere");
    fs::current_path(elsewhere);
    TQPresetDescription d = s.descriptions[0];
    d.author = "Ann";
    const bool updated = s.updatePreset(&d);
    // The working folder belongs to the whole process, so it is restored before anything is
    // checked.
    fs::current_path(scanFolder);
    EXPECT_TRUE(updated);
    EXPECT_EQ(tqtest::readFile(root / "Pads/Soft.tqpe"),
              bytesOf(chunkFile(26101978, block({"Ann", "UNTAGGED", "UNTAGGED", "UNTAGGED", "UNTAGGED", 0, "Pads"}) +
                                              Cells{10, 20})));
    // A path resolved against the new working folder would have left something here.
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(PresetStorage, UpdatePresetRefusesWhatItCannotRewrite) {
    const Cells plain = chunkFile(26101977, {1});
    const Cells packed = chunkFile(26453980, {4, 0x12345678});
    const Cells damaged = chunkFile(26101978, Cells{11003, 500});
    put("Pads/name.tqpe", plain);  // what a path built from a database description would name
    put("Pads/Packed.tqpe", packed);
    put("Pads/Broken.tqpe", damaged);
    TQPresetStorage s;
    struct Case {
        const char* what;
        std::string fileName;
    };
    // The first case names a file that exists and is still refused, as "name" is what a
    // description holds when no file name was ever set.
    for (const Case& c :
         {Case{"database description", "name"}, Case{"no file name", ""}, Case{"compressed preset", "Packed"},
          Case{"damaged block", "Broken"}, Case{"missing file", "Gone"}}) {
        SCOPED_TRACE(c.what);
        TQPresetDescription d;
        d.folder = "Pads";
        d.fileName = c.fileName;
        d.author = "Someone";
        EXPECT_FALSE(s.updatePreset(&d));
    }
    EXPECT_FALSE(s.updatePreset(nullptr));
    // A refusal must leave the files byte for byte as they were, and must not create the missing
    // one.
    EXPECT_EQ(tqtest::readFile(root / "Pads/name.tqpe"), bytesOf(plain));
    EXPECT_EQ(tqtest::readFile(root / "Pads/Packed.tqpe"), bytesOf(packed));
    EXPECT_EQ(tqtest::readFile(root / "Pads/Broken.tqpe"), bytesOf(damaged));
    EXPECT_FALSE(fs::exists(root / "Pads/Gone.tqpe"));
}

TEST_F(PresetStorage, TagAndAuthorLists) {
    TQPresetStorage s;
    EXPECT_TRUE(s.addTagToList(0, "Bass", false));
    EXPECT_TRUE(s.addTagToList(1, "Dark", false));
    EXPECT_TRUE(s.addTagToList(2, "Lead", false));
    // The result tells whether a new tag entry was made, not whether the preset was added: "Bass"
    // exists, so this is false although 9 joins its list.
    EXPECT_FALSE(s.addTagToList(9, "Bass", false));
    EXPECT_FALSE(s.addTagToList(3, "Bass", true));
    EXPECT_FALSE(s.addTagToList(3, "Bass", true));  // already there
    // Preset 3 was added after 9 and twice, yet it stands before 9 and appears once.
    EXPECT_EQ(s.tags[0].presets, (std::vector<uint32_t>{0, 3, 9}));
    EXPECT_FALSE(s.tags[0].selected);

    TQPresetDescription d;
    std::string dark = "Dark", bass = "Bass", none = "None";
    d.index = 5;
    EXPECT_FALSE(s.removeTagPreset(&d, dark));  // the single preset of "Dark" is another one
    EXPECT_EQ(names(s.tags), (std::vector<std::string>{"Bass", "Dark", "Lead"}));
    d.index = 1;
    // True means that the entry itself is gone, because the preset removed was its last one.
    EXPECT_TRUE(s.removeTagPreset(&d, dark));
    EXPECT_EQ(names(s.tags), (std::vector<std::string>{"Bass", "Lead"}));
    // Entries behind a removed one move up, so "Lead" is now at position 1; positions kept from
    // before would be wrong.
    EXPECT_EQ(s.tags[1].presets, std::vector<uint32_t>{2});
    d.index = 3;
    // The preset leaves the list, but others remain, so the entry stays and the result is false.
    EXPECT_FALSE(s.removeTagPreset(&d, bass));
    EXPECT_EQ(s.tags[0].presets, (std::vector<uint32_t>{0, 9}));
    EXPECT_FALSE(s.removeTagPreset(&d, none));

    // Authors take duplicates.
    EXPECT_TRUE(s.addTagToAuthorList(4, "Ann"));
    EXPECT_FALSE(s.addTagToAuthorList(4, "Ann"));
    EXPECT_TRUE(s.addTagToAuthorList(6, "Bo"));
    d.author = "Ann";
    d.index = 4;
    EXPECT_FALSE(s.removeAuthorPreset(&d));  // removes both occurrences
    // Ann's entry held the number 4 twice and stays with an empty list, whereas Bo's, with a
    // single number, is removed below.
    EXPECT_TRUE(s.authors[0].presets.empty());
    d.author = "Bo";
    d.index = 6;
    EXPECT_TRUE(s.removeAuthorPreset(&d));
    EXPECT_EQ(names(s.authors), std::vector<std::string>{"Ann"});

    // buildTagLists: a repeated tag counts once; the empty tag is a tag.
    TQPresetStorage b;
    TQPresetDescription p;
    p.tag1 = "Bass";
    p.tag2 = "Bass";
    p.tag3 = "Dark";
    p.tag4 = "";
    b.addPreset(&p);
    b.buildTagLists();
    // Entries stand in the order in which the tags were first met, not sorted by name.
    EXPECT_EQ(names(b.tags), (std::vector<std::string>{"Bass", "Dark", ""}));
    for (const auto& e : b.tags)
        EXPECT_EQ(e.presets, std::vector<uint32_t>{0});
    EXPECT_EQ(names(b.authors), std::vector<std::string>{"author"});
}

TEST_F(PresetStorage, NameOrderComparesUnsignedBytesThenLength) {
    TQPresetStorage s;
    // The comparison works on indexes into this list: 2 is "Z", 3 is "a" and 4 starts with byte
    // 0xc3. With signed bytes 0xc3 would be negative and sort before "a", which the pair 3 and 4
    // rules out.
    for (const char* n : {"ab", "abc", "Z", "a", "\xc3\xa4", ""}) {
        TQPresetDescription d;
        d.name = n;
        s.addPreset(&d);
    }
    // The order looks names up in the storage, so the storage has to outlive it.
    TQPresetNameOrder less(s);
    const struct {
        unsigned a, b;
        bool expected;
    } cases[] = {{0, 1, true}, {1, 0, false}, {2, 3, true}, {3, 4, true}, {4, 3, false}, {5, 3, true}, {0, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(less(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST_F(PresetStorage, TheEditedRecordIsThePlaceholderUntilOneIsChosenAndFollowsGrowth) {
    TQPresetStorage s;
    EXPECT_FALSE(s.hasCurrent());
    // The pointer is set even when nothing is chosen, so code may read through it; hasCurrent
    // tells a real record from the placeholder.
    ASSERT_NE(s.current, nullptr);
    EXPECT_EQ(s.current->author, "author") << "the placeholder reads as a fresh description";
    EXPECT_EQ(s.selectedPosition, -1);
    EXPECT_FALSE(s.resultChanged);
    TQPresetDescription d;
    d.name = "first";
    s.addPreset(&d);
    s.current = &s.descriptions[0];
    EXPECT_TRUE(s.hasCurrent());
    // Growth moves the records to new memory, so adding has to point current at the same record
    // again.
    for (int i = 0; i < 300; ++i)  // the array moves several times
        s.addPreset(&d);
    EXPECT_EQ(s.current, &s.descriptions[0]);
    EXPECT_EQ(s.current->name, "first");
    s.clearCurrent();
    // Adding must leave the placeholder alone and not turn it into a choice.
    s.addPreset(&d);
    EXPECT_FALSE(s.hasCurrent());
}
