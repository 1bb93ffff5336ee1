#pragma once
// The engine's parameter vocabulary: the 168 value parameters and 32 array parameters in
// registration (declaration) order, the command identifiers without an object, and the default
// moon positions. This is data only; the engine builds its parameter objects from it.
#include <cstddef>
#include <span>

#include "Plugin/params/TQParamIds.h"

enum class TQParamKind : unsigned char {
    Level,   // continuous value
    Switch,  // carries the switch flag; on from 0.5
    Choice,  // one of `steps` steps
    Index,   // an integer index stored as a float
    Array,   // an array parameter of N floats with an owner
};

enum class TQParamFeature : unsigned char { Output, Sequencing, Motion, Grains, Effects, Options, Editor };

// The state block that holds an array parameter's group {array, object, owner}.
enum class TQArrayBlock : unsigned char { Recorder, Sequencers, Orbit, Flight, ModulationMatrix, DisplayXY };

// Note bits of a value parameter.
enum : unsigned {
    kTQParamHost = 1u << 0,      // entry of the host parameter table (0 to 88)
    kTQParamNoUndo = 1u << 1,    // host parameter not registered for single-value undo
    kTQParamRandom = 1u << 2,    // randomise range 1
    kTQParamReset = 1u << 3,     // member of the reset-on-load list (resetValue)
    kTQParamIsolate = 1u << 4,   // keeps its value on a layer-0 load while its isolate value is set
    kTQParamSettings = 1u << 5,  // settings-backed (settingIndex); its default comes from the settings
};

struct TQValueParamRow {
    int index;
    int snapId;        // -1: not stored in presets
    const char* name;  // exact, trailing blanks included
    TQParamKind kind;
    int steps;  // choices of a Choice (2 for a Switch), 0 otherwise
    float defaultValue;
    TQParamFeature feature;
    unsigned notes;
    float resetValue;  // with kTQParamReset
    int settingIndex;  // with kTQParamSettings: 0 "ignorePrgChange", 1 "CC Map Recall isolate"; else -1
};

struct TQArrayParamRow {
    int snapId;
    const char* name;
    int count;            // N: 1, 12 or 16
    float fill;           // default of every element when values is null
    const float* values;  // N default values, or null
    TQParamFeature feature;
    TQArrayBlock block;

    float defaultAt(int i) const { return values ? values[i] : fill; }
};

constexpr int kTQHostParamCount = 89;
constexpr int kTQValueParamCount = 168;
constexpr int kTQArrayParamCount = 32;
constexpr int kTQParamObjectCount = kTQValueParamCount + kTQArrayParamCount;
constexpr int kTQHighestParamIndex = 523;
constexpr int kTQMoonPointCount = 16;

// Registration order; the array parameters follow all value parameters.
std::span<const TQValueParamRow> tqValueParams();
std::span<const TQArrayParamRow> tqArrayParams();

// The value parameter with that identifier, or null (array parameters have none).
const TQValueParamRow* tqFindValueParam(int index);
// Position of the value parameter in registration order (0-based), or -1.
int tqValueParamOrder(int index);
// The parameter (value or array) with that snapshot identifier, or null. -1 finds nothing.
const TQValueParamRow* tqFindValueParamBySnap(int snapId);
const TQArrayParamRow* tqFindArrayParamBySnap(int snapId);

// The range a value parameter's stored value keeps: 0..1 for a level, a switch and a choice; for
// an index, 0 to the last entry of the menu it selects.
struct TQParamRange {
    float low;
    float high;
};
TQParamRange tqValueParamRange(const TQValueParamRow& row);
// A stored value made safe for the engine: one that is not a finite number gives the row's
// default, one outside the row's range is clamped to it.
float tqSanitizedValue(const TQValueParamRow& row, float v);

// Identifiers that setParameter handles without a parameter object.
struct TQCommandRange {
    int first;
    int last;  // inclusive
    TQParamFeature group;
    bool remembered;  // keeps its last value; the sample-rate set-up sends it again
};
std::span<const TQCommandRange> tqCommandRanges();
const TQCommandRange* tqFindCommand(int id);

// Default contents of the two 16-point moon position arrays ("x" snapshot 6, "y" snapshot 7).
extern const float kDefaultMoonX[kTQMoonPointCount];
extern const float kDefaultMoonY[kTQMoonPointCount];

const char* tqParamKindName(TQParamKind kind);
const char* tqParamFeatureName(TQParamFeature feature);
const char* tqArrayBlockName(TQArrayBlock block);
