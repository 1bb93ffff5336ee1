// The gallery: its command line, its window and player in process (steps reach a probe view in
// window pixels, the timer idles the frame, the listener and the undo manager are reported), and
// tq-gallery as a child process.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/view/ViewScript.h"
#include "foundation/TQSystemInfo.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "models/TQTable.h"
#include "support/TestEnv.h"
#include "tools/tq-gallery/Gallery.h"
#include "tools/tq-gallery/Player.h"
#include "tools/tq-gallery/Stage.h"
#include "vstgui/CDragContainer.h"

namespace fs = std::filesystem;
using namespace VSTGUI;

namespace {

// Logs what reaches it; a press tells the listener and takes an undo step of a table.
class Probe : public TQControl {
public:
    // The fixed tag 7 is what the listener later reports, as in "listener 7 0.5". The model and
    // the log are borrowed, so both must outlive the view.
    Probe(const CRect& r, TQFrame* f, CControlListener* l, TQTable* model, std::vector<std::string>& log)
        : TQControl(r, l, 7, f), model(model), log(log) {
        undoMode = 1;
    }
    // The value is set before the listener is called, so the listener reads 0.5. The undo step
    // comes last, which gives the order "listener" then "undo" that the player test expects for
    // each press.
    MouseResult onMouseDown(CPoint& p, const long& buttons, unsigned) override {
        add("down", p, buttons);
        setValue(0.5f);
        listener->valueChanged(this);
        TQBeginEditChunkClass(model);
        return kMouseHandled;
    }
    MouseResult onMouseMoved(CPoint& p, const long& buttons, unsigned) override {
        add("moved", p, buttons);
        return kMouseHandled;
    }
    MouseResult onMouseUp(CPoint& p, const long& buttons, unsigned) override {
        add("up", p, buttons);
        return kMouseHandled;
    }
    bool onWheel(const CPoint& p, const float& distance, const long&) override {
        log.push_back("wheel " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " " +
                      std::to_string(int(distance)));
        return true;
    }
    // Accepts a drag whatever it carries and wherever it enters.
    void onDragEnter(CDragContainer* drag, const CPoint&) override { drag->accept = true; }
    bool onDrop(CDragContainer* drag, const CPoint& p) override {
        std::string line = "drop " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
        long size = 0, type = 0;
        // Walks the items until the container returns null. Each one is read as a NUL-terminated
        // string, which fits the file paths of a drop step; size and type are only there to be
        // filled in.
        for (void* item = drag->first(size, type); item; item = drag->next(size, type))
            line += " " + std::string(static_cast<const char*>(item));
        log.push_back(line);
        return true;
    }
    // Counts before the base class draws, so the test can tell how many times the frame redrew
    // this view.
    void update(CDrawContext* c) override {
        ++updates;
        TQControl::update(c);
    }

