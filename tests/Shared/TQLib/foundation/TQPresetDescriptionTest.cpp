/*
 * Tests the description block stored with a preset and the file paths built from a description. A
 * block is a version cell, strings, a rating and, from version 11003 on, a folder; older versions
 * hold other sets of strings. Blocks are written in two passes over a chunk, first to count cells
 * and then to fill them, and are read back from the cursor. The path tests set the root folders in
 * the registry first, because a description holds just the folder and file name below such a root.
 */
#include "foundation/TQPresetDescription.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "foundation/TQChunk.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Turns two hex digits into one byte; an odd digit at the end is ignored.
std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Block bytes computed with python3 struct: version 11003, 'Ann', 'Pad', '', '', '', 3, 'Basics'.
const char* kBlock11003 =
    "fb2a000003000000416e6e00030000005061640000000000000000000000000003000000060000004261736963730000";
// Version 11000: 'Old Name', 'bob', 'a', 'b', 'c', 5.
const char* kBlock11000 =
    "f82a0000080000004f6c64204e616d6503000000626f620001000000610000000100000062000000010000006300000005000000";

void loadBytes(TQChunk& chunk, const std::string& bytes) {
    // The length is given in bytes while the cursor counts cells; reading has to start at the
    // block's version cell.
    chunk.setData(bytes.data(), bytes.size());
    chunk.setCursor(0);
}

// The caller picks the strings that fit the version, for example six for 11001, which starts with
// the name. A null folder leaves out the last string, as versions before 11003 have none.
std::string block(int version, std::initializer_list<std::string> strings, int rating, const char* folder) {
    // Layout helper for the versions 11001 and 11002 (version, strings..., rating[, folder]).
    auto cell = [](std::string& o, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            o += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    std::string out;
    cell(out, static_cast<uint32_t>(version));
    for (const std::string& s : strings) {
        cell(out, static_cast<uint32_t>(s.size()));
        out += s;
        // The outer modulo keeps full cells from getting four extra zeros: 3 bytes take 1 pad
        // byte, 4 bytes take none.
        out.append((4 - s.size() % 4) % 4, '\0');
    }
    cell(out, static_cast<uint32_t>(rating));
    if (folder) {
        std::string f = folder;
        cell(out, static_cast<uint32_t>(f.size()));
        out += f;
        out.append((4 - f.size() % 4) % 4, '\0');
    }
    return out;
}

}  // namespace

TEST(TQPresetDescription, ConstructionDefaults) {
    TQPresetDescription d;
    // These placeholder texts stay in the fields that a block does not fill, so later checks can
    // use them to tell that a field was not read.
    EXPECT_EQ(d.name, "name");
    EXPECT_EQ(d.fileName, "name");
    EXPECT_EQ(d.folder, "path");
    EXPECT_EQ(d.author, "author");
    EXPECT_EQ(d.info, "info");
    EXPECT_EQ(d.tag1 + d.tag2 + d.tag3 + d.tag4, "");
    EXPECT_EQ(d.rating, 0);
    EXPECT_EQ(d.index, 0);
}

TEST(TQPresetDescription, BlockIsByteExactInTwoPasses) {
    TQPresetDescription d;
    d.author = "Ann";
    d.tag1 = "Pad";
    d.rating = 3;
    d.folder = "Basics";
    TQChunk chunk;
    // Without storage the chunk just advances: version 1, "Ann" 2, "Pad" 2, three empty tags 3,
    // rating 1 and "Basics" 3 make 12 cells, or 48 bytes.
    d.addToChunk(chunk);  // counting pass
    ASSERT_EQ(chunk.getCursor(), 12u);
    chunk.allocate(chunk.getCursor());
    chunk.setCursor(0);
    d.addToChunk(chunk);
    ASSERT_EQ(chunk.getCursor(), 12u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.getCells()), 48), fromHex(kBlock11003));

    TQPresetDescription r;
    chunk.setCursor(0);
    r.getFromChunk(chunk, false);
    EXPECT_FALSE(chunk.readError());
    EXPECT_EQ(chunk.getCursor(), 12u);
    // With false as the second argument the author and tags become upper case, while the folder
    // keeps its spelling because it is part of a path.
    EXPECT_EQ(r.author, "ANN");
    EXPECT_EQ(r.tag1, "PAD");
    EXPECT_EQ(r.tag4, "");
    EXPECT_EQ(r.rating, 3);
    EXPECT_EQ(r.folder, "Basics");
    // Version 11003 holds no name, so the constructor's text is still there.
    EXPECT_EQ(r.name, "name");
}

TEST(TQPresetDescription, OlderBlockVersions) {
    struct Case {
        std::string bytes;
        // Fields that a version lacks must still read "keep". Version 11000 has three tags, so the
        // fourth is filled in as "Untagged" and then follows the case rule like the others.
        bool keepCase;
        const char* name;
        const char* author;
        const char* tag4;
        int rating;
        const char* folder;
        // The expected end of the block in cells. For version 11000 it is version 1, "Old Name" 3,
        // "bob" 2, three tags of 2 and the rating 1, which makes 13.
        uint32_t cells;
    } cases[] = {
        {fromHex(kBlock11000), true, "Old Name", "bob", "Untagged", 5, "keep", 13},
        {fromHex(kBlock11000), false, "Old Name", "BOB", "UNTAGGED", 5, "keep", 13},
        {block(11001, {"N1", "al", "t1", "t2", "t3", "t4"}, 2, nullptr), false, "N1", "AL", "T4", 2, "keep", 14},
        {block(11002, {"al", "t1", "t2", "t3", "t4"}, 4, nullptr), true, "keep", "al", "t4", 4, "keep", 12},
        {block(11007, {"al", "t1", "t2", "t3", "t4"}, 1, "Lib"), true, "keep", "al", "t4", 1, "Lib", 14},
    };
    for (const Case& c : cases) {
        TQChunk chunk;
        loadBytes(chunk, c.bytes);
        TQPresetDescription d;
        d.name = "keep";
        d.folder = "keep";
        d.getFromChunk(chunk, c.keepCase);
        EXPECT_FALSE(chunk.readError());
        EXPECT_EQ(d.name, c.name);
        EXPECT_EQ(d.author, c.author);
        EXPECT_EQ(d.tag4, c.tag4);
        EXPECT_EQ(d.rating, c.rating);
        EXPECT_EQ(d.folder, c.folder);
        EXPECT_EQ(chunk.getCursor(), c.cells) << "the read position ends behind the block";
    }
}

