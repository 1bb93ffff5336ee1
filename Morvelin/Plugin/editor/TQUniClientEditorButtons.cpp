// The editor's buttons: picture buttons without a title, one strip frame per state, each bound to
// its engine parameter's step value (the settings floats for 286 and 299, nothing for 287 and
// 288). buildButtons makes every row but 63 and 332, which the option-menu run makes through
// buildButton at their places.
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "gui/TQButton.h"
#include "gui/TQFrame.h"

namespace {

// What the button's external value pointer shows.
enum class Shows : unsigned char { Step, IgnoreProgramChange, KeepControllerMap, Nothing };

// Parent: a container number, kFrame for the frame's layer lists, kFrameNow for a view the frame
// takes at once.
constexpr int kFrame = 0;
// Kept apart from kFrame because such a view skips the layer lists altogether: buildButton hands
// it to addToFrameNow as soon as its value pointer is set. Row 332 is the only one that uses it,
// so that row's layer of 0 is never read.
constexpr int kFrameNow = -1;

// One button's complete recipe, filled in by position, so a field added or moved here must be
// added or moved in every row too. Many neighbouring fields are ints or bools, and a row left in
// the old order could still compile with its values in the wrong fields.
struct ButtonRow {
    // Handed to the control, and the key for rowOf, button and the engine's record lookup. It has
    // to be unique: with a duplicate, buildButtons would reach the first of the two rows both
    // times, so that row's slot would be overwritten and the second row's slot would stay null.
    int tag;
    // Edges, not a size: row 230 runs from 1248 to 1282 and from 24 to 58, so it is 34 wide and 34
    // high. They go to the control as they stand, with no container offset added.
    int left, top, right, bottom;
    int parent;
    // Goes to queue together with parent. Row order is not layer order: row 61 asks for layer 4,
    // and row 232, right after it, for layer 9.
    int layer;
    // Picture number, worked out from the file name by BMP; getBmp turns it into the bitmap when
    // the button is built.
    int bitmap;
    int mode;  // 0 momentary, 1 cycle
    // Passed to the button's constructor. It is true only on cycling rows, such as 229 and 62; the
    // momentary rows have false.
    bool initial;
    // Says whether the four numbers below are applied at all. A zero can't stand in for this flag,
    // because row 267 has margins and a left one of 0. With false the numbers are ignored and the
    // button keeps whatever margins it was constructed with.
    bool margins;
    int marginLeft, marginTop, marginRight, marginBottom;
    // Also the number of frames the picture's strip has to hold. Rows 229, 61 and 293 have 3; the
    // others, momentary ones included, have 2. Changing it calls for a strip with as many frames.
    int states;
    // Independent of learn, and all four combinations occur: 229 has both, 230 undo alone, 288
    // learn alone and 63 neither.
    bool undo;
    bool learn;
    // Chooses the case in buttonValueCell. Rows with Step find their float through the tag, so
    // such a tag needs an engine record, or the button ends up with no linked value.
    Shows shows;
};

constexpr Shows kStep = Shows::Step;
// Each of these six names is a plain bool, so the compiler can't tell a U from an L or an M: the
// column decides the meaning, and only the letter's case carries the value. Writing u for U
// compiles and quietly drops the undo step.
constexpr bool U = true;   // undo step
constexpr bool u = false;  // none
constexpr bool L = true;   // on the learn list
constexpr bool l = false;  // not
constexpr bool M = true;   // with mouse margins
constexpr bool m = false;  // without

// Turns the picture's file name into its number while compiling, as the table is constexpr, so the
// rows carry ints and no names have to be looked up when the window opens. The macro is dropped
// right after the table, so this short name can't clash with later code.
#define BMP(name) tqBitmapId(name)

// clang-format off
constexpr ButtonRow kButtonRows[TQUniClientEditor::kButtons] = {
    // tag   rectangle                   parent layer picture                                       mode init  margins                states undo learn shows
    {229, 1752, 118, 1802, 168,             1,  1, BMP("no.png"),                               1, true,  M, 10, 10, 10, 10, 3, U, L, kStep},
    {230, 1248,  24, 1282,  58,             1,  1, BMP("BTN Increment.png"),                    0, false, M, 15, 14, 14, 14, 2, U, l, kStep},
    {231,  720,  24,  754,  58,             1,  1, BMP("BTN Decrement.png"),                    0, false, M, 14, 14, 14, 14, 2, U, l, kStep},
    { 62, 1808, 720, 1874, 754,             3,  1, BMP("BTN Main FX Env.png"),                  1, true,  M, 10, 10, 10, 10, 2, U, L, kStep},
    { 63, 1904, 720, 1970, 754,             3,  1, BMP("BTN Main Enhance.png"),                 1, false, M, 10, 10, 10, 10, 2, u, l, kStep},
    { 61, 1864, 488, 1914, 536,             4,  4, BMP("no.png"),                               1, true,  M,  5,  5,  6, 16, 3, U, L, kStep},
    {232, 1942, 306, 1992, 356,             2,  9, BMP("BTN Sticky@2x.png"),                    1, false, m,  0,  0,  0,  0, 2, u, l, kStep},
    {233, 1896, 792, 1930, 826,             8,  2, BMP("BTN Reset.png"),                        0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    {241,  130, 368,  196, 418,             8, 11, BMP("BTN Auto Pilot.png"),                   1, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    {242, 1944, 792, 1978, 826,             8,  1, BMP("BTN Randomize.png"),                    0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 73,   16, 464,   66, 514,             8,  1, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 74,   16, 512,   66, 562,             8,  1, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 75,   16, 560,   66, 610,             8,  1, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 76,   16, 608,   66, 658,             8,  1, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 77,   16, 656,   66, 706,             8,  1, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 78,   16, 704,   66, 754,             8,  1, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 79,   16, 752,   66, 802,             8,  1, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 80,   16, 800,   66, 850,             8,  1, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 81,   16, 848,   66, 898,             8,  1, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 82,   16, 896,   66, 946,             8,  1, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 83,   16, 942,   66, 992,             8,  1, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 84,   16,1002,   66,1052,             8,  1, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    {243, 1800, 792, 1834, 826,             8,  1, BMP("BTN Record Small.png"),                 1, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    {244, 1848, 792, 1882, 826,             8,  1, BMP("BTN Delete.png"),                       0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    {234,  130, 528,  164, 562,             9, 11, BMP("BTN Delete.png"),                       0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    {235,  122, 630,  188, 684,             9,  8, BMP("no.png"),                               1, false, M,  6,  6,  6,  6, 2, U, L, kStep},
    {236,   32, 360,   98, 426,             9, 12, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    {237,   56, 864,  170, 898,             9, 11, BMP("BTN Flight Edit All.png"),              1, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    {238,   96, 960,  130, 994,             9, 11, BMP("BTN Randomize.png"),                    0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    {239,   64, 528,   98, 562,             9, 11, BMP("BTN Randomize.png"),                    0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    {240,   32, 360,   98, 426,            11, 13, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 22,  288, 416,  338, 466,            38,  1, BMP("no.png"),                               1, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 23,  384, 416,  434, 466,            39,  1, BMP("no.png"),                               1, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 24,  560, 416,  610, 466,            40,  1, BMP("no.png"),                               1, false, M, 10, 10, 10,  2, 2, U, L, kStep},
    { 25,  656, 416,  706, 466,            41,  1, BMP("no.png"),                               1, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 26,  752, 416,  802, 466,            42,  1, BMP("no.png"),                               1, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 27,  848, 416,  898, 466,            43,  1, BMP("no.png"),                               1, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 28,  944, 416,  994, 466,            44,  1, BMP("no.png"),                               1, false, M, 10,  5, 10,  2, 2, U, L, kStep},
    { 29, 1120, 416, 1170, 466,            45,  1, BMP("no.png"),                               1, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 30, 1296, 416, 1346, 466,            46,  1, BMP("no.png"),                               1, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 31, 1392, 416, 1442, 466,            47,  1, BMP("no.png"),                               1, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 32, 1568, 416, 1618, 466,            48,  1, BMP("no.png"),                               1, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 33, 1664, 416, 1714, 466,            49,  1, BMP("no.png"),                               1, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    {245,  450, 380,  500, 430,            79,  3, BMP("no.png"),                               1, true,  M, 10, 10, 10, 10, 2, U, L, kStep},
    {246,  772, 380,  822, 430,            79,  3, BMP("no.png"),                               1, true,  M, 10, 10, 10, 10, 2, U, L, kStep},
    {247, 1090, 380, 1140, 430,            79,  3, BMP("no.png"),                               1, true,  M, 10, 10, 10, 10, 2, U, L, kStep},
    {248, 1516, 382, 1562, 428,            79,  6, BMP("BTN Initialize@2x.png"),                0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {249,   64, 464,   98, 498,            37,  4, BMP("BTN Randomize.png"),                    0, false, M, 15, 15, 15, 15, 2, U, L, kStep},
    {250,  128, 464,  162, 498,            37,  4, BMP("BTN Delete.png"),                       0, false, M, 15, 15, 15, 15, 2, U, L, kStep},
    {251,  696,1100,  746,1150,            80,  5, BMP("no.png"),                               1, false, M, 10, 10, 10, 10, 2, U, L, kStep},
    {252,   30,1016,   80,1066,            80,  5, BMP("no.png"),                               1, false, M, 10, 10, 10, 10, 2, U, L, kStep},
    {253,  176,1296,  290,1330,            80,  2, BMP("BTN Seq Emit.png"),                     1, false, M, 10, 10, 10, 10, 2, U, L, kStep},
    {254,  272,1024,  306,1058,            80,  1, BMP("BTN Delete.png"),                       0, false, M,  6, 10, 10, 10, 2, U, L, kStep},
    {255,   48,1296,  162,1330,            80,  2, BMP("BTN Seq Dry-Wet.png"),                  1, true,  M, 10, 10, 10, 10, 2, U, L, kStep},
    {256,  224,1024,  258,1058,            80,  1, BMP("BTN Randomize.png"),                    0, false, M, 10, 10,  7, 10, 2, U, L, kStep},
    {267,  866,1296,  994,1330,            80,  2, BMP("no.png"),                               1, true,  M,  0, 10, 10, 10, 2, U, L, kStep},
    {257,  560,1024,  594,1058,            82,  6, BMP("BTN Randomize.png"),                    0, false, M, 10, 10, 10, 10, 2, U, L, kStep},
    {258,  366,1016,  416,1066,            82,  5, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    {259,  608,1024,  642,1058,            82,  1, BMP("BTN Delete.png"),                       0, false, M,  4, 10, 10, 10, 2, U, L, kStep},
    {260,  368,1296,  402,1330,            82,  6, BMP("BTN Seq Preset Up.png"),                0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {261,  416,1296,  450,1330,            82,  6, BMP("BTN Seq Preset Up-Down.png"),           0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {262,  512,1296,  546,1330,            82,  6, BMP("BTN Seq Invert.png"),                   0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {263,  464,1296,  498,1330,            82,  6, BMP("BTN Seq Preset Sine.png"),              0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {264,  608,1296,  642,1330,            82,  6, BMP("BTN Seq Shift Right.png"),              0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {265,  560,1296,  594,1330,            82,  6, BMP("BTN Seq Shift Left.png"),               0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {266,  366,1092,  644,1266,            81,  3, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 21, 1568, 528, 1618, 594,            83,  1, BMP("BTN Main Reverb Mix.png"),              1, false, M, 10, 10, 10, 10, 2, U, L, kStep},
    { 17,  560, 468,  610, 502,            83,  1, BMP("BTN Main Quantize.png"),                1, true,  M, 10,  0, 10, 10, 2, U, L, kStep},
    { 18,  656, 560,  706, 594,            83,  1, BMP("BTN Main Quantize.png"),                1, false, M, 10,  0, 10, 10, 2, U, L, kStep},
    { 85,  752, 560,  802, 594,            83,  1, BMP("BTN Main Slice.png"),                   1, true,  M, 10,  0, 10, 10, 2, U, L, kStep},
    { 19,  752, 468,  802, 502,            84,  1, BMP("BTN Main Quantize.png"),                1, false, M, 10,  0, 10, 10, 2, U, L, kStep},
    { 88,  752, 468,  802, 502,            85,  1, BMP("BTN Main MIDI.png"),                    1, true,  M, 10,  0, 10, 10, 2, U, L, kStep},
    {268, 1802, 738, 1836, 772,            88,  5, BMP("BTN Close.png"),                        0, false, M, 18, 15, 13, 15, 2, U, L, kStep},
    {269,  236, 818,  270, 852,            88,  6, BMP("BTN Delete.png"),                       0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {270,  172, 818,  206, 852,            88,  6, BMP("BTN Randomize.png"),                    0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {274,  172, 882,  206, 916,            88,  6, BMP("BTN Seq Preset Up.png"),                0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {275,  236, 882,  270, 916,            88,  6, BMP("BTN Seq Preset Up-Down.png"),           0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {276,  236, 946,  270, 980,            88,  6, BMP("BTN Seq Invert.png"),                   0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {277,  172, 946,  206, 980,            88,  6, BMP("BTN Seq Preset Sine.png"),              0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {278,  236,1010,  270,1044,            88,  6, BMP("BTN Seq Shift Right.png"),              0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {279,  172,1010,  206,1044,            88,  6, BMP("BTN Seq Shift Left.png"),               0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {271,  236,1122,  270,1156,            89,  6, BMP("BTN Delete.png"),                       0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {272,  172,1122,  206,1156,            89,  6, BMP("BTN Randomize.png"),                    0, false, M, 10, 10, 10, 10, 2, U, l, kStep},
    {273,  160, 744,  210, 794,            89,  5, BMP("no.png"),                               0, false, M, 10, 10, 10, 10, 2, U, L, kStep},
    { 16,   56, 560,  170, 594,            91,  1, BMP("BTN Mod Mix.png"),                      1, false, M, 10, 10, 10, 10, 2, U, L, kStep},
    {280,  960, 522, 1042, 570,            95,  8, BMP("no.png"),                               0, false, m,  0,  0,  0,  0, 2, U, L, kStep},
    { 64,  368, 120,  434, 170,            96,  1, BMP("Trigger Detector BTN Auto.png"),        1, true,  M, 10, 10, 10, 10, 2, U, L, kStep},
    { 69, 1902, 118, 1972, 170,            97,  1, BMP("no.png"),                               0, false, M, 10, 10, 10, 10, 2, U, L, kStep},
    {281,  122, 378,  202, 458,           102,  1, BMP("no.png"),                               0, false, M, 10, 10, 10, 10, 2, U, L, kStep},
    {282,   26, 378,  106, 458,           102,  1, BMP("no.png"),                               0, false, M, 10, 10, 10, 10, 2, U, L, kStep},
    {283, 1808,  16, 1858,  66,        kFrame,  7, BMP("BTN Header Undo.png"),                  0, false, M, 10, 10,  8, 10, 2, u, l, kStep},
    {284, 1872,  16, 1922,  66,        kFrame,  7, BMP("BTN Header Redo.png"),                  0, false, M,  6, 10, 10, 10, 2, u, l, kStep},
    {285, 1936,  16, 1986,  66,        kFrame,  7, BMP("BTN Header Settings.png"),              0, false, M,  4, 10, 10, 10, 2, u, l, kStep},
    {286,  434,  98,  532, 132,           106,  2, BMP("BTN Settings Ignore.png"),              1, true,  M, 10, 10, 10,  6, 2, U, L, Shows::IgnoreProgramChange},
    {287,  306, 146,  404, 180,           106,  2, BMP("BTN Settings Load.png"),                0, false, M, 10, 10, 10, 10, 2, U, L, Shows::Nothing},
    {288,  434, 146,  532, 180,           106,  2, BMP("BTN Settings Save.png"),                0, false, M, 10,  7, 10, 10, 2, u, L, Shows::Nothing},
    {289,  306, 268,  532, 302,           106,  2, BMP("BTN Settings Dry-Wet Mode.png"),        1, false, M,  0, 10,  0,  5, 2, U, L, kStep},
    {290,  306, 316,  532, 350,           106,  2, BMP("BTN Settings Reverb Add Mode.png"),     1, false, M,  0,  5,  0,  5, 2, U, L, kStep},
    {291,  306, 364,  532, 398,           106,  2, BMP("BTN Settings MIDI Pitch Mode.png"),     1, false, M,  0,  5,  0,  5, 2, U, L, kStep},
    {292,  306, 412,  532, 446,           106,  2, BMP("BTN Settings Host Stop Behaviour.png"), 1, false, M,  0,  5,  0,  5, 2, U, L, kStep},
    {293,  306, 460,  532, 494,           106,  2, BMP("BTN Settings Interpolation.png"),       1, false, M,  0,  5,  0,  5, 3, U, L, kStep},
    {294,  515,  18,  549,  52,           106,  1, BMP("BTN Close.png"),                        0, false, M, 10, 10, 10, 10, 2, u, l, kStep},
    {295,  306, 508,  532, 542,           106,  2, BMP("BTN Settings Waveform-Harvester.png"),  1, true,  M,  0,  5,  0,  5, 2, U, L, kStep},
    {296,  306, 556,  372, 590,           106,  2, BMP("BTN Settings MIDI 0-11 To Env.png"),    1, false, M,  5,  5,  5,  0, 2, U, L, kStep},
    {297,  386, 556,  452, 590,           106,  2, BMP("BTN Settings MIDI 0-11 To LFO.png"),    1, false, M,  5,  5,  5,  0, 2, U, L, kStep},
    {298,  466, 556,  532, 590,           106,  2, BMP("BTN Settings MIDI 0-11 To Rec.png"),    1, false, M,  5,  5,  5,  0, 2, U, L, kStep},
    {299,  434, 194,  532, 228,           106,  2, BMP("BTN Settings YesNo.png"),               1, true,  M, 10, 10, 10, 10, 2, U, L, Shows::KeepControllerMap},
    {300, 1922,  14, 1956,  48,           109, 12, BMP("BTN Close.png"),                        0, false, M, 10, 10, 10, 10, 2, U, L, kStep},
    {332,    0,   0,  380,  78,     kFrameNow,  0, BMP("no.png"),                               1, false, m,  0,  0,  0,  0, 2, u, l, kStep},
};
// clang-format on

#undef BMP

// Linear search from the top, so the first row with the tag wins. The result points into the
// constexpr table itself: it stays valid for the life of the program, and indexOf depends on
// getting that address and not a copy's.
const ButtonRow* rowOf(int tag) {
    // The loop variable has to be a reference. By value, the address returned would be that of a
    // local copy, gone once the function returns.
    for (const ButtonRow& row : kButtonRows)
        if (row.tag == tag)
            return &row;
    // Null is an ordinary answer for a tag without a button; buttonValueCell, button and
    // buildButton each check for it.
    return nullptr;
}

// Subtracting the table's start gives the row's position, which is also its slot in buttons: row
// 229 comes first and gets 0, 230 gets 1, 231 gets 2. The argument must refer to an element of
// kButtonRows, as the subtraction is undefined for a copied row. Reordering the table moves the
// slots with it, so code should go through a tag and not a fixed slot number.
int indexOf(const ButtonRow& row) { return static_cast<int>(&row - kButtonRows); }

}  // namespace

// Finds the float a button displays and returns its address, not its value, so the control can
// read later changes through it. The float belongs to the engine, so the pointer is good only as
// long as the engine and its record are. Null means the button has nothing to show: no such row,
// no engine, a row marked Nothing, or a tag without a record.
const float* TQUniClientEditor::buttonValueCell(int tag) const {
    const ButtonRow* row = rowOf(tag);
    if (!row || !engine)
        return nullptr;
    // Three cases answer at once; Step leaves the switch for the record lookup below. There is no
    // default, so a new Shows value without its own case would also end up in that lookup.
    switch (row->shows) {
    // This case and the next skip recordFor, so tags 286 and 299 need no engine record for their
    // buttons to show a value.
    case Shows::IgnoreProgramChange: return &engine->ignoreProgramChange;
    case Shows::KeepControllerMap: return &engine->keepControllerMap;
    // The same result as a failed lookup, so a caller can't tell a button meant to show nothing
    // from one whose record is missing.
    case Shows::Nothing: return nullptr;
    case Shows::Step: break;
    }
    // The button's tag serves directly as the engine's record number, with no translation between
    // the two.
    const TQParamRecord* record = engine->recordFor(tag);
    return record ? record->stepped.cell() : nullptr;
}

// Gives the live button for a tag, or null when the tag has no row, when there is no frame, or
// when the button has not been built yet. The last case matters between buildButtons and the
// option-menu run: 63 and 332 stay null until buildButton makes them.
TQButton* TQUniClientEditor::button(int tag) const {
    // The fields keep the last window's buttons after close; the frame says whether they live.
    const ButtonRow* row = rowOf(tag);
    return row && tqFrame ? buttons[indexOf(*row)] : nullptr;
}

// Builds the rows in table order, which is also the order in which they are queued and put on the
// learn list. It must come before the option-menu run's buildButton calls: the clearing below
// wipes every slot, and a 63 or 332 built earlier could no longer be found through button. The
// frame has to exist first, or buildButton returns without making anything.
void TQUniClientEditor::buildButtons(TQEditorBuild& build) {
    // The last window's pointers may still be here, and as soon as the new frame exists button
    // would hand them out as live. Clearing first makes it answer null until a slot is refilled.
    for (TQButton*& b : buttons)
        b = nullptr;
    // The two excluded tags are left out because a second build would replace the pointer in the
    // slot and leave an extra control in the window.
    for (const ButtonRow& row : kButtonRows)
        if (row.tag != kParamEnhance && row.tag != kCmdPanelSwitch)
            buildButton(build, row.tag);
    // Taken only now, since the loop above fills the slots. Index 0 holds the increment button and
    // 1 the decrement button; without a frame both become null.
    presetStepButtons[0] = button(kCmdHeaderIncrement);
    presetStepButtons[1] = button(kCmdHeaderDecrement);
}

// Makes one button from its row and enters it wherever the row asks. Every row but 63 and 332 is
// queued before its value pointer and margins are set; those two differ, which is why adding to a
// parent appears in three conditional places. Call it once per tag and window, since it doesn't
// look whether the slot is already filled.
void TQUniClientEditor::buildButton(TQEditorBuild& build, int tag) {
    const ButtonRow* found = rowOf(tag);
    // An unknown tag or a missing frame leaves everything untouched: no control, no change to the
    // slot, nothing added to build.
    if (!found || !tqFrame)
        return;
    const ButtonRow& row = *found;
    const VSTGUI::CRect rect{row.left, row.top, row.right, row.bottom};
    // The pointer kept in buttons doesn't own the button; as usual in VSTGUI, the view it is added
    // to does. That is why a slot can outlive its button.
    auto* b = new TQButton(rect, this, row.tag, tqFrame, nullptr, row.initial, row.mode);
    // Filled this early so that button(tag) already finds the control during the steps below,
    // commonSetup included.
    buttons[indexOf(row)] = b;
    b->stateCount = row.states;
    b->setBackground(getBmp(row.bitmap));
    // Without the flag, undoMode is left as the constructor set it.
    if (row.undo)
        b->undoMode = 1;
    // 63 joins its container's list only after its pointer and margins; 332 takes no list.
    const bool queueFirst = row.parent != kFrameNow && row.tag != kParamEnhance;
    // The button enters its list here still without value pointer or margins. Both are set on the
    // same object afterwards, so the order of these steps doesn't split the button's state.
    if (queueFirst)
        queue(build, b, row.parent, row.layer);
    // Done for every row, with null for 287 and 288. For 332 it comes before addToFrameNow, so the
    // frame receives a button that already has its value to show.
    b->linkedValue = buttonValueCell(row.tag);
    if (row.parent == kFrameNow)
        addToFrameNow(b);
    // Row 61, for example, gets 5 on the left, 5 at the top, 6 on the right and 16 at the bottom.
    if (row.margins) {
        b->mouseMarginLeft = row.marginLeft;
        b->mouseMarginTop = row.marginTop;
        b->mouseMarginRight = row.marginRight;
        b->mouseMarginBottom = row.marginBottom;
        // The rectangle doesn't change. Setting it again runs the button's size handling once more
        // with the margins in place, as they were not yet known at construction, so the four
        // assignments must stay above this. The local is a copy, which keeps the call from being
        // given a reference into the view it is changing.
        VSTGUI::CRect own = b->getViewSize();
        b->setViewSize(own);
    }
    // Only row 63 gets here. Row 332 is not queued first either, but it has already gone to the
    // frame; without the second test it would be sent to queue with container -1.
    if (!queueFirst && row.parent != kFrameNow)
        queue(build, b, row.parent, row.layer);
    // The list follows the order of building. As 63 and 332 both have l, it comes out the same
    // whenever the option-menu run makes them.
    if (row.learn)
        build.learnList.push_back(b);
    // Runs last, when picture, state count, value pointer and margins are in place. A property set
    // after this call could undo what it does.
    commonSetup(b);
}
