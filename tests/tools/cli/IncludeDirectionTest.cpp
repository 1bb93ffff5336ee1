// Includes point downwards: nothing in the libraries, the engine or the platform layers includes a
// header of the tools or of the tests, which sit on top of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Whether the line includes a header below tools/ or tests/.
bool includesUpward(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return false;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0)
        return false;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<'))
        return false;
    return line.compare(at + 1, 6, "tools/") == 0 || line.compare(at + 1, 6, "tests/") == 0;
}

// "file:line: text" for each include of a tools/ or tests/ header in the folder's sources.
std::vector<std::string> upwardIncludes(const fs::path& root, const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".c" && ext != ".mm"))
            continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (includesUpward(line))
                found.push_back(fs::relative(entry.path(), root).string() + ":" + std::to_string(n) + ": " + line);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

TEST(IncludeDirection, NoLibraryIncludesAToolOrTestHeader) {
    const fs::path root = tqtest::sourceDir();
    for (const char* folder : {"Platform", "Shared", "Morvelin", "Uninstall"}) {
        ASSERT_TRUE(fs::is_directory(root / folder)) << folder;
        EXPECT_EQ(upwardIncludes(root, folder), std::vector<std::string>{}) << folder;
    }
}

TEST(IncludeDirection, TheCheckSeesAnUpwardInclude) {
    const fs::path root = tqtest::makeTempDir("tree");
    tqtest::writeFile(root / "Lib" / "a" / "Fine.h",
                      "#include \"Platform/cli/ToolCli.h\"\n// #include \"tools/x.h\"\n#include \"mytools/x.h\"\n");
    tqtest::writeFile(root / "Lib" / "b" / "Up.cpp", "// x\n#  include \"tools/support/X.h\"\n");
    tqtest::writeFile(root / "Lib" / "Test.h", "#include <tests/support/TestEnv.h>\n");
    EXPECT_EQ(upwardIncludes(root, "Lib"),
              (std::vector<std::string>{"Lib/Test.h:1: #include <tests/support/TestEnv.h>",
                                        "Lib/b/Up.cpp:2: #  include \"tools/support/X.h\""}));
}
