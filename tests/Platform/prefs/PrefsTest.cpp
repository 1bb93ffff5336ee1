#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <vector>
#include <mutex>
#include <optional>
#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Platform/notify/Notify.h"
#include "Platform/prefs/Prefs.h"
#include "support/ChildProcess.h"
#include "support/DeviceNodes.h"
#include "support/FileWrites.h"
#include "support/TestEnv.h"
#include "support/Wait.h"

namespace fs = std::filesystem;
using namespace platform::prefs;

namespace {
const std::string kDomain = "com.tealquarry.Test";

// What can stand at a path in place of a regular file, made there by make().
struct NodeCase {
    const char* what;
    std::function<bool()> make;
    mode_t type;
};

std::vector<NodeCase> pipeAndFolderAt(const fs::path& path) {
    return {{"named pipe", [path] { return ::mkfifo(path.c_str(), 0600) == 0; }, S_IFIFO},
            {"folder", [path] { return fs::create_directories(path); }, S_IFDIR}};
}
}  // namespace

TEST(Prefs, StoreFolderFollowsEnvironment) {
    const std::string prefsDir = std::getenv("MORVELIN_PREFS_DIR");
    EXPECT_EQ(storeFolder(), fs::path(prefsDir));
    EXPECT_EQ(domainFile(kDomain), fs::path(prefsDir) / (kDomain + ".conf"));

    unsetenv("MORVELIN_PREFS_DIR");
    EXPECT_EQ(storeFolder(), fs::path(std::getenv("XDG_CONFIG_HOME")) / "tealquarry");

    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(storeFolder(), fs::path(std::getenv("HOME")) / ".config" / "tealquarry");

    // Without HOME the password database names the home folder.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    struct passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(storeFolder(), fs::path(pw->pw_dir) / ".config" / "tealquarry");
}

TEST(Prefs, DomainNamesThatLeaveTheFolderAreRefused) {
    for (const std::string d : {"", ".", "..", "../evil", "a/b"}) {
        EXPECT_TRUE(domainFile(d).empty()) << d;
        EXPECT_FALSE(setString(d, "k", "v")) << d;
        EXPECT_FALSE(getString(d, "k")) << d;
    }
    EXPECT_TRUE(fs::is_empty(storeFolder()));
}

