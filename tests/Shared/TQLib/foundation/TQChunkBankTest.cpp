/*
 * Builds small trees of preset files in temporary folders, lets the bank manager scan them and
 * checks what it holds afterwards. Each subfolder of the root becomes a bank and each accepted
 * file an entry, reached by bank and program index. Files come from the fixture generator, whose
 * default preset has 5 header and 20 body cells, hence the recurring 25 cells or 100 bytes. A
 * manager is given the extension, the lowest body version and the tag it accepts, and it sees
 * changes on disk only when it scans, rescans or copies an entry.
 */
#include "foundation/TQChunkBank.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

#include "Shared/TQLib/foundation/PresetFixture.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace presetfixture;

namespace {

// Walks a bank until getChunkEntry returns null, so it relies on entries having no gaps and on
// null just past the last one. A bank that is empty or out of range gives an empty list.
std::vector<std::string> entryNames(TQChunkBankManager& m, unsigned long bank) {
    std::vector<std::string> names;
    for (unsigned long i = 0;; ++i) {
        TQChunkEntry* e = m.getChunkEntry(bank, i);
        if (!e)
            break;
        names.push_back(e->name);
    }
    return names;
}

std::string rootOf(const fs::path& p) { return p.string() + "/"; }

}  // namespace

// One tree mixes files to accept with files to pass over, so the expected lists check filtering
// and sorting together. The indices used further down depend on that sorted order.
TEST(TQChunkBank, ScansBanksInFolderOrderAndEntriesInNaturalOrder) {
    fs::path root = tqtest::makeTempDir("presets");
    for (const char* bank : {"Teal Factory", "ambient", "Teal Extra", "Bass"})
        fs::create_directories(root / bank);
    fs::create_directories(root / ".hidden");
    writePreset(root / "Bass" / "Pad 10.tqpe");
    writePreset(root / "Bass" / "Pad 9.tqpe");
    writePreset(root / "Bass" / "pad 1.tqpe");
    writePreset(root / "Bass" / "nodottqpe");  // the extension needs no dot
    writePreset(root / "Bass" / "notes.txt");
    Preset foreign;
    foreign.magic = 12345;
    writePreset(root / "Bass" / "Pad 0 foreign.tqpe", foreign);  // ignored, and the scan goes on
    // Version 1 is below the 2 given to the manager, so this file is left out.
    Preset oldBody;
    oldBody.version = 1;
    writePreset(root / "Bass" / "Pad 2 old.tqpe", oldBody);
    // The default kind is 9, and from kind 2 up the tag must match; 7 is not kTag, so this file is
    // left out.
    Preset wrongTag;
    wrongTag.tag = 7;
    writePreset(root / "Bass" / "Pad 3 tag.tqpe", wrongTag);
    Preset untagged;
    untagged.kind = 1;
    untagged.tag = 7;
    writePreset(root / "Bass" / "Pad 4 kind.tqpe", untagged);  // kind below 2 needs no tag
    Preset described;
    described.magic = kDescribed;
    writePreset(root / "Teal Extra" / "Described.tqpe", described);
    // In a described preset the version stands behind 12 description cells. Dropping this file
    // shows that the scan looks for the version there and not right after the header.
    described.version = 1;
    writePreset(root / "Teal Extra" / "Described old.tqpe", described);

    TQChunkBankManager m("tqpe", 2, kTag);
    std::string r = rootOf(root);
    m.scanFolder(r.data(), true);

    ASSERT_EQ(m.bankCount, 4u);
    // The two Teal folders come ahead of the rest, and case is ignored: "ambient" goes before
    // "Bass". The hidden folder is not among the four.
    const char* order[] = {"Teal Extra", "Teal Factory", "ambient", "Bass"};
    for (unsigned long i = 0; i < 4; ++i)
        EXPECT_EQ(m.banks[i].name, order[i]);
    // The slot after the last bank can still be read and carries the name of an unused bank.
    EXPECT_EQ(m.banks[4].name, "empty");
    // Numbers compare by value, so "Pad 9" precedes "Pad 10", and case does not matter.
    // "nodottqpe" keeps its full name, as there is no dot to cut at.
    EXPECT_EQ(entryNames(m, 3), (std::vector<std::string>{"nodottqpe", "pad 1", "Pad 4 kind", "Pad 9", "Pad 10"}));
    EXPECT_EQ(entryNames(m, 0), std::vector<std::string>{"Described"});
    EXPECT_EQ(m.midiBank, -1);

    TQChunkEntry* e = m.getChunkEntry(3, 3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->sizeCells, 25);
    EXPECT_EQ(e->magic, kPlain);
    EXPECT_EQ(e->getCursor(), 0u);
    // 5 held presets of 25 cells and one described preset of 37 cells.
    EXPECT_EQ(m.getByteSize(), 4 * (5 * 25 + 37));

    std::string bass = "Bass", pad9 = "Pad 9", none = "x";
    EXPECT_EQ(m.getBankIndex(bass), 3);
    EXPECT_EQ(m.getBankIndex(none), -1);
    EXPECT_EQ(m.getBankProgramIndex(3, pad9), 3);
    EXPECT_EQ(m.getBankProgramIndex(9, pad9), -1);
}

