// The flight path: a scripted mouse session, damaged counts, the speed knob and selection drag,
// flight timing in tempo with a CSV figure of the harvester's path, retriggers, "rand c" and
// the MIDI glide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TQOrbiterRig.h"
#include "support/TestEnv.h"

using orbitertest::Rig;

namespace {

float* fx(TQUniClient& e) { return e.state.flight.x.data; }
float* fy(TQUniClient& e) { return e.state.flight.y.data; }
float* speeds(TQUniClient& e) { return e.state.flight.speed.data; }

// An empty path: command "init" pressed and released.
void clearPath(TQUniClient& e) {
    e.setParameter(kParamFlightInit, 1.0f);
    e.setParameter(kParamFlightInit, 0.0f);
}

// n breakpoints at (100 + 200 i, 150 + 100 i), speed 0.5.
void straightPath(TQUniClient& e, int n) {
    for (int i = 0; i < 12; ++i) {
        fx(e)[i] = 100.0f + 200.0f * (float)i;
        fy(e)[i] = 150.0f + 100.0f * (float)(i % 6);
        speeds(e)[i] = 0.5f;
    }
    e.state.flight.path.data[0] = (float)n;
}

}  // namespace

TEST(UniClientFlight, MouseSessionAddsSelectsDragsAndDeletesBreakpoints) {
    Rig r;
    TQUniClient& e = r.e();
    clearPath(e);
    EXPECT_EQ(r.count(), 0.0f);

    // Clicks on empty space add breakpoints at the click, clamped, with speed 0.5.
    const float px[6] = {200, 400, 600, 800, 1000, 1550};
    const float py[6] = {300, 350, 400, 450, 500, 20};
    for (int i = 0; i < 6; ++i) {
        speeds(e)[i] = 0.9f;
        r.click(px[i], py[i]);
        EXPECT_EQ(r.count(), (float)(i + 1));
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(fx(e)[i], px[i], 1e-3f) << i;
        EXPECT_NEAR(fy(e)[i], py[i], 1e-3f) << i;
        EXPECT_EQ(speeds(e)[i], 0.5f) << i;
    }
    EXPECT_EQ(fx(e)[5], 1500.0f);
    EXPECT_EQ(fy(e)[5], 49.0f);

    // While the button is held the new breakpoint follows the pointer.
    r.flight(1.0f, 0.0f, 300.0f, 800.0f);
    r.blocks(2);
    r.flight(1.0f, 0.0f, 320.0f, 760.0f);
    r.blocks(2);
    EXPECT_EQ(r.count(), 7.0f);
    EXPECT_NEAR(fx(e)[6], 320.0f, 1e-3f);
    EXPECT_NEAR(fy(e)[6], 760.0f, 1e-3f);
    r.flight(0.0f, 0.0f, 320.0f, 760.0f);
    r.blocks(2);

    // A click on breakpoint 2 selects it without adding; a drag moves it by the movement.
    r.flight(1.0f, 0.0f, 610.0f, 410.0f);
    r.blocks(2);
    EXPECT_EQ(e.state.flight.select.data[0], 2.0f);
    r.flight(1.0f, 0.0f, 640.0f, 390.0f);
    r.blocks(2);
    EXPECT_NEAR(fx(e)[2], 630.0f, 1e-3f);
    EXPECT_NEAR(fy(e)[2], 380.0f, 1e-3f);
    r.flight(0.0f, 0.0f, 640.0f, 390.0f);
    r.blocks(2);
    EXPECT_EQ(r.count(), 7.0f);

    // Right-clicking breakpoint 3 of 7 leaves 6, the later ones moved down by one.
    const float x4 = fx(e)[4], x5 = fx(e)[5], x6 = fx(e)[6];
    r.flight(0.0f, 1.0f, 800.0f, 460.0f);
    r.blocks(2);
    r.flight(0.0f, 0.0f, 800.0f, 460.0f);
    r.blocks(2);
    EXPECT_EQ(r.count(), 6.0f);
    EXPECT_EQ(fx(e)[3], x4);
    EXPECT_EQ(fx(e)[4], x5);
    EXPECT_EQ(fx(e)[5], x6);
    EXPECT_NEAR(fx(e)[2], 630.0f, 1e-3f);

    // A full path takes no new point: the click changes nothing.
    straightPath(e, 12);
    const float x11 = fx(e)[11], y11 = fy(e)[11];
    r.click(50.0f, 1000.0f);
    EXPECT_EQ(r.count(), 12.0f);
    EXPECT_EQ(fx(e)[11], x11);
    EXPECT_EQ(fy(e)[11], y11);
}

