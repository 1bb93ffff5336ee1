#pragma once
// How setParameter treats each handled identifier: the section whose setter runs its case, the
// record that holds its value, and its place among the identifiers the sample-rate set-up sends
// again. One row per handled identifier; isHandled, the state's cell lookup, the re-apply order
// and the dispatch are all read from these rows.
#include <span>

#include "Plugin/params/TQParamIds.h"

struct TQParamRecord;
struct TQUniClientState;

// The setter that runs an identifier's case.
enum class TQParamSection : unsigned char {
    Plain,     // stores the value; the audio path reads it
    Settings,  // settings panel and editor-only switches (TQUniClientSetParameter.cpp)
    Recorder,
    Output,
    Detector,
    Clock,
    EnvLfo,
    Sequencer,         // sequencer switches with a parameter object
    SequencerCommand,  // sequencer buttons and value-row commands
    ModPanel,
    Header,
    Mouse,  // the editor's mouse areas of the modulation and sequencer pages
    Matrix,
    Orbiter,
    Flight,
    Moon,
    MainKnobs,
    Filter,
    Reverb,
    Delay,
    EditorFeed,
};

struct TQParamHandling {
    int id;
    TQParamSection section;
    // Position (1-based) in the order the sample-rate set-up sends the stored values again; 0 for
    // an identifier that acts only when it is sent.
    int reapplyOrder;
    // The parameter object's value record inside the state; null for a command, whose value
    // lives in the engine's command cells.
    TQParamRecord* (*record)(TQUniClientState&);
};

constexpr int kTQHandledParamCount = 255;
constexpr int kTQReapplyCount = 195;

// All rows, by identifier.
std::span<const TQParamHandling> tqParamHandlings();
// The row of an identifier, or null when setParameter does not handle it (any identifier outside
// 0..523 included).
const TQParamHandling* tqParamHandling(int id);
// The identifiers the set-up sends again, in their order.
std::span<const int> tqReapplyIds();
const char* tqParamSectionName(TQParamSection section);
