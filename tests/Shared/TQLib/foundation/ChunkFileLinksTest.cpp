// Preset and program-list files reached through symbolic links to regular files: they load as
// the files the links name, and the bank scans list them under the links' names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Shared/TQLib/foundation/PresetFixture.h"
#include "foundation/TQChunk.h"
#include "foundation/TQChunkBank.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMidiPrgList.h"
#include "foundation/TQPresetStorage.h"
#include "foundation/TQRegistry.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace presetfixture;

namespace {

// The first cells of a chunk as raw bytes, four to a cell. The caller must make sure that the
// chunk holds that many.
std::string cellBytes(const TQChunk& chunk, std::size_t cells) {
    return {reinterpret_cast<const char*>(chunk.getCells()), cells * 4};
}

}  // namespace

// Two links, one absolute and one relative, name the same preset outside the scanned folder, next
// to one regular file inside it. Loading, the bank scan and the browser's scan must each follow
// the links for content but take the names from the links.
TEST(ChunkFileLinks, PresetsAndProgramListsThroughLinksLoadAndAreListed) {
    TQLIB::setApplicationName("Morvelin");
    TQLIB::setPresetVersion(9);
    const fs::path root = tqtest::makeTempDir("links");
    const fs::path elsewhere = root / "Elsewhere", bank = root / "Presets" / "Bank";
    Preset described;
    described.magic = kDescribed;
    writePreset(elsewhere / "Pad.tqpe", described);
    writePreset(bank / "Own.tqpe");
    fs::create_symlink(elsewhere / "Pad.tqpe", bank / "Absolute.tqpe");
    // A relative target is resolved from the folder holding the link, not from the working
    // directory: two steps up from Presets/Bank is the root.
    fs::create_symlink(fs::path("..") / ".." / "Elsewhere" / "Pad.tqpe", bank / "Relative.tqpe");
    const std::string pad = presetBytes(described);

    for (const char* link : {"Absolute.tqpe", "Relative.tqpe"}) {
        SCOPED_TRACE(link);
        TQChunk chunk;
        ASSERT_TRUE(chunk.LoadFromFile((bank / link).c_str(), false));
        // Must stop the test on a mismatch, since the next line reads this many cells from the
        // chunk.
        ASSERT_EQ(chunk.getCapacityCells(), pad.size() / 4);
        EXPECT_EQ(cellBytes(chunk, pad.size() / 4), pad);
    }

    // A program list, a file chunk, read through a link.
    TQMidiPrgList list;
    ASSERT_TRUE(list.addChunk((bank / "Own.tqpe").c_str(), 3));
    ASSERT_TRUE(list.write((elsewhere / "Set.tqmp").c_str()));
    fs::create_symlink(elsewhere / "Set.tqmp", root / "Live.tqmp");
    TQMidiPrgList back;
    ASSERT_TRUE(back.read((root / "Live.tqmp").c_str()));
    // The list takes its name from the path it was opened by, not from Set.tqmp.
    EXPECT_EQ(back.listName, "Live.tqmp");
    ASSERT_TRUE(back.hasPrg(3));
    // Slot 3 was filled from Own.tqpe, a default preset, so its bytes must survive the trip
    // through the list file.
    EXPECT_EQ(cellBytes(*back.slots[3].chunk, back.slots[3].cellCount()), presetBytes(Preset()));

    // The bank scan holds the presets the links name.
    TQChunkBankManager banks("tqpe", 2, kTag);
    // scanFolder is given a writable pointer, so the path is kept in a named, non-const string.
    std::string presets = (root / "Presets").string() + "/";
    banks.scanFolder(presets.data(), true);
    ASSERT_EQ(banks.bankCount, 1u);
    std::vector<std::string> names;
    // The entry lookup returns null past the last entry, which ends the loop.
    for (unsigned long i = 0; TQChunkEntry* e = banks.getChunkEntry(0, i); ++i) {
        names.push_back(e->name);
        EXPECT_TRUE(e->holdsCells()) << e->name;
        EXPECT_EQ(e->magic, e->name == "Own" ? kPlain : kDescribed) << e->name;
    }
    // Compared unsorted, so the order of the entries is checked too. "Pad" is absent because
    // Elsewhere lies outside the scanned folder.
    EXPECT_EQ(names, (std::vector<std::string>{"Absolute", "Own", "Relative"}));

    // The browser's scan describes them from their blocks.
    ASSERT_TRUE(setkeyvalue("presetpath0", (root / "Presets").c_str()));
    TQPresetStorage storage;
    storage.readDirect();
    std::vector<std::string> rows;
    for (const TQPresetDescription& d : storage.descriptions)
        rows.push_back(d.name + " " + d.author + " " + d.tag1);
    // Sorted first, so this scan's order is left open. Own has no description and shows the
    // fallback author and tag.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"ABSOLUTE ANN PAD", "OWN NOAUTHOR UNTAGGED", "RELATIVE ANN PAD"}));
}
