#include "support/TestEnv.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tqtest {

namespace {
fs::path g_root;
int g_counter = 0;
}  // namespace

void initTestEnvironment() {
    std::string tmpl = (fs::temp_directory_path() / "morvelin-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    g_root = tmpl;
    fs::create_directories(g_root / "home");
    fs::create_directories(g_root / "prefs");
    fs::create_directories(g_root / "config");
    fs::create_directories(g_root / "work");
    setenv("HOME", (g_root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root / "config").c_str(), 1);
    setenv("MORVELIN_PREFS_DIR", (g_root / "prefs").c_str(), 1);
    setenv("TMPDIR", g_root.c_str(), 1);
    if (chdir((g_root / "work").c_str()) != 0)
        throw std::runtime_error("chdir failed");
}

void cleanupTestEnvironment() {
    if (g_root.empty() || std::getenv("TQ_KEEP_TEST_DIRS"))
        return;
    std::error_code ec;
    fs::remove_all(g_root, ec);
}

const fs::path& tempRoot() { return g_root; }

fs::path makeTempDir(const std::string& stem) {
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
    r.exitCode = (r.status != -1 && WIFEXITED(r.status)) ? WEXITSTATUS(r.status) : -1;
    return r;
}

std::string shellQuote(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

}  // namespace tqtest