TEST(UniClientFlight, DamagedCountsAndSelectionsStayInsideThePath) {
    Rig r;
    TQUniClient& e = r.e();
    clearPath(e);  // every breakpoint at (0, 0), count 0
    // A right-click where unplaced breakpoints lie deletes nothing: the count stays 0.
    r.flight(0.0f, 1.0f, 10.0f, 10.0f);
    r.blocks(2);
    r.flight(0.0f, 0.0f, 10.0f, 10.0f);
    r.blocks(2);
    EXPECT_EQ(r.count(), 0.0f);
    EXPECT_EQ(e.flightCount(), 0);

    struct Case {
        float count, select;
        int usedCount, usedSelect;
    } cases[] = {{40.0f, -3.0f, 12, 0}, {-5.0f, 99.0f, 0, 11}, {NAN, NAN, 0, 0}, {3.7f, 2.2f, 3, 2}};
    for (const Case& c : cases) {
        straightPath(e, 0);
        r.count() = c.count;
        e.state.flight.select.data[0] = c.select;
        EXPECT_EQ(e.flightCount(), c.usedCount);
        EXPECT_EQ(e.flightSelection(), c.usedSelect);
        e.setParameter(kParamFlightActivate, 1.0f);
        r.click(2400.0f, 1000.0f);
        r.flight(0.0f, 1.0f, 100.0f, 150.0f);
        r.blocks(2);
        r.flight(0.0f, 0.0f, 100.0f, 150.0f);
        r.blocks(40);
        EXPECT_GE(e.flightCount(), 0);
        EXPECT_LE(e.flightCount(), 12);
        EXPECT_TRUE(std::isfinite(r.harvX()));
    }
}

TEST(UniClientFlight, SpeedKnobAndSelectionDragEditSpeedsAndSelection) {
    Rig r;
    TQUniClient& e = r.e();
    straightPath(e, 6);
    e.state.flight.select.data[0] = 1.0f;
    r.blocks(1);

    // Knob up by 0.4 of its height: +0.05 on the selected breakpoint only.
    auto knob = [&](float button, float relY) {
        e.flightPath.knobButton = button;
        e.flightPath.knobRelY = relY;
        e.setParameter(kCmdFlightSpeedDrag, 0.0f);
        r.blocks(1);
    };
    knob(1.0f, 0.5f);
    knob(1.0f, 0.1f);
    knob(0.0f, 0.1f);
    EXPECT_FLOAT_EQ(speeds(e)[1], 0.55f);
    EXPECT_EQ(speeds(e)[0], 0.5f);
    EXPECT_FLOAT_EQ(e.flightPath.selectedSpeed, 0.55f);
    // With "all", every breakpoint takes the knob's value; it stops at 1.
    e.setParameter(kParamFlightAll, 1.0f);
    knob(1.0f, 0.5f);
    knob(1.0f, -5.0f);
    knob(0.0f, -5.0f);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(speeds(e)[i], 1.0f) << i;
    e.setParameter(kParamFlightAll, 0.0f);

    // Dragging the selection up by 2.3 steps from 1 selects 3; far beyond, the last breakpoint.
    auto drag = [&](float button, float relY) {
        e.flightPath.selButton = button;
        e.flightPath.selRelY = relY;
        e.setParameter(kCmdFlightSelectionDrag, 0.0f);
        r.blocks(1);
    };
    drag(1.0f, 0.5f);
    drag(1.0f, -1.8f);
    EXPECT_EQ(e.state.flight.select.data[0], 3.0f);
    drag(1.0f, -40.0f);
    EXPECT_EQ(e.state.flight.select.data[0], 5.0f);
    drag(0.0f, -40.0f);
    EXPECT_EQ(e.flightPath.selectPlusOne, 6.0f);
}

