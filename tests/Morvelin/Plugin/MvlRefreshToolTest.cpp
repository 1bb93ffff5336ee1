// The refresh tool, run as a child process: its CSV of the refresh movers per tick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestEnv.h"

namespace {

struct Row {
    long tick = 0, ms = 0;
    double elapsed = 0, slide1 = 0, slide2 = 0, x = 0, y = 0, visibility = 0;
};

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ','))
        out.push_back(field);
    return out;
}

}  // namespace

TEST(MvlRefreshTool, LogsEveryMoverPerTickForTheScriptedPanels) {
    const tqtest::CommandResult run =
        tqtest::runCommand(std::string("'") + MVL_REFRESH_TOOL + "' --ticks 40 --tick-ms 30");
    ASSERT_EQ(run.exitCode, 0) << run.out.substr(0, 2000);
    std::istringstream in(run.out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "tick,ms,elapsed,slide1,slide2,mover,x,y,visibility");
    // rows[mover][tick]
    std::map<std::string, std::vector<Row>> rows;
    while (std::getline(in, line)) {
        const auto f = split(line);
        ASSERT_EQ(f.size(), 9u) << line;
        Row r{std::atol(f[0].c_str()), std::atol(f[1].c_str()), std::atof(f[2].c_str()), std::atof(f[3].c_str()),
              std::atof(f[4].c_str()), std::atof(f[6].c_str()), std::atof(f[7].c_str()), std::atof(f[8].c_str())};
        ASSERT_EQ(r.tick, static_cast<long>(rows[f[5]].size())) << line;
        rows[f[5]].push_back(r);
    }
    // 3 flight, 36 slot, 1 random-assign, 8 slide, the page, the settings panel, 24 moon movers.
    EXPECT_EQ(rows.size(), 74u);
    for (const auto& [name, ticks] : rows)
        ASSERT_EQ(ticks.size(), 41u) << name;

    const auto& a = rows.at("slide1.modSources");
    for (long t = 0; t <= 40; ++t) {
        EXPECT_EQ(a[t].ms, 30 * t);
        EXPECT_EQ(a[t].elapsed, t == 0 ? 0.0 : 30.0) << t;
    }
    // Slide A runs 402 pixels in 402 ms: 30 pixels a tick until tick 5 turns it back.
    for (long t = 1; t <= 4; ++t)
        EXPECT_NEAR(a[t].y, 30.0 * t, 0.5) << t;
    EXPECT_LT(a[6].y, a[5].y);
    // Page 1 -> 0 at tick 30: the slides hand 0 to their movers, the Modulation page shows.
    for (const char* name : {"slide2.readouts", "slide2.overlay"})
        EXPECT_NE(rows.at(name)[29].y, 0.0) << name;
    for (const char* name : {"slide1.modSources", "slide1.fx", "slide1.footer", "slide2.readouts", "slide2.overlay"})
        EXPECT_EQ(rows.at(name)[30].y, 0.0) << name;
    EXPECT_EQ(rows.at("modulationPage")[29].visibility, 0.0);
    EXPECT_EQ(rows.at("modulationPage")[30].visibility, 1.0);
    // The settings panel from tick 20.
    EXPECT_EQ(rows.at("settings")[19].visibility, 0.0);
    EXPECT_EQ(rows.at("settings")[20].visibility, 1.0);

    // A bad option is a usage error.
    EXPECT_NE(tqtest::runCommand(std::string("'") + MVL_REFRESH_TOOL + "' --ticks x 2>&1").exitCode, 0);
}