// There are 130 folders and 200 presets, both above the limit. Names are sorted before the cut:
// the entries kept are "P 1" to "P 128", whatever order the folder lists them in, and banks B128
// and B129 fall away.
TEST(TQChunkBank, LimitsBanksAndEntriesTo128) {
    fs::path root = tqtest::makeTempDir("many");
    for (int i = 0; i < 130; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "B%03d", i);
        fs::create_directories(root / name);
    }
    for (int i = 1; i <= 200; ++i)
        writePreset(root / "B000" / ("P " + std::to_string(i) + ".tqpe"));
    writePreset(root / "B129" / "late.tqpe");

    TQChunkBankManager m("tqpe", 2, kTag);
    std::string r = rootOf(root);
    m.scanFolder(r.data(), true);
    ASSERT_EQ(m.bankCount, 128u);
    EXPECT_EQ(m.banks[127].name, "B127");
    std::vector<std::string> names = entryNames(m, 0);
    ASSERT_EQ(names.size(), 128u);
    EXPECT_EQ(names.front(), "P 1");
    EXPECT_EQ(names[8], "P 9");
    EXPECT_EQ(names[9], "P 10");
    EXPECT_EQ(names.back(), "P 128");
}

TEST(TQChunkBank, DamagedFilesAreSkippedWithoutEndingTheFolder) {
    fs::path root = tqtest::makeTempDir("damaged");
    fs::path bank = root / "Bank";
    writePreset(bank / "a.tqpe");
    Preset small;
    small.sizeCellDelta = -16;  // size cell 9
    writePreset(bank / "b.tqpe", small);
    // The size cell becomes 25 + 600000 = 600025, above the accepted range and far more than the
    // file holds.
    Preset huge;
    huge.sizeCellDelta = 600000;
    writePreset(bank / "c.tqpe", huge);
    Preset truncated;
    truncated.truncateBytes = 8;  // shorter than its size cell claims
    writePreset(bank / "d.tqpe", truncated);
    Preset describedShort;
    describedShort.magic = kDescribed;
    describedShort.bodyCells = 0;  // the description fills the chunk, no version cells after it
    std::string bytes = presetBytes(describedShort);
    // The fixture writes four body cells even when bodyCells is 0. Cutting 16 bytes removes them:
    // 5 header + 12 description + 4 body = 21 cells become 17, and the size cell is set to match,
    // so only the missing version is wrong.
    bytes.resize(bytes.size() - 16);
    bytes[0] = static_cast<char>(bytes.size() / 4);
    tqtest::writeFile(bank / "f.tqpe", bytes);
    std::string overlong = presetBytes(describedShort);
    // Five header cells and the 11003 cell take 24 bytes, so the author's length starts at byte
    // 24. Its new little-endian value is 0x7fffffff, the largest positive int.
    overlong[24] = overlong[25] = overlong[26] = '\xff';
    overlong[27] = '\x7f';  // the author's length cell claims far more than the file holds
    tqtest::writeFile(bank / "h.tqpe", overlong);
    tqtest::writeFile(bank / "g.tqpe", std::string("\x0a\0\0", 3));  // shorter than a header
    ASSERT_EQ(mkfifo((bank / "p.tqpe").c_str(), 0600), 0);           // opening it would block the scan
    // The link points at nothing, so the name is listed but the file cannot be opened.
    fs::create_symlink(bank / "missing", bank / "q.tqpe");
    writePreset(bank / "z.tqpe");

    TQChunkBankManager m("tqpe", 2, kTag);
    std::string r = rootOf(root);
    m.scanFolder(r.data(), true);
    // The two sound files are first and last in name order, with the damaged ones between them.
    EXPECT_EQ(entryNames(m, 0), (std::vector<std::string>{"a", "z"}));
}

