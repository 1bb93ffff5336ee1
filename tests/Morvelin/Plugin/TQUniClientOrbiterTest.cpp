// The orbiter field: proximity and radius, harvester parameters, ring layout, moon switches,
// the field's mouse handling and the automation feedback to the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "Platform/runloop/Clock.h"
#include "TQOrbiterRig.h"

using orbitertest::Rig;

namespace {

// Moon 0 in the middle of the field, the others parked in the top right corner, all on.
void parkMoons(TQUniClient& e) {
    for (int i = 0; i < 12; ++i) {
        e.state.orbit.x.data[i] = 1300.0f;
        e.state.orbit.y.data[i] = 800.0f;
        e.state.orbit.orbons.data[i] = 1.0f;
        e.state.orbit.maxx.data[i] = 0.0f;
    }
    e.state.orbit.x.data[0] = 725.0f;  // normalised 0.5
    e.state.orbit.y.data[0] = 479.0f;  // normalised 0.5
}

// The host's calls since they were last cleared are these (opcode, parameter, and the value of
// each automated change).
void expectHostCalls(const std::vector<orbitertest::HostCall>& want) {
    const auto& calls = orbitertest::host().calls;
    ASSERT_EQ(calls.size(), want.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].opcode, want[i].opcode) << i;
        EXPECT_EQ(calls[i].index, want[i].index) << i;
        if (want[i].opcode == audioMasterAutomate) {
            EXPECT_NEAR(calls[i].value, want[i].value, 1e-6f) << i;
        }
    }
}

}  // namespace

TEST(UniClientOrbiter, ProximityFallsWithDistanceOverTheRadius) {
    Rig r;
    TQUniClient& e = r.e();
    parkMoons(e);
    e.state.orbit.orbons.data[1] = 0.0f;
    const TQOrbiterState& o = e.orbiter;
    struct Case {
        float radius;
        float distance;  // along x, in field widths
        float expected;  // 1 - d / R, limited to -1..1
    } cases[] = {
        {0.5f, 0.0f, 1.0f},   {0.0f, 0.2f, 0.0f}, {0.0f, 0.1f, 0.5f},  {0.0f, 0.4f, -1.0f},
        {0.0f, 0.45f, -1.0f}, {1.0f, 0.5f, 0.0f}, {1.0f, 0.25f, 0.5f}, {0.5f, 0.175f, 0.5f},
    };
    for (const Case& c : cases) {
        e.setParameter(kParamRadius, c.radius);
        r.harvX() = 725.0f + c.distance * 1450.0f;
        e.state.orbit.ry.data[0] = 479.0f;
        r.blocks(1);
        EXPECT_NEAR(o.harvesterValues[0], c.expected, 2e-5f) << "radius " << c.radius << " distance " << c.distance;
        EXPECT_EQ(e.matrix.harvester[0], o.harvesterValues[0]);  // the matrix's "Harvester" source
        EXPECT_NEAR(o.percentDisplay[0], 100.0f * c.expected, 2e-3f);
        // A moon that is off gives nothing; its display shows its table entry.
        EXPECT_EQ(o.harvesterValues[1], 0.0f);
        EXPECT_NEAR(o.percentDisplay[1], 70.0f, 1e-4f);
        EXPECT_EQ(o.proximityDisplay[1], 0.5f);
    }
    // At the moon: proximity 1, the last of the 129 display frames.
    e.setParameter(kParamRadius, 0.5f);
    r.harvX() = 725.0f;
    r.blocks(1);
    EXPECT_EQ(o.proximityFrames[0], 128.0f * 114.0f);
    EXPECT_NEAR(o.proximityDisplay[0], 1.0f, 1e-6f);
}

// A moon at a position that is not a number (a preset can carry one) gives 0, not NaN.
TEST(UniClientOrbiter, MoonWithoutAPositionGivesNothing) {
    Rig r;
    TQUniClient& e = r.e();
    parkMoons(e);
    e.state.orbit.x.data[2] = std::nanf("");
    r.blocks(1);
    EXPECT_EQ(e.orbiter.proximity[2], 0.0f);
    EXPECT_EQ(e.orbiter.harvesterValues[2], 0.0f);
    EXPECT_EQ(e.orbiter.proximityDisplay[2], 0.5f);
}

