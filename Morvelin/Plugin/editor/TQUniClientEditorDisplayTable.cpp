// The editor's 117 displays, grouped by container in ascending container number and, within a
// container, in ascending tag order. Rectangles are relative to the container.
#include "Plugin/editor/TQUniClientEditorDisplayTable.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"

namespace tqdisplays {
namespace {

using C = Cell;
using V = Conv;

// Editor fonts (0-based) and the sizes they are drawn at in the rows.
constexpr int kMedium = 0;     // TealFont-Medium, drawn at 12, 20 or 28
// The rows pair this font with size 40 throughout. Font number and size are separate arguments, so
// moving a row to another font means changing both.
constexpr int kRegular40 = 1;  // TealFont-Regular 40
// Used by one row, the flight point readout 106, at size 38.
constexpr int kMedium38 = 2;   // TealFont-Medium 38
// Used by one row, the fixed text of tag 107, at size 44.
constexpr int kRegular44 = 3;  // TealFont-Regular 44
// entryList takes no size and sets 20 itself, so the twelve slot lists, tags 134 to 145, pass only
// this number. Readout 209 is the other user and passes its 20 explicitly.
constexpr int kBold = 4;       // TealFont-Bold 20
// For the sixteen step lengths, tags 175 to 190. It shares its size with kMedium38 but is a
// different cut, so the two can't be swapped without changing the look.
constexpr int kRegular38 = 5;  // TealFont-Regular 38

// Palette numbers of the text colours.
constexpr int kGrey = 2;   // 136, 136, 138
// The usual colour of readouts. The readout rows that differ are 120 to 131 in grey, 209 in blue,
// and 213 and 214 in black.
constexpr int kSage = 3;   // 160, 173, 169
constexpr int kBlue = 5;   // 80, 174, 204
// Only for the two diagnostic readouts of container 0, tags 213 and 214, which close the table.
constexpr int kBlack = 9;  // 0, 0, 0
// Five less than kGrey in each channel: 136 - 5 = 131 and 138 - 5 = 133. The nameValue rows of
// containers 80 and 99 use it and those of the other containers use kGrey, so a new row should
// follow its container's neighbours.
constexpr int kDark = 10;  // 131, 131, 133

// The last argument of strip. The frame count doesn't settle which one a row needs: the meters
// with 113 or 129 frames are all kScaled, but among the strips with 2 frames 149 is kIndex and 196
// is kScaled. Choose by what the cell delivers, not by the picture.
constexpr bool kIndex = true;
constexpr bool kScaled = false;
// A choice for readouts only; strip fixes this column to false, and nameValue, name and entryList
// fix it to true.
constexpr bool kCentred = true;
constexpr bool kLeft = false;

using Rect = decltype(Row::rect);

// A picture strip without text. The tag identifies the display, while cell and arg say what it
// reads: tag 95 reads the step of 67, and tags 108 to 119 read orbit meters 0 to 11. The step is
// given by hand because it can't be taken from the rectangle: for tag 95 the height is 170 - 120 =
// 50 and the step is 50, but for tag 97 the height is 161 - 128 = 33 and the step is 34.
constexpr Row strip(int c, int tag, Rect r, Cell cell, int arg, int bitmap, int frames, int step, bool index) {
    // All five builders give the same 22 values in the same order, which must follow Row's
    // declaration. Numbers and bools convert into each other, so a value in the wrong column may
    // still compile; a change to Row means checking each builder. Here the columns from the name
    // onwards are only filler, with a text size of 0.
    return {c,       tag,        r,  Kind::Strip, cell,    arg, -1,    bitmap, frames,  step, index,
            nullptr, Conv::None, -1, -1,          kMedium, 0,   kGrey, false,  nullptr, 0,    0};
}

// A label that gives way to a value, so it needs both a text and a conversion. Where the cell is
// Value, arg and touch carry the same number, as with 60 and 60 for tag 99. A computed cell can
// take arg 0, and touch then still holds the number: tag 153 reads DecayMs with 0 and has touch
// 48. Only tags 193 and 194 replace the -1 defaults for width and precision, and they are also the
// two rows here with Conv::None.
constexpr Row nameValue(int c, int tag, Rect r, Cell cell, int arg, int touch, const char* name, Conv conv, int colour,
                        int width = -1, int precision = -1, const char* prefix = nullptr, int insetLeft = 0) {
    // The strip columns are zeroed, and font and size are fixed to kMedium at 20. The name and
    // prefix are stored as bare pointers, which works because the rows pass string literals; any
    // other text would have to live as long as the table. Defaults are positional, so tag 193 must
    // write out a nullptr prefix to reach its left inset of 6, while tag 194 stops after its
    // prefix "1/".
    return {c,    tag,  r,     Kind::NameValue, cell,    arg, touch,  0,    0,      0,         false,
            name, conv, width, precision,       kMedium, 20,  colour, true, prefix, insetLeft, 0};
}

// A text that stays, with no conversion and no touch number, hence the -1 and Conv::None. A cell
// may still be given: tags 163 and 166 name Value 5 and Value 10, whereas tag 107 has C::None.
// Size is passed separately from font, so both must agree with the font list above.
constexpr Row name(int c, int tag, Rect r, Cell cell, int arg, const char* text, int font, int size, int colour) {
    return {c,    tag,        r,  Kind::Name, cell, arg,  -1,     0,    0,       0, false,
            text, Conv::None, -1, -1,         font, size, colour, true, nullptr, 0, 0};
}

// A value without a label. Rows with a conversion pass -1 for width and precision, as tag 146 does
// with Pure; rows with Conv::None give both themselves, such as 3 and 0 for tag 120. The three
// optional arguments are reached in order, so tag 192, the only one with a background, has to
// spell out a nullptr prefix and an inset of 0 before its picture number.
constexpr Row readout(int c, int tag, Rect r, Cell cell, int arg, Conv conv, int width, int precision, int font,
                      int size, int colour, bool centred, const char* prefix = nullptr, int insetLeft = 0,
                      int background = 0) {
    // The background goes into the last column and not into the bitmap column that strip fills;
    // that one stays 0 here, together with frames and step. Touch is -1, as in every builder but
    // nameValue.
    return {c,       tag,  r,     Kind::Readout, cell, arg,  -1,     0,       0,      0,         false,
            nullptr, conv, width, precision,     font, size, colour, centred, prefix, insetLeft, background};
}

// Shows an entry chosen from a list by the cell. For the slot lists arg can't be read off as a
// plain offset from the tag: 134 to 144 take slots 1 to 11, while 145 takes slot 0 and is the
// leftmost of them, starting at 268. Going by tag order alone would therefore attach each list to
// the wrong slot.
constexpr Row entryList(int c, int tag, Rect r, Cell cell, int arg, int font) {
    // The index column is true for every list, unlike the other text builders, which set it to
    // false. Size 20, grey and centring are fixed, so a list that needs another look needs a new
    // parameter here, and then a value for it in the existing rows or a default.
    return {c,  tag,  r,  Kind::EntryList, cell, arg,     -1, 0, 0, 0, true, nullptr, Conv::None, -1,
            -1, font, 20, kGrey,           true, nullptr, 0,  0};
}

}  // namespace

// clang-format off
const Row kRowsTable[kRows] = {
    strip(1, 95, {1528, 120, 1722, 170}, C::Step, 67, tqBitmapId("FDR Buffer Size.png"), 6, 50, kIndex),
    strip(2, 97, {1424, 128, 1490, 161}, C::Value, 327, tqBitmapId("MNU Window.png"), 8, 34, kIndex),
    entryList(2, 101, {1822, 308, 1956, 348}, C::Step, 289, kMedium),
    nameValue(3, 98, {1822, 756, 1956, 796}, C::Value, 2, 2, "Grain Pan", V::Percent, kGrey),
    nameValue(5, 99, {1910, 464, 1998, 504}, C::Value, 60, 60, "Delay", V::Percent, kGrey),
    nameValue(5, 100, {1780, 464, 1868, 504}, C::Value, 59, 59, "Time", V::Percent, kGrey),
    strip(6, 102, {1816, 344, 1962, 490}, C::DryWetMeter, 0, tqBitmapId("MTR Dry-Wet@2x.png"), 129, 146, kScaled),
    nameValue(7, 133, {1822, 656, 1956, 696}, C::Radius, 0, 89, "Radius", V::Percent, kGrey),
    strip(8, 108, {78, 502, 196, 508}, C::OrbitMeter, 0, tqBitmapId("MTR Orb Grains All.png"), 113, 6, kScaled),
    strip(8, 109, {78, 550, 196, 556}, C::OrbitMeter, 1, tqBitmapId("MTR Orb Grains All.png"), 113, 6, kScaled),
    strip(8, 110, {78, 598, 196, 604}, C::OrbitMeter, 2, tqBitmapId("MTR Orb Grains.png"), 113, 6, kScaled),
    strip(8, 111, {78, 646, 196, 652}, C::OrbitMeter, 3, tqBitmapId("MTR Orb Grains.png"), 113, 6, kScaled),
    strip(8, 112, {78, 694, 196, 700}, C::OrbitMeter, 4, tqBitmapId("MTR Orb Grains.png"), 113, 6, kScaled),
    strip(8, 113, {78, 742, 196, 748}, C::OrbitMeter, 5, tqBitmapId("MTR Orb Grains.png"), 113, 6, kScaled),
    strip(8, 114, {78, 790, 196, 796}, C::OrbitMeter, 6, tqBitmapId("MTR Orb Grains.png"), 113, 6, kScaled),
    strip(8, 115, {78, 838, 196, 844}, C::OrbitMeter, 7, tqBitmapId("MTR Orb Mod.png"), 113, 6, kScaled),
    strip(8, 116, {78, 886, 196, 892}, C::OrbitMeter, 8, tqBitmapId("MTR Orb Filter Pan.png"), 113, 6, kScaled),
    strip(8, 117, {78, 934, 196, 940}, C::OrbitMeter, 9, tqBitmapId("MTR Orb Filter Pan.png"), 113, 6, kScaled),
    strip(8, 118, {78, 982, 196, 988}, C::OrbitMeter, 10, tqBitmapId("MTR Orb FX.png"), 113, 6, kScaled),
    strip(8, 119, {78, 1030, 196, 1036}, C::OrbitMeter, 11, tqBitmapId("MTR Orb FX.png"), 113, 6, kScaled),
    strip(9, 105, {56, 738, 170, 852}, C::FlightSpeed, 0, tqBitmapId("KNB@2x.png"), 129, 114, kScaled),
    readout(9, 106, {38, 632, 96, 680}, C::FlightPoint, 0, V::None, 1, 0, kMedium38, 38, kSage, kCentred),
    name(10, 107, {50, 0, 918, 128}, C::None, 0, "Click Here To Create Breakpoints.", kRegular44, 44, kGrey),
    readout(24, 120, {0, 0, 80, 34}, C::OrbitValue, 0, V::None, 3, 0, kMedium, 20, kGrey, kLeft),
    readout(25, 121, {0, 0, 80, 34}, C::OrbitValue, 1, V::None, 3, 0, kMedium, 20, kGrey, kLeft),
    readout(26, 122, {0, 0, 80, 34}, C::OrbitValue, 2, V::None, 3, 0, kMedium, 20, kGrey, kLeft),
    readout(27, 123, {0, 0, 80, 34}, C::OrbitValue, 3, V::None, 3, 0, kMedium, 20, kGrey, kLeft),
    readout(28, 124, {0, 0, 80, 34}, C::OrbitValue, 4, V::None, 3, 0, kMedium, 20, kGrey, kLeft),
    readout(29, 125, {0, 0, 80, 34}, C::OrbitValue, 5, V::None, 3, 0, kMedium, 20, kGrey, kLeft),
    readout(30, 126, {0, 0, 80, 34}, C::OrbitValue, 6, V::None, 3, 0, kMedium, 20, kGrey, kLeft),
    readout(31, 127, {0, 0, 80, 34}, C::OrbitValue, 7, V::None, 3, 0, kMedium, 20, kGrey, kLeft),
    readout(32, 128, {0, 0, 80, 34}, C::OrbitValue, 8, V::None, 3, 0, kMedium, 20, kGrey, kLeft),
    readout(33, 129, {0, 0, 80, 34}, C::OrbitValue, 9, V::None, 3, 0, kMedium, 20, kGrey, kLeft),
    readout(34, 130, {0, 0, 80, 34}, C::OrbitValue, 10, V::None, 3, 0, kMedium, 20, kGrey, kLeft),
    readout(35, 131, {0, 0, 80, 34}, C::OrbitValue, 11, V::None, 3, 0, kMedium, 20, kGrey, kLeft),
    entryList(37, 134, {364, 672, 454, 720}, C::SlotSource, 1, kBold),
    entryList(37, 135, {540, 672, 630, 720}, C::SlotSource, 2, kBold),
    entryList(37, 136, {636, 672, 726, 720}, C::SlotSource, 3, kBold),
    entryList(37, 137, {732, 672, 822, 720}, C::SlotSource, 4, kBold),
    entryList(37, 138, {828, 672, 918, 720}, C::SlotSource, 5, kBold),
    entryList(37, 139, {924, 672, 1014, 720}, C::SlotSource, 6, kBold),
    entryList(37, 140, {1100, 672, 1190, 720}, C::SlotSource, 7, kBold),
    entryList(37, 141, {1276, 672, 1366, 720}, C::SlotSource, 8, kBold),
    entryList(37, 142, {1372, 672, 1462, 720}, C::SlotSource, 9, kBold),
    entryList(37, 143, {1548, 672, 1638, 720}, C::SlotSource, 10, kBold),
    entryList(37, 144, {1644, 672, 1734, 720}, C::SlotSource, 11, kBold),
    entryList(37, 145, {268, 672, 358, 720}, C::SlotSource, 0, kBold),
    strip(37, 152, {72, 616, 154, 698}, C::AssignPageLamp, 0, tqBitmapId("BTN Page Random Assign.png"), 2, 82, kIndex),
    readout(79, 146, {546, 382, 666, 430}, C::Step, 90, V::Pure, -1, -1, kRegular40, 40, kSage, kLeft),
    readout(79, 147, {866, 382, 986, 430}, C::Step, 91, V::Pure, -1, -1, kRegular40, 40, kSage, kLeft),
    readout(79, 148, {1186, 382, 1306, 430}, C::Step, 92, V::Pure, -1, -1, kRegular40, 40, kSage, kLeft),
    strip(79, 149, {384, 382, 434, 430}, C::AssignLamp, 1, tqBitmapId("BTN Random Assign 1.png"), 2, 50, kIndex),
    strip(79, 150, {704, 382, 754, 430}, C::AssignLamp, 2, tqBitmapId("BTN Random Assign 2.png"), 2, 50, kIndex),
    strip(79, 151, {1024, 382, 1074, 430}, C::AssignLamp, 3, tqBitmapId("BTN Random Assign 3.png"), 2, 50, kIndex),
    nameValue(80, 153, {902, 1008, 1036, 1048}, C::DecayMs, 0, 48, "Decay", V::Ms, kDark),
    nameValue(80, 154, {774, 1008, 908, 1048}, C::AttackMs, 0, 46, "Attack", V::Ms, kDark),
    nameValue(80, 155, {838, 1136, 972, 1176}, C::HoldMs, 0, 47, "Hold", V::Ms, kDark),
    nameValue(80, 156, {1072, 1008, 1154, 1048}, C::RateReadout, 0, 49, "Rate", V::Pure, kDark),
    readout(80, 157, {674, 1184, 768, 1232}, C::Step, 72, V::Pure, -1, -1, kRegular40, 40, kSage, kCentred),
    readout(80, 158, {112, 1016, 218, 1064}, C::Step, 70, V::Pure, -1, -1, kRegular40, 40, kSage, kLeft),
    strip(80, 161, {1088, 1296, 1138, 1330}, C::Step, 314, tqBitmapId("MNU LFO Wave.png"), 6, 34, kIndex),
    strip(80, 162, {878, 1296, 992, 1330}, C::Step, 267, tqBitmapId("BTN Env Shape.png"), 2, 34, kIndex),
    readout(82, 160, {448, 1016, 554, 1064}, C::Step, 71, V::Pure, -1, -1, kRegular40, 40, kSage, kLeft),
    name(83, 163, {342, 392, 476, 432}, C::Value, 5, "Mode", kMedium, 20, kGrey),
    nameValue(83, 164, {710, 320, 844, 360}, C::Value, 8, 8, "Position", V::Percent, kGrey),
    nameValue(83, 165, {806, 416, 940, 456}, C::Value, 9, 9, "Jitter", V::Percent, kGrey),
    name(83, 166, {902, 320, 1036, 360}, C::Value, 10, "Pitch", kMedium, 20, kGrey),
    nameValue(83, 167, {1068, 320, 1222, 360}, C::Value, 11, 11, "Time/Rate Mod", V::Bipolar, kGrey),
    nameValue(83, 168, {1254, 320, 1388, 360}, C::Value, 12, 12, "Filter Mod", V::Bipolar, kGrey),
    nameValue(83, 169, {1526, 320, 1660, 360}, C::Value, 14, 14, "Reverb", V::Percent, kGrey),
    nameValue(83, 170, {1622, 416, 1756, 456}, C::Value, 15, 15, "Delay", V::Percent, kGrey),
    readout(89, 175, {344, 1120, 432, 1154}, C::StepLength, 0, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 176, {432, 1120, 520, 1154}, C::StepLength, 1, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 177, {520, 1120, 608, 1154}, C::StepLength, 2, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 178, {608, 1120, 696, 1154}, C::StepLength, 3, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 179, {696, 1120, 784, 1154}, C::StepLength, 4, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 180, {784, 1120, 872, 1154}, C::StepLength, 5, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 181, {872, 1120, 960, 1154}, C::StepLength, 6, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 182, {960, 1120, 1048, 1154}, C::StepLength, 7, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 183, {1048, 1120, 1136, 1154}, C::StepLength, 8, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 184, {1136, 1120, 1224, 1154}, C::StepLength, 9, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 185, {1224, 1120, 1312, 1154}, C::StepLength, 10, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 186, {1312, 1120, 1400, 1154}, C::StepLength, 11, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 187, {1400, 1120, 1488, 1154}, C::StepLength, 12, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 188, {1488, 1120, 1576, 1154}, C::StepLength, 13, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 189, {1576, 1120, 1664, 1154}, C::StepLength, 14, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 190, {1664, 1120, 1752, 1154}, C::StepLength, 15, V::None, 0, 0, kRegular38, 38, kSage, kCentred),
    readout(89, 191, {250, 747, 356, 795}, C::SequencerReadout, 0, V::Pure, -1, -1, kRegular40, 40, kSage, kLeft),
    readout(90, 192, {0, 0, 80, 34}, C::SequencerValueTag, 0, V::Percent, -1, -1, kMedium, 20, kSage, kCentred, nullptr, 0, tqBitmapId("BG Value.BMP")),
    nameValue(96, 193, {420, 84, 554, 124}, C::Value, 65, 65, "Sensitivity", V::None, kGrey, 3, 3, nullptr, 6),
    nameValue(96, 194, {502, 84, 636, 124}, C::HoldDivision, 0, 66, "Hold", V::None, kGrey, 3, 0, "1/"),
    strip(97, 196, {1920, 122, 1970, 170}, C::RecordLamp, 0, tqBitmapId("BTN Record.png"), 2, 50, kScaled),
    readout(98, 195, {1824, 124, 1888, 164}, C::Step, 68, V::None, 1, 0, kRegular40, 40, kSage, kCentred, nullptr, 1),
    nameValue(99, 197, {1526, 1008, 1660, 1048}, C::ReverbSize, 0, 53, "Size", V::PercentNarrow, kDark),
    nameValue(99, 198, {1462, 1136, 1596, 1176}, C::Value, 54, 54, "Color", V::PercentNarrow, kDark),
    nameValue(99, 199, {1590, 1136, 1724, 1176}, C::Value, 55, 55, "Tail", V::PercentNarrow, kDark),
    nameValue(99, 200, {1190, 1136, 1324, 1176}, C::Resonance, 0, 51, "Reso", V::Percent, kDark),
    nameValue(99, 201, {1255, 1008, 1389, 1048}, C::Value, 50, 50, "Cutoff", V::Percent, kDark),
    nameValue(99, 202, {1318, 1136, 1452, 1176}, C::Value, 52, 52, "Mix", V::Percent, kDark),
    strip(99, 203, {1232, 1296, 1410, 1330}, C::Step, 331, tqBitmapId("BTN Filter Type.png"), 4, 34, kIndex),
    nameValue(99, 204, {1798, 1008, 1932, 1048}, C::DelayRate, 0, 56, "Rate", V::Pure, kDark),
    nameValue(99, 205, {1734, 1136, 1868, 1176}, C::Value, 57, 57, "Feedback", V::PercentNarrow, kDark),
    nameValue(99, 206, {1862, 1136, 1996, 1176}, C::Value, 58, 58, "Color", V::PercentNarrow, kDark),
    strip(102, 207, {128, 384, 194, 450}, C::Page, 0, tqBitmapId("BTN Page Orbiter.png"), 2, 66, kScaled),
    strip(102, 208, {32, 384, 98, 450}, C::PageComplement, 0, tqBitmapId("BTN Page Modulation.png"), 2, 66, kScaled),
    readout(103, 209, {930, 466, 1010, 502}, C::GrainReadout, 0, V::Pure, -1, -1, kBold, 20, kBlue, kCentred),
    nameValue(103, 210, {246, 320, 380, 360}, C::Density, 0, 4, "Density", V::Pure, kGrey),
    nameValue(103, 211, {518, 320, 652, 360}, C::GrainSize, 0, 6, "Grain Size", V::Pure, kGrey),
    nameValue(103, 212, {614, 416, 748, 456}, C::SpeedReadout, 0, 7, "Speed", V::Percent, kGrey),
    strip(105, 215, {1816, 568, 1962, 714}, C::FxMeter, 0, tqBitmapId("MTR FX-Level Inner@2x.png"), 129, 146, kScaled),
    strip(105, 216, {1816, 568, 1962, 714}, C::FxMeter, 1, tqBitmapId("MTR FX-Level Outer@2x.png"), 129, 146, kScaled),
    readout(106, 221, {368, 602, 434, 636}, C::Step, 93, V::None, 1, 0, kMedium, 28, kSage, kLeft),
    readout(106, 222, {478, 602, 544, 636}, C::Step, 94, V::None, 1, 0, kMedium, 28, kSage, kLeft),
    readout(106, 223, {368, 720, 434, 754}, C::LastNote, 0, V::None, 1, 0, kMedium, 28, kSage, kLeft),
    readout(106, 224, {478, 720, 544, 754}, C::Velocity, 0, V::None, 1, 0, kMedium, 28, kSage, kLeft),
    readout(0, 213, {0, 0, 40, 20}, C::Diagnostic, 0, V::None, 3, 1, kMedium, 12, kBlack, kLeft),
    readout(0, 214, {0, 0, 40, 20}, C::Diagnostic, 1, V::None, 3, 1, kMedium, 12, kBlack, kLeft),
};
// clang-format on

}  // namespace tqdisplays