TEST(TQPresetDescription, StringsEndAtTheirFirstZeroByteAndTruncatedBlocksAreFlagged) {
    TQChunk chunk;
    // The explicit length 5 is needed, since a string built from the bare literal would already
    // end at the zero byte.
    std::string bytes = block(11003, {std::string("ab\0cd", 5), "x", "", "", ""}, 0, "F");
    loadBytes(chunk, bytes);
    TQPresetDescription d;
    d.getFromChunk(chunk, true);
    EXPECT_EQ(d.author, "ab");
    EXPECT_FALSE(chunk.readError());

    TQChunk cut;
    // Twelve bytes are the version, the author length 5 and four of the author's bytes, so the
    // string needs a cell that is no longer there.
    loadBytes(cut, bytes.substr(0, 12));
    TQPresetDescription e;
    e.getFromChunk(cut, true);
    EXPECT_TRUE(cut.readError());
}

TEST(TQPresetDescription, PathsFromThePresetRootSetting) {
    TQLIB::setApplicationName("Morvelin");
    fs::path root = tqtest::makeTempDir("P");
    tqtest::writeFile(root / "Pads" / "Soft.tqpe", "x");
    TQPresetDescription d;
    d.folder = "Pads";
    d.fileName = "Soft";
    std::string out;

    // The root is given with and without a trailing slash, and both must lead to the same path
    // with a single separator.
    for (std::string setting : {root.string(), root.string() + "/"}) {
        ASSERT_TRUE(setkeyvalue("presetpath0", setting.c_str()));
        EXPECT_EQ(d.createFilePathWithoutExtension(out), root.string() + "/Pads/Soft");
        EXPECT_TRUE(d.getFinalPath(out, "tqpe"));
        EXPECT_EQ(out, root.string() + "/Pads/Soft.tqpe");
    }
    // An extension that is already part of the file name is not added a second time.
    d.fileName = "Soft.tqpe";
    EXPECT_TRUE(d.getFinalPath(out, "tqpe"));
    EXPECT_EQ(out, root.string() + "/Pads/Soft.tqpe");
    d.fileName = "Hard";
    // The return value tells whether the file exists; the path is filled in either way, so a
    // caller can also use it for a file yet to be written.
    EXPECT_FALSE(d.getFinalPath(out, "tqpe"));
    EXPECT_EQ(out, root.string() + "/Pads/Hard.tqpe");
    // An empty extension adds no dot either.
    EXPECT_FALSE(d.getFinalPath(out, ""));
    EXPECT_EQ(out, root.string() + "/Pads/Hard");

    // Reading, user and saving paths each have their own root setting; the folder and file name
    // below it are the same.
    ASSERT_TRUE(setkeyvalue("presetuserpath0", "/U"));
    ASSERT_TRUE(setkeyvalue("presetsavepath0", "/S/"));
    EXPECT_EQ(d.createFilePathWithoutExtensioniOSUser(out), "/U/Pads/Hard");
    EXPECT_EQ(d.createFilePathWithoutExtensioniOSUserSave(out), "/S/Pads/Hard");

    // A path far longer than any fixed buffer is built whole.
    std::string deep(3000, 'd');
    ASSERT_TRUE(setkeyvalue("presetpath0", ("/" + deep).c_str()));
    EXPECT_EQ(d.createFilePathWithoutExtension(out), "/" + deep + "/Pads/Hard");
}

TEST(TQPresetDescription, PathWithoutRootSetting) {
    TQLIB::setApplicationName("Morvelin");
    TQPresetDescription d;
    d.folder = "Pads";
    d.fileName = "Soft";
    // The old content must be replaced, not extended. Without a root the path stays relative and
    // gets no leading slash.
    std::string out = "junk";
    EXPECT_EQ(d.createFilePathWithoutExtension(out), "Pads/Soft");
}

TEST(TQPresetDescription, MatchAndMemorySize) {
    TQPresetDescription a, b;
    a.name = "One";
    b.name = "Two";
    a.folder = b.folder = "F";
    a.fileName = b.fileName = "f";
    EXPECT_TRUE(a.matchFolderAndName(&b));
    b.folder = "G";
    EXPECT_FALSE(a.matchFolderAndName(&b));
    EXPECT_FALSE(a.matchFolderAndName(nullptr));
    a.author = "abc";
    a.tag1 = "de";
    a.folder = "F";
    // The strings add 3 + 2 + 1 bytes. Counting all the filled strings, with name, file name and
    // info, would add 14.
    EXPECT_EQ(a.getMemorySize(), sizeof(TQPresetDescription) + 3 + 2 + 1);
}
