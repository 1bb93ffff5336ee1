// Sets a scripted engine state, runs the editor refresh's page displays and animated
// decorations once on it and prints, as CSV, the GUI-state cells each formula row writes (the
// first N entries of every array).
//
// The script: trigger markers 0, 4 x 168 and 7.9 at ring places 0..2; an overview point of 1.5
// at column 0 and the write position at column 3; slot 0 unassigned, slot 1 destination 1 and
// slot 2 destination 5 in every row, destination 5 selected; flight points 0..11 at
// (100 + 10 i, 50 + i) with a path of length 3 and "midiread" off; sequencer B ending at
// step 7 on step 2; detector band 3 selected; the animation on at time 385.7, scene counter 7.5
// and scene time 2650.
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditorRefreshPages.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "Platform/cli/ToolCli.h"

namespace {

// Answers every call of the engine to its host with 0, so the engine can be built without one.
// main reads the options, builds the engine and lets script write the inputs straight into its
// feed, state and command cells. The refresh functions then turn these inputs into the cells of
// e.state.gui, and put, scalar and poly print those as rows of one CSV. script has to come before
// the inputs are gathered, and all three refresh calls before the first row is printed.
VstIntPtr silentHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

const char* const kUsage =
    "usage: mvl-gui-cells [--entries N]\n"
    "  CSV of the GUI-state cells after one refresh of a scripted state: table,cell,index,value\n"
    "  (the first N entries of each array, default 4)\n";

int usageError(const std::string& why) { return toolcli::usageError("mvl-gui-cells", why.c_str(), kUsage); }

// Set while the options are read and used by put as a limit for each array. It only cuts: an array
// with fewer values prints just those it has.
long entries = 4;

// Prints the smaller of count and entries, so the 16 values of sequencerB give rows 0 to 3 at the
// default of 4. Nine digits are enough to read the same float back.
void put(const char* table, const char* cell, const float* values, long count) {
    for (long i = 0; i < count && i < entries; ++i)
        std::printf("%s,%s,%ld,%.9g\n", table, cell, i, values[i]);
}

// Treats its own parameter as an array of one, so the value gets index 0 and appears at any
// setting of entries, which is at least 1.
void scalar(const char* table, const char* cell, float value) { put(table, cell, &value, 1); }

// N is deduced from the type of v, so a call cannot pass a length that differs from the arrays.
// The strings in cells both choose the member and go into the CSV as the cell name.
template <int N>
void poly(const char* table, const TQPolyCells<N>& v, std::initializer_list<const char*> cells) {
    for (const char* c : cells) {
        // A std::string makes the comparisons below look at the text; with the bare pointers they
        // would compare addresses.
        const std::string n = c;
        // blue is the end of the chain and has no test, so a name not listed here would print
        // blue's values. A member added to TQPolyCells needs its own test before a call can name
        // it.
        const float* a = n == "x"         ? v.x
                         : n == "y"       ? v.y
                         : n == "width"   ? v.width
                         : n == "height"  ? v.height
                         : n == "alpha"   ? v.alpha
                         : n == "spriteX" ? v.spriteX
                         : n == "spriteY" ? v.spriteY
                         : n == "red"     ? v.red
                         : n == "green"   ? v.green
                                          : v.blue;
        put(table, c, a, N);
    }
}

// Writes only the inputs the scenario needs; everything else keeps the value construction gave it.
// That includes marker 0, which has no line here.
void script(TQUniClient& e) {
    e.feed.transientMarkers[1] = 4.0f * 168.0f;
    e.feed.transientMarkers[2] = 7.9f;
    e.feed.levelStrip[0] = 1.5f;
    e.feed.sweep = 3.0f;
    TQModMatrixBlock& mm = e.state.modMatrix;
    // The three rows get the same values, so a difference between their printed icons comes from
    // the refresh and not from the input.
    for (auto* row : {mm.modassign1.data, mm.modassign2.data, mm.modassign3.data}) {
        row[0] = 0.0f;
        row[1] = 1.0f;
        row[2] = 5.0f;
    }
    // Equals the 5 in slot 2, so in each row that slot is the one pointing at the selected
    // destination.
    mm.assign.data[0] = 5.0f;
    // The points run from (100, 50) to (210, 61), with no x or y used twice, so each printed
    // handle can be traced to its point.
    for (int i = 0; i < 12; ++i) {
        e.state.flight.x.data[i] = 100.0f + 10.0f * static_cast<float>(i);
        e.state.flight.y.data[i] = 50.0f + static_cast<float>(i);
    }
    e.state.flight.path.data[0] = 3.0f;
    e.recordFor(kParamMidiRead)->value = 0.0f;
    e.state.sequencers.valueEndBar.data[0] = 7.0f;
    e.sequencer.valueStep = 2.0f;
    e.detector.bandShown = 3.0f;
    e.commandCells[kCmdPanelSwitch].step = 1;
    e.commandCells[kCmdPanelSwitch].stepped = 1.0f;
    // The order is scene counter, scene time, animation time.
    e.commands.timers[0] = 7.5f;
    e.commands.timers[1] = 2650.0f;
    e.commands.timers[2] = 385.7f;
}

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--entries") {
            if (i + 1 >= argc)
                return usageError("--entries needs a value");
            // parseLong puts the number directly into entries, and ++i steps over the value so the
            // loop does not meet it as an argument.
            if (!toolcli::parseLong(argv[++i], 1, 1000, entries))
                return usageError("--entries takes a whole number from 1 to 1000");
        } else if (toolcli::isOption(argv[i])) {
            return usageError("unknown option " + a);
        } else {
            return usageError("unexpected argument '" + a + "'");
        }
    }
    TQLIB::setApplicationName("Morvelin");
    auto engine = std::make_unique<TQUniClient>(silentHost, 1, false);
    TQUniClient& e = *engine;
    script(e);
    // Gathered once, after script has run, and passed to both page calls below.
    const TQPageDisplayInputs in = tqPageDisplayInputs(e);
    // A reference, so the rows printed later are the very cells the refresh calls write.
    TQUniClientGuiState& g = e.state.gui;
    tqRefreshPageScalars(in, g);
    tqRefreshDecorations(tqDecorationInputs(e), g);
    tqRefreshPageReadouts(in, g);

    std::printf("table,cell,index,value\n");
    poly("triggerMarkersA", g.triggerMarkersA, {"x", "width"});
    poly("overviewColumns", g.overviewColumns, {"y", "height", "red"});
    poly("sourceIcons", g.sourceIcons, {"width", "spriteY"});
    poly("destinationIcons1", g.destinationIcons1, {"height", "spriteY"});
    poly("slotLevels", g.slotLevels, {"y", "height", "spriteY"});
    // The rows are printed as highlightedIcons1 to highlightedIcons3. The temporary string lives
    // until the whole statement ends, so the pointer from c_str() holds throughout the call.
    for (int r = 0; r < 3; ++r)
        poly(("highlightedIcons" + std::to_string(r + 1)).c_str(), g.highlightedIcons[r], {"height", "spriteY"});
    poly("flightHandles", g.flightHandles, {"x", "y", "height"});
    poly("flightPath", g.flightPath, {"x", "y", "width", "height"});
    put("sequencerB", "level", g.stepLevelsB, 16);
    poly("stepBarsB", g.stepBarsB, {"red", "green", "blue"});
    poly("stepFadersB", g.stepFadersB, {"alpha", "spriteY"});
    poly("detectorBands", g.detectorBands, {"height", "alpha"});
    put("window", "fade", g.windowFade, TQUniClientGuiState::kWindowColumns);
    scalar("sprites", "g", g.spriteFrame);
    scalar("sprites", "minusG", g.spriteFrameNegated[0]);
    scalar("sprites", "391-g", g.unreadFrameOffset);
    scalar("sprites", "385-g", g.grainWrapX);
    scalar("scene", "number", g.sceneNumber);
    scalar("scene", "index", g.sceneIndex);
    // Has seven values, so the default of 4 shows only the first part; --entries 7 or more prints
    // them all.
    put("morph", "a b r c d w v", g.morph, 7);
    poly("dotField", g.dotField, {"x", "y", "width", "height", "spriteY"});
    poly("cloud", g.cloud, {"x", "y", "height", "alpha"});
    return 0;
}