TEST(UniClientFlight, FliesOneBreakpointPerSixteenthAtHalfSpeedAndRetriggersOnHostPlay) {
    Rig r(120.0);
    TQUniClient& e = r.e();
    straightPath(e, 6);
    e.setParameter(kParamHarvRetrigger, 0.0f);  // "Free"
    e.setParameter(kParamFlightActivate, 1.0f);
    e.flightPath.position = 0.0f;

    // Log the harvester per control block; find the blocks at which it reaches each breakpoint.
    const int n = 6 * 180;
    std::vector<float> hx(n), hy(n);
    for (int b = 0; b < n; ++b) {
        r.blocks(1);
        hx[b] = r.harvX();
        hy[b] = r.harvY();
    }
    // The harvester passes 10 pixels before each breakpoint (about 8.6 blocks before it).
    std::vector<int> arrivals;
    for (int b = 1; b < n; ++b)
        for (int i = 1; i < 6; ++i)
            if (hx[b - 1] < fx(e)[i] - 59.0f && hx[b] >= fx(e)[i] - 59.0f)
                arrivals.push_back(b);
    ASSERT_EQ(arrivals.size(), 5u);
    // 125 ms = 5512.5 samples between breakpoints at 120 BPM; one control block of slack.
    for (size_t k = 1; k < arrivals.size(); ++k)
        EXPECT_NEAR((arrivals[k] - arrivals[k - 1]) * 32.0, 5512.5, 32.0) << k;
    EXPECT_NEAR((arrivals[4] - arrivals[0]) * 32.0, 4 * 5512.5, 33.0);
    // Between breakpoints the flight is a straight line.
    const int mid = arrivals[0] + 95;
    const float t = (hx[mid] - (fx(e)[1] - 49.0f)) / (fx(e)[2] - fx(e)[1]);
    EXPECT_NEAR(hy[mid], fy(e)[1] - 49.0f + t * (fy(e)[2] - fy(e)[1]), 1e-2f);

    // The figure: time in ms, harvester x and y.
    const char* dir = std::getenv("MORVELIN_FIGURE_DIR");
    const std::string path = (dir ? std::string(dir) : tqtest::makeTempDir("figure").string()) + "/flight_path.csv";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fprintf(f, "ms,harvester_x,harvester_y\n");
        for (int b = 0; b < n; ++b)
            std::fprintf(f, "%.3f,%.3f,%.3f\n", (b + 1) * 32.0 * 1000.0 / 44100.0, hx[b], hy[b]);
        std::fclose(f);
    }
    EXPECT_GT(tqtest::readFile(path).size(), 1000u);

    // "Host Play": starting the transport restarts the flight at breakpoint 0.
    e.setParameter(kParamHarvRetrigger, 1.0f);
    r.blocks(300);
    EXPECT_GT(e.flightPath.position, 1.0f);
    r.play();
    r.blocks(1);
    EXPECT_EQ(r.harvX(), fx(e)[0] - 49.0f);
    EXPECT_EQ(r.harvY(), fy(e)[0] - 49.0f);

    // Without "Flight Activate" the harvester stays where it is.
    e.setParameter(kParamFlightActivate, 0.0f);
    const float stay = r.harvX();
    r.blocks(200);
    EXPECT_EQ(r.harvX(), stay);
}

TEST(UniClientFlight, RandCDrawsCountPositionsAndSpeedsFromTheSharedGenerator) {
    Rig r;
    TQUniClient& e = r.e();
    // The generator, computed here: x := x * 16807 mod 2^32, value = int32(x) / 2^31.
    uint32_t seed = e.sysInfo.randomSeed;
    auto draw = [&seed] {
        seed = (uint32_t)((uint64_t)seed * 16807u);
        return (double)(int32_t)seed / 2147483648.0;
    };
    double sp[12], xs[12], ys[12];
    for (double& v : sp)
        v = draw();
    for (double& v : xs)
        v = draw();
    for (double& v : ys)
        v = draw();
    const double q = draw();

    e.setParameter(kParamFlightRandC, 1.0f);
    e.setParameter(kParamFlightRandC, 0.0f);
    const int count = (int)std::trunc(std::fabs(q) * 6.0 + 5.0);
    EXPECT_EQ(r.count(), (float)count);
    EXPECT_GE(count, 5);
    EXPECT_LE(count, 11);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(speeds(e)[i], std::fabs(sp[i]), 1e-6) << i;
        EXPECT_EQ(fx(e)[i], std::trunc(std::fabs(xs[i]) * 1430.0) + 50.0) << i;
        EXPECT_EQ(fy(e)[i], std::trunc(std::fabs(ys[i]) * 950.0) + 50.0) << i;
        EXPECT_GE(fx(e)[i], 50.0f);
        EXPECT_LE(fx(e)[i], 1479.0f);
        EXPECT_GE(fy(e)[i], 50.0f);
        EXPECT_LE(fy(e)[i], 999.0f);
    }
    EXPECT_EQ(e.sysInfo.randomSeed, seed);
}

