// `morvelin-host view --script` on the product's bundle: a knob drag, the page tabs with the
// footer's slide, and a harvester drag, seen through the host's log, the window's dump and its
// pictures, as a user and a host would see them.
#ifdef MORVELIN_PRODUCT_BUNDLE
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ProductView.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

using productview::containerLine;
using productview::lineWith;
using productview::topOf;
using productview::ViewRun;

// Runs the host's view on the product with the script and the options.
ViewRun runView(const fs::path& dir, const std::string& name, const std::string& script,
                const std::string& options = "") {
    const fs::path file = dir / (name + ".txt");
    tqtest::writeFile(file, script);
    return productview::runView(dir, "--script " + tqtest::shellQuote(file.string()) + " " + options, name);
}

// What the plug-in posted to the host for the parameters ids, in order ("touch", "set",
// "release"; the value of a set).
struct Edit {
    std::string verb, id;
    double value = 0;
};

std::vector<Edit> editsOf(const std::string& out, const std::vector<std::string>& ids) {
    std::vector<Edit> edits;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string who;
        Edit e;
        if (!(words >> who >> e.verb >> e.id) || who != "plug-in")
            continue;
        if (e.verb == "set" && !(words >> e.value))
            continue;
        for (const std::string& id : ids)
            if (id == e.id)
                edits.push_back(e);
    }
    return edits;
}

void expectEdits(const std::vector<Edit>& got, const std::vector<Edit>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].verb + " " + got[i].id, want[i].verb + " " + want[i].id) << "edit " << i;
        EXPECT_NEAR(got[i].value, want[i].value, 2e-6) << "edit " << i << ": " << want[i].verb << " " << want[i].id;
    }
}

// The host's own value at the end of a verbose run ("host value ID V"), or -1.
double hostValue(const std::string& out, const std::string& id) {
    const std::string key = "host value " + id + " ";
    const auto at = out.find(key);
    return at == std::string::npos ? -1.0 : std::strtod(out.c_str() + at + key.size(), nullptr);
}

bool visibleIn(const std::string& line) { return line.find(" visible=1 ") != std::string::npos; }

// A window snapshot at the default zoom: half the design size.
struct Picture {
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface{nullptr, cairo_surface_destroy};
    explicit Picture(const fs::path& file)
        : surface(cairo_image_surface_create_from_png(file.c_str()), cairo_surface_destroy) {}
    bool ok() const {
        return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS &&
               cairo_image_surface_get_width(surface.get()) == 1001;
    }
    uint32_t at(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface.get()))[x];
    }
};

// Pixels that differ between two snapshots inside a rectangle given in design pixels.
int differences(const Picture& a, const Picture& b, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top / 2; y < bottom / 2; ++y)
        for (int x = left / 2; x < right / 2; ++x)
            n += a.at(x, y) != b.at(x, y);
    return n;
}

}  // namespace

// Knob 4 (Density, frame rectangle 256,360,370,474 on the Modulation page) pressed, dragged 100
// pixels up in steps of 10 and released: one edit of parameter 4 in which the value rises by
// 0.0025 a pixel (drag factor 0.25), and the host, the engine and the picture agree on the end.
TEST(MorvelinViewScript, AKnobDragIsOneEditOnWhichHostEngineAndPictureAgree) {
    const fs::path dir = tqtest::makeTempDir("viewknob");
    std::string drag = "set 4 0.3\nwait 30\npng " + (dir / "before.png").string() + "\ndown 313 417\n";
    for (int y = 407; y >= 317; y -= 10)
        drag += "move 313 " + std::to_string(y) + "\n";
    drag += "wait 30\npng " + (dir / "held.png").string() + "\nup 313 317\n";
    const ViewRun r = runView(dir, "knob", drag, "--verbose --ticks 2 --png " + (dir / "after.png").string());
    ASSERT_EQ(r.status, 0) << r.err;

    // The press raises the touch cell (the editor passes the unchanged value on), then the edit
    // begins; the release lowers the cell before the edit ends.
    std::vector<Edit> want{{"set", "4", 0.3}, {"touch", "4", 0}};
    for (int k = 1; k <= 10; ++k)
        want.push_back({"set", "4", 0.3 + 0.025 * k});
    want.push_back({"set", "4", 0.55});
    want.push_back({"release", "4", 0});
    expectEdits(editsOf(r.out, {"4"}), want);
    EXPECT_NEAR(hostValue(r.out, "4"), 0.55, 2e-6) << r.out;
    // The knob shows the engine's value cell once it is released.
    const std::string knob = lineWith(r.dump, "TQKnob tag=4 ");
    const auto value = knob.find(" value=");
    ASSERT_NE(value, std::string::npos) << knob;
    EXPECT_NEAR(std::strtod(knob.c_str() + value + 7, nullptr), 0.55, 2e-6) << knob;

    const Picture before(dir / "before.png"), held(dir / "held.png"), after(dir / "after.png");
    ASSERT_TRUE(before.ok() && held.ok() && after.ok());
    EXPECT_GT(differences(before, after, 256, 360, 370, 474), 50);
    // Display 210 above the knob shows the value instead of "Density" while the touch cell is
    // raised, and its name again after the release.
    EXPECT_GT(differences(before, held, 246, 320, 380, 360), 20);
    EXPECT_EQ(differences(before, after, 246, 320, 380, 360), 0);

    // The host setting the same value draws the same knob.
    const ViewRun set = runView(dir, "set", "set 4 0.55\nwait 30\n", "--png " + (dir / "set.png").string());
    ASSERT_EQ(set.status, 0) << set.err;
    const Picture reference(dir / "set.png");
    ASSERT_TRUE(reference.ok());
    EXPECT_EQ(differences(reference, after, 256, 360, 370, 474), 0);
}

