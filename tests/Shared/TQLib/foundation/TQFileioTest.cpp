/*
 * Exercises folder scans, folder walks, whole-file reads and writes, copying and path helpers
 * against real files. The tests that touch the disk build their own folder with makeTempDir, fill
 * it through writeFile and compare what the library reports with what was put there. Failure paths
 * get as much attention as success: a call that fails must return false, zero or an empty result,
 * and for writes and copies the tests also look at what is left on disk. The remaining tests use
 * plain strings, the HOME variable or the public lists of a TQFileio object.
 */
#include "foundation/TQFileio.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Directory order depends on the file system, so scan results are put in order before they are
// compared.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Matches the walk's callback form: user carries the vector to fill, and each path is copied into
// a string, so nothing depends on how long the pointer stays valid.
void collect(const char* path, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(path); }

}  // namespace

TEST(TQFileio, ScanFolderFiltersByTypeAndSkipsDotNames) {
    fs::path dir = tqtest::makeTempDir("scan");
    tqtest::writeFile(dir / ".hidden", "x");
    tqtest::writeFile(dir / "a.tqpe", "x");
    fs::create_directory(dir / "Bank");
    fs::create_directory(dir / ".git");

    struct Case {
        TQFolderTypes type;
        std::vector<std::string> expected;
    } cases[] = {
        {kTQFilesAndFolders, {"Bank", "a.tqpe"}},
        {kTQFilesOnly, {"a.tqpe"}},
        {kTQFoldersOnly, {"Bank"}},
    };
    // The folder may be given with or without a trailing slash; both must find the same names.
    for (const std::string& path : {dir.string(), dir.string() + "/"}) {
        for (const Case& c : cases) {
            std::vector<std::string> names;
            TQ_ScanFolder(path.c_str(), names, c.type);
            EXPECT_EQ(sorted(names), c.expected) << path << " type " << c.type;
        }
    }

    std::vector<TQDirHelper> entries;
    TQ_ScanFolder(dir.c_str(), entries, kTQFilesAndFolders);
    ASSERT_EQ(entries.size(), 2u);
    for (const TQDirHelper& e : entries) {
        // The stored folder ends in exactly one slash although the scan was given none, so dir +
        // name is a usable path.
        EXPECT_EQ(e.dir, dir.string() + "/");
        EXPECT_EQ(e.isFolder, e.name == "Bank");
        EXPECT_FALSE(e.flag);
    }

    std::vector<std::string> withFolders;
    // This result is compared unsorted on purpose, because the order is part of what is checked.
    TQ_ScanFolderForFiles(dir.c_str(), withFolders, 1);
    EXPECT_EQ(withFolders, (std::vector<std::string>{"Bank", "a.tqpe"}));  // folders first

    std::vector<std::string> none;
    // An empty path and a missing folder add nothing to the list and raise no error.
    TQ_ScanFolder("", none, kTQFilesAndFolders);
    TQ_ScanFolder((dir / "missing").c_str(), none, kTQFilesAndFolders);
    EXPECT_TRUE(none.empty());
}

TEST(TQFileio, CountsRegularFilesAndOptionallyFolders) {
    fs::path dir = tqtest::makeTempDir("count");
    tqtest::writeFile(dir / "one", "1");
    tqtest::writeFile(dir / "two", "2");
    tqtest::writeFile(dir / ".dot", "3");
    fs::create_directory(dir / "sub");
    // The link points to a regular file but is not counted, nor is the dot file, which leaves
    // "one" and "two"; passing true adds only "sub".
    fs::create_symlink(dir / "one", dir / "link");
    EXPECT_EQ(getNumEntriesInFolder(dir.c_str(), false), 2);
    EXPECT_EQ(getNumEntriesInFolder(dir.c_str(), true), 3);
    EXPECT_EQ(getNumEntriesInFolder((dir / "nope").c_str(), true), 0);
}

