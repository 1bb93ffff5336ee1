#pragma once
// Test environment: every test runs with a fresh HOME, preferences folder and working folder, and
// with the environment variables the process started with, so nothing a test does touches the
// real home folder and no test sees what an earlier test of the same process left there.
#include <filesystem>
#include <functional>
#include <string>

namespace tqtest {

// Root of the fresh temporary folder of this test process.
const std::filesystem::path& tempRoot();

// The running test's own folder below tempRoot(): HOME, the preferences folder, XDG_CONFIG_HOME
// and the working folder lie in it.
const std::filesystem::path& testRoot();

// A new, empty folder below tempRoot() with a unique name.
std::filesystem::path makeTempDir(const std::string& stem = "dir");

// Runs `reset` before every test, once the environment and the fresh folders are in place: the
// test support of a library uses it to put back the library's process-wide state.
void addResetBeforeEachTest(std::function<void()> reset);

// Source tree root (for fixtures), from TQ_SOURCE_DIR or the compiled-in default.
std::filesystem::path sourceDir();

// Build tree root (for built tools), from TQ_BINARY_DIR or the compiled-in default.
std::filesystem::path binaryDir();

// Whole-file helpers for fixtures.
std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

// Runs a shell command and collects what it prints (add " 2>&1" to the command for its errors).
// status is pclose's raw status (0 for success), exitCode the program's exit code or -1.
struct CommandResult {
    int status = -1;
    int exitCode = -1;
    std::string out;
};
CommandResult runCommand(const std::string& command);

// The text in single quotes for the shell.
std::string shellQuote(const std::string& text);

}  // namespace tqtest
