// Every scene of the gallery in tiny windows, each run the tool as a child process under a time
// bound: presses, drags, wheel turns and keys at the window's corners and middle, then the scene
// draws the window (exit 0 and a PNG of that size) or refuses it (exit 2 and a reason naming the
// window on stderr, no PNG). The scenes come from the registry, so a new scene is tried too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestEnv.h"
#include "tools/tq-gallery/GallerySupport.h"
#include "tools/tq-gallery/Scene.h"

namespace fs = std::filesystem;

namespace {

struct WindowSize {
    int width, height;
};

constexpr WindowSize kTinyWindows[] = {{1, 1}, {2, 3}, {200, 1}, {10, 1}};

// Presses with and without modifiers, drags out of the window and back, both buttons, a double
// click, the wheel both ways and keys, at (x, y).
void pokeAt(std::ostringstream& s, int x, int y) {
    s << "move " << x << " " << y << "\n"
      << "down " << x << " " << y << "\nmove " << x + 1 << " " << y + 1 << "\nmove " << x - 7 << " " << y + 50
      << "\nup " << x - 7 << " " << y + 50 << "\n"
      << "down " << x << " " << y << " right\nup " << x << " " << y << " right\n"
      << "down " << x << " " << y << " double\nup " << x << " " << y << "\n"
      << "down " << x << " " << y << " shift\nmove " << x + 3 << " " << y - 2 << " shift\nup " << x + 3 << " " << y - 2
      << "\n"
      << "down " << x << " " << y << " alt\nmove " << x + 40 << " " << y - 40 << " alt\nup " << x + 40 << " " << y - 40
      << "\n"
      << "down " << x << " " << y << " cmd\nmove " << x - 1 << " " << y << " cmd\nup " << x - 1 << " " << y << "\n"
      << "down " << x << " " << y << " ctrl\nup " << x << " " << y << " right\n"
      << "wheel " << x << " " << y << " 0 1\nwheel " << x << " " << y << " 0 -3\nwheel " << x << " " << y
      << " 1 0 shift\n"
      << "key left\nkey right\nkey up\nkey down\nkey delete\nkey a\nkey return\nkey escape\nkey tab\nkey space\n"
      << "wait 60\n";
}

std::string pokes(WindowSize w) {
    std::ostringstream s;
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{w.width / 2, w.height / 2}, std::pair{w.width - 1, w.height - 1}})
        pokeAt(s, x, y);
    s << "move " << 2 * w.width << " " << 2 * w.height << "\nmove -10 -10\nwait 1100\n";
    return s.str();
}

std::vector<std::string> sceneNames() {
    std::vector<std::string> names;
    for (const gallery::SceneInfo& scene : gallery::sceneRegistry().all())
        names.push_back(scene.name);
    return names;
}

// Lines of text that a sanitizer or the C++ runtime writes when the tool went wrong.
bool reportsAFault(const std::string& text) {
    for (const char* mark : {"runtime error", "Sanitizer", "terminate called"})
        if (text.find(mark) != std::string::npos)
            return true;
    return false;
}

// The tool as a child process under a time bound with args, a window of size ("" for the
// scene's own) and a script: its exit code and what it wrote to stderr.
struct ToolRun {
    int exitCode;
    std::string errors;
    fs::path png;
};

ToolRun runTool(const std::vector<std::string>& args, const std::string& size, const std::string& steps) {
    const fs::path dir = tqtest::makeTempDir("tool");
    const fs::path png = dir / "x.png", errors = dir / "errors.txt", script = dir / "steps.txt";
    tqtest::writeFile(script, steps);
    std::string command = "timeout -k 10 120 " + tqtest::shellQuote(TQ_GALLERY_TOOL);
    for (const std::string& a : args)
        command += " " + tqtest::shellQuote(a);
    if (!size.empty())
        command += " --size " + size;
    command += " --script " + tqtest::shellQuote(script.string()) + " --png " + tqtest::shellQuote(png.string()) +
               " >/dev/null 2>" + tqtest::shellQuote(errors.string());
    const tqtest::CommandResult run = tqtest::runCommand(command);
    return {run.exitCode, tqtest::readFile(errors), png};
}

class TinyWindows : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(TinyWindows, DrawOrRefuseTheWindowWithAReason) {
    const std::string scene = GetParam();
    for (const WindowSize w : kTinyWindows) {
        const std::string size = std::to_string(w.width) + "x" + std::to_string(w.height);
        SCOPED_TRACE(scene + " --size " + size);
        const ToolRun run = runTool({scene}, size, pokes(w));
        ASSERT_NE(run.exitCode, 124) << "no end within 120 s";
        EXPECT_FALSE(reportsAFault(run.errors)) << run.errors;
        if (run.exitCode == 0) {
            gallerytest::Picture picture(run.png);
            ASSERT_TRUE(picture.ok());
            EXPECT_EQ(picture.width(), w.width);
            EXPECT_EQ(picture.height(), w.height);
        } else {
            ASSERT_EQ(run.exitCode, 2) << run.errors;
            const std::string head = "tq-gallery: ";
            ASSERT_EQ(run.errors.rfind(head, 0), 0u) << run.errors;
            const std::string reason = run.errors.substr(head.size(), run.errors.find('\n') - head.size());
            EXPECT_NE(reason.find("window"), std::string::npos) << "the reason names the window: " << reason;
            EXPECT_FALSE(fs::exists(run.png));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, TinyWindows, ::testing::ValuesIn(sceneNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Options at the edge of their range, in the scene's own window and in tiny ones: each draws.
TEST(GalleryWindowSizes, OptionsAtTheirEdgesDrawInEveryWindow) {
    struct Row {
        const char* what;
        std::vector<std::string> args;
    };
    for (const Row& r : {
             Row{"every bit of the table's flag word, the memory manager's list among them",
                 {"tableview", "--bits", "0xffffffff"}},
             Row{"a value list whose first entry shows -1", {"listline", "--value-offset", "-1"}},
             Row{"a matrix without steps", {"matrix", "--size-x", "0"}},
             Row{"a matrix without lanes", {"matrix", "--size-y", "0"}},
         })
        for (const char* size : {"", "1x1", "200x1"}) {
            SCOPED_TRACE(std::string(r.what) + " --size " + size);
            const ToolRun run = runTool(r.args, size, pokes({1, 1}));
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            EXPECT_FALSE(reportsAFault(run.errors)) << run.errors;
        }
}
