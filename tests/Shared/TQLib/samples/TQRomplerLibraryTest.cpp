// The rompler library: the catalogue of a folder named by a setting, rescans, and the sharing of
// romplers by reference counts with immediate and deferred deletion.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/notify/Notify.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "samples/TQRompler.h"
#include "samples/TQRomplerLibrary.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "rompler library";

struct Messages {
    Messages() { platform::notify::setBackend(&rec); }
    ~Messages() { platform::notify::setBackend(nullptr); }
    platform::notify::Recorder rec;
};

// A rompler file with `zones` one-key zones of a few samples each.
void writeRompler(const fs::path& file, int zones) {
    TQRompler r;
    for (int i = 0; i < zones; ++i) {
        const short samples[4] = {short(100 * (i + 1)), -5, 7, 0};
        ASSERT_TRUE(r.addZone(40 + i, 40 + i, nullptr)->sample.load(samples, nullptr, 4, 44100.0f));
    }
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(r.saveTQRom(file.c_str()));
}

using Listing = std::set<std::pair<std::string, std::string>>;

Listing listingOf(const TQRomplerLibrary& lib) {
    Listing out;
    for (const auto& e : lib.getEntries())
        out.insert({e.name, e.category});
    return out;
}

class RomplerLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        TQLIB::setApplicationName("Morvelin");
        root = tqtest::makeTempDir("library");
        writeRompler(root / "Synths" / "Lead.tqr", 2);
        writeRompler(root / "Keys" / "Piano.tqr", 3);
        writeRompler(root / "Bass.tqr", 1);
        tqtest::writeFile(root / "Keys" / "notes.txt", "");
        tqtest::writeFile(root / "qr", "");        // too short
        tqtest::writeFile(root / "Loud.TQR", "");  // upper case: not a rompler file
        fs::create_directories(root / "Synths" / "Deeper");
        writeRompler(root / "Synths" / "Deeper" / "Hidden.tqr", 1);  // one level of sub-folders only
        ASSERT_TRUE(setkeyvalue(kKey, root.c_str()));                // without the closing "/"
    }
    fs::path root;
};

}  // namespace

TEST_F(RomplerLibrary, CatalogueOfTheFolderAndItsSubFolders) {
    TQRomplerLibrary lib(kKey);
    lib.scanLibrary(false);
    EXPECT_EQ(listingOf(lib), (Listing{{"Lead", "Synths"}, {"Piano", "Keys"}, {"Bass", "none"}}));
    EXPECT_EQ(lib.getLibraryFolder(), root.string() + "/");
    ASSERT_NE(lib.findRomplByName("Lead"), nullptr);
    EXPECT_EQ(lib.findRomplByName("Lead")->category, "Synths");
    EXPECT_EQ(lib.findRomplByName("Lead")->instance, nullptr);
    EXPECT_EQ(lib.findRomplByName("Lead")->refCount, 0);
    EXPECT_EQ(lib.findRomplByName("lead"), nullptr);
    EXPECT_EQ(lib.findRomplByName(nullptr), nullptr);
    EXPECT_EQ(lib.findRomplByInstance(nullptr), nullptr);  // unloaded entries hold no rompler

    // Names ending in "qr" count whatever comes before; files directly in the folder are "none".
    fs::rename(root / "Synths" / "Lead.tqr", root / "Lead.tqr");
    tqtest::writeFile(root / "Odd.xqr", "");
    lib.scanLibrary(true);
    EXPECT_EQ(listingOf(lib), (Listing{{"Lead", "none"}, {"Piano", "Keys"}, {"Bass", "none"}, {"Odd", "none"}}));

    // Without a setting (or an empty one) the catalogue is empty.
    TQRomplerLibrary unset("no such key");
    unset.scanLibrary(true);
    EXPECT_TRUE(unset.getEntries().empty());
}

TEST_F(RomplerLibrary, RescansOnlyWhenForcedOrTheSettingChanged) {
    TQRomplerLibrary lib(kKey);
    lib.scanLibrary(false);
    ASSERT_EQ(lib.getEntries().size(), 3u);
    writeRompler(root / "Pad.tqr", 1);
    lib.scanLibrary(false);
    EXPECT_EQ(lib.getEntries().size(), 3u);  // same setting: nothing rebuilt
    EXPECT_EQ(lib.findRomplByName("Pad"), nullptr);
    lib.scanLibrary(true);
    EXPECT_EQ(lib.getEntries().size(), 4u);
    EXPECT_NE(lib.findRomplByName("Pad"), nullptr);

    // A changed setting rebuilds without force (the closing "/" is added once).
    const fs::path other = tqtest::makeTempDir("other");
    writeRompler(other / "Kit.tqr", 1);
    ASSERT_TRUE(setkeyvalue(kKey, (other.string() + "/").c_str()));
    lib.scanLibrary(false);
    EXPECT_EQ(listingOf(lib), (Listing{{"Kit", "none"}}));
    EXPECT_EQ(lib.getLibraryFolder(), other.string() + "/");
}