// The scan takes size cells from 10 to 500000, both included, in files that hold them whole.
TEST(TQChunkBank, SizeCellsFrom10To500000AreTaken) {
    fs::path root = tqtest::makeTempDir("sizes");
    struct Case {
        const char* name;
        int sizeCells;
    };
    const Case cases[] = {{"a9", 9}, {"b10", 10}, {"c500000", 500000}, {"d500001", 500001}};
    for (const Case& c : cases) {
        Preset p;
        // Five header cells come on top of the body, so size cell and file length agree in each
        // case and the range alone decides.
        p.bodyCells = c.sizeCells - 5;
        writePreset(root / "Bank" / (std::string(c.name) + ".tqpe"), p);
    }
    TQChunkBankManager m("tqpe", 2, kTag);
    std::string r = rootOf(root);
    m.scanFolder(r.data(), true);
    EXPECT_EQ(entryNames(m, 0), (std::vector<std::string>{"b10", "c500000"}));
    ASSERT_NE(m.getChunkEntry(0, 1), nullptr);
    EXPECT_EQ(m.getChunkEntry(0, 1)->sizeCells, 500000);
}

TEST(TQChunkBank, MidiProgramBankFollowsEveryClearingScan) {
    fs::path root = tqtest::makeTempDir("midi");
    writePreset(root / "Alpha" / "one.tqpe");
    writePreset(root / "midi programs" / "Prog 2.tqpe");
    writePreset(root / "midi programs" / "Prog 10.tqpe");

    TQChunkBankManager m("tqpe", 2, kTag);
    std::string r = rootOf(root);
    m.scanFolder(r.data(), true);
    // "Alpha" sorts before "midi programs", which puts the program bank at index 1.
    ASSERT_EQ(m.midiBank, 1);
    ASSERT_NE(m.getMidiPrg(1), nullptr);
    EXPECT_EQ(m.getMidiPrg(1)->name, "Prog 10");
    EXPECT_EQ(m.getMidiPrg(2), nullptr);

    // Taken before the rescan, this shared pointer keeps the entry alive after its bank has been
    // dropped. A plain pointer from getMidiPrg gives no such hold.
    std::shared_ptr<TQChunkEntry> held = m.getMidiPrgShared(0);
    ASSERT_TRUE(held);
    fs::remove_all(root / "midi programs");
    writePreset(root / "Beta" / "two.tqpe");
    m.scanFolder(r.data(), true);
    EXPECT_EQ(m.midiBank, -1);
    EXPECT_EQ(m.getMidiPrg(0), nullptr);
    EXPECT_EQ(m.getMidiPrgShared(0), nullptr);
    // The entry a program-change load still holds survives the rescan intact.
    EXPECT_EQ(held->name, "Prog 2");
    EXPECT_EQ(held->sizeCells, 25);
}