// The moon being recorded is drawn where the drag puts it, the others at their editor offsets;
// positions stay inside the field and a moon that is off has no label.
TEST(UniClientOrbiter, MoonDisplaysFollowTheDragWhileRecording) {
    Rig r;
    TQUniClient& e = r.e();
    TQOrbiterState& o = e.orbiter;
    parkMoons(e);
    for (int i = 0; i < 12; ++i) {
        e.state.orbit.x.data[i] = 100.0f + 100.0f * (float)i;
        e.state.orbit.y.data[i] = 300.0f;
        o.editorOffsetX[i] = 50.0f;
        o.editorOffsetY[i] = 40.0f;
        o.recordFlags[i] = 0.0f;
    }
    o.dx = 10.0f;
    o.dy = -20.0f;
    o.recordFlags[5] = 1.0f;
    e.state.orbit.x.data[11] = 1480.0f;
    e.state.orbit.orbons.data[7] = 0.0f;
    e.orbiterMoonDisplays();
    const struct {
        int moon;
        float x, y, labelX, labelY;  // x + 26, y + 30, x + 42, 1008 - y
    } cases[] = {
        {0, 176.0f, 370.0f, 192.0f, 668.0f},    // (150, 340)
        {5, 636.0f, 310.0f, 652.0f, 728.0f},    // recorded: (610, 280)
        {7, 876.0f, 370.0f, 0.0f, 0.0f},        // off
        {11, 1526.0f, 370.0f, 1542.0f, 668.0f}  // 1530 limited to 1500
    };
    for (const auto& c : cases) {
        EXPECT_EQ(o.displayX[c.moon], c.x) << c.moon;
        EXPECT_EQ(o.displayY[c.moon], c.y) << c.moon;
        EXPECT_EQ(o.displayLabelX[c.moon], c.labelX) << c.moon;
        EXPECT_EQ(o.displayLabelY[c.moon], c.labelY) << c.moon;
    }
}

TEST(UniClientOrbiter, HarvesterParametersRingLayoutAndMoonSwitches) {
    Rig r;
    TQUniClient& e = r.e();
    struct Case {
        int index;
        float value;
        float x, y;
    } cases[] = {{kParamHarvX, 0.95f, 1450.0f, -1}, {kParamHarvX, 0.5f, 775.0f, -1}, {kParamHarvX, -0.2f, 0.0f, -1},
                 {kParamHarvY, 0.5f, -1, 527.0f},   {kParamHarvY, 1.0f, -1, 958.0f}, {kParamHarvY, 0.9f, -1, 948.6f}};
    for (const Case& c : cases) {
        e.setParameter(c.index, c.value);
        if (c.x >= 0.0f) {
            EXPECT_NEAR(r.harvX(), c.x, 1e-3f) << c.value;
        }
        if (c.y >= 0.0f) {
            EXPECT_NEAR(r.harvY(), c.y, 1e-3f) << c.value;
        }
    }

    for (int i = 0; i < 12; ++i)
        e.state.orbit.orbons.data[i] = 0.0f;
    e.setParameter(kParamOrbitInit, 1.0f);
    e.setParameter(kParamOrbitInit, 0.0f);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(e.state.orbit.x.data[i], 721.5 + 388.5 * std::sin(i * M_PI / 6.0), 2e-3) << i;
        EXPECT_NEAR(e.state.orbit.y.data[i], 500.0 + 400.0 * std::sin(i * M_PI / 6.0 + M_PI / 2.0), 2e-3) << i;
        EXPECT_EQ(e.state.orbit.orbons.data[i], 1.0f);
    }
    EXPECT_EQ(r.harvX(), 726.0f);
    EXPECT_EQ(r.harvY(), 500.0f);

    // A switch inverts its moon when it turns on, keeps it when it turns off, inverts it back.
    float* on = e.state.orbit.orbons.data;
    on[5] = 0.0f;
    const float sequence[] = {1.0f, 0.0f, 1.0f};
    const float moon3[] = {0.0f, 0.0f, 1.0f};
    const float moon5[] = {1.0f, 1.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        e.setParameter(kParamHarvSpeedOnOff, sequence[k]);
        e.setParameter(kParamHarvJitterOnOff, sequence[k]);
        EXPECT_EQ(on[3], moon3[k]) << k;
        EXPECT_EQ(on[5], moon5[k]) << k;
        EXPECT_EQ(on[4], 1.0f);
    }
}

