// Runs the editor's refresh on a manual clock over a scripted engine state and prints, per tick,
// the elapsed time, both slide positions and the (x, y, visibility) each refresh mover holds, as
// CSV (one row per tick and mover).
//
// The script: page 1 with the slide-1 panel open, then at tick 5 panel 280 toggled, at tick 10
// the panel of 520 toggled, at tick 20 the settings panel on, at tick 30 page 1 -> 0.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/runloop/Clock.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "gui/TQControlMover.h"
#include "Platform/cli/ToolCli.h"

namespace {

// Stands in for a host: every callback from the engine gets 0, so a run depends on the script and
// the manual clock, not on a host's answers.
VstIntPtr silentHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

const char* const kUsage =
    "usage: mvl-refresh [--ticks N] [--tick-ms MS]\n"
    "  CSV of the editor refresh per tick: tick,ms,elapsed,slide1,slide2,mover,x,y,visibility\n"
    "  (default 40 ticks of 30 ms)\n";

int usageError(const std::string& why) { return toolcli::usageError("mvl-refresh", why.c_str(), kUsage); }

// Pairs each mover with its CSV name. The order built here is the row order within a tick, 74 rows
// in all (3 + 36 + 1 + 3 + 5 + 2 + 24). The pointers are borrowed, so the list is used only while
// the editor is open.
std::vector<std::pair<std::string, TQControlMover*>> named(const TQUniClientEditorMovers& m) {
    std::vector<std::pair<std::string, TQControlMover*>> out = {
        {"flightHint", m.flightHint}, {"flightView", m.flightView}, {"flightButton", m.flightButton}};
    // Names count from 1 while the arrays count from 0: slotSources[0] is printed as slotSource1.
    for (int i = 0; i < 12; ++i)
        out.emplace_back("slotSource" + std::to_string(i + 1), m.slotSources[i]);
    for (int i = 0; i < 12; ++i)
        out.emplace_back("slotSwitch" + std::to_string(i + 1), m.slotSwitches[i]);
    for (int i = 0; i < 12; ++i)
        out.emplace_back("slotAmount" + std::to_string(i + 1), m.slotAmounts[i]);
    out.emplace_back("randomAssign", m.randomAssign);
    const char* slide1[3] = {"slide1.modSources", "slide1.fx", "slide1.footer"};
    for (int i = 0; i < 3; ++i)
        out.emplace_back(slide1[i], m.slide1[i]);
    const char* slide2[5] = {"slide2.readouts", "slide2.orbiterPage", "slide2.grainPage", "slide2.grainImages",
                             "slide2.overlay"};
    for (int i = 0; i < 5; ++i)
        out.emplace_back(slide2[i], m.slide2[i]);
    out.emplace_back("modulationPage", m.modulationPage);
    out.emplace_back("settings", m.settings);
    for (int i = 0; i < 12; ++i)
        out.emplace_back("moonLabel" + std::to_string(i + 1), m.moonLabels[i]);
    for (int i = 0; i < 12; ++i)
        out.emplace_back("moonValue" + std::to_string(i + 1), m.moonValues[i]);
    return out;
}

}  // namespace

// Parses the options, installs the clock, opens the editor, then changes state, refreshes and
// prints once per tick. A failed open gives exit status 1.
int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    long ticks = 40, tickMs = 30;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Checked before the branches that read argv[++i], so neither of them steps past the last
        // argument.
        if ((a == "--ticks" || a == "--tick-ms") && i + 1 >= argc) {
            return usageError(a + " needs a value");
        } else if (a == "--ticks") {
            if (!toolcli::parseLong(argv[++i], 0, 100000, ticks))
                return usageError("--ticks takes a whole number from 0 to 100000");
        } else if (a == "--tick-ms") {
            if (!toolcli::parseLong(argv[++i], 1, 1000000, tickMs))
                return usageError("--tick-ms takes a whole number from 1 to 1000000");
        } else if (toolcli::isOption(argv[i])) {
            return usageError("unknown option " + a);
        } else {
            return usageError("unexpected argument '" + a + "'");
        }
    }

    // The clock is installed before the engine exists, so construction and opening already run on
    // it. It is declared outside the block below and therefore outlives the engine.
    platform::runloop::ManualClock clock(0);
    platform::runloop::setClock(&clock);
    TQLIB::setApplicationName("Morvelin");
    int rc = 0;
    {
        auto engine = std::make_unique<TQUniClient>(silentHost, 1, false);
        TQUniClientEditor* editor = engine->uniEditor;
        if (!editor || !editor->open(nullptr, nullptr)) {
            std::fprintf(stderr, "mvl-refresh: the editor did not open\n");
            rc = 1;
        } else {
            // Taken after open() succeeded and not used again after close().
            const auto movers = named(TQUniClientEditor::refreshMovers(*engine));
            // Lines up the script's starting state before the first refresh, so tick 0 already
            // shows it.
            engine->harvesterMode = 1.0f;
            engine->state.modMatrix.modPageState.data[0] = 0.0f;
            engine->commands.panelBToggle.cell = 0.0f;
            engine->settingsPanelShown = 0.0f;
            std::printf("tick,ms,elapsed,slide1,slide2,mover,x,y,visibility\n");
            // The upper bound is included: 40 ticks print ticks 0 to 40, which is 41 refreshes and
            // 41 x 74 = 3034 rows under the header.
            for (long t = 0; t <= ticks; ++t) {
                // Tick 0 is refreshed at 0 ms. With the default step, tick 5 falls at 150 ms and
                // tick 40 at 1200 ms.
                if (t > 0)
                    clock.skip(tickMs);
                // The scripted changes come after the clock step and before idle(), so the refresh
                // of the same tick sees them. A run with fewer ticks leaves out the later changes.
                if (t == 5)
                    engine->state.modMatrix.modPageState.data[0] = 1.0f - engine->state.modMatrix.modPageState.data[0];
                if (t == 10)
                    engine->commands.panelBToggle.cell = 1.0f - engine->commands.panelBToggle.cell;
                if (t == 20)
                    engine->settingsPanelShown = 1.0f;
                if (t == 30)
                    engine->harvesterMode = 0.0f;
                // The refresh must run before the cells and movers are read, or each row would
                // show the previous tick.
                editor->idle();
                const TQEditorRefreshCells& c = engine->refreshCells;
                for (const auto& [name, m] : movers)
                    std::printf("%ld,%lld,%.9g,%.9g,%.9g,%s,%.9g,%.9g,%.9g\n", t, (long long)clock.nowMs(),
                                engine->editorMs, c.slide1.position, c.slide2.position, name.c_str(), m->x, m->y,
                                m->visibility);
            }
            editor->close();
        }
    }
    // The engine is destroyed at the end of the block above, so the clock is taken out only after
    // its last possible use there.
    platform::runloop::setClock(nullptr);
    return rc;
}