TEST(Prefs, StringsRoundTripAndTheFileShowsTheKey) {
    const struct {
        std::string key, value;
    } cases[] = {
        {"presetpath0", "/x/"},
        {"empty", ""},
        {"spaces", "  leading and trailing  "},
        {"lines", "one\ntwo\r\nthree\ttab"},
        {"escapes", "back\\slash = [group] #hash ;semi"},
        {"utf8", "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x99\xab"},
        {"key with spaces.and-dots_1", "v"},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(setString(kDomain, c.key, c.value)) << c.key;
    for (const auto& c : cases)
        EXPECT_EQ(getString(kDomain, c.key), c.value) << c.key;
    EXPECT_NE(tqtest::readFile(domainFile(kDomain)).find("presetpath0=/x/"), std::string::npos);
    // Overwrite keeps the newest value.
    ASSERT_TRUE(setString(kDomain, "presetpath0", "/y/"));
    EXPECT_EQ(getString(kDomain, "presetpath0"), "/y/");
    EXPECT_FALSE(getString(kDomain, "never-written"));
}

TEST(Prefs, BadKeysAndValuesAreRefusedWithoutTouchingTheFile) {
    ASSERT_TRUE(setString(kDomain, "keep", "me"));
    const std::string before = tqtest::readFile(domainFile(kDomain));
    EXPECT_FALSE(setString(kDomain, "", "v"));
    EXPECT_FALSE(setString(kDomain, "bad", "invalid \xff utf8"));
    EXPECT_FALSE(setString(kDomain, "nul", std::string("a\0b", 3)));
    EXPECT_EQ(tqtest::readFile(domainFile(kDomain)), before);
}

TEST(Prefs, AnyNonEmptyKeyIsItsOwnSetting) {
    const std::string keys[] = {"a=b",
                                "a",
                                "a[b]",
                                "a[de]",
                                "line\nbreak",
                                " lead",
                                "lead",
                                "trail ",
                                "#comment",
                                "100%",
                                "Gr\xc3\xbc\xc3\x9f\x65",
                                "bad\xff",
                                "CC Map Recall isolate",
                                "%3D",
                                "a%3Db"};
    for (size_t i = 0; i < std::size(keys); ++i)
        ASSERT_TRUE(setString(kDomain, keys[i], std::to_string(i))) << keys[i];
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(getString(kDomain, keys[i]), std::to_string(i)) << keys[i];
    const std::string file = tqtest::readFile(domainFile(kDomain));
    EXPECT_NE(file.find("CC Map Recall isolate=12\n"), std::string::npos) << file;
    EXPECT_TRUE(removeKey(kDomain, "a=b"));
    EXPECT_FALSE(getString(kDomain, "a=b"));
    EXPECT_EQ(getString(kDomain, "a"), "1");
}

TEST(Prefs, IntegersReadOnlyWholeDecimalText) {
    ASSERT_TRUE(setInteger(kDomain, "seven", 7));
    EXPECT_EQ(getString(kDomain, "seven"), "7");
    EXPECT_EQ(getInteger(kDomain, "seven"), 7);
    ASSERT_TRUE(setInteger(kDomain, "min", INT64_MIN));
    EXPECT_EQ(getInteger(kDomain, "min"), INT64_MIN);

    const struct {
        const char* text;
        std::optional<long long> want;
    } cases[] = {
        {"7", 7},
        {"-3", -3},
        {"0", 0},
        {"007", 7},
        {"7x", std::nullopt},
        {"", std::nullopt},
        {"1.5", std::nullopt},
        {" 7", std::nullopt},
        {"+7", std::nullopt},
        {"abc", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(setString(kDomain, "n", c.text));
        EXPECT_EQ(getInteger(kDomain, "n"), c.want) << c.text;
    }
    EXPECT_FALSE(getInteger(kDomain, "missing"));
}

TEST(Prefs, ByteBlocksAreBase64) {
    const std::vector<uint8_t> block = {0, 1, 2, 0xff, 0x80, '=', '\n'};
    ASSERT_TRUE(setBytes(kDomain, "blob", block.data(), block.size()));
    EXPECT_EQ(getBytes(kDomain, "blob"), block);
    // "AAEC/4A9Cg==" is the base64 text of the block (python3 base64.b64encode).
    EXPECT_EQ(getString(kDomain, "blob"), "AAEC/4A9Cg==");

    ASSERT_TRUE(setBytes(kDomain, "empty", nullptr, 0));
    auto empty = getBytes(kDomain, "empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    EXPECT_FALSE(setBytes(kDomain, "null", nullptr, 3));
    for (const char* bad : {"abc", "a=bc", "ab!d", "a==="}) {
        ASSERT_TRUE(setString(kDomain, "text", bad));
        EXPECT_FALSE(getBytes(kDomain, "text")) << bad;
    }
}

TEST(Prefs, RemoveKeyAndDomain) {
    EXPECT_TRUE(removeKey(kDomain, "absent"));  // nothing to remove is success
    EXPECT_FALSE(fs::exists(domainFile(kDomain)));
    ASSERT_TRUE(setString(kDomain, "a", "1"));
    ASSERT_TRUE(setString(kDomain, "b", "2"));
    EXPECT_TRUE(removeKey(kDomain, "a"));
    EXPECT_FALSE(getString(kDomain, "a"));
    EXPECT_EQ(getString(kDomain, "b"), "2");
    EXPECT_TRUE(removeDomain(kDomain));
    EXPECT_FALSE(fs::exists(domainFile(kDomain)));
    EXPECT_FALSE(getString(kDomain, "b"));
    EXPECT_TRUE(removeDomain(kDomain));
    // Other domains are separate files.
    ASSERT_TRUE(setString("com.tealquarry.Other", "b", "3"));
    EXPECT_FALSE(getString(kDomain, "b"));
}

TEST(Prefs, AnUnreadableFileIsKeptAndWritesFail) {
    const std::string garbage = "this is not a key file\n\x01\x02";
    tqtest::writeFile(domainFile(kDomain), garbage);
    EXPECT_FALSE(getString(kDomain, "k"));
    EXPECT_FALSE(setString(kDomain, "k", "v"));
    EXPECT_FALSE(removeKey(kDomain, "k"));
    EXPECT_EQ(tqtest::readFile(domainFile(kDomain)), garbage);
}

TEST(Prefs, EveryReadSeesTheFileAsItIsNow) {
    ASSERT_TRUE(setString(kDomain, "k", "old"));
    tqtest::writeFile(domainFile(kDomain), "[settings]\nk=changed elsewhere\n");
    EXPECT_EQ(getString(kDomain, "k"), "changed elsewhere");
}

TEST(Prefs, AFailedWriteReportsFalseAndKeepsTheOldFile) {
    ASSERT_TRUE(setString(kDomain, "k", "old"));
    const std::string before = tqtest::readFile(domainFile(kDomain));
    // A file size limit makes the write of the temporary file fail, even for root.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    struct rlimit small = limit;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = setString(kDomain, "k", std::string(1000, 'n'));
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_FALSE(written);
    EXPECT_EQ(tqtest::readFile(domainFile(kDomain)), before);
    EXPECT_EQ(getString(kDomain, "k"), "old");
    for (const auto& e : fs::directory_iterator(storeFolder()))  // no temporary left behind
        EXPECT_TRUE(e.path() == domainFile(kDomain) || e.path().filename().string().front() == '.') << e.path();
}

TEST(Prefs, ConcurrentWritersLoseNoValue) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                setInteger(kDomain, "t" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            ASSERT_EQ(getInteger(kDomain, "t" + std::to_string(t) + "_" + std::to_string(i)), i);
}

// A link planted where the lock file goes is not followed: its target is never created, the
// setting is saved all the same, and a notice names the link.
TEST(Prefs, ALinkAtTheLockFileIsNotFollowed) {
    ASSERT_TRUE(setString(kDomain, "k", "before"));
    const fs::path lock = storeFolder() / ("." + kDomain + ".conf.lock");
    ASSERT_TRUE(fs::exists(lock));
    fs::remove(lock);
    const fs::path target = fs::path(std::getenv("HOME")) / "planted";
    fs::create_symlink(target, lock);
    platform::notify::Recorder notices;
    platform::notify::setBackend(&notices);
    const bool saved = setString(kDomain, "k", "after");
    platform::notify::setBackend(nullptr);
    EXPECT_TRUE(saved);
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    EXPECT_EQ(getString(kDomain, "k"), "after");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    ASSERT_EQ(notices.calls().size(), 1u);
    EXPECT_NE(notices.calls()[0].text.find(lock.string() + " is a link"), std::string::npos) << notices.calls()[0].text;
}

// The settings file is treated as the lock file is: a link planted at its name is not read
// through, and the next write replaces the link by a file of the store's own with a notice; what
// the link names (existing or not) stays as it was.
TEST(Prefs, ALinkAtTheSettingsFileIsNotFollowed) {
    const fs::path file = domainFile(kDomain);
    const fs::path elsewhere = tqtest::makeTempDir("elsewhere");
    const fs::path victim = elsewhere / "victim.conf", nowhere = elsewhere / "never";
    tqtest::writeFile(victim, "[settings]\nk=planted\n");
    for (const fs::path& target : {victim, nowhere}) {
        SCOPED_TRACE(target);
        fs::remove(file);
        fs::create_symlink(target, file);
        EXPECT_FALSE(getString(kDomain, "k"));
        platform::notify::Recorder notices;
        platform::notify::setBackend(&notices);
        const bool saved = setString(kDomain, "k", "mine");
        platform::notify::setBackend(nullptr);
        EXPECT_TRUE(saved);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(getString(kDomain, "k"), "mine");
        ASSERT_EQ(notices.calls().size(), 1u);
        EXPECT_NE(notices.calls()[0].text.find(file.string() + " is a link"), std::string::npos)
            << notices.calls()[0].text;
    }
    EXPECT_EQ(tqtest::readFile(victim), "[settings]\nk=planted\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
}

// A write that leaves every value as it was does not replace the file; a changed value does.
TEST(Prefs, OnlyAChangedValueRewritesTheFile) {
    const uint8_t block[] = {1, 2, 3};
    ASSERT_TRUE(setString(kDomain, "s", "text"));
    ASSERT_TRUE(setInteger(kDomain, "i", 7));
    ASSERT_TRUE(setBytes(kDomain, "b", block, sizeof block));
    tqtest::FileWrites writes(domainFile(kDomain));
    ASSERT_TRUE(writes.active());
    const struct {
        const char* what;
        std::function<bool()> write;
        int rewrites;
    } cases[] = {
        {"same string", [] { return setString(kDomain, "s", "text"); }, 0},
        {"same integer", [] { return setInteger(kDomain, "i", 7); }, 0},
        {"same integer as text", [] { return setString(kDomain, "i", "7"); }, 0},
        {"same bytes", [&] { return setBytes(kDomain, "b", block, sizeof block); }, 0},
        {"absent key removed", [] { return removeKey(kDomain, "absent"); }, 0},
        {"other string", [] { return setString(kDomain, "s", "text "); }, 1},
        {"other integer", [] { return setInteger(kDomain, "i", 8); }, 1},
        {"new key with an empty value", [] { return setString(kDomain, "new", ""); }, 1},
        {"key removed", [] { return removeKey(kDomain, "b"); }, 1},
    };
    for (const auto& c : cases) {
        writes.reset();
        EXPECT_TRUE(c.write()) << c.what;
        EXPECT_EQ(writes.count(), c.rewrites) << c.what;
    }
    EXPECT_EQ(getString(kDomain, "s"), "text ");
    EXPECT_EQ(getInteger(kDomain, "i"), 8);
    EXPECT_EQ(getString(kDomain, "new"), "");
    EXPECT_FALSE(getString(kDomain, "b"));
}

// A batch gathers its thread's writes: the file is written once when it ends, its thread reads
// the gathered values meanwhile, inner batches join it and other domains are written at once.
TEST(Prefs, ABatchWritesTheFileOnceWhenItEnds) {
    ASSERT_TRUE(setString(kDomain, "kept", "1"));
    ASSERT_TRUE(setString(kDomain, "dropped", "2"));
    const std::string other = "com.tealquarry.Other";
    tqtest::FileWrites writes(domainFile(kDomain));
    tqtest::FileWrites otherWrites(domainFile(other));
    {
        Batch batch(kDomain);
        EXPECT_TRUE(setString(kDomain, "a", "first"));
        EXPECT_TRUE(setString(kDomain, "a", "second"));
        EXPECT_TRUE(setInteger(kDomain, "n", 5));
        EXPECT_TRUE(removeKey(kDomain, "dropped"));
        EXPECT_FALSE(setString(kDomain, "", "v"));  // refused as without a batch
        EXPECT_FALSE(setString(kDomain, "bad", std::string("a\0b", 3)));
        {
            Batch inner(kDomain);
            EXPECT_TRUE(setString(kDomain, "inner", "x"));
        }
        EXPECT_TRUE(setString(other, "o", "now"));
        EXPECT_EQ(otherWrites.count(), 1);
        EXPECT_EQ(getString(kDomain, "a"), "second");
        EXPECT_EQ(getInteger(kDomain, "n"), 5);
        EXPECT_FALSE(getString(kDomain, "dropped"));
        EXPECT_EQ(getString(kDomain, "kept"), "1");
        // Another thread sees the file as it was.
        std::optional<std::string> seen;
        std::thread([&] { seen = getString(kDomain, "a"); }).join();
        EXPECT_FALSE(seen);
        EXPECT_EQ(getStringIn(storeFolder(), kDomain, "dropped"), "2");
        EXPECT_EQ(writes.count(), 0);
    }
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(getStringIn(storeFolder(), kDomain, "a"), "second");
    EXPECT_EQ(getStringIn(storeFolder(), kDomain, "n"), "5");
    EXPECT_EQ(getStringIn(storeFolder(), kDomain, "inner"), "x");
    EXPECT_EQ(getStringIn(storeFolder(), kDomain, "kept"), "1");
    EXPECT_FALSE(getStringIn(storeFolder(), kDomain, "dropped"));
    EXPECT_FALSE(getString(kDomain, "bad"));

    // A batch whose values are all as they were writes nothing; commit() writes what came so far.
    writes.reset();
    {
        Batch batch(kDomain);
        setString(kDomain, "a", "second");
        setInteger(kDomain, "n", 5);
        EXPECT_TRUE(batch.commit());
        EXPECT_EQ(writes.count(), 0);
        setInteger(kDomain, "n", 6);
        EXPECT_TRUE(batch.commit());
        EXPECT_EQ(writes.count(), 1);
        EXPECT_EQ(getStringIn(storeFolder(), kDomain, "n"), "6");
        setInteger(kDomain, "n", 7);
    }
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(getInteger(kDomain, "n"), 7);
}

TEST(Prefs, ABatchKeepsAnUnreadableFileAndItsCommitFails) {
    const std::string garbage = "this is not a key file\n\x01\x02";
    tqtest::writeFile(domainFile(kDomain), garbage);
    {
        Batch batch(kDomain);
        EXPECT_TRUE(setString(kDomain, "k", "v"));
        EXPECT_FALSE(batch.commit());
    }
    EXPECT_EQ(tqtest::readFile(domainFile(kDomain)), garbage);
    // Removing the domain drops what a batch gathered for it.
    {
        Batch batch(kDomain);
        setString(kDomain, "k", "v");
        EXPECT_TRUE(removeDomain(kDomain));
        EXPECT_FALSE(getString(kDomain, "k"));
    }
    EXPECT_FALSE(fs::exists(domainFile(kDomain)));
}

// Only a regular file is read: a named pipe at the settings file's name (which a plain open would
// wait on for ever) or a folder gives the defaults and one notice, and every write fails and leaves
// it as it is. The calls run in a child process that an alarm ends after 60 s. An empty file is an
// empty store.
TEST(Prefs, ASettingsPathThatIsNoRegularFileGivesDefaultsAndOneNotice) {
    const fs::path file = domainFile(kDomain);
    const std::vector<NodeCase> cases = pipeAndFolderAt(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file);
        ASSERT_TRUE(c.make());
        const tqtest::ChildEnd end = tqtest::runInChild(60, [&] {
            platform::notify::Recorder notices;
            platform::notify::setBackend(&notices);
            int wrong = 0;
            wrong |= getString(kDomain, "k") ? 1 : 0;
            wrong |= getInteger(kDomain, "n") ? 2 : 0;
            wrong |= setString(kDomain, "k", "v") ? 4 : 0;
            wrong |= removeKey(kDomain, "k") ? 8 : 0;
            {
                Batch batch(kDomain);
                setInteger(kDomain, "n", 1);
                wrong |= batch.commit() ? 16 : 0;
            }
            const auto calls = notices.calls();
            if (calls.size() != 1 || calls[0].text.find(file.string() + " is not a regular file") == std::string::npos)
                wrong |= 32;
            platform::notify::setBackend(nullptr);
            return wrong;
        });
        EXPECT_TRUE(end.exited) << "ended by signal " << end.signal << " (" << SIGALRM << ": the bound ran out)";
        EXPECT_EQ(end.code, 0) << "1/2: a value read, 4/8/16: a write succeeded, 32: not one notice naming the file";
        struct stat st{};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    }
    fs::remove_all(file);
    tqtest::writeFile(file, "");
    EXPECT_FALSE(getString(kDomain, "k"));
    EXPECT_TRUE(setString(kDomain, "k", "v"));
    EXPECT_EQ(getString(kDomain, "k"), "v");
}

// A named pipe swapped in over the settings file while the store writes: no write waits on it.
// Another thread renames a pipe and a valid settings file over the path in turn while this one
// writes. Every write must come back within the bound (a write stuck opening the pipe is released
// by opening the pipe for reading, so a fault fails the test instead of hanging it); one that met
// the pipe fails with one notice naming the file. Once the racing stops a second writer saves.
TEST(Prefs, APipeSwappedInOverTheSettingsFileHoldsNoWrite) {
    const fs::path file = domainFile(kDomain);
    ASSERT_TRUE(setString(kDomain, "k", "start"));
    const fs::path folder = storeFolder();
    const fs::path pipe = folder / "kept-pipe", pipeSwap = folder / "swap-pipe", fileSwap = folder / "swap-file";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // its one inode is linked in anew each round

    std::atomic<bool> stop{false};
    std::thread racer([&] {
        // Both are made ready first, so that the pipe and the file stay at the path about as long.
        while (!stop) {
            tqtest::writeFile(fileSwap, "[settings]\nk=swapped\n");
            ::link(pipe.c_str(), pipeSwap.c_str());
            ::rename(pipeSwap.c_str(), file.c_str());
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            ::rename(fileSwap.c_str(), file.c_str());
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });

    platform::notify::Recorder notices;
    platform::notify::setBackend(&notices);
    constexpr int kWrites = 300;
    std::mutex m;
    std::condition_variable progress;
    int done = 0, saved = 0, refused = 0;
    std::atomic<bool> stopWriting{false};
    std::thread writer([&] {
        for (int i = 0; i < kWrites && !stopWriting; ++i) {
            const bool ok = setInteger(kDomain, "n", i);
            std::lock_guard lock(m);
            ++(ok ? saved : refused);
            ++done;
            progress.notify_all();
        }
    });
    bool stuck = false;
    {
        std::unique_lock lock(m);
        while (done < kWrites && !stuck) {
            const int before = done;
            stuck = !progress.wait_for(lock, std::chrono::seconds(20), [&] { return done != before; });
        }
    }
    stop = true;
    racer.join();
    stopWriting = true;
    // A writer waiting to open the pipe goes on once a reader is there; the reader stays open
    // until the writer is done so its bytes have somewhere to go.
    const int release = stuck ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    writer.join();
    if (release >= 0)
        ::close(release);
    platform::notify::setBackend(nullptr);
    EXPECT_FALSE(stuck) << "a write waited on the pipe (after " << done << " writes)";
    EXPECT_GT(refused, 0);
    EXPECT_GT(saved, 0);
    const auto calls = notices.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].text.find(file.string() + " is not a regular file"), std::string::npos) << calls[0].text;

    // The racing ended with a regular file at the path; the pipe goes. A second writer saves.
    struct stat st{};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    fs::remove(pipe);
    std::atomic<bool> secondDone{false};
    bool secondSaved = false;
    std::thread second([&] {
        secondSaved = setString(kDomain, "k", "after");
        secondDone = true;
    });
    const bool returned = tqtest::waitUntil([&] { return secondDone.load(); }, 60.0);
    second.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(secondSaved);
    EXPECT_EQ(getString(kDomain, "k"), "after");
}

// The settings file turns into a named pipe or a folder after the store has read it and before it
// writes: the write fails at once with a notice naming the file, and what took the path stays.
// The swap is made while the notice about a link at the path is shown, which comes between the
// read and the write. The calls run in a child process that an alarm ends after 60 s.
TEST(Prefs, APipeOrFolderThatTakesThePathBeforeTheWriteIsRefused) {
    const fs::path file = domainFile(kDomain);
    const std::vector<NodeCase> cases = pipeAndFolderAt(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file);
        fs::create_symlink(tqtest::makeTempDir("elsewhere") / "nothing", file);
        const tqtest::ChildEnd end = tqtest::runInChild(60, [&] {
            platform::notify::Recorder notices;
            notices.onShow = [&](const platform::notify::Call& call) {
                if (call.text.find(" is a link") != std::string::npos) {
                    ::unlink(file.c_str());
                    c.make();
                }
            };
            platform::notify::setBackend(&notices);
            int wrong = 0;
            wrong |= setString(kDomain, "k", "v") ? 1 : 0;
            const auto calls = notices.calls();
            if (calls.size() != 2 || calls[1].text.find(file.string() + " is not a regular file") == std::string::npos)
                wrong |= 2;
            wrong |= setString(kDomain, "k", "w") ? 4 : 0;  // what took the path is seen when read now
            wrong |= notices.calls().size() != 2 ? 8 : 0;   // and told once
            platform::notify::setBackend(nullptr);
            return wrong;
        });
        EXPECT_TRUE(end.exited) << "ended by signal " << end.signal << " (" << SIGALRM << ": the bound ran out)";
        EXPECT_EQ(end.code, 0) << "1/4: a write succeeded, 2: not a link notice and then one naming the file, "
                                  "8: told again";
        struct stat st{};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    }
    fs::remove_all(file);
    EXPECT_TRUE(setString(kDomain, "k", "v"));
    EXPECT_EQ(getString(kDomain, "k"), "v");
}

// The lock file is opened only when it is a regular file (or nothing, or a link, which is
// replaced): a pipe, a folder or a device node at its name fails the write with one notice naming
// it and stays as it is; the settings file keeps its value.
TEST(Prefs, ALockFileThatIsNoRegularFileFailsTheWrite) {
    ASSERT_TRUE(setString(kDomain, "k", "kept"));
    const fs::path lock = storeFolder() / ("." + kDomain + ".conf.lock");
    const fs::path nodes = tqtest::makeTempDir("nodes");
    std::vector<NodeCase> cases = pipeAndFolderAt(lock);
    cases.push_back({"null device",
                     [&] {
                         std::string why;
                         const fs::path node = tqtest::makeNullDevice(nodes, &why);
                         return !node.empty() && ::rename(node.c_str(), lock.c_str()) == 0;
                     },
                     S_IFCHR});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(lock);
        if (!c.make()) {
            EXPECT_EQ(c.type, mode_t(S_IFCHR)) << "could not be made";  // a node needs the right to make it
            continue;
        }
        const tqtest::ChildEnd end = tqtest::runInChild(60, [&] {
            platform::notify::Recorder notices;
            platform::notify::setBackend(&notices);
            int wrong = 0;
            wrong |= setString(kDomain, "k", "new") ? 1 : 0;
            wrong |= setString(kDomain, "k", "newer") ? 2 : 0;
            const auto calls = notices.calls();
            if (calls.size() != 1 || calls[0].text.find(lock.string() + " is not a regular file") == std::string::npos)
                wrong |= 4;
            platform::notify::setBackend(nullptr);
            return wrong;
        });
        EXPECT_TRUE(end.exited) << "ended by signal " << end.signal << " (" << SIGALRM << ": the bound ran out)";
        EXPECT_EQ(end.code, 0) << "1/2: a write succeeded, 4: not one notice naming the lock file";
        struct stat st{};
        ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        EXPECT_EQ(getString(kDomain, "k"), "kept");
    }
    fs::remove_all(lock);
    EXPECT_TRUE(setString(kDomain, "k", "new"));
    EXPECT_EQ(getString(kDomain, "k"), "new");
}
