// The settings tool runs as a child process: what one process stores, another reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Platform/prefs/Prefs.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "support/TestEnv.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// The status stays -1 when the pipe or the spawn fails or a signal ends the tool, so it can match
// none of the exit codes the tests expect.
struct ToolRun {
    int status = -1;
    std::string out;
};

// Runs the tool with args; stdout is captured, stderr goes to a file of the test's own.
ToolRun tool(const std::vector<std::string>& args) {
    // posix_spawn wants writable char pointers and a null at the end. They point into exe and
    // copy, so neither may change or go away before the spawn.
    std::vector<char*> argv;
    std::string exe = TQ_SETTINGS_TOOL;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end, and the read end, which only the parent
    // uses, is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // Each call gets a new folder, so the stderr files of several runs do not overwrite each
    // other.
    const std::string errors = (tqtest::makeTempDir("tool") / "stderr").string();
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end before reading; while it is open, read never
    // reports the end of the data and the loop below would hang.
    close(pipeFds[1]);
    ToolRun run;
    char buf[4096];
    ssize_t n;
    // The pipe is drained before waitpid: a tool that prints more than the pipe holds would block
    // on writing and never exit.
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
        run.out.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    // Checked only now so that both pipe ends are closed on this path too. After a failed spawn
    // nobody holds the write end, and the loop above has ended at once.
    if (rc != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Names the store: its settings file is this name plus ".conf" in the folder given by
// MORVELIN_PREFS_DIR.
const std::string kDomain = "com.tealquarry.Morvelin";

}  // namespace

TEST(TqSettings, ValuesCrossBetweenProcesses) {
    ASSERT_EQ(tool({"set", "presetpath0", "/x/"}).status, 0);
    // MORVELIN_PREFS_DIR has to be set before the tests run; the path is built from it without a
    // check for null.
    const std::string file = tqtest::readFile(fs::path(std::getenv("MORVELIN_PREFS_DIR")) / (kDomain + ".conf"));
    EXPECT_NE(file.find("presetpath0=/x/"), std::string::npos) << file;

    // The registry functions of this process find their store by the application name. Without
    // this call the lookups below would miss what the tool stored; the next test shows that case.
    TQLIB::setApplicationName("Morvelin");
    char value[512] = "";
    ASSERT_TRUE(getkeyvalue("presetpath0", value));
    EXPECT_STREQ(value, "/x/");
    EXPECT_EQ(regkeyToPath("presetpath0"), "/x/");

    ASSERT_TRUE(setkeyvalue("contentpath", "/content with spaces/"));
    // Stored as a number here, zoom must come back from the tool both through getint and, as the
    // text "150", through get.
    ASSERT_TRUE(setkeyvalue("zoom", 150));
    EXPECT_EQ(tool({"get", "contentpath"}).out, "/content with spaces/\n");
    EXPECT_EQ(tool({"getint", "zoom"}).out, "150\n");
    EXPECT_EQ(tool({"get", "zoom"}).out, "150\n");

    // A negative number must be taken as the value and not as an option.
    ASSERT_EQ(tool({"setint", "ignorePrgChange", "-1"}).status, 0);
    EXPECT_EQ(getkeyvalue("ignorePrgChange"), -1);

    ASSERT_EQ(tool({"rm", "zoom"}).status, 0);
    // 99 is a marker: a failed lookup must return false and leave the caller's variable as it was.
    int zoom = 99;
    EXPECT_FALSE(getkeyvalue("zoom", &zoom));
    EXPECT_EQ(zoom, 99);
}

TEST(TqSettings, PrefsFolderVariableRedirectsTheStore) {
    const fs::path other = tqtest::makeTempDir("elsewhere");
    const std::string original = std::getenv("MORVELIN_PREFS_DIR");
    setenv("MORVELIN_PREFS_DIR", other.c_str(), 1);  // the child inherits it
    ASSERT_EQ(tool({"set", "presetpath0", "/redirected/"}).status, 0);
    EXPECT_TRUE(fs::exists(other / (kDomain + ".conf")));
    // This holds only if the usual folder has no settings file when the test begins, so tests must
    // not leave theirs to one another.
    EXPECT_FALSE(fs::exists(fs::path(original) / (kDomain + ".conf")));
    EXPECT_EQ(regkeyToPath("presetpath0"), "error");  // this process's name is still "undefined"
    TQLIB::setApplicationName("Morvelin");
    // The same lookup succeeds once the name is set, and in the new folder: this process follows
    // the variable although it was changed while running.
    EXPECT_EQ(regkeyToPath("presetpath0"), "/redirected/");

    // setenv acts on the whole process, so the old folder is put back for later tests. The key was
    // stored only in the other folder, hence status 1 below.
    setenv("MORVELIN_PREFS_DIR", original.c_str(), 1);
    EXPECT_EQ(tool({"get", "presetpath0"}).status, 1);
}

TEST(TqSettings, MissingKeysAndWrongUsageHaveTheirOwnStatus) {
    // Status 1 is a well-formed question about a missing key, 2 a wrong command line. An empty key
    // counts as wrong, and so does a number with trailing characters or one beyond a 32-bit int,
    // whose maximum is 2147483647.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"get", "never"}, 1},
        {{"getint", "never"}, 1},
        {{}, 2},
        {{"get"}, 2},
        {{"get", ""}, 2},
        {{"set", "k"}, 2},
        {{"setint", "k", "7x"}, 2},
        {{"setint", "k", "99999999999"}, 2},
        {{"frobnicate", "k"}, 2},
    };
    for (const auto& c : cases) {
        const ToolRun r = tool(c.args);
        // An empty argument list has no element 0 to show in the message.
        EXPECT_EQ(r.status, c.status) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(r.out, "");
    }
    // "7x" is fine as text, so set takes it. Reading it with getint gives 1 and not 2: the
    // arguments are right, only the stored value is no number.
    ASSERT_EQ(tool({"set", "text", "7x"}).status, 0);
    EXPECT_EQ(tool({"getint", "text"}).status, 1);
    EXPECT_FALSE(platform::prefs::getString(kDomain, "k"));  // refused commands stored nothing
}

