/*
 * Gives the test process one temporary root and each test a fresh set of folders below it.
 * initTestEnvironment() must run first: it makes the root and records the environment that
 * startTest() later restores. startTest() then points HOME and the other folder variables at the
 * test's own folders and runs the registered resets last, so these already see the new
 * environment. The file, command and path helpers below serve the tests themselves.
 */
#include "support/TestEnv.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace tqtest {

namespace {
fs::path g_root;
fs::path g_testRoot;
int g_counter = 0;
int g_tests = 0;
// The environment as the process started, with TMPDIR below the process's folder.
std::vector<std::string> g_environment;

// The list is a local static, built on first use, because resets are registered from static
// initialisers in other source files, which may run before this file's globals are constructed.
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> list;
    return list;
}

// HOME, the preferences folder, XDG_CONFIG_HOME and the working folder, fresh below `root`.
void useFreshFolders(const fs::path& root) {
    g_testRoot = root;
    for (const char* sub : {"home", "prefs", "config", "work"})
        fs::create_directories(root / sub);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("MORVELIN_PREFS_DIR", (root / "prefs").c_str(), 1);
    // The working folder belongs to the whole process, so relative paths in every thread move with
    // it.
    if (chdir((root / "work").c_str()) != 0)
        throw std::runtime_error("chdir failed");
}

// Puts the environment back as it was when the process started: variables a test set are
// removed, those it changed or removed come back. Only what differs is touched: a thread a test
// left running (a font loader, say) may still be reading the environment.
void restoreEnvironment() {
    std::map<std::string, std::string> start, now;
    auto split = [](const std::string& entry, std::map<std::string, std::string>& into) {
        const size_t eq = entry.find('=');
        // Splits at the first '=' only: "A=b=c" gives the name A and the value "b=c". An entry
        // with no name before the '=' is left out.
        if (eq != std::string::npos && eq > 0)
            into[entry.substr(0, eq)] = entry.substr(eq + 1);
    };
    for (const std::string& entry : g_environment)
        split(entry, start);
    // The current variables are copied before anything is changed, since unsetenv and setenv may
    // rearrange environ while it is being walked.
    for (char** e = environ; *e; ++e)
        split(*e, now);
    for (const auto& [name, value] : now)
        if (!start.count(name))
            unsetenv(name.c_str());
    for (const auto& [name, value] : start) {
        const auto it = now.find(name);
        if (it == now.end() || it->second != value)
            setenv(name.c_str(), value.c_str(), 1);
    }
}
}  // namespace

void initTestEnvironment() {
    std::string tmpl = (fs::temp_directory_path() / "morvelin-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    g_root = tmpl;
    // Set only after the root exists, as temp_directory_path() above reads TMPDIR itself. From
    // here on, temporary files of code that honours TMPDIR land below the root.
    setenv("TMPDIR", g_root.c_str(), 1);
    useFreshFolders(g_root / "process");
    // Recorded after the changes above, so a restore keeps TMPDIR below the root and never brings
    // back the user's HOME.
    for (char** e = environ; *e; ++e)
        g_environment.emplace_back(*e);
}

void startTest() {
    // The restore has to come first: the recorded HOME is the one below "process", and restoring
    // later would undo the test's own folders.
    restoreEnvironment();
    useFreshFolders(g_root / ("test-" + std::to_string(++g_tests)));
    for (const auto& reset : resets())
        reset();
}

void addResetBeforeEachTest(std::function<void()> reset) { resets().push_back(std::move(reset)); }

void cleanupTestEnvironment() {
    if (g_root.empty() || std::getenv("TQ_KEEP_TEST_DIRS"))
        return;
    // With an error code, remove_all reports a folder it cannot delete without throwing, so the
    // cleanup does not disturb the test result.
    std::error_code ec;
    fs::remove_all(g_root, ec);
}

const fs::path& tempRoot() { return g_root; }

const fs::path& testRoot() { return g_testRoot; }

fs::path makeTempDir(const std::string& stem) {
    // One counter serves all stems: makeTempDir("guard") followed by makeTempDir("nodes") gives
    // guard-1 and nodes-2.
    fs::path p = g_root / (stem + "-" + std::to_string(++g_counter));
    fs::create_directories(p);
    return p;
}

fs::path sourceDir() {
    if (const char* s = std::getenv("TQ_SOURCE_DIR"))
        return s;
    return TQ_DEFAULT_SOURCE_DIR;
}

fs::path binaryDir() {
    if (const char* s = std::getenv("TQ_BINARY_DIR"))
        return s;
    return TQ_DEFAULT_BINARY_DIR;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + p.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::string& bytes) {
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
}

CommandResult runCommand(const std::string& command) {
    CommandResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        r.out.append(buf, n);
    r.status = pclose(pipe);
    // A command that ends with exit 3 gives exitCode 3. One ended by a signal, or a failed pclose,
    // gives -1, as does a popen that failed above.
    r.exitCode = (r.status != -1 && WIFEXITED(r.status)) ? WEXITSTATUS(r.status) : -1;
    return r;
}

std::string shellQuote(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped
        // quote added and the quoting reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

}  // namespace tqtest