// Each of the twelve switches, the last included, inverts its own moon when pressed and no other;
// the release keeps it.
TEST(UniClientOrbiter, EachMoonSwitchInvertsItsOwnMoonOnly) {
    Rig r;
    TQUniClient& e = r.e();
    float* on = e.state.orbit.orbons.data;
    for (int i = 0; i < 12; ++i)
        on[i] = (float)(i % 2);
    for (int k = 0; k < 12; ++k) {
        float before[12];
        std::copy(on, on + 12, before);
        for (float button : {1.0f, 0.0f}) {
            e.setParameter(kParamHarvDensOnOff + k, button);
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(on[i], i == k ? 1.0f - before[i] : before[i])
                    << "switch " << k << " at " << button << ", moon " << i;
        }
    }
}

TEST(UniClientOrbiter, FieldMouseDragsMoonsAndHarvesterAndReportsAutomation) {
    Rig r;
    TQUniClient& e = r.e();
    parkMoons(e);
    e.state.orbit.x.data[2] = 400.0f;
    e.state.orbit.y.data[2] = 300.0f;
    r.harvX() = 100.0f;
    e.state.orbit.ry.data[0] = 100.0f;
    orbitertest::host().calls.clear();

    // Just left of moon 2: no hit; the empty-field press drags the harvester by the movement.
    r.field(1.0f, 400.0f, 350.0f);
    r.blocks(1);
    EXPECT_EQ(e.orbiter.anyHit, 0.0f);
    r.field(1.0f, 450.0f, 410.0f);
    r.blocks(1);
    r.field(1.0f, 450.0f, 410.0f);
    EXPECT_NEAR(r.harvX(), 150.0f, 1e-3f);
    EXPECT_NEAR(r.harvY(), 160.0f, 1e-3f);
    EXPECT_EQ(e.state.orbit.x.data[2], 400.0f);
    r.field(0.0f, 450.0f, 410.0f);
    r.blocks(1);

    // The host saw begin, values, end, for both coordinates, values in 0..1 of the field.
    const auto& calls = orbitertest::host().calls;
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls[0].index, 86);
    EXPECT_EQ(calls[1].opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls[1].index, 87);
    EXPECT_EQ(calls[calls.size() - 2].opcode, audioMasterEndEdit);
    EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
    float lastX = -1.0f, lastY = -1.0f;
    for (const auto& c : calls)
        if (c.opcode == audioMasterAutomate)
            (c.index == 86 ? lastX : lastY) = c.value;
    EXPECT_NEAR(lastX, 150.0f / 1550.0f, 1e-6f);
    EXPECT_NEAR(lastY, 160.0f / 1054.0f, 1e-6f);
    EXPECT_NEAR(e.storedValue(kParamHarvX), 150.0f / 1550.0f, 1e-6f);

    // On moon 2: the moon follows the movement, the harvester stays.
    r.field(1.0f, 450.0f, 350.0f);
    r.blocks(1);
    EXPECT_EQ(e.orbiter.firstHit, 2);
    r.field(1.0f, 500.0f, 330.0f);
    r.blocks(1);
    EXPECT_NEAR(e.state.orbit.x.data[2], 450.0f, 1e-3f);
    EXPECT_NEAR(e.state.orbit.y.data[2], 280.0f, 1e-3f);
    EXPECT_NEAR(r.harvX(), 150.0f, 1e-3f);
    r.field(0.0f, 500.0f, 330.0f);
    r.blocks(1);

    // A second moon's drag starts from that moon, not from the first one's start.
    e.state.orbit.x.data[4] = 900.0f;
    e.state.orbit.y.data[4] = 600.0f;
    r.field(1.0f, 950.0f, 650.0f);
    r.blocks(1);
    EXPECT_EQ(e.state.orbit.x.data[4], 900.0f);
    EXPECT_EQ(e.state.orbit.y.data[4], 600.0f);
    r.field(0.0f, 950.0f, 650.0f);
    r.blocks(1);

    // With the recording switch on, a drag records instead of moving the moon.
    e.setParameter(kParamRecon, 1.0f);
    r.field(1.0f, 460.0f, 300.0f);
    r.blocks(1);
    r.field(1.0f, 520.0f, 250.0f);
    r.blocks(3);
    EXPECT_EQ(e.orbiter.recordFlags[2], 1.0f);
    EXPECT_NEAR(e.state.orbit.x.data[2], 450.0f, 1e-3f);
    EXPECT_NEAR(e.state.orbit.y.data[2], 280.0f, 1e-3f);
    r.field(0.0f, 520.0f, 250.0f);
    r.blocks(1);
    EXPECT_EQ(e.orbiter.recordFlags[2], 0.0f);

    // With the settings' freeze switch on, holding the mouse in the field freezes the recorder.
    e.setParameter(kParamQualityC, 1.0f);
    r.field(1.0f, 800.0f, 800.0f);
    EXPECT_EQ(e.recordingFreeze, 1.0f);
    r.field(0.0f, 800.0f, 800.0f);
    EXPECT_EQ(e.recordingFreeze, 0.0f);

    // The mouse command arriving on the audio thread moves the harvester but calls no host.
    orbitertest::host().calls.clear();
    std::thread audio([&] {
        r.run(1);
        r.field(1.0f, 700.0f, 700.0f);
        r.run(1);
        r.field(1.0f, 750.0f, 700.0f);
        r.run(1);
        r.field(0.0f, 750.0f, 700.0f);
    });
    audio.join();
    EXPECT_TRUE(orbitertest::host().calls.empty());
}

