// `morvelin-host view --dump` and `--zoom` on the product's bundle: the window's views as the
// plug-in describes them, and the host's clock reaching the refresh inside the module.
#ifdef MORVELIN_PRODUCT_BUNDLE
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ProductView.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

using productview::containerLine;
using productview::runView;
using productview::topOf;
using productview::ViewRun;

}  // namespace

TEST(MorvelinViewDump, ListsTheWindowsViewsAtEveryZoom) {
    const fs::path dir = tqtest::makeTempDir("viewdump");
    for (const char* zoom : {"", "--zoom 2"}) {
        const ViewRun r = runView(dir, std::string("--ticks 2 ") + zoom);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string("view: ") + (*zoom ? "2002 x 1362" : "1001 x 681") +
                             " (width x height), timer ran 2 times\n");
        int containers = 0;
        std::istringstream in(r.dump);
        std::string line;
        while (std::getline(in, line))
            containers += line.find("TQViewContainer container=") != std::string::npos;
        EXPECT_EQ(containers, 109) << zoom;
        // Design coordinates at every zoom.
        EXPECT_NE(containerLine(r.dump, 10).find(" parent=container9 layer=1 rect=510,724,1510,852 "),
                  std::string::npos)
            << containerLine(r.dump, 10);
    }
    // The zoom of a run does not stay in the settings.
    const ViewRun plain = runView(dir, "--ticks 1");
    EXPECT_EQ(plain.out, "view: 1001 x 681 (width x height), timer ran 1 time\n");
    EXPECT_NE(runView(dir, "--zoom 3").status, 0);
}

// The Orbiter tab pressed, then ticks of the host's manual clock: slide A moves container 80 by the
// ticks' milliseconds (402 pixels in 402 ms), however long the run takes on the wall clock.
TEST(MorvelinViewDump, TheHostClockMovesTheSlidesInTheModule) {
    const fs::path dir = tqtest::makeTempDir("viewslide");
    {
        std::ofstream script(dir / "orbiter.txt");
        script << "down 162 418\nup 162 418\n";
    }
    const std::string script = "--script '" + (dir / "orbiter.txt").string() + "'";
    const ViewRun a = runView(dir, script + " --tick-ms 10 --ticks 10");
    const ViewRun b = runView(dir, script + " --tick-ms 20 --ticks 10");
    const ViewRun c = runView(dir, script + " --tick-ms 100 --ticks 10");
    for (const ViewRun* r : {&a, &b, &c})
        ASSERT_EQ(r->status, 0) << r->err;
    const long topA = topOf(containerLine(a.dump, 80));
    const long topB = topOf(containerLine(b.dump, 80));
    const long topC = topOf(containerLine(c.dump, 80));
    // After 100 ms and 200 ms the slide has gone a quarter and a half of its way; after 1000 ms it
    // is at its end. Either direction: the distances from the end count.
    EXPECT_NEAR(std::labs(topB - topA), 100, 2) << topA << " " << topB;
    EXPECT_NEAR(std::labs(topC - topA), 302, 2) << topA << " " << topC;
    EXPECT_TRUE(topC == 0 || topC == 402) << topC;
    // The footer follows the same slide from its own rest at 400.
    EXPECT_EQ(topOf(containerLine(c.dump, 95)), 400 + topC);
}

#endif