TEST(TqSettings, ProcessesWritingAtOnceLoseNoValue) {
    // Several tools store different keys at the same moment; every key must survive.
    constexpr int kProcesses = 8;
    // The children are spawned directly because tool() waits for each run to end, which would put
    // the writes one after another.
    std::vector<pid_t> pids;
    for (int i = 0; i < kProcesses; ++i) {
        std::string exe = TQ_SETTINGS_TOOL, cmd = "set", key = "key" + std::to_string(i), value = std::to_string(i);
        char* argv[] = {exe.data(), cmd.data(), key.data(), value.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
        pids.push_back(pid);
    }
    // All children are awaited before any value is read; otherwise a late writer would look like a
    // lost key.
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int i = 0; i < kProcesses; ++i)
        EXPECT_EQ(platform::prefs::getString(kDomain, "key" + std::to_string(i)), std::to_string(i));
}

// A named pipe or a folder at the settings file: every command ends at once with status 1 and
// says on stderr what is wrong; what is at the path stays. Each run is bounded (timeout), so a
// tool that waits on the pipe fails the test instead of hanging it.
TEST(TqSettings, ASettingsFileThatIsNoRegularFileFailsWithAMessage) {
    // The tool must find this path occupied by something other than a regular file, so both kinds
    // are made exactly here.
    const fs::path file = fs::path(std::getenv("MORVELIN_PREFS_DIR")) / (kDomain + ".conf");
    const struct {
        const char* what;
        bool (*make)(const fs::path&);
        fs::file_type type;
    } kinds[] = {
        {"named pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, fs::file_type::fifo},
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }, fs::file_type::directory},
    };
    const std::string why = ": k: the settings file " + file.string() + " is not a regular file\n";
    const struct {
        const char* args;
        std::string says;
    } commands[] = {
        {"set k v", "tq-settings: cannot store" + why}, {"setint k 7", "tq-settings: cannot store" + why},
        {"rm k", "tq-settings: cannot remove" + why},   {"get k", "tq-settings: cannot read" + why},
        {"getint k", "tq-settings: cannot read" + why},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        // Clears what the previous kind left at the path, since mkfifo and create_directory need
        // it free.
        fs::remove_all(file);
        ASSERT_TRUE(kind.make(file));
        for (const auto& c : commands) {
            SCOPED_TRACE(c.args);
            const std::string tool = tqtest::shellQuote(TQ_SETTINGS_TOOL);
            // When the time is up, timeout sends KILL and the status becomes 128 + 9 = 137, which
            // the check below tells apart from the tool's own 1.
            const tqtest::CommandResult r = tqtest::runCommand("timeout -s KILL 60 " + tool + " " + c.args + " 2>&1");
            EXPECT_EQ(r.exitCode, 1) << "137: the bound ran out";
            EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
            // The type is read without opening the path, which could block on a pipe. It also
            // shows that the tool did not replace the object with a file of its own.
            EXPECT_EQ(fs::symlink_status(file).type(), kind.type);
        }
    }
}