// While blocks run, the editor's field commands wait for the next block on the audio thread; the
// host still hears the drag from the editor's thread, with the harvester's position of the last
// block: begin edit at the press, the values while the button is down, end edit at the release.
TEST(UniClientOrbiter, FieldDragReachesTheHostWhileBlocksRun) {
    platform::runloop::ManualClock clock;  // the blocks stay recent: the engine counts as running
    platform::runloop::Clock* previous = platform::runloop::setClock(&clock);
    {
        Rig r;
        TQUniClient& e = r.e();
        parkMoons(e);
        r.harvX() = 100.0f;
        r.harvY() = 100.0f;
        r.blocks(1);
        orbitertest::host().calls.clear();
        // The editor's thread as under a host: not the engine's writer.
        auto fromEditor = [&](float button, float mx, float my) {
            r.writer.reset();
            r.field(button, mx, my);
        };
        fromEditor(1.0f, 400.0f, 350.0f);
        EXPECT_EQ(e.orbiter.harvStartMem, 0.0f) << "the press waits for the next block";
        r.blocks(1);
        fromEditor(1.0f, 450.0f, 410.0f);
        r.blocks(1);
        EXPECT_NEAR(r.harvX(), 150.0f, 1e-3f);
        EXPECT_NEAR(r.harvY(), 160.0f, 1e-3f);
        fromEditor(1.0f, 450.0f, 410.0f);
        fromEditor(0.0f, 450.0f, 410.0f);
        r.blocks(1);

        expectHostCalls({{audioMasterBeginEdit, 86, 0.0f},
                         {audioMasterBeginEdit, 87, 0.0f},
                         {audioMasterAutomate, 86, 100.0f / 1550},
                         {audioMasterAutomate, 87, 100.0f / 1054},
                         {audioMasterAutomate, 86, 150.0f / 1550},
                         {audioMasterAutomate, 87, 160.0f / 1054},
                         {audioMasterEndEdit, 86, 0.0f},
                         {audioMasterEndEdit, 87, 0.0f}});
    }
    platform::runloop::setClock(previous);
}

// The host hears each coordinate when it changes: a drag along one axis sends that axis's value
// only, after the press sent both.
TEST(UniClientOrbiter, DragAlongOneAxisReportsThatAxis) {
    Rig r;
    TQUniClient& e = r.e();
    parkMoons(e);
    r.harvX() = 100.0f;
    r.harvY() = 100.0f;
    orbitertest::host().calls.clear();
    // Press on the empty field, then down by 60 pixels, then right by 50, each seen after a block.
    const float path[][2] = {{400.0f, 350.0f}, {400.0f, 410.0f}, {450.0f, 410.0f}};
    for (const auto& p : path) {
        r.field(1.0f, p[0], p[1]);
        r.blocks(1);
    }
    r.field(1.0f, 450.0f, 410.0f);
    r.field(0.0f, 450.0f, 410.0f);

    expectHostCalls({{audioMasterBeginEdit, 86, 0.0f},
                     {audioMasterBeginEdit, 87, 0.0f},
                     {audioMasterAutomate, 86, 100.0f / 1550},
                     {audioMasterAutomate, 87, 100.0f / 1054},
                     {audioMasterAutomate, 87, 160.0f / 1054},  // down: y alone
                     {audioMasterAutomate, 86, 150.0f / 1550},  // right: x alone
                     {audioMasterEndEdit, 86, 0.0f},
                     {audioMasterEndEdit, 87, 0.0f}});
}