// Two reader threads run against a hundred rescans. They only count, and the checks wait until
// both have been joined, which also has to happen before the manager goes away.
TEST(TQChunkBank, ProgramWorkerAndRescanRunTogether) {
    fs::path root = tqtest::makeTempDir("race");
    for (int i = 0; i < 8; ++i)
        writePreset(root / "Midi Programs" / ("p" + std::to_string(i) + ".tqpe"));
    TQChunkBankManager m("tqpe", 2, kTag);
    std::string r = rootOf(root);
    m.scanFolder(r.data(), true);
    std::atomic<bool> stop{false};
    std::atomic<long> seen{0};
    std::thread worker([&] {
        while (!stop) {
            for (unsigned long p = 0; p < 8; ++p)
                if (auto e = m.getMidiPrgShared(p))
                    seen += e->sizeCells;
        }
    });
    // A host thread asks for the programs' names meanwhile: each is whole or "empty".
    std::atomic<long> oddNames{0};
    std::thread host([&] {
        char name[65];
        while (!stop) {
            for (unsigned long p = 0; p < 9; ++p) {
                m.getProgramName(name, 0, p);
                const std::string got = name;
                if (got != "empty" && !(got.size() == 2 && got[0] == 'p' && got[1] >= '0' && got[1] <= '7'))
                    ++oddNames;
            }
        }
    });
    for (int i = 0; i < 100; ++i)
        m.scanFolder(r.data(), true);
    stop = true;
    worker.join();
    host.join();
    // Each entry has 25 cells, so a sum that is not a multiple of 25 means that some entry was
    // read half built.
    EXPECT_EQ(seen % 25, 0);
    EXPECT_EQ(oddNames, 0);
}

TEST(TQChunkBank, LookupsOutOfRange) {
    fs::path root = tqtest::makeTempDir("lookups");
    std::string longName(70, 'n');
    fs::create_directories(root / "A");
    fs::create_directories(root / "B");
    writePreset(root / "C" / (longName + ".tqpe"));

    TQChunkBankManager m("tqpe", 2, kTag);
    char out[65];
    // Before the first scan there are no banks; lookups must still answer, with "empty" or bank 0.
    m.getProgramName(out, 0, 0);
    EXPECT_STREQ(out, "empty");
    EXPECT_EQ(m.getNextBankWithContent(0), 0u);
    EXPECT_EQ(m.getPrevBankWithContent(0), 0u);

    std::string r = rootOf(root);
    m.scanFolder(r.data(), true);
    m.getProgramName(out, 2, 0);
    // The buffer takes 64 characters and the closing zero, so the 70-character name is cut.
    EXPECT_EQ(std::string(out), longName.substr(0, 64));
    m.getProgramName(out, 200, 0);
    EXPECT_STREQ(out, "empty");
    m.getProgramName(out, 2, 1);
    EXPECT_STREQ(out, "empty");
    m.getProgramName(nullptr, 2, 0);
    // Banks A and B are empty and C, index 2, has the one preset. The search includes the bank it
    // starts from, as the last call shows, and answers 0 when it finds nothing. A result of 0
    // therefore does not prove that bank 0 has content.
    EXPECT_EQ(m.getNextBankWithContent(0), 2u);
    EXPECT_EQ(m.getNextBankWithContent(3), 0u);
    EXPECT_EQ(m.getPrevBankWithContent(1), 0u);
    EXPECT_EQ(m.getPrevBankWithContent(2), 2u);
    EXPECT_EQ(m.getChunkEntry(2, 1), nullptr);
    EXPECT_EQ(m.getChunkEntry(5, 0), nullptr);
    std::string name = longName;
    int bank = -5, program = -5;
    // The name does exist, but this manager is not in path-only mode. The call fails and leaves
    // the caller's -5 in place.
    EXPECT_FALSE(m.getCurrentFolderAndPath(name, bank, program));
    EXPECT_EQ(bank, -5);

    m.clear();
    EXPECT_EQ(m.bankCount, 0u);
    EXPECT_EQ(m.getChunkEntry(2, 0), nullptr);
}