// A store that cannot be read or written: each failure says why, naming the file or folder, and
// never that the key is missing. A value that is not UTF-8 text is a wrong argument. The tool runs
// without the rights that ignore file modes, which root has otherwise.
TEST(TqSettings, AStoreThatCannotBeReadOrWrittenSaysWhy) {
    const fs::path folder = std::getenv("MORVELIN_PREFS_DIR");
    const fs::path file = folder / (kDomain + ".conf"), lock = folder / ("." + kDomain + ".conf.lock");
    // Root keeps these rights through exec only as far as the bounding set allows, so taking them
    // out there makes file modes count for the tool. Other users need no prefix.
    const std::string lowered = geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search,-fowner " : "";
    const std::string unreadable = "the settings file " + file.string() + " is not readable (Permission denied)\n",
                      damaged = "the settings file " + file.string() + " is damaged: it cannot be read as settings\n",
                      readOnly = "the settings folder " + folder.string() + " is not writable (Permission denied)\n",
                      lockNotFile = "the settings lock file " + lock.string() + " is not a regular file";
    // Only the mode changes, so the contents can still be compared once the rights are back.
    const auto hideFile = [&] { fs::permissions(file, fs::perms::none); };
    const auto damageFile = [&] { tqtest::writeFile(file, "no settings here\n"); };
    // Read and execute without write: existing files can be opened, but no entry can be added or
    // replaced. That is why set fails in this state while get still gives its normal answer for a
    // missing key.
    const auto lockFolder = [&] { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); };
    // make is a std::function because these lambdas capture the paths, which a plain function
    // pointer cannot. The last row needs no preparation: its printf yields the byte 0xFF, which
    // does not occur in UTF-8.
    const struct {
        std::function<void()> make;
        const char* args;
        std::string says;  // the whole of stderr
        int status = 1;
    } cases[] = {
        {hideFile, "get k", "tq-settings: cannot read: k: " + unreadable},
        {hideFile, "getint k", "tq-settings: cannot read: k: " + unreadable},
        {hideFile, "set k v", "tq-settings: cannot store: k: " + unreadable},
        {hideFile, "rm k", "tq-settings: cannot remove: k: " + unreadable},
        {damageFile, "get k", "tq-settings: cannot read: k: " + damaged},
        {damageFile, "setint k 3", "tq-settings: cannot store: k: " + damaged},
        {lockFolder, "set k v", "tq-settings: cannot store: k: " + readOnly},
        {lockFolder, "get never", "tq-settings: no such key: never\n"},
        {[&] { fs::remove(lock), fs::create_directory(lock); }, "set k v",
         "Settings: The settings lock file " + lock.string() +
             " is not a regular file. It is not opened: the settings are not saved until it is removed. [OK]\n"
             "tq-settings: cannot store: k: " +
             lockNotFile + "\n"},
        {[] {}, "set k \"$(printf '\\377')\"",
         "tq-settings: VALUE is not UTF-8 text\n"
         "usage: tq-settings set KEY VALUE | get KEY | setint KEY N | getint KEY | rm KEY\n",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Each row starts from a good store that holds k, so a failure cannot come from a missing
        // key.
        ASSERT_TRUE(platform::prefs::setString(kDomain, "k", "kept"));
        const std::string before = tqtest::readFile(file);
        c.make();
        const tqtest::CommandResult r =
            tqtest::runCommand(lowered + tqtest::shellQuote(TQ_SETTINGS_TOOL) + " " + c.args + " 2>&1");
        // The rights come back before the checks, since reading the file and removing it below
        // need them, and a failed EXPECT does not stop the loop.
        fs::permissions(folder, fs::perms::owner_all);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_EQ(r.out, c.says);
        // In the damaged rows make itself rewrote the file after before was taken, so the
        // comparison holds only for the others.
        if (c.says.find(" is damaged") == std::string::npos) {
            EXPECT_EQ(tqtest::readFile(file), before);
        }
        fs::remove(file);
        // One row leaves a folder at the lock's path, which setString in the next round would trip
        // over.
        fs::remove_all(lock);
    }
}

// A regular file where the settings folder goes, or where a folder above it goes: a store and a
// read end with status 1 and say that the folder is no folder, or cannot be made because that
// file is no folder; the file stays as it was.
TEST(TqSettings, ARegularFileInTheSettingsFoldersPlaceIsNamed) {
    const fs::path file = tqtest::makeTempDir("taken") / "settings";
    tqtest::writeFile(file, "kept\n");
    // In the first place the settings folder itself is the file; in the second the file is its
    // parent, so the folder cannot be made.
    const struct {
        fs::path folder;
        std::string why;
    } places[] = {
        {file, "the settings folder " + file.string() + " is not a folder"},
        {file / "inner",
         "the settings folder " + (file / "inner").string() + " cannot be made: " + file.string() + " is not a folder"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.folder.string());
        for (const auto& [args, says] : {std::pair{"set k v", "cannot store"}, std::pair{"get k", "cannot read"}}) {
            SCOPED_TRACE(args);
            // The variable is set in the command line, for this one child only; the test's own
            // environment stays as it is and needs no restoring.
            const tqtest::CommandResult r =
                tqtest::runCommand("MORVELIN_PREFS_DIR=" + tqtest::shellQuote(place.folder.string()) + " " +
                                   tqtest::shellQuote(TQ_SETTINGS_TOOL) + " " + args + " 2>&1");
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, std::string("tq-settings: ") + says + ": k: " + place.why + "\n");
        }
    }
    EXPECT_EQ(tqtest::readFile(file), "kept\n");
}