// The Harvester tab (button 281) opens the Orbiter page with slide A out: the modulation sources
// and FX pages 402 pixels down, the footer at 400 + 402. Button 280 in the footer slides them back
// within 402 ms; the Main tab (button 282) then shows the Modulation page and hides the Orbiter
// page with its overlay and footer.
TEST(MorvelinViewScript, ThePageTabsAndTheFooterButtonMoveThePanels) {
    const fs::path dir = tqtest::makeTempDir("viewpages");
    const std::string orbiter = "down 162 418\nup 162 418\nwait 450\npng " + (dir / "orbiter.png").string() + "\n";
    const std::string slid =
        orbiter + "down 1001 1340\nup 1001 1340\nwait 450\npng " + (dir / "slid.png").string() + "\n";
    const std::string modulation = slid + "down 66 418\nup 66 418\nwait 450\npng " + (dir / "main.png").string() + "\n";
    const ViewRun a = runView(dir, "orbiter", orbiter);
    const ViewRun b = runView(dir, "slid", slid);
    const ViewRun c = runView(dir, "main", modulation);
    for (const ViewRun* r : {&a, &b, &c})
        ASSERT_EQ(r->status, 0) << r->err;

    struct Row {
        const ViewRun* run;
        const char* what;
        bool orbiterPage;  // containers 7, 94 and 95 shown, 37 hidden
        long slide;        // the offset of containers 80, 95 and 99
    };
    for (const Row& row : {Row{&a, "orbiter", true, 402}, Row{&b, "slid", true, 0}, Row{&c, "main", false, 0}}) {
        const std::string& dump = row.run->dump;
        SCOPED_TRACE(row.what);
        for (int n : {7, 94, 95})
            EXPECT_EQ(visibleIn(containerLine(dump, n)), row.orbiterPage) << containerLine(dump, n);
        EXPECT_EQ(visibleIn(containerLine(dump, 37)), !row.orbiterPage) << containerLine(dump, 37);
        EXPECT_EQ(topOf(containerLine(dump, 80)), row.slide);
        EXPECT_EQ(topOf(containerLine(dump, 99)), row.slide);
        EXPECT_EQ(topOf(containerLine(dump, 95)), 400 + row.slide);
        EXPECT_EQ(topOf(containerLine(dump, 7)), 304);
    }

    const Picture atOrbiter(dir / "orbiter.png"), atSlid(dir / "slid.png"), atMain(dir / "main.png");
    ASSERT_TRUE(atOrbiter.ok() && atSlid.ok() && atMain.ok());
    // The pages below the orbit display came up over its lower part; the right-hand column
    // above them stayed as it was.
    EXPECT_GT(differences(atOrbiter, atSlid, 0, 980, 1780, 1362), 10000);
    EXPECT_EQ(differences(atOrbiter, atSlid, 1790, 310, 2002, 920), 0);
    // The Modulation page took the orbit display's place.
    EXPECT_GT(differences(atSlid, atMain, 240, 320, 1760, 940), 10000);
}

// A press on an empty spot of the orbit display (mouse area 465: 1550 x 1046 design pixels)
// drags the harvester by the pointer's movement: x times 1550 and y times 1054 upwards across the
// area. The host hears its position as "Harv X" (86) and "Harv Y" (87) divided by 1550 and 1054,
// between begin and end edit; far past the edges it stops at 1450 and 958, and at 0.
TEST(MorvelinViewScript, AHarvesterDragIsAutomatedUpToTheFieldsLimits) {
    const fs::path dir = tqtest::makeTempDir("viewharvester");
    // The host hears the position of the last control block, so each point is held for a block
    // and reported by the next move.
    const std::string script =
        "down 162 418\nup 162 418\nwait 450\n"
        "down 1000 1000\nwait 30\n"
        "move 1100 900\nwait 30\nmove 1100 900\nwait 30\n"
        "move 5000 -5000\nwait 30\nmove 5000 -5000\nwait 30\n"
        "move -5000 5000\nwait 30\nmove -5000 5000\nwait 30\n"
        "up -5000 5000\n";
    const ViewRun r = runView(dir, "harvester", script, "--verbose");
    ASSERT_EQ(r.status, 0) << r.err;
    // Starting from the defaults 0.574 and 0.428: 100 pixels right and up.
    const double x1 = 0.574 + 100.0 / 1550, y1 = 0.428 + 100.0 / 1046;
    expectEdits(editsOf(r.out, {"86", "87"}), {{"touch", "86", 0},
                                               {"touch", "87", 0},
                                               {"set", "86", 0.574},
                                               {"set", "87", 0.428},
                                               {"set", "86", x1},
                                               {"set", "87", y1},
                                               {"set", "86", 1450.0 / 1550},
                                               {"set", "87", 958.0 / 1054},
                                               {"set", "86", 0},
                                               {"set", "87", 0},
                                               {"release", "86", 0},
                                               {"release", "87", 0}});
    EXPECT_EQ(hostValue(r.out, "86"), 0.0) << r.out;
    EXPECT_EQ(hostValue(r.out, "87"), 0.0) << r.out;
}

#endif