TEST(TQChunkBank, PathOnlyModeKeepsPathsOfPlausibleFiles) {
    fs::path root = tqtest::makeTempDir("tqd");
    Preset odd;
    // With "tqpe", version 0 and tag 1 would be refused. Path-only mode does not check them, while
    // the size range still applies: "c" with size cell 9 is left out.
    odd.version = 0;
    odd.tag = 1;
    writePreset(root / "Set" / "b.tqd", odd);
    writePreset(root / "Set" / "a.tqd");
    Preset small;
    small.sizeCellDelta = -16;
    writePreset(root / "Set" / "c.tqd", small);

    TQChunkBankManager m("tqd", 2, kTag);
    EXPECT_TRUE(m.pathOnly);
    std::string r = root.string();  // without the final "/"
    m.scanFolder(r.data(), true);
    ASSERT_EQ(entryNames(m, 0), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(m.getByteSize(), 0);
    EXPECT_EQ(m.getChunkEntry(0, 1)->filePath, (root / "Set" / "b.tqd").string());
    EXPECT_FALSE(m.getChunkEntry(0, 1)->holdsCells());

    std::string b = "b";
    int bank = -1, program = -1;
    EXPECT_TRUE(m.getCurrentFolderAndPath(b, bank, program));
    EXPECT_EQ(bank, 0);
    EXPECT_EQ(program, 1);
}

TEST(TQChunkBank, MemoryCapTurnsFurtherPresetsIntoPathEntries) {
    fs::path root = tqtest::makeTempDir("cap");
    for (const char* n : {"a", "b", "c"})
        writePreset(root / "One" / (std::string(n) + ".tqpe"));
    for (const char* n : {"d", "e"})
        writePreset(root / "Two" / (std::string(n) + ".tqpe"));

    TQChunkBankManager m("tqpe", 2, kTag);
    m.heldBytesLimit = 3 * 100;  // room for three presets of 25 cells
    std::string r = rootOf(root);
    // Bank One uses up the whole limit with 3 * 100 bytes. The presets of bank Two still get
    // entries, but these hold only the path.
    m.scanFolder(r.data(), true);
    EXPECT_EQ(m.getByteSize(), 300);
    EXPECT_TRUE(m.getChunkEntry(0, 2)->holdsCells());
    for (unsigned long i = 0; i < 2; ++i) {
        TQChunkEntry* e = m.getChunkEntry(1, i);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->holdsCells());
        EXPECT_EQ(e->filePath, (root / "Two" / (e->name + ".tqpe")).string());
    }
    // Rescanning one bank counts the others' held bytes.
    m.rescanBank(1);
    EXPECT_EQ(m.getByteSize(), 300);
    m.heldBytesLimit = 1000;
    // Raising the limit changes nothing until the bank is read again; then all five presets fit, 5
    // * 100 = 500 bytes.
    m.rescanBank(1);
    EXPECT_EQ(m.getByteSize(), 500);
}

TEST(TQChunkBank, RescanAndCopyReadTheFolderAgain) {
    fs::path root = tqtest::makeTempDir("rescan");
    writePreset(root / "Bank" / "a.tqpe");
    TQChunkBankManager m("tqpe", 2, kTag);
    std::string r = root.string();
    m.scanFolder(r.data(), true);
    writePreset(root / "Bank" / "b.tqpe");
    EXPECT_EQ(entryNames(m, 0).size(), 1u);
    m.rescanBank(0);
    EXPECT_EQ(entryNames(m, 0), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(m.banks[0].name, "Bank");
    EXPECT_EQ(m.bankCount, 1u);

    TQChunkEntry copy;
    Preset longer;
    longer.bodyCells = 40;
    writePreset(root / "Bank" / "b.tqpe", longer);
    // The copy is read from the file and not from the scanned entry: the bank has not been
    // rescanned since "b" grew, yet the copy has the new 5 + 40 = 45 cells.
    ASSERT_TRUE(m.getChunkEntryCopy(copy, 0, 1));
    EXPECT_EQ(copy.name, "b");
    EXPECT_EQ(copy.sizeCells, 45);
    EXPECT_FALSE(m.getChunkEntryCopy(copy, 0, 2));

    // A bank scanned on its own takes its name from its folder.
    TQChunkBank single;
    std::string path = (root / "Bank").string();
    single.scanPath(path.c_str(), "tqpe", 2, kTag, false);
    EXPECT_EQ(single.name, "Bank");
    EXPECT_EQ(path, (root / "Bank").string());  // the caller's text is left alone
    EXPECT_EQ(single.entryCount(), 2u);
    single.clear();
    EXPECT_EQ(single.name, "empty");
    EXPECT_EQ(single.entryCount(), 0u);
}
