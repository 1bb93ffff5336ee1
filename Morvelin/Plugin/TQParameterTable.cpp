/*
 * Describes the plug-in's parameters and commands in constant tables and answers questions about
 * them. Value rows are found by parameter index or snapshot id, array rows by snapshot id, and
 * commands by the identifier range that holds them; the searches are linear scans that stop at the
 * first match. A value row found this way is then passed back in to get its legal range or to
 * clean a value, so its kind, index and default must agree with the menu table further down.
 * Nothing here changes at run time, so calls need no order and returned pointers last as long as
 * the program.
 */
#include "Plugin/TQParameterTable.h"

#include <cmath>

namespace {
using K = TQParamKind;
using F = TQParamFeature;
using B = TQArrayBlock;

// index, snapshot id, name, kind, steps, default, feature, notes, reset value, settings index
const TQValueParamSpec kValueParams[kTQValueParamCount] = {
    { 67,   1, "Buffer Size",       K::Choice,   6, 1.0f,        F::Output,     kTQParamHost, 0.0f, -1},
    {  1,   3, "FX Level",          K::Level,    0, 0.7f,        F::Output,     kTQParamHost, 0.0f, -1},
    {  2,   4, "Grain Pan",         K::Level,    0, 0.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    { 60,  92, "DW Env Delay",      K::Level,    0, 0.3899f,     F::Output,     kTQParamHost, 0.0f, -1},
    { 59, 115, "DW Env Time",       K::Level,    0, 1.0f,        F::Output,     kTQParamHost, 0.0f, -1},
    {  0, 104, "Dry Wet",           K::Level,    0, 1.0f,        F::Output,     kTQParamHost | kTQParamIsolate, 0.0f, -1},
    { 20,  19, "Moon Speed",        K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 86,  -1, "Harv X",            K::Level,    0, 0.574f,      F::Motion,     kTQParamHost | kTQParamNoUndo, 0.0f, -1},
    { 87,  -1, "Harv Y",            K::Level,    0, 0.428f,      F::Motion,     kTQParamHost | kTQParamNoUndo, 0.0f, -1},
    { 89,  20, "Radius",            K::Level,    0, 0.5f,        F::Motion,     0, 0.0f, -1},
    { 34, 157, "Mod Amount 1",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 35, 158, "Mod Amount 2",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 36, 159, "Mod Amount 3",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 37, 160, "Mod Amount 4",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 38, 161, "Mod Amount 5",      K::Level,    0, 1.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 39, 162, "Mod Amount 6",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 40, 163, "Mod Amount 7",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 41, 164, "Mod Amount 8",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 42, 165, "Mod Amount 9",      K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 43, 166, "Mod Amount 10",     K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 44, 167, "Mod Amount 11",     K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 45, 168, "Mod Amount 12",     K::Level,    0, 0.5f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 90,  30, "HostClkDiv",        K::Choice,  12, 0.45f,       F::Sequencing, 0, 0.0f, -1},
    { 91,  32, "HostClkDiv",        K::Choice,  12, 0.45f,       F::Sequencing, 0, 0.0f, -1},
    { 92,  34, "HostClkDiv",        K::Choice,  12, 0.45f,       F::Sequencing, 0, 0.0f, -1},
    { 47,  36, "Hold",              K::Level,    0, 0.5f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    { 48,  37, "Decay",             K::Level,    0, 1.0f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    { 46,  38, "Attack",            K::Level,    0, 0.5f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    { 49,  39, "Rate",              K::Level,    0, 0.5f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    { 72,  41, "Randomize Clock",   K::Level,    0, 1.0f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    { 70,  44, "Trig Seq Clock",    K::Choice,  12, 1.0f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    { 71,  52, "Mod Seq Clock",     K::Choice,  12, 1.0f,        F::Sequencing, kTQParamHost, 0.0f, -1},
    { 13,  56, "Assign",            K::Level,    0, 0.495f,      F::Grains,     kTQParamHost, 0.0f, -1},
    {  4,  57, "Density",           K::Level,    0, 1.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {  5,  58, "DMode",             K::Choice,   3, 0.995f,      F::Grains,     kTQParamHost, 0.0f, -1},
    {  6,  59, "Grain Size",        K::Level,    0, 0.4349f,     F::Grains,     kTQParamHost, 0.0f, -1},
    {  9,  61, "Jitter",            K::Level,    0, 0.5f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {  7,  62, "Speed",             K::Level,    0, 0.5f,        F::Grains,     kTQParamHost, 0.0f, -1},
    { 10,  63, "Pitch",             K::Level,    0, 0.5f,        F::Grains,     kTQParamHost, 0.0f, -1},
    { 11,  64, "Mod Time",          K::Level,    0, 0.5f,        F::Grains,     kTQParamHost, 0.0f, -1},
    { 12,  65, "Filter Mod",        K::Level,    0, 0.5f,        F::Grains,     kTQParamHost, 0.0f, -1},
    { 14,  66, "Reverb",            K::Level,    0, 1.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    { 15,  67, "Delay",             K::Level,    0, 1.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    {  8,  60, "Position",          K::Level,    0, 0.4098f,     F::Grains,     kTQParamHost, 0.0f, -1},
    {  3, 124, "Mod Mix",           K::Level,    0, 1.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 65,  87, "TrDet Sens",        K::Level,    0, 0.5f,        F::Output,     kTQParamHost, 0.0f, -1},
    { 66,  88, "TrDet Hold",        K::Level,    0, 0.0f,        F::Output,     kTQParamHost, 0.0f, -1},
    { 68,  91, "Rec Trig Divide  ", K::Choice,   8, 0.0f,        F::Output,     kTQParamHost, 0.0f, -1},
    { 53,  94, "Rev Size",          K::Level,    0, 0.5f,        F::Effects,    kTQParamHost | kTQParamRandom, 0.0f, -1},
    { 54,  95, "Rev Color",         K::Level,    0, 0.5f,        F::Effects,    kTQParamHost | kTQParamRandom, 0.0f, -1},
    { 55,  96, "Rev Tail",          K::Level,    0, 0.5f,        F::Effects,    kTQParamHost | kTQParamRandom, 0.0f, -1},
    { 51,  97, "Reso",              K::Level,    0, 1.0f,        F::Effects,    kTQParamHost, 0.0f, -1},
    { 50,  98, "Cutoff",            K::Level,    0, 0.5f,        F::Effects,    kTQParamHost, 0.0f, -1},
    { 52, 100, "Filter D W",        K::Level,    0, 0.5f,        F::Effects,    kTQParamHost, 0.0f, -1},
    { 56, 101, "Del Rate",          K::Level,    0, 0.4949f,     F::Effects,    kTQParamHost | kTQParamRandom, 0.0f, -1},
    { 57, 102, "Del Feedback",      K::Level,    0, 0.5f,        F::Effects,    kTQParamHost | kTQParamRandom, 0.0f, -1},
    { 58, 103, "Del Color",         K::Level,    0, 0.5f,        F::Effects,    kTQParamHost | kTQParamRandom, 0.0f, -1},
    { 93, 176, "From",              K::Choice,  61, 0.599998f,   F::Sequencing, 0, 0.0f, -1},
    { 94, 177, "To",                K::Choice, 116, 0.142498f,   F::Sequencing, 0, 0.0f, -1},
    {229, 110, "Button",            K::Choice,   3, 0.6666667f,  F::Output,     0, 0.0f, -1},
    { 62,   5, "Fx Level Env",      K::Switch,   2, 0.5f,        F::Output,     kTQParamHost, 0.0f, -1},
    { 61, 118, "DW Env TrgSource ", K::Choice,   3, 0.33333334f, F::Output,     kTQParamHost, 0.0f, -1},
    {233,  -1, "init",              K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {234,  -1, "init",              K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {235, 144, "midiread",          K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {236,  -1, "Button",            K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {237,  -1, "all",               K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {238,  -1, "rand",              K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {239,  -1, "rand c",            K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {240,  -1, "Button c",          K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {241, 122, "Flight Activate",   K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {242,  -1, "rnd c",             K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    { 73,  -1, "Harv Dens OnOff",   K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 74,  -1, "Harv Mode OnOff",   K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 75,  -1, "Harv GrainSz OnO ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 76,  -1, "Harv Speed OnOff ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 77,  -1, "Harv Pos OnOff",    K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 78,  -1, "Harv Jitter OnOf ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 79,  -1, "Harv Pitch OnOff ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 80,  -1, "Harv ModT OnOff",   K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 81,  -1, "Harv Filter OnOf ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 82,  -1, "Harv Assign OnOf ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 83,  -1, "Harv Reverb OnOf ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 84,  -1, "Harv Delay OnOff ", K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {243,  18, "recon",             K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {244,  -1, "delete",            K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    { 22, 145, "Mod OnOff 1",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 23, 146, "Mod OnOff 2",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 24, 147, "Mod OnOff 3",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 25, 148, "Mod OnOff 4",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 26, 149, "Mod OnOff 5",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 27, 150, "Mod OnOff 6",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 28, 151, "Mod OnOff 7",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 29, 156, "Mod OnOff 8",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 30, 152, "Mod OnOff 9",       K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 31, 153, "Mod OnOff 10",      K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 32, 154, "Mod OnOff 11",      K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    { 33, 155, "Mod OnOff 12",      K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {245,  29, "Button",            K::Switch,   2, 0.5f,        F::Sequencing, 0, 0.0f, -1},
    {246,  31, "Button",            K::Switch,   2, 0.5f,        F::Sequencing, 0, 0.0f, -1},
    {247,  33, "Button",            K::Switch,   2, 0.5f,        F::Sequencing, 0, 0.0f, -1},
    {249,  -1, "rand",              K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {250,  -1, "Init",              K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {251,  40, "Button",            K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {252,  43, "Button",            K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {253,  45, "SqEmit",            K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {254,  -1, "init",              K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {255,  47, "SqDW",              K::Switch,   2, 0.5f,        F::Sequencing, 0, 0.0f, -1},
    {256,  -1, "rand",              K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {257,  -1, "Button c c",        K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {258,  -1, "Button c",          K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {259,  -1, "init c",            K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {266,  -1, "Button",            K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {267,  55, "Button c",          K::Switch,   2, 0.5f,        F::Sequencing, 0, 0.0f, -1},
    { 21,  72, "Reverb Mode",       K::Switch,   2, 0.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    { 17, 142, "Quant GrainSize",   K::Switch,   2, 0.5f,        F::Grains,     kTQParamHost, 0.0f, -1},
    { 18, 143, "Quant Speed",       K::Switch,   2, 0.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    { 85, 183, "Slice Position",    K::Switch,   2, 0.5f,        F::Grains,     kTQParamHost | kTQParamReset, 0.0f, -1},
    { 19,  68, "Quant Position",    K::Switch,   2, 0.0f,        F::Grains,     kTQParamHost, 0.0f, -1},
    { 88, 185, "MIDI Slice",        K::Switch,   2, 0.5f,        F::Grains,     kTQParamHost | kTQParamReset, 0.0f, -1},
    {268,  -1, "Button c",          K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {273,  -1, "Button",            K::Switch,   2, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    { 16,  86, "Mod Warp",          K::Switch,   2, 0.0f,        F::Motion,     kTQParamHost, 0.0f, -1},
    {280,  -1, "Button c",          K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    { 64, 117, "TrDet AutoMode",    K::Switch,   2, 0.5f,        F::Output,     kTQParamHost, 0.0f, -1},
    { 69,  -1, "Record Button",     K::Switch,   2, 0.0f,        F::Output,     kTQParamHost, 0.0f, -1},
    {281,  -1, "Button c c",        K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {282,  -1, "Button c c c",      K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {286,  -1, "PIso",              K::Switch,   2, 0.0f,        F::Options,    kTQParamSettings, 0.0f, 0},
    {287,  -1, "PIso c",            K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {288,  -1, "PIso c c",          K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {289, 138, "DWM",               K::Switch,   2, 0.0f,        F::Output,     0, 0.0f, -1},
    {290, 139, "RVM",               K::Switch,   2, 0.0f,        F::Grains,     0, 0.0f, -1},
    {291, 140, "PMM",               K::Switch,   2, 0.0f,        F::Grains,     0, 0.0f, -1},
    {292, 141, "LVM",               K::Switch,   2, 0.0f,        F::Output,     0, 0.0f, -1},
    {293, 171, "Quality",           K::Choice,   3, 0.0f,        F::Options,    0, 0.0f, -1},
    {295, 179, "Quality c",         K::Switch,   2, 0.5f,        F::Options,    0, 0.0f, -1},
    {296, 180, "mgo",               K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {297, 181, "mgo c",             K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {298, 182, "mgo c c",           K::Switch,   2, 0.0f,        F::Options,    0, 0.0f, -1},
    {299,  -1, "PIso c c",          K::Switch,   2, 0.0f,        F::Options,    kTQParamSettings, 0.0f, 1},
    {300,  -1, "Button c c",        K::Switch,   2, 0.0f,        F::Motion,     0, 0.0f, -1},
    {301,   2, "List c c",          K::Index,    0, 3.0f,        F::Grains,     0, 0.0f, -1},
    {302, 126, "Mod Source 1 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {303, 127, "Mod Source 2 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {304, 128, "Mod Source 3 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {305, 129, "Mod Source 4 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {306, 130, "Mod Source 5 c",    K::Index,    0, 0.0f,        F::Motion,     0, 0.0f, -1},
    {307, 131, "Mod Source 6 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {308, 132, "Mod Source 7 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {309, 133, "Mod Source 8 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {310, 134, "Mod Source 9 c",    K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {311, 135, "Mod Source 10 c",   K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {312, 136, "Mod Source 11 c",   K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {313, 137, "Mod Source 12 c",   K::Index,    0, 0.1f,        F::Motion,     0, 0.0f, -1},
    {314, 119, "List",              K::Choice,   6, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {315, 172, "EnvTrigger",        K::Index,    0, 1.0f,        F::Sequencing, 0, 0.0f, -1},
    {316, 111, "LFO Trigger",       K::Index,    0, 0.0f,        F::Sequencing, 0, 0.0f, -1},
    {317,  69, "Scale",             K::Index,    0, 0.0f,        F::Grains,     0, 0.0f, -1},
    {318, 173, "ModTime",           K::Index,    0, 0.0f,        F::Grains,     0, 0.0f, -1},
    {319,  71, "FilterMod",         K::Index,    0, 2.0f,        F::Grains,     0, 0.0f, -1},
    {320, 178, "Assign",            K::Index,    0, 2.0f,        F::Grains,     kTQParamReset, 2.0f, -1},
    {321,  89, "bandselect",        K::Choice,   8, 0.25f,       F::Output,     0, 0.0f, -1},
    {322, 174, "Reverb Mode",       K::Index,    0, 1.0f,        F::Effects,    0, 0.0f, -1},
    {323, 169, "DelayMode c",       K::Index,    0, 5.0f,        F::Effects,    0, 0.0f, -1},
    {325, 184, "HarvRetrigger",     K::Index,    0, 2.0f,        F::Motion,     0, 0.0f, -1},
    { 63, 121, "Enhance",           K::Level,    0, 0.0f,        F::Effects,    kTQParamHost | kTQParamNoUndo, 0.0f, -1},
    {331,  99, "Filters",           K::Index,    0, 3.0f,        F::Effects,    0, 0.0f, -1},
};
}  // namespace

// First coordinate of the default points, referenced by the "x" row with snapshot id 6. Entry i
// belongs with entry i of kDefaultMoonY, so both lists must be reordered together: entry 0 is the
// point (721.5, 900) and entry 6 is (721.5, 100). The row that refers to this list gives its
// length as 16, so shortening the list means changing that row too.
const float kDefaultMoonX[kTQMoonPointCount] = {
    721.5f, 917.75f, 1269.9509f, 1110.0f, 1057.9509f, 915.75f, 721.5f, 527.25f,
    385.0491f, 325.0f, 537.0491f, 527.2501f, 976.0f, 48.597374f, 115.796974f, 216.36815f};
// Second coordinate of the same points, referenced by the "y" row with snapshot id 7. These two
// rows are the only ones in the array table with a value list; the other "x" and "y" rows, ids 13
// and 14, have 12 elements and just a fill of 0.
const float kDefaultMoonY[kTQMoonPointCount] = {
    900.0f, 743.63f, 792.7034f, 499.99997f, 299.99982f, 153.58992f, 100.0f, 153.58981f,
    300.0001f, 651.14734f, 569.0056f, 846.4104f, 317.0f, 351.84412f, 429.70563f, 481.7311f};

namespace {
// snapshot id, name, N, fill, values, feature, block
const TQArrayParamSpec kArrayParams[kTQArrayParamCount] = {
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

// Both ends of a range are inclusive, so {260, 265} covers six identifiers and a single command
// repeats its number. The ranges do not overlap each other or any index in the value table, which
// keeps an identifier either a value or a command. Numbers between ranges, such as 468 or 521,
// belong to no command. A new range must keep clear of both tables, because an overlap would
// compile and the earlier row would win.
const TQCommandRange kCommands[] = {
    {230, 231, F::Options, false},    {232, 232, F::Output, true},      {248, 248, F::Sequencing, false},
    {260, 265, F::Sequencing, false}, {269, 272, F::Sequencing, false}, {274, 279, F::Sequencing, false},
    {283, 285, F::Effects, false},    {294, 294, F::Options, false},    {324, 324, F::Options, true},
    {326, 326, F::Output, true},      {327, 330, F::Grains, true},      {332, 332, F::Motion, true},
    {464, 464, F::Options, true},     {465, 467, F::Motion, true},      {469, 481, F::Motion, true},
    {484, 507, F::Motion, true},      {508, 512, F::Sequencing, true},  {513, 513, F::Motion, true},
    {514, 516, F::Sequencing, true},  {517, 517, F::Motion, true},      {518, 519, F::Sequencing, true},
    {520, 520, F::Motion, true},      {522, 522, F::Options, true},     {523, 523, F::Motion, true},
};
}  // namespace

// The rows come in table order, which is not index order: the first row has index 67 and index 0
// is the sixth row. Code that has an index must go through the lookups below and not subscript the
// span with it. The span views the static table itself, so nothing is copied or owned by the
// caller.
std::span<const TQValueParamSpec> tqValueParams() { return kValueParams; }
// Several rows share a name ("Memory", "seq", "endbarDrmtrx", "x", "y"), so a row of this span is
// identified by its snapshot id, not by its name.
std::span<const TQArrayParamSpec> tqArrayParams() { return kArrayParams; }

// Turns a parameter index into its position in the table, the same position it has in the span
// from tqValueParams. For example, index 67 gives 0, index 1 gives 1 and index 0 gives 5. Moving a
// row changes these positions but not the index or snapshot id, so a position is no lasting key if
// the table is edited.
int tqValueParamOrder(int index) {
    // The loop runs to the declared count. If that count were raised without adding a row, the
    // language would fill the gap with a zeroed row, which still compiles and would then take part
    // in the searches with index 0 and snapshot id 0.
    for (int i = 0; i < kTQValueParamCount; ++i)
        if (kValueParams[i].index == index)
            return i;
    // A miss gives -1 because 0 is a real position. Command identifiers such as 230 end here, as
    // do negative indexes, since no row has one.
    return -1;
}

// Finds the row of a parameter index by way of tqValueParamOrder, so both functions agree on which
// row an index means. The caller gets a pointer into the constant table and must not free it.
const TQValueParamSpec* tqFindValueParam(int index) {
    const int i = tqValueParamOrder(index);
    // The sign has to be tested before subscripting, or a miss would read the element before the
    // table. The caller sees null instead and must check for it.
    return i < 0 ? nullptr : &kValueParams[i];
}

// Finds the value row stored under a snapshot id. Snapshot ids are a numbering separate from the
// parameter indexes: id 1 is the row with index 67, while index 1 has id 3. Passing one where the
// other is meant often finds a real but wrong row.
const TQValueParamSpec* tqFindValueParamBySnap(int snapId) {
    // Many rows carry -1 to say that they have no snapshot id. Without this test a lookup of -1
    // would match the first of them, "Harv X" with index 86, instead of reporting a miss.
    if (snapId < 0)
        return nullptr;
    // Ids of 0 and above occur at most once in the table, so the first match is the only one. A
    // duplicate added later would hide behind the earlier row without any error.
    for (const auto& p : kValueParams)
        if (p.snapId == snapId)
            return &p;
    // Reached for ids that are unused and also for ids that belong to an array. Id 6, for
    // instance, misses here and is found by tqFindArrayParamBySnap.
    return nullptr;
}

// The array counterpart of the lookup above. The two tables have no snapshot id in common, so a
// caller with an unknown id can try them in either order and at most one will answer. A new row in
// either table must take an id that is free in both.
const TQArrayParamSpec* tqFindArrayParamBySnap(int snapId) {
    // No guard against negative ids is needed here, because each array row has a real id and -1
    // simply matches nothing.
    for (const auto& p : kArrayParams)
        if (p.snapId == snapId)
            return &p;
    // Null also covers the ids of value rows, such as 1 or 104.
    return nullptr;
}

namespace {
// Last entry of the menu of each index parameter.
struct IndexLast {
    // Parameter indexes, not snapshot ids, and both ends are included. A run of neighbours with
    // equally long menus can share one line, as 302 to 313 do.
    int first, last;  // identifiers
    // Number of the last entry, counted from 0, and so one less than the menu's length: 7 stands
    // for eight entries. It is a float because it becomes the upper bound of the parameter's range
    // unchanged.
    float entry;
};
// Each row of kind Index in the value table has a match here, and the ranges do not overlap. The
// defaults fit too: index 323 defaults to 5 with a last entry of 5, and index 331 to 3 with a last
// entry of 3. When a menu grows, its last entry must be raised here, or values for the new entries
// are clamped down to the old end.
const IndexLast kIndexLast[] = {
    {301, 301, 7.0f},  // grain list
    {302, 313, 7.0f},  // modulation sources
    {315, 315, 3.0f},  // envelope trigger
    {316, 316, 4.0f},  // LFO trigger
    {317, 317, 7.0f},  // scales, then "MIDI Arp"
    {318, 318, 4.0f},  // time modulation
    {319, 319, 3.0f},  // filter modulation
    {320, 320, 2.0f},  // "Assign" target
    {322, 322, 2.0f},  // reverb algorithm
    {323, 323, 5.0f},  // delay mode
    {325, 325, 3.0f},  // harvester retrigger
    {331, 331, 3.0f},  // filter type
};
}  // namespace

// Gives the inclusive limits of a parameter's value. The low end is 0 in both outcomes; only the
// high end depends on the row. Index 307 falls in 302 to 313 and gets 0 to 7, while index 314 is a
// Choice with 6 steps and gets 0 to 1.
TQParamRange tqValueParamRange(const TQValueParamSpec& row) {
    // Only Index parameters hold a menu entry number as their value. Switches and choices stay on
    // the 0 to 1 scale whatever their step count, so the steps field plays no part in the range.
    if (row.kind == K::Index) {
        // The search uses the row's index, so it also works on a copy of a row and does not depend
        // on where the row stands.
        for (const IndexLast& e : kIndexLast)
            if (row.index >= e.first && row.index <= e.last)
                return {0.0f, e.entry};
    }
    // An Index row with no line in kIndexLast also ends here. Adding such a row without its menu
    // length gives no error, but everything above entry 1 then gets clamped to 1.
    return {0.0f, 1.0f};
}

// Makes a number fit its parameter: the result is finite and within tqValueParamRange. It clamps
// but does not round, so 1.4 for the "Assign" row with index 320 stays 1.4, while 2.6 becomes 2
// and -1 becomes 0.
float tqSanitizedValue(const TQValueParamSpec& row, float v) {
    // This test must come before the clamp. Comparisons with NaN are false, so NaN would pass
    // through both of them unchanged. Infinities also give the default and not the nearest limit:
    // plus infinity for index 301 yields 3, not 7. The default is returned without clamping, which
    // relies on the table keeping each default within its row's range.
    if (!std::isfinite(v))
        return row.defaultValue;
    const TQParamRange r = tqValueParamRange(row);
    // Both limits are themselves allowed: for index 323, 5 stays 5 and 9 becomes 5.
    return v < r.low ? r.low : (v > r.high ? r.high : v);
}

// The ranges are in ascending order of identifier. The lookup below does not depend on that order,
// since it tests both ends of each range.
std::span<const TQCommandRange> tqCommandRanges() { return kCommands; }

// Finds the range that holds an identifier. The result describes the whole range, so 470 and 480
// return the same pointer, to the row from 469 to 481, and the caller must keep the identifier
// itself to tell them apart.
const TQCommandRange* tqFindCommand(int id) {
    for (const auto& c : kCommands)
        if (id >= c.first && id <= c.last)
            return &c;
    // Null means that the identifier is not a command. It may still be a value parameter: 231 and
    // 232 are found here, but 233 is a row of the value table.
    return nullptr;
}

// Gives a lower-case label for a kind. The text is a string literal, so it stays valid and must
// not be freed or changed.
const char* tqParamKindName(TQParamKind kind) {
    // The switch has no default on purpose of coverage: compilers that check enum switches can
    // then point out a kind that was added without a label.
    switch (kind) {
        case K::Level: return "level";
        case K::Switch: return "switch";
        case K::Choice: return "choice";
        case K::Index: return "index";
        // No row of the value table has this kind; arrays are described by their own table, whose
        // rows have no kind column.
        case K::Array: return "array";
    }
    // Reached only by a number cast to the enum that matches no case. It keeps the function from
    // running off its end without a return value, and callers get printable text, not null.
    return "?";
}

// Labels the feature groups, which the value and array tables share. The same rules hold as for
// the kind labels: literal text, and "?" for a number outside the cases.
const char* tqParamFeatureName(TQParamFeature feature) {
    switch (feature) {
        case F::Output: return "output";
        case F::Sequencing: return "sequencing";
        case F::Motion: return "motion";
        case F::Grains: return "grains";
        case F::Effects: return "effects";
        case F::Options: return "options";
        // Used by a single row, the array "page" with snapshot id 123; no value parameter belongs
        // to this group.
        case F::Editor: return "editor";
    }
    return "?";
}

// Labels the blocks, a grouping that only array rows have. It is separate from the feature: the
// orbit, flight, modulation matrix and display blocks all hold rows of the motion feature, so
// neither label can be worked out from the other alone.
const char* tqArrayBlockName(TQArrayBlock block) {
    switch (block) {
        // The one block whose rows differ in feature: "page" belongs to the editor and "RecB" to
        // the output.
        case B::Recorder: return "recorder";
        case B::Sequencers: return "sequencers";
        case B::Orbit: return "orbit";
        case B::Flight: return "flight";
        case B::ModulationMatrix: return "modulation matrix";
        // This label, like "modulation matrix", is words for display and not the enumerator's
        // spelling, so it cannot be matched against the source name.
        case B::DisplayXY: return "display and XY pad";
    }
    return "?";
}