    TQTable* model;
    std::vector<std::string>& log;
    int updates = 0;

private:
    // Coordinates are cut to whole pixels and the button mask is logged in decimal, for example
    // "down 60,30 18".
    void add(const char* what, const CPoint& p, long buttons) {
        log.push_back(std::string(what) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " " +
                      std::to_string(buttons));
    }
};

// A script that does not parse fails the test here but does not stop it; the caller gets whatever
// steps were read.
std::vector<platform::view::ViewStep> steps(const std::string& script) {
    std::vector<platform::view::ViewStep> out;
    std::string error;
    EXPECT_TRUE(platform::view::parseViewScript(script, out, error)) << error;
    return out;
}

// The defaulted comparison is what lets EXPECT_EQ take two colours, each channel being 0 to 255.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Owns the surface for its lifetime. For a file it cannot read, cairo returns a surface in an
// error state and not null, so the destructor is still valid and ok() must be asked before any
// pixel is read.
struct Picture {
    cairo_surface_t* surface;
    explicit Picture(const fs::path& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    // The stride counts bytes, so the row is found on the byte pointer before the cast and x then
    // counts 32-bit pixels. The top byte is dropped: 0xff161a22 gives 22, 26, 34. x and y must lie
    // inside the picture.
    Rgb at(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const std::uint32_t p =
            reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
        return {int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
    }
};

// The arguments go to the shell as written, so callers quote their paths themselves. Error output
// is folded into the captured text, which lets the tests search it for refusal messages.
tqtest::CommandResult tool(const std::string& args) {
    return tqtest::runCommand(tqtest::shellQuote(TQ_GALLERY_TOOL) + " " + args + " 2>&1");
}

}  // namespace

TEST(GalleryCommandLine, WrongArgumentsAreRefusedWithTheirReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    for (const Case& c : {
             // Naming the type in each entry lets the loop deduce an initializer list of cases.
             // The reasons are matched as substrings, so an entry may give just a part, as "bad
             // value" does for 4001x20.
             Case{{}, "names the view"},
             Case{{"--png", "x.png"}, "names the view"},
             Case{{"nosuchview", "--png", "x.png"}, "no view is called 'nosuchview'"},
             Case{{"bufferdraw"}, "--png FILE is missing"},
             Case{{"bufferdraw", "--png"}, "--png needs a value"},
             Case{{"bufferdraw", "--png", "x.png", "--bits", "1"}, "unknown option '--bits'"},
             Case{{"bufferdraw", "--png", "x.png", "--size", "300"}, "bad value '300' for --size"},
             Case{{"bufferdraw", "--png", "x.png", "--size", "0x20"}, "bad value '0x20' for --size"},
             Case{{"bufferdraw", "--png", "x.png", "--size", "4001x20"}, "bad value"},
             Case{{"bufferdraw", "--png", "x.png", "--tick-ms", "0"}, "bad value '0' for --tick-ms"},
             Case{{"bufferdraw", "--png", "x.png", "--ticks", "-1"}, "bad value '-1' for --ticks"},
         }) {
        gallery::Request request;
        std::string why;
        EXPECT_FALSE(gallery::parseCommandLine(c.args, request, why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    gallery::Request r;
    std::string why;
    // Stops the test on failure, because the scene pointer is followed right after.
    ASSERT_TRUE(gallery::parseCommandLine(
        {"bufferdraw", "--style", "bipolar", "--png", "x.png", "--size", "320x90", "--ticks", "3", "--verbose"}, r,
        why))
        << why;
    EXPECT_EQ(r.scene->name, "bufferdraw");
    EXPECT_EQ(r.options.text("--style"), "bipolar");
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 90);
    EXPECT_EQ(r.ticks, 3);
    // Not given on the command line, so this is the default period.
    EXPECT_EQ(r.tickMs, 30);
    EXPECT_TRUE(r.verbose);
    // Parses into the same request on purpose: the 320x90 from before must give way to the scene's
    // own size.
    ASSERT_TRUE(gallery::parseCommandLine({"bufferdraw", "--png", "x.png"}, r, why));
    EXPECT_EQ(r.width, r.scene->width);  // the scene's own window
    EXPECT_EQ(r.height, r.scene->height);
}

TEST(GalleryPlayer, StepsReachTheViewInWindowPixelsAndTheFrameIdlesOnTheClock) {
    std::ostringstream news;
    std::vector<std::string> log;
    TQSystemInfo info(1, nullptr, nullptr, nullptr);
    // The table, the log and the news stream are declared before the stage, so they are destroyed
    // after it and the probe's references hold until the end.
    TQTable model(info, 4);
    gallery::Stage stage(200, 100, 30, &news);
    auto* probe = new Probe({50, 20, 150, 80}, stage.frame(), stage.listener(), &model, log);
    // The probe starts at 50,20, yet a press at 60,30 is logged as 60,30 and not as 10,10: views
    // receive window coordinates, not their own.
    stage.frame()->addView(probe);
    gallery::Player player(stage);
    std::string error;
    for (const auto& step : steps("down 60 30 shift\n"
                                  "move 70 35\n"
                                  "up 70 35\n"
                                  "down 61 31 right\n"
                                  "up 61 31 right\n"
                                  "wheel 100 50 0 1\n"
                                  "drop 120 60 /x/a.wav /x/b.wav\n"
                                  "wait 95\n"))
        ASSERT_TRUE(player.run(step, error)) << error;
    // The masks add up: 18 is the left button, 2, plus shift, 16, and the right button is 8. Shift
    // belongs to the press step alone, so the move and the release after it log 2.
    EXPECT_EQ(log, (std::vector<std::string>{"down 60,30 18", "moved 70,35 2", "up 70,35 2", "down 61,31 8",
                                             "up 61,31 8", "wheel 100,50 1", "drop 120,60 /x/a.wav /x/b.wav"}));
    // The timer falls due at 30, 60 and 90 ms; the last 5 ms bring no further update.
    EXPECT_EQ(probe->updates, 3) << "95 ms on a 30 ms timer";
    // Two presses give two pairs of lines; the move, the releases, the wheel and the drop add
    // nothing.
    EXPECT_EQ(news.str(), "listener 7 0.5\nundo object\nlistener 7 0.5\nundo object\n");
}

// The check needs no stage or player, only the parsed steps. The valid first line shows that the
// message counts script lines, and the search from position 0 asks that the message begin with
// them.
TEST(GalleryPlayer, HostAutomationIsRefusedWithItsLine) {
    std::string error;
    EXPECT_FALSE(gallery::Player::check(steps("wait 10\nset 3 0.5\n"), error));
    EXPECT_EQ(error.rfind("line 2: 'set'", 0), 0u) << error;
}

// The exit codes tell the stages apart: 0 for success or help, 2 for a wrong command line, 1 for a
// run that fails after its arguments were accepted.
TEST(GalleryTool, FollowsTheConventionAndWritesTheWindow) {
    const fs::path dir = tqtest::makeTempDir("gallery");
    const auto help = tool("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("bufferdraw"), std::string::npos) << help.out;
    EXPECT_EQ(tool("bufferdraw").exitCode, 2);
    EXPECT_EQ(tool("bufferdraw --png x.png --style sideways").exitCode, 2);

    const fs::path script = dir / "set.txt";
    tqtest::writeFile(script, "wait 30\nset 3 0.5\n");
    const auto refused = tool("bufferdraw --png " + tqtest::shellQuote((dir / "s.png").string()) + " --script " +
                              tqtest::shellQuote(script.string()));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.out.find("line 2: 'set'"), std::string::npos) << refused.out;
    // The wait before the refused step leaves no picture behind either.
    EXPECT_FALSE(fs::exists(dir / "s.png"));
    const auto missing = tool("bufferdraw --png x.png --script " + tqtest::shellQuote((dir / "none").string()));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("cannot read the script"), std::string::npos) << missing.out;
    // The folder "no" is never created, so the PNG cannot be opened for writing.
    const auto unwritable = tool("bufferdraw --png " + tqtest::shellQuote((dir / "no" / "x.png").string()));
    EXPECT_EQ(unwritable.exitCode, 1) << unwritable.out;

    const fs::path png = dir / "curve.png";
    const auto drawn = tool("bufferdraw --png " + tqtest::shellQuote(png.string()) + " --size 200x60");
    ASSERT_EQ(drawn.exitCode, 0) << drawn.out;
    Picture picture(png);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture.width(), 200);
    EXPECT_EQ(picture.height(), 60);
    // Column 5 is read at both ends of the 60 rows: row 0 is the top edge, row 59 the bottom one.
    EXPECT_EQ(picture.at(5, 0), (Rgb{22, 26, 34})) << "the background above the curve";
    EXPECT_EQ(picture.at(5, 59), (Rgb{58, 104, 146})) << "the fill below it";
}