TEST(UniClientFlight, MidiModeGlidesToTheBreakpointOfTheNote) {
    Rig r;
    TQUniClient& e = r.e();
    straightPath(e, 4);
    e.setParameter(kParamFlightActivate, 1.0f);
    e.setParameter(kParamMidiRead, 1.0f);  // "midiread"
    r.blocks(400);
    const float startX = r.harvX();
    EXPECT_EQ(startX, fx(e)[0] - 49.0f);
    // Note 2 asks for breakpoint 2; at speed 0.5 the glide takes one sixteenth (125 ms).
    e.sendmiditovst(0x90, 0, 2, 100, 0);
    r.blocks(1);
    r.blocks(1);
    EXPECT_EQ(e.state.flight.select.data[0], 2.0f);
    const float early = r.harvX();
    EXPECT_GT(early, startX);
    EXPECT_LT(early, fx(e)[2] - 49.0f);
    r.blocks(180);
    EXPECT_EQ(r.harvX(), fx(e)[2] - 49.0f);
    // Speed 1.0 jumps within a millisecond.
    for (int i = 0; i < 12; ++i)
        speeds(e)[i] = 1.0f;
    e.sendmiditovst(0x80, 0, 2, 0, 0);
    e.sendmiditovst(0x90, 0, 3, 100, 0);
    r.blocks(3);
    EXPECT_EQ(r.harvX(), fx(e)[3] - 49.0f);
}

// Breakpoints per beat by speed: the table 1, 4, 64 (64) read at 2s, so the upper half runs from
// 4 at 0.5 to 64 at 1: 0 -> 1, 0.25 -> 2, 0.5 -> 4, 0.75 -> trunc(4 + 60 x 0.5) = 34, 1 -> 64.
// The flight advances 32 / (samples per beat / steps) breakpoints per control block.
TEST(UniClientFlight, SpeedTableCoversBothHalves) {
    const struct {
        float speed, steps;
    } cases[] = {{0.0f, 1.0f},   {0.25f, 2.0f},   {0.5f, 4.0f}, {0.6f, 16.0f},
                 {0.75f, 34.0f}, {0.875f, 49.0f}, {1.0f, 64.0f}};
    for (const auto& c : cases) {
        Rig r(120.0);
        TQUniClient& e = r.e();
        straightPath(e, 12);
        for (int i = 0; i < 12; ++i)
            speeds(e)[i] = c.speed;
        e.setParameter(kParamHarvRetrigger, 0.0f);
        r.blocks(2);
        e.flightPath.position = 0.0f;
        r.blocks(1);
        EXPECT_NEAR(e.flightPath.position, 32.0f * c.steps / 22050.0f, 1e-6f) << c.speed;
    }
}

// Deleting a breakpoint moves the later breakpoints down by one, their speeds with them.
TEST(UniClientFlight, DeleteShiftsPositionsAndSpeeds) {
    Rig r;
    TQUniClient& e = r.e();
    straightPath(e, 6);
    for (int i = 0; i < 12; ++i)
        speeds(e)[i] = 0.05f * (float)(i + 1);
    const std::vector<float> before(speeds(e), speeds(e) + 12);
    const std::vector<float> xs(fx(e), fx(e) + 12);
    // Right click on breakpoint 2 at (500, 350).
    r.flight(0.0f, 1.0f, fx(e)[2], fy(e)[2]);
    r.blocks(2);
    r.flight(0.0f, 0.0f, fx(e)[2], fy(e)[2]);
    r.blocks(2);
    EXPECT_EQ(r.count(), 5.0f);
    for (int k = 0; k < 11; ++k) {
        const int src = k < 2 ? k : k + 1;
        EXPECT_EQ(speeds(e)[k], before[(size_t)src]) << k;
        EXPECT_EQ(fx(e)[k], xs[(size_t)src]) << k;
    }
}