TEST(TQFileio, WalkReportsDeeperFilesFirstAndHonoursDepth) {
    fs::path a = tqtest::makeTempDir("walk");
    tqtest::writeFile(a / "a.txt", "a");
    // writeFile also creates the parent folders it needs, so B and C are never made by hand.
    tqtest::writeFile(a / "B" / "b.txt", "b");
    tqtest::writeFile(a / "B" / "C" / "c.txt", "c");
    // The expected paths are plain concatenations, so root has to end in a slash.
    std::string root = a.string() + "/";
    TQFileio io;

    std::vector<std::string> one;
    // One level means the files of root and of its direct subfolders: B/b.txt is reported,
    // B/C/c.txt is not.
    io.walkthroughFolder(root.c_str(), collect, &one, kTQWalkOneLevel);
    EXPECT_EQ(one, (std::vector<std::string>{root + "B/b.txt", root + "a.txt"}));

    std::vector<std::string> all;
    io.walkthroughFolder(root.c_str(), collect, &all, kTQWalkAllLevels);
    EXPECT_EQ(all, (std::vector<std::string>{root + "B/C/c.txt", root + "B/b.txt", root + "a.txt"}));

    std::vector<std::string> self;
    io.walkthroughFolder(root.c_str(), collect, &self, kTQWalkFolderOnly);
    EXPECT_EQ(self, (std::vector<std::string>{root + "a.txt"}));
}

TEST(TQFileio, WholeFileReadsAndWritesReportTheRealResult) {
    fs::path dir = tqtest::makeTempDir("io");
    std::string path = (dir / "data.bin").string();
    TQFileio io;
    // The array has 11 bytes with its terminator; only the 10 digits are written, so the file size
    // must be 10.
    char payload[] = "0123456789";
    ASSERT_TRUE(io.writetopath(path.c_str(), payload, 10));
    EXPECT_EQ(tqtest::readFile(path), "0123456789");
    EXPECT_EQ(io.getFileSizeInBytes(path.c_str()), 10);

    char buf[16] = {};
    EXPECT_TRUE(io.readfrompath(path.c_str(), buf, 10));
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    // The buffer really has 16 bytes, so asking for 16 from a 10-byte file tests the short read
    // without overrunning memory.
    EXPECT_FALSE(io.readfrompath(path.c_str(), buf, 16)) << "short read must be reported";
    EXPECT_FALSE(io.readfrompath((dir / "missing").c_str(), buf, 4));
    EXPECT_FALSE(io.readfrompath("x", buf, 1));
    EXPECT_FALSE(io.readfrompath(path.c_str(), nullptr, 1));

    // A write that cannot replace its target (here a folder) fails, keeps the target and leaves no stray files.
    fs::path blocked = dir / "blocked";
    tqtest::writeFile(blocked / "keep.bin", "old");
    EXPECT_FALSE(io.writetopath(blocked.c_str(), payload, 10));
    EXPECT_EQ(tqtest::readFile(blocked / "keep.bin"), "old");
    std::vector<std::string> left;
    TQ_ScanFolder(dir.c_str(), left, kTQFilesAndFolders);
    EXPECT_EQ(sorted(left), (std::vector<std::string>{"blocked", "data.bin"}));
    // Missing parent folders are not created on write; the call fails instead.
    EXPECT_FALSE(io.writetopath((dir / "no" / "such" / "f").c_str(), payload, 10));

    EXPECT_TRUE(io.testFileForOpenRead(path.c_str()));
    EXPECT_FALSE(io.testFileForOpenRead((dir / "missing").c_str()));
    // A missing file reports size 0, the same as an empty one, so the size alone does not prove
    // that a file exists.
    EXPECT_EQ(io.getFileSizeInBytes((dir / "missing").c_str()), 0);
}