TEST_F(RomplerLibrary, ExchangeSharesRomplersByCount) {
    TQRomplerLibrary lib(kKey);
    lib.scanLibrary(false);
    TQRompler* lead = lib.exchange(nullptr, "Lead", true);
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->getZoneCount(), 2);  // loaded from Synths/Lead.tqr
    EXPECT_EQ(lead->name, "Lead");
    EXPECT_EQ(lib.exchange(nullptr, "Lead", true), lead);
    EXPECT_EQ(lib.findRomplByName("Lead")->refCount, 2);
    EXPECT_EQ(lib.findRomplByInstance(lead), lib.findRomplByName("Lead"));

    // To the same name: nothing changes.
    EXPECT_EQ(lib.exchange(lead, "Lead", true), lead);
    EXPECT_EQ(lib.findRomplByName("Lead")->refCount, 2);

    // To another name: one reference less on the old one.
    TQRompler* bass = lib.exchange(lead, "Bass", true);
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->getZoneCount(), 1);
    EXPECT_EQ(lib.findRomplByName("Lead")->refCount, 1);
    EXPECT_EQ(lib.findRomplByName("Lead")->instance, lead);
    EXPECT_EQ(lib.findRomplByName("Bass")->refCount, 1);

    // An unknown name releases the current one and gives null; null and unknown together change nothing.
    EXPECT_EQ(lib.exchange(bass, "Organ", true), nullptr);
    EXPECT_EQ(lib.findRomplByName("Bass")->refCount, 0);
    EXPECT_EQ(lib.findRomplByName("Bass")->instance, nullptr);  // deleted at once
    EXPECT_EQ(lib.exchange(nullptr, "Organ", true), nullptr);
    EXPECT_EQ(lib.exchange(nullptr, nullptr, true), nullptr);

    // removeRef: the last reference deletes; unlisted romplers are left alone.
    TQRompler unlisted;
    lib.removeRef(&unlisted);
    lib.removeRef(nullptr);
    lib.removeRef(lead);
    EXPECT_EQ(lib.findRomplByName("Lead")->refCount, 0);
    EXPECT_EQ(lib.findRomplByName("Lead")->instance, nullptr);
    EXPECT_TRUE(lib.getReleaseList().empty());
}

TEST_F(RomplerLibrary, DeferredDeletionGoesThroughTheReleaseList) {
    TQRomplerLibrary lib(kKey);
    lib.scanLibrary(false);
    TQRompler* piano = lib.exchange(nullptr, "Piano", false);
    ASSERT_NE(piano, nullptr);
    TQRompler* bass = lib.exchange(piano, "Bass", false);
    ASSERT_EQ(lib.getReleaseList().size(), 1u);
    EXPECT_EQ(lib.getReleaseList()[0], piano);
    EXPECT_EQ(piano->getZoneCount(), 3);  // still whole until the clean-up
    EXPECT_EQ(lib.findRomplByName("Piano")->instance, nullptr);

    // A fresh request loads a new rompler; the old one still waits.
    TQRompler* again = lib.exchange(bass, "Piano", false);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, bass);
    EXPECT_EQ(lib.getReleaseList().size(), 2u);
    lib.cleanup();
    EXPECT_TRUE(lib.getReleaseList().empty());
    lib.removeRef(again);
}

TEST_F(RomplerLibrary, RescanKeepsRomplersInUseWithoutDoubleEntries) {
    TQRomplerLibrary lib(kKey);
    lib.scanLibrary(false);
    TQRompler* lead = lib.exchange(nullptr, "Lead", true);
    TQRompler* bass = lib.exchange(nullptr, "Bass", true);
    fs::remove(root / "Bass.tqr");  // gone from the folder, still in use

    lib.scanLibrary(true);
    EXPECT_EQ(lib.getEntries().size(), 3u);  // Lead merged into its fresh entry, Bass kept
    EXPECT_EQ(listingOf(lib), (Listing{{"Lead", "Synths"}, {"Piano", "Keys"}, {"Bass", "none"}}));
    EXPECT_EQ(lib.findRomplByName("Lead")->instance, lead);
    EXPECT_EQ(lib.findRomplByName("Lead")->refCount, 1);
    EXPECT_EQ(lib.findRomplByName("Bass")->instance, bass);

    // The next request shares the loaded rompler instead of loading the file again.
    EXPECT_EQ(lib.exchange(nullptr, "Lead", true), lead);
    EXPECT_EQ(lib.findRomplByName("Lead")->refCount, 2);
    lib.removeRef(lead);
    lib.removeRef(lead);
    lib.removeRef(bass);
    EXPECT_EQ(lib.findRomplByName("Bass")->instance, nullptr);

    // Once released, an entry whose file is gone leaves the catalogue at the next rescan.
    lib.scanLibrary(true);
    EXPECT_EQ(listingOf(lib), (Listing{{"Lead", "Synths"}, {"Piano", "Keys"}}));
}

TEST_F(RomplerLibrary, MissingFileGivesAnEmptyReferencedRompler) {
    TQRomplerLibrary lib(kKey);
    lib.scanLibrary(false);
    fs::remove(root / "Keys" / "Piano.tqr");
    Messages m;
    TQRompler* piano = lib.exchange(nullptr, "Piano", true);
    ASSERT_NE(piano, nullptr);
    EXPECT_EQ(piano->getZoneCount(), 0);
    EXPECT_EQ(piano->name, "Default");
    EXPECT_EQ(lib.findRomplByName("Piano")->refCount, 1);
    ASSERT_EQ(m.rec.calls().size(), 1u);
    EXPECT_EQ(m.rec.calls()[0].text, "loading ROM file from " + root.string() + "/Keys/Piano.tqr failed");
    lib.removeRef(piano);
}
