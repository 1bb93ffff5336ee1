// The program on a prepared tree: chosen boxes, the confirmation on standard input, bad options.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "UninstallFixture.h"
#include "support/TestEnv.h"

// POSIX leaves this declaration to the program. It is handed to the child so that the child sees
// the same settings variables as the test.
extern char** environ;

namespace fs = std::filesystem;
using uninstall_test::Tree;

namespace {

struct Result {
    // Stays -1 if the program could not be started or was ended by a signal; a normal exit gives 0
    // to 255, so the two cannot be confused.
    int exitCode = -1;
    std::string out, err;
};

// Runs the program directly (no shell) with the given arguments and standard input.
Result runProgram(const std::vector<std::string>& args, const std::string& input) {
    // Each run gets its own directory for its three stream files. An empty input file gives the
    // program an immediate end of input instead of a wait for a terminal.
    const fs::path dir = tqtest::makeTempDir("run");
    tqtest::writeFile(dir / "in", input);
    std::vector<std::string> all = {UNINSTALL_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers refer into the strings of the list above, so that list must be complete before
    // they are taken and must not change until the spawn.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, (dir / "in").c_str(), O_RDONLY, 0);
    // Output goes to files, not pipes, so a child that prints a lot cannot block while the parent
    // is waiting for it to end.
    posix_spawn_file_actions_addopen(&fa, 1, (dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Result r;
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, UNINSTALL_PROGRAM, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawn() returns the error number itself. There is no child to wait for then, and the
    // result keeps its -1.
    if (rc != 0)
        return r;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    // Read only after the wait, when the child has finished writing.
    r.out = tqtest::readFile(dir / "out");
    r.err = tqtest::readFile(dir / "err");
    return r;
}

// clang-format off
const std::vector<std::string> kInstall = {"au",      "midifx", "vst",     "vst3",
                                           "aax",     "app",    "presets", "nsc",
                                           "support", "otherVst", "otherDoc"};
// clang-format on

}  // namespace

TEST(UninstallProgram, RemovesExactlyTheChosenItemsAndPrintsTheirCheckMarks) {
    const Tree t = uninstall_test::makeTree();
    t.install(kInstall);
    const Result r =
        runProgram({"--root", t.root.string(), "--home", t.home.string(), "--vst", "--presets", "--yes"}, "");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& k : kInstall) {
        // No option names nsc or support, yet they go along with the chosen items.
        const bool gone = k == "vst" || k == "presets" || k == "nsc" || k == "support";
        EXPECT_EQ(t.has(k), !gone) << k;
    }
    // The presets were the only thing in the shared documents folder, so it goes once empty. The
    // shared applications folder still holds the application and stays.
    EXPECT_FALSE(t.has("docsFolder"));
    EXPECT_TRUE(t.has("appsFolder"));
    EXPECT_NE(r.out.find("Uninstall Morvelin\n"), std::string::npos) << r.out;
    // After the run: check-marks beside the removed items only.
    const std::string after = r.out.substr(r.out.rfind("Uninstall Morvelin\n"));
    EXPECT_NE(after.find("  [x] VST plug-in  \u2713\n"), std::string::npos) << after;
    EXPECT_NE(after.find("  [x] Presets  \u2713\n"), std::string::npos) << after;
    // The newline directly after the label shows that no check-mark follows an unchosen item.
    EXPECT_NE(after.find("  [ ] VST3 plug-in\n"), std::string::npos) << after;
    EXPECT_NE(after.find("  [ ] Audio Unit plug-ins\n"), std::string::npos) << after;
}

TEST(UninstallProgram, RemovesOnlyAfterAnAnswerOfYes) {
    struct Case {
        const char* input;
        bool removes;
        int exitCode;
    } cases[] = {{"yes\n", true, 0}, {" Y \n", true, 0}, {"no\n", false, 3}, {"", false, 3}, {"yess\n", false, 3}};
    // Blanks around the answer and a single capital Y are accepted, but the whole word has to
    // match, so "yess" is a refusal. End of input counts as a refusal too, and refusing exits with
    // 3.
    for (const Case& c : cases) {
        const Tree t = uninstall_test::makeTree();
        t.install(kInstall);
        t.writeSettings({{"lastPreset", "x"}});
        // The environment the program inherits names the test's own stores: a trial on a tree with
        // --home never reads nor removes them.
        const auto env = uninstall_test::writeEnvironmentSettings(t.home.string() + "/Music/Env/Bank");
        // Without --yes the program has to ask, and it reads the answer from the given input.
        const Result r = runProgram({"--root", t.root.string(), "--home", t.home.string(), "--all"}, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.input << r.err;
        EXPECT_NE(r.out.find("Type yes to remove them: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(t.real("aax").string()), std::string::npos) << "the prompt lists the paths";
        for (const char* k : {"au", "vst", "aax", "presets", "support"})
            EXPECT_EQ(t.has(k), !c.removes) << c.input << " " << k;
        EXPECT_TRUE(t.has("otherVst"));
        EXPECT_EQ(fs::exists(t.settingsFile()), !c.removes);
        for (const fs::path& f : env)
            EXPECT_TRUE(fs::exists(f)) << f;
        // The environment's settings name a folder below this home. Had the program read them, it
        // would have reported that folder here.
        EXPECT_EQ(r.out.find("Left in place"), std::string::npos) << r.out;
        // Compares two truth values: the sentence is missing exactly when something was removed.
        // The next check pairs the check-mark with removal in the same way.
        EXPECT_EQ(r.out.find("Nothing was removed.") == std::string::npos, c.removes) << r.out;
        EXPECT_EQ(r.out.find("\u2713") != std::string::npos, c.removes) << r.out;
    }
}

TEST(UninstallProgram, BadCommandLinesRemoveNothing) {
    const Tree t = uninstall_test::makeTree();
    t.install(kInstall);
    const std::string root = t.root.string(), home = t.home.string();
    // In order: an unknown option after a valid one, a root that does not exist, a root that is a
    // file, an option without its value, and an empty home. The first case shows that the whole
    // command line is checked before anything is removed.
    const std::vector<std::vector<std::string>> cases = {
        {"--root", root, "--home", home, "--vst", "--bogus", "--yes"},
        {"--root", (t.root / "missing").string(), "--home", home, "--yes"},
        {"--root", (t.real("nsc")).string(), "--home", home, "--yes"},
        {"--root", root, "--home", home, "--yes", "--root"},
        {"--root", root, "--home", "", "--yes"},
    };
    for (const auto& args : cases) {
        // Both --yes and a "yes" on the input are supplied, so a missing confirmation cannot be
        // what keeps the items.
        const Result r = runProgram(args, "yes\n");
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find("Usage:"), std::string::npos) << r.err;
        for (const std::string& k : kInstall)
            EXPECT_TRUE(t.has(k)) << k;
    }
}

TEST(UninstallProgram, ReportsFoldersKeptAndFoldersLeftInPlace) {
    const Tree t = uninstall_test::makeTree();
    t.install({"app", "gitConfigFile"});
    t.writeSettings({{"InstrumentsPath", t.home.string() + "/Music/Mine/Bank"}});
    // No box option is given, and the application is removed all the same.
    const Result r = runProgram({"--root", t.root.string(), "--home", t.home.string(), "--yes"}, "");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(t.has("app"));
    EXPECT_TRUE(t.has("gitConfigFile"));
    // A kept folder is reported on the error stream but does not count as a failure: the exit code
    // above is 0.
    EXPECT_NE(r.err.find("Kept " + t.real("appsFolder").string() + ": it holds \".git\""), std::string::npos) << r.err;
    // The folder shown is the parent of the stored path, without its last part "Bank".
    EXPECT_NE(r.out.find("Left in place: " + (t.home / "Music" / "Mine").string()), std::string::npos) << r.out;
}

TEST(UninstallProgram, ReportsWhatCouldNotBeDone) {
    Tree t = uninstall_test::makeTree();
    // Two names of 120 bytes with their slashes make 242 bytes, and the preset folder's path adds
    // 31, so it passes 255 even before the root is counted. Each single name stays short enough
    // for the file system.
    t.home = t.root / std::string(120, 'h') / std::string(120, 'u');
    t.install({"presets", "vst"});
    const Result r =
        runProgram({"--root", t.root.string(), "--home", t.home.string(), "--presets", "--vst", "--yes"}, "");
    // One skipped item makes the exit code 1, but the other chosen item is still removed.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(t.has("presets"));
    EXPECT_FALSE(t.has("vst"));
    EXPECT_NE(r.err.find("Skipped " + t.real("presets").string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("longer than 255 bytes"), std::string::npos) << r.err;
}