// With the recording switch on, a drag that hit no moon records none: every moon stays where the
// editor draws it, while the harvester follows the drag.
TEST(UniClientOrbiter, RecordingDragOnTheEmptyFieldTakesNoMoon) {
    Rig r;
    TQUniClient& e = r.e();
    TQOrbiterState& o = e.orbiter;
    parkMoons(e);
    r.harvX() = 100.0f;
    r.harvY() = 100.0f;
    e.setParameter(kParamRecon, 1.0f);
    r.field(1.0f, 200.0f, 200.0f);
    r.blocks(1);
    r.field(1.0f, 260.0f, 150.0f);
    r.blocks(1);
    EXPECT_EQ(o.anyHit, 0.0f);
    EXPECT_NEAR(r.harvX(), 160.0f, 1e-3f);
    EXPECT_NEAR(r.harvY(), 50.0f, 1e-3f);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(o.recordFlags[i], 0.0f) << i;
        EXPECT_EQ(o.displayX[i], e.state.orbit.x.data[i] + o.editorOffsetX[i] + 26.0f) << i;
        EXPECT_EQ(o.displayY[i], e.state.orbit.y.data[i] + o.editorOffsetY[i] + 30.0f) << i;
    }
    r.field(0.0f, 260.0f, 150.0f);
    r.blocks(1);
}

// A drag moves a moon within 0..1430 by 0..940 and the harvester within 0..1450 by 0..958: past an
// edge it stops there, inside it follows the mouse. The press is 50 pixels inside the moon's hit
// square, or on the empty field for the harvester.
TEST(UniClientOrbiter, DragsStopAtTheFieldsEdges) {
    // clang-format off
    const struct {
        bool moon;
        float fromX, fromY;  // the moon's or the harvester's position at the press
        float pressX, pressY, toX, toY;
        float x, y;
    } cases[] = {
        {true,  1200, 700, 1250, 750, 1500, 1000, 1430, 940},  // past the right and top edges
        {true,  1200, 700, 1250, 750, 1470,  980, 1420, 930},  // inside
        {true,   100,  80,  150, 130,   40,   30,    0,   0},  // past the left and bottom edges
        {false, 1400, 900,  400, 300,  500,  400, 1450, 958},
        {false, 1400, 900,  400, 300,  440,  350, 1440, 950},
        {false,   50,  40,  400, 300,  300,  200,    0,   0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.moon ? "moon" : "harvester") << " to " << c.toX << ", " << c.toY);
        Rig r;
        TQUniClient& e = r.e();
        parkMoons(e);
        float& x = c.moon ? e.state.orbit.x.data[0] : r.harvX();
        float& y = c.moon ? e.state.orbit.y.data[0] : r.harvY();
        if (!c.moon) {
            e.state.orbit.x.data[0] = 1300.0f;
            e.state.orbit.y.data[0] = 800.0f;
        }
        x = c.fromX;
        y = c.fromY;
        r.field(1.0f, c.pressX, c.pressY);
        r.blocks(1);
        ASSERT_EQ(e.orbiter.anyHit, c.moon ? 1.0f : 0.0f);
        r.field(1.0f, c.toX, c.toY);
        r.blocks(1);
        EXPECT_NEAR(x, c.x, 1e-3f);
        EXPECT_NEAR(y, c.y, 1e-3f);
        r.field(0.0f, c.toX, c.toY);
        r.blocks(1);
    }
}

// A press hits a moon inside the 114 by 114 pixel square whose lower left corner is the moon's
// base position: strictly above its y and below y + 114, right of its x and left of x + 114.
TEST(UniClientOrbiter, HitSquareIs114PixelsWideAndHigh) {
    // clang-format off
    const struct {
        float dx, dy;
        bool hit;
    } cases[] = {{10, 1, true},     {10, 113, true},  {10, 113.9f, true}, {10, 114, false},
                 {10, 120, false},  {113, 50, true},  {114, 50, false},   {0, 50, false},
                 {10, 0, false},    {10, -5, false},  {57, 57, true}};
    // clang-format on
    for (const auto& c : cases) {
        Rig r;
        TQUniClient& e = r.e();
        parkMoons(e);
        e.state.orbit.x.data[3] = 500.0f;
        e.state.orbit.y.data[3] = 400.0f;
        r.field(1.0f, 500.0f + c.dx, 400.0f + c.dy);
        r.blocks(1);
        EXPECT_EQ(e.orbiter.anyHit, c.hit ? 1.0f : 0.0f) << c.dx << " " << c.dy;
        if (c.hit) {
            EXPECT_EQ(e.orbiter.firstHit, 3) << c.dx << " " << c.dy;
        }
        r.field(0.0f, 500.0f + c.dx, 400.0f + c.dy);
        r.blocks(1);
    }
}
