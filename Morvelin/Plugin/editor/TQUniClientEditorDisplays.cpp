// The editor's displays, and the touch cells of the name/value displays.
//
// Every display reads one engine cell on each refresh: a strip shows a frame of its picture, a
// name/value display shows its name, or its value while the touch cell of its knob is 1.0, a name
// shows a fixed text, a readout prints its value, and an entry list shows the entry the cell's
// integer part selects. None of them takes the mouse.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorDisplayTable.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "gui/TQDisplay.h"
#include "gui/TQFrame.h"
#include "gui/TQKnob.h"
#include "vstgui/CParamDisplay.h"
#include "vstgui/CBitmap.h"

using tqdisplays::Cell;
using tqdisplays::Conv;
using tqdisplays::Kind;
using tqdisplays::Row;
using VSTGUI::CRect;
using VSTGUI::kConverterTextSize;

// ---- value converters ---------------------------------------------------------------------------

namespace {

// Per-cent with three significant places: 5.00 %, 50.0 %, 100 %.
void percentText(float v, char* text, const char* const formats[3]) {
    // The sign is kept in x and dropped in a, so a negative value gets the same number of decimals
    // as its positive twin: -0.05 gives -5.00 and 0.5 gives 50.0. The format is picked before
    // rounding, so 0.09999 (x about 9.999) still takes the two-decimal format and prints 10.00.
    const float x = v * 100.0f;
    const float a = std::fabs(x);
    const char* format = a < 10.0f ? formats[0] : a < 100.0f ? formats[1] : formats[2];
    std::snprintf(text, kConverterTextSize, format, double(x));
}

}  // namespace

// Each format ends in a doubled percent sign, which snprintf prints as one. The table's order must
// stay below 10, below 100, the rest, because percentText picks by position.
void tqdisplays::convertPercent3Dig(float v, char* text) {
    static const char* const formats[3] = {"%1.2f %%", "%2.1f %%", "%3.0f %%"};
    percentText(v, text, formats);
}

// Same rounding and thresholds as convertPercent3Dig, but without the space before the sign, which
// saves one character of width.
void tqdisplays::convertPercent3DigNarrow(float v, char* text) {
    static const char* const formats[3] = {"%1.2f%%", "%2.1f%%", "%3.0f%%"};
    percentText(v, text, formats);
}

void tqdisplays::convert_100to100Percent3Dig(float v, char* text) {
    // Both ends are fixed texts and also catch values outside 0..1. Without them the one-decimal
    // format below would print the ends as -100.0 and 100.0, two characters longer.
    if (double(v) < 0.0001) {
        std::snprintf(text, kConverterTextSize, "-100 %%");
        return;
    }
    if (double(v) > 0.99999) {
        std::snprintf(text, kConverterTextSize, "100 %%");
        return;
    }
    const float x = v * 200.0f - 100.0f;
    std::snprintf(text, kConverterTextSize, std::fabs(x) < 10.0f ? "%1.2f %%" : "%2.1f %%", double(x));
}

void tqdisplays::convert_ValuePure3DigOpt(float v, char* text) {
    const float a = std::fabs(v);
    std::snprintf(text, kConverterTextSize, a >= 100.0f ? "%.0f" : a >= 10.0f ? "%2.1f" : "%1.2f", double(v));
    char* point = std::strchr(text, '.');
    // A text without a point must leave here: from 100 upwards the zeros belong to the integer,
    // and trimming them would turn 100 into 1.
    if (!point)
        return;
    std::size_t end = std::strlen(text);
    // The bound stops the trimming just behind the point, so zeros in front of it are never
    // reached.
    while (end > std::size_t(point - text) + 1 && text[end - 1] == '0')
        text[--end] = '\0';
    // Nothing is left behind the point, so the point itself goes too: 3.00 has become "3." and now
    // becomes 3.
    if (end == std::size_t(point - text) + 1)
        *point = '\0';
}

// The input is in milliseconds; from 1000 it is shown in seconds, with two decimals below ten
// seconds and one from there on: 250 gives 250 ms, 1500 gives 1.50 s, 12000 gives 12.0 s. Values
// below 100 are padded with spaces to three places.
void tqdisplays::convertMS(float v, char* text) {
    if (v < 1000.0f)
        std::snprintf(text, kConverterTextSize, "%3.0f ms", double(v));
    else if (v < 10000.0f)
        std::snprintf(text, kConverterTextSize, "%2.2f s", double(v * 0.001f));
    else
        std::snprintf(text, kConverterTextSize, "%2.1f s", double(v * 0.001f));
}

// ---- cells --------------------------------------------------------------------------------------

namespace {

// Null when the engine has no record for the id; cellOf passes that on, and buildDisplays stores
// it as a display without a source.
float* stepOf(TQUniClient& e, int id) {
    TQParamRecord* r = e.recordFor(id);
    return r ? r->stepped.cell() : nullptr;
}

float* valueOf(TQUniClient& e, int id) {
    TQParamRecord* r = e.recordFor(id);
    return r ? r->value.cell() : nullptr;
}

// N comes from the array's own type, so the bound follows the declaration if an array is resized.
// The sign is tested before the cast, since a negative index would become a huge unsigned number.
template <std::size_t N>
float* at(float (&cells)[N], int i) {
    return i >= 0 && std::size_t(i) < N ? &cells[i] : nullptr;
}

}  // namespace

