/*
 * Holds the constant tables that describe value parameters, array parameters and command ranges,
 * and answers lookups on them by identifier or snapshot id. Value lookups by identifier go through
 * tqValueParamOrder, whose scan yields a row position. A float to be checked goes to
 * tqSanitizedValue, which asks tqValueParamRange for the limits; index parameters take theirs from
 * a second table of last menu entries, so the two tables must change together. No set-up call is
 * needed, and the find functions return pointers into the tables, or null when nothing matches.
 */
#include "Plugin/params/TQParameterTable.h"

#include <cmath>

namespace {
using K = TQParamKind;
using F = TQParamFeature;
using B = TQArrayBlock;

// index, snapshot id, name, kind, steps, default, feature, notes, reset value, settings index
// clang-format off
const TQValueParamRow kValueParams[kTQValueParamCount] = {
    {kParamBufferSize,         1, "Buffer Size",       K::Choice,   6, 1.0f,        F::Output,     kTQParamHost, 0.0f, -1},
    {kParamFxLevel,            3, "FX Level",          K::Level,    0, 0.7f,        F::Output,     kTQParamHost, 0.0f, -1},
    {kParamGrainPan,           4, "Grain Pan",         K::Level,    0, 0.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamDWEnvDelay,        92, "DW Env Delay",      K::Level,    0, 0.3899f,     F::Output,     kTQParamHost, 0.0f, -1},
    {kParamDWEnvTime,        115, "DW Env Time",       K::Level,    0, 1.0f,        F::Output,     kTQParamHost, 0.0f, -1},
    {kParamDryWet,           104, "Dry Wet",           K::Level,    0, 1.0f,        F::Output,     kTQParamHost | kTQParamIsolate, 0.0f, -1},
    {kParamMoonSpeed,         19, "Moon Speed",        K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHarvX,             -1, "Harv X",            K::Level,    0, 0.574f,      F::Motion,     kTQParamHost | kTQParamNoUndo, 0.0f, -1},
    {kParamHarvY,             -1, "Harv Y",            K::Level,    0, 0.428f,      F::Motion,     kTQParamHost | kTQParamNoUndo, 0.0f, -1},
    {kParamRadius,            20, "Radius",            K::Level,    0, 0.5f,        F::Motion,     0, 0.0f, -1},
    {kParamModAmount1,       157, "Mod Amount 1",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModAmount2,       158, "Mod Amount 2",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModAmount3,       159, "Mod Amount 3",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModAmount4,       160, "Mod Amount 4",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModAmount5,       161, "Mod Amount 5",      K::Level,    0, 1.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModAmount6,       162, "Mod Amount 6",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModAmount7,       163, "Mod Amount 7",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModAmount8,       164, "Mod Amount 8",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModAmount9,       165, "Mod Amount 9",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModAmount10,      166, "Mod Amount 10",     K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModAmount11,      167, "Mod Amount 11",     K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModAmount12,      168, "Mod Amount 12",     K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHostClkDiv1,       30, "HostClkDiv",        K::Choice,  12, 0.45f,       F::Sequencing, 0, 0.0f, -1},
    {kParamHostClkDiv2,       32, "HostClkDiv",        K::Choice,  12, 0.45f,       F::Sequencing, 0, 0.0f, -1},
    {kParamHostClkDiv3,       34, "HostClkDiv",        K::Choice,  12, 0.45f,       F::Sequencing, 0, 0.0f, -1},
    {kParamHold,              36, "Hold",              K::Level,    0, 0.5f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    {kParamDecay,             37, "Decay",             K::Level,    0, 1.0f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    {kParamAttack,            38, "Attack",            K::Level,    0, 0.5f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    {kParamRate,              39, "Rate",              K::Level,    0, 0.5f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    {kParamRandomizeClock,    41, "Randomize Clock",   K::Level,    0, 1.0f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    {kParamTrigSeqClock,      44, "Trig Seq Clock",    K::Choice,  12, 1.0f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    {kParamModSeqClock,       52, "Mod Seq Clock",     K::Choice,  12, 1.0f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    {kParamAssign,            56, "Assign",            K::Level,    0, 0.495f,      F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamDensity,           57, "Density",           K::Level,    0, 1.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamDMode,             58, "DMode",             K::Choice,   3, 0.995f,      F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamGrainSize,         59, "Grain Size",        K::Level,    0, 0.4349f,     F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamJitter,            61, "Jitter",            K::Level,    0, 0.5f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamSpeed,             62, "Speed",             K::Level,    0, 0.5f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamPitch,             63, "Pitch",             K::Level,    0, 0.5f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamModTime,           64, "Mod Time",          K::Level,    0, 0.5f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamFilterMod,         65, "Filter Mod",        K::Level,    0, 0.5f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamReverb,            66, "Reverb",            K::Level,    0, 1.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamDelay,             67, "Delay",             K::Level,    0, 1.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamPosition,          60, "Position",          K::Level,    0, 0.4098f,     F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamModMix,           124, "Mod Mix",           K::Level,    0, 1.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamTrDetSens,         87, "TrDet Sens",        K::Level,    0, 0.5f,        F::Output,     kTQParamHost, 0.0f, -1},
    {kParamTrDetHold,         88, "TrDet Hold",        K::Level,    0, 0.0f,        F::Output,     kTQParamHost, 0.0f, -1},
    {kParamRecTrigDivide,     91, "Rec Trig Divide  ", K::Choice,   8, 0.0f,        F::Output,     kTQParamHost, 0.0f, -1},
    {kParamRevSize,           94, "Rev Size",          K::Level,    0, 0.5f,        F::Effects,    kTQParamHost | kTQParamRandom, 0.0f, -1},
    {kParamRevColor,          95, "Rev Color",         K::Level,    0, 0.5f,        F::Effects,    kTQParamHost | kTQParamRandom, 0.0f, -1},
    {kParamRevTail,           96, "Rev Tail",          K::Level,    0, 0.5f,        F::Effects,    kTQParamHost | kTQParamRandom, 0.0f, -1},
    {kParamReso,              97, "Reso",              K::Level,    0, 1.0f,        F::Effects,    kTQParamHost, 0.0f, -1},
    {kParamCutoff,            98, "Cutoff",            K::Level,    0, 0.5f,        F::Effects,    kTQParamHost, 0.0f, -1},
    {kParamFilterDW,         100, "Filter D W",        K::Level,    0, 0.5f,        F::Effects,    kTQParamHost, 0.0f, -1},
    {kParamDelRate,          101, "Del Rate",          K::Level,    0, 0.4949f,     F::Effects,    kTQParamHost | kTQParamRandom, 0.0f, -1},
    {kParamDelFeedback,      102, "Del Feedback",      K::Level,    0, 0.5f,        F::Effects,    kTQParamHost | kTQParamRandom, 0.0f, -1},
    {kParamDelColor,         103, "Del Color",         K::Level,    0, 0.5f,        F::Effects,    kTQParamHost | kTQParamRandom, 0.0f, -1},
    {kParamFrom,             176, "From",              K::Choice,  61, 0.599998f,   F::Sequencing, 0, 0.0f, -1},
    {kParamTo,               177, "To",                K::Choice, 116, 0.142498f,   F::Sequencing, 0, 0.0f, -1},
    {kParamRecTriggerMode,   110, "Button",            K::Choice,   3, 0.6666667f,  F::Output,     0, 0.0f, -1},
    {kParamFxLevelEnv,         5, "Fx Level Env",      K::Switch,   2, 0.5f,        F::Output,     kTQParamHost, 0.0f, -1},
    {kParamDWEnvTrgSource,   118, "DW Env TrgSource ", K::Choice,   3, 0.33333334f, F::Output,     kTQParamHost, 0.0f, -1},
    {kParamOrbitInit,         -1, "init",              K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamFlightInit,        -1, "init",              K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamMidiRead,         144, "midiread",          K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamFlightButton,      -1, "Button",            K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamFlightAll,         -1, "all",               K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamFlightRand,        -1, "rand",              K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamFlightRandC,       -1, "rand c",            K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamFlightButtonC,     -1, "Button c",          K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamFlightActivate,   122, "Flight Activate",   K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamRndC,              -1, "rnd c",             K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamHarvDensOnOff,     -1, "Harv Dens OnOff",   K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHarvModeOnOff,     -1, "Harv Mode OnOff",   K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHarvGrainSzOnOff,  -1, "Harv GrainSz OnO ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHarvSpeedOnOff,    -1, "Harv Speed OnOff ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHarvPosOnOff,      -1, "Harv Pos OnOff",    K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHarvJitterOnOff,   -1, "Harv Jitter OnOf ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHarvPitchOnOff,    -1, "Harv Pitch OnOff ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHarvModTOnOff,     -1, "Harv ModT OnOff",   K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHarvFilterOnOff,   -1, "Harv Filter OnOf ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHarvAssignOnOff,   -1, "Harv Assign OnOf ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHarvReverbOnOff,   -1, "Harv Reverb OnOf ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHarvDelayOnOff,    -1, "Harv Delay OnOff ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamRecon,             18, "recon",             K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamDelete,            -1, "delete",            K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamModOnOff1,        145, "Mod OnOff 1",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModOnOff2,        146, "Mod OnOff 2",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModOnOff3,        147, "Mod OnOff 3",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModOnOff4,        148, "Mod OnOff 4",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModOnOff5,        149, "Mod OnOff 5",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModOnOff6,        150, "Mod OnOff 6",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModOnOff7,        151, "Mod OnOff 7",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModOnOff8,        156, "Mod OnOff 8",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModOnOff9,        152, "Mod OnOff 9",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModOnOff10,       153, "Mod OnOff 10",      K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModOnOff11,       154, "Mod OnOff 11",      K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModOnOff12,       155, "Mod OnOff 12",      K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamHostClkDivButton1,  29, "Button",            K::Switch,   2, 0.5f,        F::Sequencing, 0, 0.0f, -1},
    {kParamHostClkDivButton2,  31, "Button",            K::Switch,   2, 0.5f,        F::Sequencing, 0, 0.0f, -1},
    {kParamHostClkDivButton3,  33, "Button",            K::Switch,   2, 0.5f,        F::Sequencing, 0, 0.0f, -1},
    {kParamMatrixRand,        -1, "rand",              K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamMatrixInit,        -1, "Init",              K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamRandomizeClockButton,  40, "Button",            K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamTrigSeqClockButton,  43, "Button",            K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamSqEmit,            45, "SqEmit",            K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamTrigFillInit,      -1, "init",              K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamSqDW,              47, "SqDW",              K::Switch,   2, 0.5f,        F::Sequencing, 0, 0.0f, -1},
    {kParamTrigRand,          -1, "rand",              K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamSeqRandomize,      -1, "Button c c",        K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamSeqFollowToggle,   -1, "Button c",          K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamSeqInitC,          -1, "init c",            K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamSeqPanelOpen,      -1, "Button",            K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamEnvShape,          55, "Button c",          K::Switch,   2, 0.5f,        F::Sequencing, 0, 0.0f, -1},
    {kParamReverbMode,        72, "Reverb Mode",       K::Switch,   2, 0.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamQuantGrainSize,   142, "Quant GrainSize",   K::Switch,   2, 0.5f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamQuantSpeed,       143, "Quant Speed",       K::Switch,   2, 0.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamSlicePosition,    183, "Slice Position",    K::Switch,   2, 0.5f,        F::Grains,     kTQParamHost | kTQParamReset, 0.0f, -1},
    {kParamQuantPosition,     68, "Quant Position",    K::Switch,   2, 0.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {kParamMidiSlice,        185, "MIDI Slice",        K::Switch,   2, 0.5f,        F::Grains,     kTQParamHost | kTQParamReset, 0.0f, -1},
    {kParamSeqPanelClose,     -1, "Button c",          K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamSeqFollowToggle2,  -1, "Button",            K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamModWarp,           86, "Mod Warp",          K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {kParamModPageToggle,     -1, "Button c",          K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamTrDetAutoMode,    117, "TrDet AutoMode",    K::Switch,   2, 0.5f,        F::Output,     kTQParamHost, 0.0f, -1},
    {kParamRecordButton,      -1, "Record Button",     K::Switch,   2, 0.0f,        F::Output,     kTQParamHost, 0.0f, -1},
    {kParamHarvesterOn,       -1, "Button c c",        K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {kParamHarvesterOff,      -1, "Button c c c",      K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {kParamPIso,              -1, "PIso",              K::Switch,   2, 0.0f,        F::Options,    kTQParamSettings, 0.0f, 0},
    {kParamPIsoC,             -1, "PIso c",            K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {kParamPIsoCC,            -1, "PIso c c",          K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {kParamDWM,              138, "DWM",               K::Switch,   2, 0.0f,        F::Output,     0, 0.0f, -1},
    {kParamRVM,              139, "RVM",               K::Switch,   2, 0.0f,        F::Grains,     0, 0.0f, -1},
    {kParamPMM,              140, "PMM",               K::Switch,   2, 0.0f,        F::Grains,     0, 0.0f, -1},
    {kParamLVM,              141, "LVM",               K::Switch,   2, 0.0f,        F::Output,     0, 0.0f, -1},
    {kParamQuality,          171, "Quality",           K::Choice,   3, 0.0f,        F::Options,    0, 0.0f, -1},
    {kParamQualityC,         179, "Quality c",         K::Switch,   2, 0.5f,        F::Options,    0, 0.0f, -1},
    {kParamMgo,              180, "mgo",               K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {kParamMgoC,             181, "mgo c",             K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {kParamMgoCC,            182, "mgo c c",           K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {kParamPIsoCCIsolate,     -1, "PIso c c",          K::Switch,   2, 0.0f,        F::Options,    kTQParamSettings, 0.0f, 1},
    {kParamModPanelClose,     -1, "Button c c",        K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamListCC,             2, "List c c",          K::Index,    0, 3.0f,        F::Grains,     0, 0.0f, -1},
    {kParamModSource1,       126, "Mod Source 1 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {kParamModSource2,       127, "Mod Source 2 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {kParamModSource3,       128, "Mod Source 3 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {kParamModSource4,       129, "Mod Source 4 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {kParamModSource5,       130, "Mod Source 5 c",    K::Index,    0, 0.0f,        F::Motion,     0, 0.0f, -1},
    {kParamModSource6,       131, "Mod Source 6 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {kParamModSource7,       132, "Mod Source 7 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {kParamModSource8,       133, "Mod Source 8 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {kParamModSource9,       134, "Mod Source 9 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {kParamModSource10,      135, "Mod Source 10 c",   K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {kParamModSource11,      136, "Mod Source 11 c",   K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {kParamModSource12,      137, "Mod Source 12 c",   K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {kParamList,             119, "List",              K::Choice,   6, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamEnvTrigger,       172, "EnvTrigger",        K::Index,    0, 1.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamLfoTrigger,       111, "LFO Trigger",       K::Index,    0, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {kParamScale,             69, "Scale",             K::Index,    0, 0.0f,        F::Grains,     0, 0.0f, -1},
    {kParamModTimeTarget,    173, "ModTime",           K::Index,    0, 0.0f,        F::Grains,     0, 0.0f, -1},
    {kParamFilterModChoice,   71, "FilterMod",         K::Index,    0, 2.0f,        F::Grains,     0, 0.0f, -1},
    {kParamAssignTarget,     178, "Assign",            K::Index,    0, 2.0f,        F::Grains,     kTQParamReset, 2.0f, -1},
    {kParamBandSelect,        89, "bandselect",        K::Choice,   8, 0.25f,       F::Output,     0, 0.0f, -1},
    {kParamReverbModeMenu,   174, "Reverb Mode",       K::Index,    0, 1.0f,        F::Effects,    0, 0.0f, -1},
    {kParamDelayModeC,       169, "DelayMode c",       K::Index,    0, 5.0f,        F::Effects,    0, 0.0f, -1},
    {kParamHarvRetrigger,    184, "HarvRetrigger",     K::Index,    0, 2.0f,        F::Motion,     0, 0.0f, -1},
    {kParamEnhance,          121, "Enhance",           K::Level,    0, 0.0f,        F::Effects,    kTQParamHost | kTQParamNoUndo, 0.0f, -1},
    {kParamFilters,           99, "Filters",           K::Index,    0, 3.0f,        F::Effects,    0, 0.0f, -1},
};
// clang-format on
}  // namespace

// Default first coordinates of the sixteen points, paired by position with kDefaultMoonY: point 0
// is (721.5, 900), point 6 is (721.5, 100) and point 12 is (976, 317). The array row with snapshot
// id 6 points here instead of relying on its fill value, and it gives its N as 16, so this table
// must keep at least that many entries. Reordering one axis without the other would scatter the
// points.
const float kDefaultMoonX[kTQMoonPointCount] = {721.5f, 917.75f,    1269.9509f,  1110.0f,   1057.9509f, 915.75f,
                                                721.5f, 527.25f,    385.0491f,   325.0f,    537.0491f,  527.2501f,
                                                976.0f, 48.597374f, 115.796974f, 216.36815f};
// The second coordinates, reached through the array row with snapshot id 7. That row stores this
// table's address rather than a copy, so a number changed here shows through the row with no edit
// there. Close values such as 153.58992 and 153.58981 are separate entries, so changing one point
// leaves its near twin where it was.
const float kDefaultMoonY[kTQMoonPointCount] = {900.0f, 743.63f,    792.7034f,  499.99997f, 299.99982f, 153.58992f,
                                                100.0f, 153.58981f, 300.0001f,  651.14734f, 569.0056f,  846.4104f,
                                                317.0f, 351.84412f, 429.70563f, 481.7311f};

namespace {
// snapshot id, name, N, fill, values, feature, block
// clang-format off
const TQArrayParamRow kArrayParams[kTQArrayParamCount] = {
    {123, "page",           1, 0.0f,   nullptr,       F::Editor,     B::Recorder},
    { 90, "RecB",           1, 1.0f,   nullptr,       F::Output,     B::Recorder},
    { 50, "trigrand",       1, 0.0f,   nullptr,       F::Sequencing, B::Sequencers},
    { 51, "sclock",         1, 0.0f,   nullptr,       F::Sequencing, B::Sequencers},
    { 54, "SeqClk",         1, 0.0f,   nullptr,       F::Sequencing, B::Sequencers},
    { 81, "endbarDrmtrx",   1, 15.0f,  nullptr,       F::Sequencing, B::Sequencers},
    { 79, "seq",           16, 0.0f,   nullptr,       F::Sequencing, B::Sequencers},
    { 80, "Memory",         1, 0.0f,   nullptr,       F::Sequencing, B::Sequencers},
    { 77, "endbarDrmtrx",   1, 15.0f,  nullptr,       F::Sequencing, B::Sequencers},
    { 49, "seq",           16, 1.0f,   nullptr,       F::Sequencing, B::Sequencers},
    { 73, "Memory",         1, 0.0f,   nullptr,       F::Sequencing, B::Sequencers},
    { 78, "flip",           1, 0.0f,   nullptr,       F::Sequencing, B::Sequencers},
    { 48, "closeview",      1, 0.0f,   nullptr,       F::Sequencing, B::Sequencers},
    { 42, "seq",           16, 1.0f,   nullptr,       F::Sequencing, B::Sequencers},
    { 10, "orbons",        16, 1.0f,   nullptr,       F::Motion,     B::Orbit},
    {  6, "x",             16, 0.0f,   kDefaultMoonX, F::Motion,     B::Orbit},
    { 11, "maxx",          16, 0.0f,   nullptr,       F::Motion,     B::Orbit},
    {  7, "y",             16, 0.0f,   kDefaultMoonY, F::Motion,     B::Orbit},
    {  8, "Rx",             1, 300.0f, nullptr,       F::Motion,     B::Orbit},
    {  9, "Ry",             1, 230.0f, nullptr,       F::Motion,     B::Orbit},
    { 13, "x",             12, 0.0f,   nullptr,       F::Motion,     B::Flight},
    { 14, "y",             12, 0.0f,   nullptr,       F::Motion,     B::Flight},
    { 15, "path",           1, 1.0f,   nullptr,       F::Motion,     B::Flight},
    { 12, "Memory",         1, 0.0f,   nullptr,       F::Motion,     B::Flight},
    {120, "select",         1, 0.0f,   nullptr,       F::Motion,     B::Flight},
    { 16, "speed",         12, 0.5f,   nullptr,       F::Motion,     B::Flight},
    {114, "modassign3",    12, 0.0f,   nullptr,       F::Motion,     B::ModulationMatrix},
    {113, "modassign2",    12, 0.0f,   nullptr,       F::Motion,     B::ModulationMatrix},
    {112, "modassign1",    12, 0.0f,   nullptr,       F::Motion,     B::ModulationMatrix},
    {116, "assign",         1, 0.0f,   nullptr,       F::Motion,     B::ModulationMatrix},
    { 21, "Memory",         1, 0.0f,   nullptr,       F::Motion,     B::ModulationMatrix},
    { 17, "Memory",         1, 0.0f,   nullptr,       F::Motion,     B::DisplayXY},
};
// clang-format on

// first, last, group, remembered
const TQCommandRange kCommands[] = {
    {kCmdHeaderIncrement, kCmdHeaderDecrement, F::Options, false},
    {kCmdDryWetIsolate, kCmdDryWetIsolate, F::Output, true},
    {kCmdMatrixListClear, kCmdMatrixListClear, F::Sequencing, false},
    {kCmdValueRowRamp, kCmdValueRowRotateEarlier, F::Sequencing, false},
    {kCmdValueRowFill, kCmdLengthRowRandom, F::Sequencing, false},
    {kCmdValueRowRamp2, kCmdValueRowRotateEarlier2, F::Sequencing, false},
    {kCmdUndo, kCmdSettingsPanel, F::Effects, false},
    {kCmdSettingsClose, kCmdSettingsClose, F::Options, false},
    {kCmdScaleMenu, kCmdScaleMenu, F::Options, true},
    {kCmdLearnMenu, kCmdLearnMenu, F::Output, true},
    {kCmdWindowDisplay, kCmdReverbAlgorithm, F::Grains, true},
    {kCmdPanelSwitch, kCmdPanelSwitch, F::Motion, true},
    {kCmdWaveformMouse, kCmdWaveformMouse, F::Options, true},
    {kCmdHarvesterMouse, kCmdFlightSpeedDrag, F::Motion, true},
    {kCmdFlightSelectionDrag, kCmdClearList1 + 11, F::Motion, true},
    {kCmdClearList2, kCmdClearList3 + 11, F::Motion, true},
    {kCmdAssignGrid, kCmdAssignClock3, F::Sequencing, true},
    {kCmdPanelToggle1, kCmdPanelToggle1, F::Motion, true},
    {kCmdTriggerGrid, kCmdSequencerButton, F::Sequencing, true},
    {kCmdPanelDrag, kCmdPanelDrag, F::Motion, true},
    {kCmdLengthRow, kCmdClockDisplay, F::Sequencing, true},
    {kCmdPanelToggle2, kCmdPanelToggle2, F::Motion, true},
    {kCmdSettingsMouse, kCmdSettingsMouse, F::Options, true},
    {kCmdPanelClose, kCmdPanelClose, F::Motion, true},
};
}  // namespace

// The span covers the whole array in table order, and its length is the declared size,
// kTQValueParamCount. One row too many fails to compile, but one too few compiles and leaves a
// tail row with default members, so the constant has to follow each row added or removed.
// Positions from tqValueParamOrder index this same span, which makes the row order something
// callers can depend on.
std::span<const TQValueParamRow> tqValueParams() { return kValueParams; }
// Covers 32 rows: 2 for the recorder, 12 for the sequencers, 6 each for orbit and flight, 5 for
// the modulation matrix and 1 for the display and XY pad. Names do not tell rows apart, since
// "Memory" appears five times and "seq" three times; the snapshot ids are all different. The rows
// carry no identifier, so the lookups by identifier cannot reach them.
std::span<const TQArrayParamRow> tqArrayParams() { return kArrayParams; }

// Gives the row's place in the table, which is a different number from the identifier: the row of
// kParamBufferSize is at 0, kParamFxLevel at 1 and kParamGrainPan at 2. Inserting a row shifts the
// position of every row after it, so a position is only good for the table it was taken from,
// whereas the identifier stays the same.
int tqValueParamOrder(int index) {
    // Host and other parameters are mixed in the table, so the scan relies on no numeric order. It
    // stops at the first match: if two rows were given one identifier, the later one could not be
    // reached here or through tqFindValueParam.
    for (int i = 0; i < kTQValueParamCount; ++i)
        if (kValueParams[i].index == index)
            return i;
    // Position 0 is a real row, so a miss needs a negative result. Callers have to test for it
    // before using the result as an array index.
    return -1;
}

// The pointer refers to the static table, so it stays valid for the whole run and must not be
// freed. Identifiers of commands and of anything else without a value row give null, which callers
// have to check before reading the row.
const TQValueParamRow* tqFindValueParam(int index) {
    const int i = tqValueParamOrder(index);
    // Testing for a negative position first keeps -1 from being used as an index, which would form
    // an address before the table's start.
    return i < 0 ? nullptr : &kValueParams[i];
}

// Finds a value row by the id that snapshots use. For example, 104 gives "Dry Wet" and 41 gives
// "Randomize Clock", while 42 gives null because that id belongs to an array row. The two tables
// share no snapshot id, so for a given id at most one of this function and tqFindArrayParamBySnap
// returns a row.
const TQValueParamRow* tqFindValueParamBySnap(int snapId) {
    // Many rows carry -1 to say that they have no snapshot id. Without this test, a lookup of -1
    // would match the first of them, "Harv X", and hand back an unrelated parameter as if it had
    // been found.
    if (snapId < 0)
        return nullptr;
    // The ids follow no order in the table: 92, 115, 104 and 19 stand in consecutive rows. The
    // scan therefore has to look at each row until one matches, and cannot stop early once it
    // passes a larger id.
    for (const auto& p : kValueParams)
        if (p.snapId == snapId)
            return &p;
    // Gaps in the numbering end here as well: 35 and 46, for instance, belong to no row of either
    // table.
    return nullptr;
}

// Array counterpart of tqFindValueParamBySnap. The id is the only sure key: 79, 49 and 42 all lead
// to rows named "seq" with N 16, but 79 has fill 0 and the other two have fill 1. Looking up by
// name would give whichever came first.
const TQArrayParamRow* tqFindArrayParamBySnap(int snapId) {
    // No test for negative ids is needed, because each array row has a positive id and -1 simply
    // matches nothing. An array row added with -1 would break that and become the answer for every
    // parameter without a snapshot id.
    for (const auto& p : kArrayParams)
        if (p.snapId == snapId)
            return &p;
    // Ids of value rows end here too, for example 1, which is "Buffer Size".
    return nullptr;
}

namespace {
// Last entry of the menu of each index parameter.
struct IndexLast {
    // Both ends are inclusive. A single parameter repeats its identifier in both fields, while a
    // run of parameters with equally long menus shares one row, as the twelve modulation sources
    // do.
    int first, last;  // identifiers
    // The position of the last entry counted from 0, not the number of entries: 7 means eight
    // choices, 0 to 7. It is a float because it becomes the upper limit of a parameter value
    // directly.
    float entry;
};
// Each row of kind Index in kValueParams needs a match here, and now has one. The default of each
// also lies within its limit: the grain list starts at 3 of 7, while the delay mode starts at 5
// and the filter type at 3, both the last entry. Lengthening a menu means raising its number here,
// or the new entries are clamped away.
const IndexLast kIndexLast[] = {
    {kParamListCC, kParamListCC, 7.0f},                    // grain list
    {kParamModSource1, kParamModSource12, 7.0f},           // modulation sources
    {kParamEnvTrigger, kParamEnvTrigger, 3.0f},            // envelope trigger
    {kParamLfoTrigger, kParamLfoTrigger, 4.0f},            // LFO trigger
    {kParamScale, kParamScale, 7.0f},                      // scales, then "MIDI Arp"
    {kParamModTimeTarget, kParamModTimeTarget, 4.0f},      // time modulation
    {kParamFilterModChoice, kParamFilterModChoice, 3.0f},  // filter modulation
    {kParamAssignTarget, kParamAssignTarget, 2.0f},        // "Assign" target
    {kParamReverbModeMenu, kParamReverbModeMenu, 2.0f},    // reverb algorithm
    {kParamDelayModeC, kParamDelayModeC, 5.0f},            // delay mode
    {kParamHarvRetrigger, kParamHarvRetrigger, 3.0f},      // harvester retrigger
    {kParamFilters, kParamFilters, 3.0f},                  // filter type
};
}  // namespace

// Gives the limits in the units the value cell uses. Only index parameters store a menu position;
// levels, switches and choices store a fraction from 0 to 1, however many steps they have. "To"
// has 116 steps and still ranges from 0 to 1, whereas "Scale" ranges from 0 to 7.
TQParamRange tqValueParamRange(const TQValueParamRow& row) {
    if (row.kind == K::Index) {
        // Only rows of kind Index get this far, so an entry's span has no effect on a level or
        // switch whose identifier happens to fall inside it. The modulation sources match through
        // one span, which holds only while their identifiers lie between kParamModSource1 and
        // kParamModSource12.
        for (const IndexLast& e : kIndexLast)
            if (row.index >= e.first && row.index <= e.last)
                return {0.0f, e.entry};
    }
    // Also the result for an index row with no entry in kIndexLast. Such a parameter would accept
    // only positions 0 and 1, and a request for entry 3 would come out of tqSanitizedValue as 1
    // with no error, so a new index parameter needs its entry added at the same time.
    return {0.0f, 1.0f};
}

// Turns whatever float arrives into one the row allows, and never reports that it changed
// something. It limits but does not round: 2.6 for "Filters" stays 2.6, and 0.4 for a switch stays
// 0.4, so code that needs a whole step must still derive it from the result.
float tqSanitizedValue(const TQValueParamRow& row, float v) {
    // NaN compares false with both limits, so without this test the clamp below would let it
    // through unchanged. Infinities take the same path and give the default rather than the
    // nearest limit: positive infinity for "FX Level" becomes 0.7, not 1. The default is returned
    // unclamped, so each row's default has to lie within its own range, as all do now.
    if (!std::isfinite(v))
        return row.defaultValue;
    const TQParamRange r = tqValueParamRange(row);
    // Both limits are themselves allowed. For "Scale", with range 0 to 7, 9 becomes 7, -2 becomes
    // 0 and 7 is kept; for "Dry Wet", 1.3 becomes 1.
    return v < r.low ? r.low : (v > r.high ? r.high : v);
}

// The length is deduced from the initialiser, so adding a range needs no separate count to be
// updated, unlike the two parameter tables.
std::span<const TQCommandRange> tqCommandRanges() { return kCommands; }

// Maps a command identifier to the range that holds it, giving access to the group and flag shared
// by the whole range. The result does not tell which command inside the range was asked for; a
// caller gets that from id minus first. For kCmdClearList1 + 3, that row begins at
// kCmdFlightSelectionDrag, so the difference counts from there and not from kCmdClearList1.
const TQCommandRange* tqFindCommand(int id) {
    // Both ends belong to the range, which is how rows with equal first and last match their
    // single command. Ranges are tried in table order, so if two overlapped, the earlier row would
    // decide the group and flag. Widening a range therefore means checking that it does not
    // swallow identifiers of a later row.
    for (const auto& c : kCommands)
        if (id >= c.first && id <= c.last)
            return &c;
    // Reached for identifiers in the gaps between ranges as well as for those beyond them, so a
    // number lying between two known commands is not necessarily a command.
    return nullptr;
}

// Returns string literals, which need no release and stay valid after the call. "array" does not
// come up for rows of kValueParams, since none of them has that kind.
const char* tqParamKindName(TQParamKind kind) {
    switch (kind) {
    case K::Level: return "level";
    case K::Switch: return "switch";
    case K::Choice: return "choice";
    case K::Index: return "index";
    case K::Array: return "array";
    }
    // The switch has no default case, so a compiler that checks enum switches can point out a kind
    // added without a name. A value outside the enum, such as one cast from a bad integer, lands
    // here and still gives a printable string instead of null.
    return "?";
}

// Names the group that value rows, array rows and command ranges all carry, so one set of names
// serves the three tables. "editor" comes up for a single row, the array "page"; no value
// parameter or command range belongs to that group.
const char* tqParamFeatureName(TQParamFeature feature) {
    switch (feature) {
    case F::Output: return "output";
    case F::Sequencing: return "sequencing";
    case F::Motion: return "motion";
    case F::Grains: return "grains";
    case F::Effects: return "effects";
    case F::Options: return "options";
    case F::Editor: return "editor";
    }
    // Keeps the result non-null for a number that is no enumerator.
    return "?";
}

// Tells apart array rows whose names and sizes agree: the "Memory" rows with ids 12, 21 and 17
// belong to flight, the modulation matrix, and the display and XY pad. The two with ids 80 and 73
// share the sequencer block, so there the snapshot id is still needed.
const char* tqArrayBlockName(TQArrayBlock block) {
    switch (block) {
    case B::Recorder: return "recorder";
    case B::Sequencers: return "sequencers";
    case B::Orbit: return "orbit";
    case B::Flight: return "flight";
    case B::ModulationMatrix: return "modulation matrix";
    case B::DisplayXY: return "display and XY pad";
    }
    // Same fallback as the other two name functions, so a caller can print the three results
    // together without testing for null.
    return "?";
}