TEST(TQFileio, CopyFile) {
    fs::path dir = tqtest::makeTempDir("copy");
    TQFileio io;
    // The explicit length is needed: built from the literal alone, the string would end at the
    // zero byte. The copy must carry all 5 bytes.
    tqtest::writeFile(dir / "src", std::string("ab\0cd", 5));
    EXPECT_TRUE(io.copyFile((dir / "src").c_str(), (dir / "dst").c_str()));
    EXPECT_EQ(tqtest::readFile(dir / "dst"), std::string("ab\0cd", 5));

    tqtest::writeFile(dir / "empty", "");
    // An empty source counts as a failure, and no empty destination may be left behind.
    EXPECT_FALSE(io.copyFile((dir / "empty").c_str(), (dir / "dst2").c_str()));
    EXPECT_FALSE(fs::exists(dir / "dst2"));
    EXPECT_FALSE(io.copyFile((dir / "missing").c_str(), (dir / "dst3").c_str()));
    EXPECT_FALSE(io.copyFile((dir / "src").c_str(), (dir / "nofolder" / "dst").c_str()));
}

TEST(TQFileio, CreateFolderReportsFailure) {
    fs::path dir = tqtest::makeTempDir("mk");
    std::string fresh = (dir / "new").string();
    EXPECT_TRUE(TQ_createFolder(fresh.c_str()));
    EXPECT_TRUE(TQ_folderExists(fresh.c_str()));
    struct stat st;
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be access for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(TQ_createFolder(fresh.c_str())) << "an existing folder is fine";

    tqtest::writeFile(dir / "file", "x");
    // A regular file of that name is not accepted as an existing folder.
    EXPECT_FALSE(TQ_createFolder((dir / "file").c_str()));
    EXPECT_FALSE(TQ_folderExists((dir / "file").c_str()));
    // Only the last part of a path is created, so a missing parent makes the call fail.
    EXPECT_FALSE(TQ_createFolder((dir / "a" / "b").c_str()));
    EXPECT_FALSE(TQ_createFolder(""));
}

TEST(TQFileio, AudioFormatsAndFilterTable) {
    TQFileio io;
    // clang-format off
  struct {
    // The extension is compared without regard to case and must follow a dot: "wav" alone is
    // refused, and the dot in the folder "/a.b" does no harm. Null is a valid argument and means
    // unsupported.
    const char* path;
    bool supported;
  } cases[] = {{"loop.wav", true},   {"Take.Mp3", true}, {"/a.b/x.WAV", true}, {"loop.aiff", false},
               {"loop", false},      {"wav", false},     {"", false},          {nullptr, false}};
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(io.isSupportedAudioFormat(c.path), c.supported) << (c.path ? c.path : "null");

    const char* expected[] = {"NO", "wav", "aif", "aiff", "tqk", "tqp", "tqs"};
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_STREQ(io.getFilterStr(i), expected[i]);
    // An index past the table gives an empty string, not null, so the result can be used without a
    // check.
    EXPECT_STREQ(io.getFilterStr(7), "");
}

TEST(TQFileio, UserFoldersFollowHomeAndSurviveWithoutIt) {
    TQFileio io;
    setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(io.getPersonalPath(), "/home/ann");
    EXPECT_EQ(io.getDesktopPath(), "/home/ann/Desktop");
    EXPECT_EQ(io.getTmpPath(), "/tmp/");
    unsetenv("HOME");
    std::string personal = io.getPersonalPath();  // from the account database, or empty
    // Without a home folder the desktop path must be empty too, not a bare "/Desktop".
    EXPECT_EQ(io.getDesktopPath(), personal.empty() ? std::string() : personal + "/Desktop");
}

TEST(TQFileio, CountFolderLooksAtTheFirstEntriesOnly) {
    TQFileio io;
    // fileNames and fileTypes run in parallel, and type 1 marks a folder. Among the first two
    // entries only "B" counts.
    io.fileNames = {"a", "B", "c", "D"};
    io.fileTypes = {0, 1, 0, 1};
    io.fileCount = 4;
    EXPECT_EQ(io.countFolder(2), 1u);
    // A limit beyond the list stops at its end.
    EXPECT_EQ(io.countFolder(100), 2u);
    io.deallocfilenames();
    EXPECT_EQ(io.fileCount, 0u);
    EXPECT_EQ(io.countFolder(4), 0u);
}