// Returns addresses inside the engine, not copies, so a display follows later changes by itself.
// The engine must therefore outlive every display that holds such a pointer.
const float* tqdisplays::cellOf(TQUniClient& e, Cell cell, int arg) {
    TQUniClientDisplayCells& d = e.displayCells;
    TQUniClientGuiState& g = e.state.gui;
    switch (cell) {
    case Cell::None: return nullptr;
    case Cell::Value: return valueOf(e, arg);
    case Cell::Step: return stepOf(e, arg);
    case Cell::SlotSource: return at(g.sourceReadouts, arg);
    case Cell::OrbitMeter: return at(e.orbiter.proximityDisplay, arg);
    case Cell::Radius: return &e.orbiter.radiusEditor;
    case Cell::FlightSpeed: return &e.flightPath.selectedSpeed;
    case Cell::FlightPoint: return &e.flightPath.selectPlusOne;
    // The argument is used as the index without subtracting one, so lamps 1..3 are elements 1..3
    // of the array.
    case Cell::AssignLamp: return at(e.matrix.lamps, arg);
    case Cell::AttackMs: return &e.envLfo.attackMs;
    case Cell::HoldMs: return &e.envLfo.holdMs;
    case Cell::DecayMs: return &e.envLfo.decayMs;
    case Cell::HoldDivision: return &e.rate.detectorHoldDivisor;
    case Cell::RecordLamp: return &e.rec.led;
    case Cell::Page: return &e.harvesterMode;
    case Cell::FxMeter: return at(e.feed.meterDisplay, arg);
    // The same float as FxMeter with argument 0.
    case Cell::DryWetMeter: return &e.feed.meterDisplay[0];
    case Cell::OrbitValue: return at(e.orbiter.percentDisplay, arg);
    case Cell::AssignPageLamp: return &e.commands.randomAssignToggle.cell;
    case Cell::RateReadout: return &g.rateReadout;
    case Cell::StepLength: return at(g.stepReadoutsC, arg);
    case Cell::SequencerReadout: return &d.sequencerReadout;
    case Cell::SequencerValueTag: return &e.sequencer.editValue;
    case Cell::ReverbSize: return &e.reverbFx.sizeClamped;
    case Cell::Resonance: return &e.filterFx.resoRoot;
    case Cell::DelayRate: return &e.rate.delayBeats;
    case Cell::PageComplement: return &g.invertedPage;
    case Cell::GrainReadout: return &e.pitch.displayPitch;
    case Cell::Density: return &g.periodReadouts[0];
    case Cell::GrainSize: return &g.periodReadouts[1];
    case Cell::SpeedReadout: return &e.start.speed;
    case Cell::LastNote: return &e.notes.heldNote;
    case Cell::Velocity: return &g.velocityReadout;
    case Cell::Diagnostic: return at(d.diagnostics, arg);
    }
    // Reached by a Cell value that has no case above; a new enumerator reads nothing until it gets
    // one.
    return nullptr;
}

// ---- set-up -------------------------------------------------------------------------------------

namespace {

using Converter = void (*)(float, char*);

// Null stands for no converter: buildDisplays then skips setstrconvert and the display keeps what
// it had.
Converter converterOf(Conv conv) {
    switch (conv) {
    case Conv::Percent: return tqdisplays::convertPercent3Dig;
    case Conv::PercentNarrow: return tqdisplays::convertPercent3DigNarrow;
    case Conv::Bipolar: return tqdisplays::convert_100to100Percent3Dig;
    case Conv::Pure: return tqdisplays::convert_ValuePure3DigOpt;
    case Conv::Ms: return tqdisplays::convertMS;
    case Conv::None: break;
    }
    return nullptr;
}

// Entry colours of the modulation slots' source lists, by slot 0..11, as palette numbers.
constexpr int kSlotColours[12] = {4, 4, 5, 5, 5, 5, 5, 6, 7, 7, 8, 8};
// The position is the meaning: the list shows the entry numbered by the cell's integer part, so 5
// shows SEQ. Reordering these texts would mislabel the sources.
constexpr const char* kSourceEntries[8] = {" ", "RND +", "RND +/-", "ENV", "LFO", "SEQ", "Harvest", "Key"};
constexpr int kGrey = 2;
constexpr int kDryWetModeList = 101;  // the entry list of the dry/wet mode

}  // namespace

// Turns each table row into one display and hands it to the frame or to a container's queue. Touch
// cells are only noted here, as pairs of display and parameter; wireTouchCells resolves them and
// has to run afterwards.
void TQUniClientEditor::buildDisplays(TQEditorBuild& build) {
    pendingTouchCells.clear();
    // Creation in ascending tag order.
    std::array<const Row*, tqdisplays::kRows> order{};
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = &tqdisplays::kRowsTable[i];
    // Only pointers are sorted, as the table is const. The stable sort keeps table order among
    // rows with equal tags.
    std::stable_sort(order.begin(), order.end(), [](const Row* a, const Row* b) { return a->tag < b->tag; });

    for (const Row* row : order) {
        const CRect rect{row->rect.left, row->rect.top, row->rect.right, row->rect.bottom};
        // 1. Readouts and name/value displays show their value; the others do not.
        const bool showsValue = row->kind == Kind::NameValue || row->kind == Kind::Readout;
        TQDisplay* display = showsValue ? new TQDisplay(rect, this, row->tag, tqFrame)
                                        : new TQDisplay(rect, this, row->tag, tqFrame, nullptr, false);

        // 2. Picture, value source, range, index mode, number format.
        if (row->kind == Kind::Strip)
            display->stripBitmap = getBmp(row->bitmap);
        // With a null cell the display's range is left as constructed; a real cell is read against
        // a maximum of 1.
        display->externalValue = tqdisplays::cellOf(*engine, row->cell, row->cellArg);
        if (display->externalValue)
            display->externalMax = 1.0f;
        // Direct index takes the cell's integer part as the entry or frame number. Other strips
        // scale it: with 12 frames a cell of 0.5 gives trunc(11 x 0.5), frame 5.
        display->directIndex = row->kind == Kind::EntryList || (row->kind == Kind::Strip && row->indexMode);
        // Width and precision go together: a width of -1 means the row's precision is ignored as
        // well.
        if (row->width >= 0) {
            display->width = row->width;
            display->precision = row->precision;
        }

        // 3. Converter, 4. no mouse.
        if (Converter convert = converterOf(row->conv))
            display->setstrconvert(convert);
        display->setMouseEnabled(false);

        // 5. Strip frames; font, size, colour and spacing; the entry list.
        if (row->kind == Kind::Strip) {
            display->frameHeight = row->frameStep;
            display->frameCount = row->frames;
        } else {
            display->font = getFont(row->font);
            display->fontSize = row->fontSize;
            display->fontColor = build.colour(row->colour);
            display->fontSpace = 0.0f;
        }
        if (row->kind == Kind::EntryList) {
            TQMultipleColoredText& list = display->coloredText;
            list.font = getFont(row->font);
            list.xOffset = 0;
            list.yOffset = 0;
            list.fontSize = 20;
            list.alignment = 1;
            // Any entry list other than this tag is treated as a modulation slot's source list,
            // with cellArg as its slot number.
            if (row->tag == kDryWetModeList) {
                list.addEntry("Dry / Wet", build.colour(kGrey));
                list.addEntry("Dry Level", build.colour(kGrey));
            } else {
                const int slot = row->cellArg;
                // All eight entries of a list share the slot's colour. The clamp keeps the lookup
                // inside the twelve colours: a slot of 14 would take the last one, palette number
                // 8.
                for (const char* entry : kSourceEntries)
                    list.addEntry(entry, build.colour(kSlotColours[std::clamp(slot, 0, 11)]));
            }
        }

        // 6. Name, prefix, insets, background.
        if (row->name)
            display->setstr(row->name);
        if (row->prefix)
            display->prefix = row->prefix;
        display->marginLeft = row->insetLeft;
        if (row->background)
            display->setBackground(getBmp(row->background));

        // 7. Alignment, 8. the common set-up and the layer lists.
        display->alignment = row->centred ? 1 : 0;
        commonSetup(display);
        if (row->container == 0)
            addToFrameNow(display);
        else
            queue(build, display, row->container, 1);
        // The raw display pointer is kept until wireTouchCells runs, so the display must not be
        // deleted in between.
        if (row->touch >= 0)
            pendingTouchCells.push_back({display, row->touch});
    }
}

// Needs the knobs to be in the frame's control list already; a knob added later is not found, and
// its display gets the engine's cell instead.
void TQUniClientEditor::wireTouchCells(TQEditorBuild&) {
    for (const auto& [display, parameter] : pendingTouchCells) {
        // The cell the knob of that parameter raises; without such a knob, the float after the
        // parameter's value cell, where the engine keeps its knob's touch.
        float* cell = nullptr;
        // Several controls can carry the same tag, such as a display and its knob. The cast passes
        // over those that are not knobs, and the first knob with a touch cell wins.
        if (tqFrame)
            for (TQControl* control : tqFrame->controls)
                if (control && control->getTag() == parameter)
                    if (auto* knob = dynamic_cast<TQKnob*>(control); knob && knob->touchCell) {
                        cell = knob->touchCell;
                        break;
                    }
        // If the parameter has no record either, the cell stays null and is stored as such.
        if (!cell)
            if (TQParamRecord* record = engine->recordFor(parameter))
                cell = record->stepped.cell();
        display->modeValue = cell;
        // -1 equals neither a raised touch cell at 1.0 nor one at 0.0, so the remembered state
        // matches neither at the start.
        display->lastModeValue = -1.0f;
    }
    // Each pair is used once; a second call without a new buildDisplays changes nothing.
    pendingTouchCells.clear();
}
