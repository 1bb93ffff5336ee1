// The editor's images: 131 pictures, tags 333 to 463, created in tag order after the
// containers. Each follows engine cells through its source pointers: position, growth, the
// frame shown and, on two overlays, the alpha. Images whose rectangle has no width or height
// are shown by growing; the others move or switch frames. None takes the mouse.
#include <cstdint>

#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "gui/TQImage.h"

using VSTGUI::CRect;

namespace {

// The engine cells images follow, by role.
// clang-format off
enum class C : uint8_t {
    // Stands for an unbound member; cellFor answers it with null. In the other names the ending
    // tells which member the table binds: X and Y the position, Width and Height the growth,
    // Column the sourceX and Row the sourceY. GrainWrapX breaks the pattern, as it is bound to
    // sourceX.
    None,
    // Orbit objects k = 0..11 (index k).
    OrbitButtonRow, OrbitX, OrbitY, OrbitIconWidth, OrbitRingWidth, OrbitRingRow,
    // Page-dependent rows, heights and positions.
    ModMaskColumn, ModMaskRow, ModRingRow, OrbiterMainHeight, OrbiterLowerHeight,
    // The last two belong to tags 405 and 406, which share one rectangle without width (715, 355
    // to 715, 461). Separate width cells let one picture show while the other stays closed.
    WarpOverlayRow, WarpFaderX, PositionOffWidth, OrbitCoverWidth,
    // Panels.
    FlightPathRow, MainOrbitOpen, MainOrbitClose, ModulatorsOpen, ModulatorsClose,
    // Trigger buttons (index: the button's parameter) and the sequencer trigger.
    TriggerColumn, TriggerButtonRow, SeqTriggerColumn, SeqTriggerRow,
    // Clock groups (index: place in the group) and the filter-assign radio.
    EnvClockHeight, EnvClockRow, LfoClockHeight, LfoClockRow, SeqClockHeight, SeqClockRow,
    // The three record clock pictures lie on the same rectangle and have a height cell apiece but
    // one row cell in common. The filter radio index counts from the bottom up: index 0 sits at
    // top 420, 1 at 388 and 2 at 356.
    RecordClockHeight, RecordClockRow, FilterRadioRow,
    // Sequencer loop markers and the count overlay.
    LoopStepX, LoopLengthX, CountX, CountWidth, CountRow, CountAlpha,
    // Single cells.
    MainDynamicColumn, MainDynamicRow, FlightMidiRow, SliceOverlayWidth, WarpOverlayHeight,
    // The two detector roles act on the same picture, tag 444, which is already 50 px high, so its
    // height cell changes a visible image. The record overlay, tag 445, starts with no height (123
    // to 123) and depends on its cell to appear.
    WarpOverlayAlpha, DetectorBandX, DetectorAutoHeight, RecordOverlayHeight, RecordOverlayRow,
    // About animation.
    GrainShift, GrainCut, GrainWrapX, FrontWheelRow, ReelRow, RearWheelRow,
};
// clang-format on

struct Bind {
    // A role instead of a pointer: the table is constexpr, while cell addresses depend on an
    // engine that exists only at run time. cellFor makes the translation while the images are
    // built.
    C cell = C::None;
    // Zero-based place in the role's array, except for TriggerColumn and TriggerButtonRow, which
    // take the parameter number (245 to 252). Those numbers would not fit an int8_t. Roles with a
    // single cell ignore the index, and cellFor does no range check, so the table has to stay
    // within the arrays.
    int16_t index = 0;
};

// The bitmap goes into one of the two constructor arguments and the other gets null. The orbit
// buttons (337 to 348) and the plain icons (390 to 401) use kFirst, the remaining rows kSecond.
enum Slot : uint8_t { kFirst, kSecond };  // the constructor slot the bitmap goes into

// One picture as plain data. The rows are filled by position, so a field inserted or moved here
// shifts the meaning of the values in the table; the static_assert below it checks just the number
// of rows, not their tags or order.
struct ImageRow {
    int16_t tag;
    // Tag 450, the background, is the one row that uses 0. The numbers reach 109, so an int8_t
    // leaves room up to 127.
    int8_t container;  // 0: the frame
    struct {
        // Equal left and right, or equal top and bottom, leave the size to the width or height
        // cell. The orbit icons start at 258, 34 and the rings at 226, 2; the icon is 50 px high
        // and the ring 114, so both are centred on y = 59 (34 + 25 and 2 + 57) and stay so while
        // they follow the same position cells.
        int left, top, right, bottom;
    } rect;
    // Need not follow tag order. In container 36, object k has its ring on layer 4 + 2k and its
    // icon on 5 + 2k, so a ring and its icon are neighbours although their tags are far apart: for
    // k = 6, tag 361 is on layer 16 and tag 367 on layer 17.
    int8_t layer;  // in the container's queues, or the frame's for the frame
    // Derived from the file name at compile time. Several rows may name the same picture: tags 375
    // to 380 share one trigger button bitmap and differ in rectangle and cells.
    int bitmap;
    Slot slot;
    // Read as three pairs and a single: position, growth, source, then alpha. Tag 444 binds x and
    // height, so its y and width get the shared zero, and its source pair, with nothing bound, is
    // left as the constructor set it.
    Bind x, y, width, height, sourceX, sourceY, alpha;
    // Set on five rows: 335, 336, 435, 438 and 445. Only 435 and 438 also name an alpha cell. An
    // alpha bind on a row with false here would be ignored, since buildImages looks at this flag
    // first.
    bool drawAlpha;
};

// clang-format off
constexpr ImageRow kImageRows[] = {
    {333, 4, {1872, 498, 1906, 532}, 8, tqBitmapId("BTN Main Dynamic.png"), kSecond, {}, {}, {}, {}, {C::MainDynamicColumn}, {C::MainDynamicRow}, {}, false},
    {334, 9, {130, 630, 196, 680}, 2, tqBitmapId("BTN Flight MIDI.png"), kSecond, {}, {}, {}, {}, {}, {C::FlightMidiRow}, {}, false},
    {335, 9, {0, 0, 1772, 1058}, 0, tqBitmapId("BG Flight.png"), kSecond, {}, {}, {}, {}, {}, {}, {}, true},
    {336, 8, {32, 360, 98, 426}, 11, tqBitmapId("BTN Page Flight.png"), kSecond, {}, {}, {}, {}, {}, {C::FlightPathRow}, {}, true},
    {337, 8, {16, 464, 66, 514}, 2, tqBitmapId("BTN Orb Density.png"), kFirst, {}, {}, {}, {}, {}, {C::OrbitButtonRow}, {}, false},
    {338, 8, {16, 512, 66, 562}, 2, tqBitmapId("BTN Orb Mode.png"), kFirst, {}, {}, {}, {}, {}, {C::OrbitButtonRow, 1}, {}, false},
    {339, 8, {16, 560, 66, 610}, 2, tqBitmapId("BTN Orb Size.png"), kFirst, {}, {}, {}, {}, {}, {C::OrbitButtonRow, 2}, {}, false},
    {340, 8, {16, 608, 66, 658}, 2, tqBitmapId("BTN Orb Direction.png"), kFirst, {}, {}, {}, {}, {}, {C::OrbitButtonRow, 3}, {}, false},
    {341, 8, {16, 656, 66, 706}, 2, tqBitmapId("BTN Orb Position.png"), kFirst, {}, {}, {}, {}, {}, {C::OrbitButtonRow, 4}, {}, false},
    {342, 8, {16, 704, 66, 754}, 2, tqBitmapId("BTN Orb Jitter.png"), kFirst, {}, {}, {}, {}, {}, {C::OrbitButtonRow, 5}, {}, false},
    {343, 8, {16, 752, 66, 802}, 2, tqBitmapId("BTN Orb Pitch.png"), kFirst, {}, {}, {}, {}, {}, {C::OrbitButtonRow, 6}, {}, false},
    {344, 8, {16, 800, 66, 850}, 2, tqBitmapId("BTN Orb Mod Rate.png"), kFirst, {}, {}, {}, {}, {}, {C::OrbitButtonRow, 7}, {}, false},
    {345, 8, {16, 848, 66, 898}, 2, tqBitmapId("BTN Orb Filter.png"), kFirst, {}, {}, {}, {}, {}, {C::OrbitButtonRow, 8}, {}, false},
    {346, 8, {16, 896, 66, 946}, 2, tqBitmapId("BTN Orb Pan.png"), kFirst, {}, {}, {}, {}, {}, {C::OrbitButtonRow, 9}, {}, false},
    {347, 8, {16, 944, 66, 994}, 2, tqBitmapId("BTN Orb Reverb.png"), kFirst, {}, {}, {}, {}, {}, {C::OrbitButtonRow, 10}, {}, false},
    {348, 8, {16, 1002, 66, 1052}, 2, tqBitmapId("BTN Orb Delay.png"), kFirst, {}, {}, {}, {}, {}, {C::OrbitButtonRow, 11}, {}, false},
    {349, 36, {258, 34, 258, 84}, 5, tqBitmapId("ICO Density@2x.png"), kSecond, {C::OrbitX}, {C::OrbitY}, {C::OrbitIconWidth}, {}, {}, {}, {}, false},
    {350, 36, {258, 34, 258, 84}, 7, tqBitmapId("ICO Mode@2x.png"), kSecond, {C::OrbitX, 1}, {C::OrbitY, 1}, {C::OrbitIconWidth, 1}, {}, {}, {}, {}, false},
    {351, 36, {258, 34, 258, 84}, 9, tqBitmapId("ICO Size@2x.png"), kSecond, {C::OrbitX, 2}, {C::OrbitY, 2}, {C::OrbitIconWidth, 2}, {}, {}, {}, {}, false},
    {352, 36, {258, 34, 258, 84}, 11, tqBitmapId("ICO Direction@2x.png"), kSecond, {C::OrbitX, 3}, {C::OrbitY, 3}, {C::OrbitIconWidth, 3}, {}, {}, {}, {}, false},
    {353, 36, {258, 34, 258, 84}, 13, tqBitmapId("ICO Position@2x.png"), kSecond, {C::OrbitX, 4}, {C::OrbitY, 4}, {C::OrbitIconWidth, 4}, {}, {}, {}, {}, false},
    {354, 36, {258, 34, 258, 84}, 15, tqBitmapId("ICO Jitter@2x.png"), kSecond, {C::OrbitX, 5}, {C::OrbitY, 5}, {C::OrbitIconWidth, 5}, {}, {}, {}, {}, false},
    {355, 36, {226, 2, 226, 116}, 4, tqBitmapId("KNB Grains All@2x.png"), kSecond, {C::OrbitX}, {C::OrbitY}, {C::OrbitRingWidth}, {}, {}, {C::OrbitRingRow}, {}, false},
    {356, 36, {226, 2, 226, 116}, 6, tqBitmapId("KNB Grains All@2x.png"), kSecond, {C::OrbitX, 1}, {C::OrbitY, 1}, {C::OrbitRingWidth, 1}, {}, {}, {C::OrbitRingRow, 1}, {}, false},
    {357, 36, {226, 2, 226, 116}, 8, tqBitmapId("KNB Grains@2x.png"), kSecond, {C::OrbitX, 2}, {C::OrbitY, 2}, {C::OrbitRingWidth, 2}, {}, {}, {C::OrbitRingRow, 2}, {}, false},
    {358, 36, {226, 2, 226, 116}, 10, tqBitmapId("KNB Grains@2x.png"), kSecond, {C::OrbitX, 3}, {C::OrbitY, 3}, {C::OrbitRingWidth, 3}, {}, {}, {C::OrbitRingRow, 3}, {}, false},
    {359, 36, {226, 2, 226, 116}, 12, tqBitmapId("KNB Grains@2x.png"), kSecond, {C::OrbitX, 4}, {C::OrbitY, 4}, {C::OrbitRingWidth, 4}, {}, {}, {C::OrbitRingRow, 4}, {}, false},
    {360, 36, {226, 2, 226, 116}, 14, tqBitmapId("KNB Grains@2x.png"), kSecond, {C::OrbitX, 5}, {C::OrbitY, 5}, {C::OrbitRingWidth, 5}, {}, {}, {C::OrbitRingRow, 5}, {}, false},
    {361, 36, {226, 2, 226, 116}, 16, tqBitmapId("KNB Grains@2x.png"), kSecond, {C::OrbitX, 6}, {C::OrbitY, 6}, {C::OrbitRingWidth, 6}, {}, {}, {C::OrbitRingRow, 6}, {}, false},
    {362, 36, {226, 2, 226, 116}, 18, tqBitmapId("KNB Mod@2x.png"), kSecond, {C::OrbitX, 7}, {C::OrbitY, 7}, {C::OrbitRingWidth, 7}, {}, {}, {C::OrbitRingRow, 7}, {}, false},
    {363, 36, {226, 2, 226, 116}, 20, tqBitmapId("KNB Filter Pan@2x.png"), kSecond, {C::OrbitX, 8}, {C::OrbitY, 8}, {C::OrbitRingWidth, 8}, {}, {}, {C::OrbitRingRow, 8}, {}, false},
    {364, 36, {226, 2, 226, 116}, 22, tqBitmapId("KNB Filter Pan@2x.png"), kSecond, {C::OrbitX, 9}, {C::OrbitY, 9}, {C::OrbitRingWidth, 9}, {}, {}, {C::OrbitRingRow, 9}, {}, false},
    {365, 36, {226, 2, 226, 116}, 24, tqBitmapId("KNB FX@2x.png"), kSecond, {C::OrbitX, 10}, {C::OrbitY, 10}, {C::OrbitRingWidth, 10}, {}, {}, {C::OrbitRingRow, 10}, {}, false},
    {366, 36, {226, 2, 226, 116}, 26, tqBitmapId("KNB FX@2x.png"), kSecond, {C::OrbitX, 11}, {C::OrbitY, 11}, {C::OrbitRingWidth, 11}, {}, {}, {C::OrbitRingRow, 11}, {}, false},
    {367, 36, {258, 34, 258, 84}, 17, tqBitmapId("ICO Pitch@2x.png"), kSecond, {C::OrbitX, 6}, {C::OrbitY, 6}, {C::OrbitIconWidth, 6}, {}, {}, {}, {}, false},
    {368, 36, {258, 34, 258, 84}, 19, tqBitmapId("ICO Mod Rate@2x.png"), kSecond, {C::OrbitX, 7}, {C::OrbitY, 7}, {C::OrbitIconWidth, 7}, {}, {}, {}, {}, false},
    {369, 36, {258, 34, 258, 84}, 21, tqBitmapId("ICO Filter@2x.png"), kSecond, {C::OrbitX, 8}, {C::OrbitY, 8}, {C::OrbitIconWidth, 8}, {}, {}, {}, {}, false},
    {370, 36, {258, 34, 258, 84}, 23, tqBitmapId("ICO Pan@2x.png"), kSecond, {C::OrbitX, 9}, {C::OrbitY, 9}, {C::OrbitIconWidth, 9}, {}, {}, {}, {}, false},
    {371, 36, {258, 34, 258, 84}, 25, tqBitmapId("ICO Reverb@2x.png"), kSecond, {C::OrbitX, 10}, {C::OrbitY, 10}, {C::OrbitIconWidth, 10}, {}, {}, {}, {}, false},
    {372, 36, {258, 34, 258, 84}, 27, tqBitmapId("ICO Delay@2x.png"), kSecond, {C::OrbitX, 11}, {C::OrbitY, 11}, {C::OrbitIconWidth, 11}, {}, {}, {}, {}, false},
    {373, 8, {1792, 848, 1986, 1042}, 3, tqBitmapId("Orb Speed Frame.png"), kSecond, {}, {}, {}, {}, {}, {}, {}, false},
    {374, 51, {728, 408, 728, 727}, 2, tqBitmapId("overtMod.bmp"), kSecond, {}, {}, {C::SliceOverlayWidth}, {}, {}, {}, {}, false},
    {375, 79, {456, 380, 506, 430}, 2, tqBitmapId("BTN Trigger Select@2x.png"), kSecond, {}, {}, {}, {}, {C::TriggerColumn, 245}, {C::TriggerButtonRow, 245}, {}, false},
    {376, 79, {776, 380, 826, 430}, 2, tqBitmapId("BTN Trigger Select@2x.png"), kSecond, {}, {}, {}, {}, {C::TriggerColumn, 246}, {C::TriggerButtonRow, 246}, {}, false},
    {377, 79, {1096, 380, 1146, 430}, 2, tqBitmapId("BTN Trigger Select@2x.png"), kSecond, {}, {}, {}, {}, {C::TriggerColumn, 247}, {C::TriggerButtonRow, 247}, {}, false},
    {378, 80, {696, 1104, 746, 1154}, 1, tqBitmapId("BTN Trigger Select@2x.png"), kSecond, {}, {}, {}, {}, {C::TriggerColumn, 251}, {C::TriggerButtonRow, 251}, {}, false},
    {379, 80, {24, 1016, 74, 1066}, 1, tqBitmapId("BTN Trigger Select@2x.png"), kSecond, {}, {}, {}, {}, {C::TriggerColumn, 252}, {C::TriggerButtonRow, 252}, {}, false},
    {380, 82, {360, 1016, 410, 1066}, 2, tqBitmapId("BTN Trigger Select@2x.png"), kSecond, {}, {}, {}, {}, {C::SeqTriggerColumn}, {C::SeqTriggerRow}, {}, false},
    {381, 80, {816, 1296, 850, 1296}, 0, tqBitmapId("BTN Clock Trig Seq.png"), kSecond, {}, {}, {}, {C::EnvClockHeight}, {}, {C::EnvClockRow}, {}, false},
    {382, 80, {816, 1296, 850, 1296}, 0, tqBitmapId("BTN Clock Transient.png"), kSecond, {}, {}, {}, {C::EnvClockHeight, 1}, {}, {C::EnvClockRow, 1}, {}, false},
    {383, 80, {816, 1296, 850, 1296}, 0, tqBitmapId("BTN Clock MIDI.png"), kSecond, {}, {}, {}, {C::EnvClockHeight, 2}, {}, {C::EnvClockRow, 2}, {}, false},
    {384, 80, {816, 1296, 850, 1296}, 0, tqBitmapId("BTN Clock Rec Trig.png"), kSecond, {}, {}, {}, {C::EnvClockHeight, 3}, {}, {C::EnvClockRow, 3}, {}, false},
    {385, 80, {1096, 1200, 1130, 1200}, 0, tqBitmapId("BTN Clock Freerun.png"), kSecond, {}, {}, {}, {C::LfoClockHeight}, {}, {C::LfoClockRow}, {}, false},
    {386, 80, {1096, 1200, 1130, 1200}, 0, tqBitmapId("BTN Clock Trig Seq.png"), kSecond, {}, {}, {}, {C::LfoClockHeight, 1}, {}, {C::LfoClockRow, 1}, {}, false},
    {387, 80, {1096, 1200, 1130, 1200}, 0, tqBitmapId("BTN Clock Transient.png"), kSecond, {}, {}, {}, {C::LfoClockHeight, 2}, {}, {C::LfoClockRow, 2}, {}, false},
    {388, 80, {1096, 1200, 1130, 1200}, 0, tqBitmapId("BTN Clock MIDI.png"), kSecond, {}, {}, {}, {C::LfoClockHeight, 3}, {}, {C::LfoClockRow, 3}, {}, false},
    {389, 80, {1096, 1200, 1130, 1200}, 0, tqBitmapId("BTN Clock Rec Trig.png"), kSecond, {}, {}, {}, {C::LfoClockHeight, 4}, {}, {C::LfoClockRow, 4}, {}, false},
    {390, 83, {288, 392, 338, 442}, 5, tqBitmapId("ICO Density.png"), kFirst, {}, {}, {}, {}, {}, {}, {}, false},
    {391, 83, {384, 488, 434, 538}, 5, tqBitmapId("ICO Mode.png"), kFirst, {}, {}, {}, {}, {}, {}, {}, false},
    {392, 83, {560, 392, 610, 442}, 5, tqBitmapId("ICO Size.png"), kFirst, {}, {}, {}, {}, {}, {}, {}, false},
    {393, 83, {944, 392, 994, 442}, 5, tqBitmapId("ICO Pitch.png"), kFirst, {}, {}, {}, {}, {}, {}, {}, false},
    {394, 83, {752, 392, 802, 442}, 5, tqBitmapId("ICO Position.png"), kFirst, {}, {}, {}, {}, {}, {}, {}, false},
    {395, 83, {848, 488, 898, 538}, 5, tqBitmapId("ICO Jitter.png"), kFirst, {}, {}, {}, {}, {}, {}, {}, false},
    {396, 83, {656, 488, 706, 538}, 5, tqBitmapId("ICO Direction.png"), kFirst, {}, {}, {}, {}, {}, {}, {}, false},
    {397, 83, {1120, 392, 1170, 442}, 5, tqBitmapId("ICO Mod Rate.png"), kFirst, {}, {}, {}, {}, {}, {}, {}, false},
    {398, 83, {1568, 392, 1618, 442}, 5, tqBitmapId("ICO Filter.png"), kFirst, {}, {}, {}, {}, {}, {}, {}, false},
    {399, 83, {1296, 392, 1346, 442}, 5, tqBitmapId("ICO Filter.png"), kFirst, {}, {}, {}, {}, {}, {}, {}, false},
    {400, 83, {1664, 488, 1714, 538}, 5, tqBitmapId("ICO Delay.png"), kFirst, {}, {}, {}, {}, {}, {}, {}, false},
    {401, 83, {1392, 488, 1442, 538}, 5, tqBitmapId("ICO Pan.png"), kFirst, {}, {}, {}, {}, {}, {}, {}, false},
    {402, 83, {1400, 420, 1434, 454}, 2, tqBitmapId("BTN Filter Radio.png"), kSecond, {}, {}, {}, {}, {}, {C::FilterRadioRow}, {}, false},
    {403, 83, {1400, 388, 1434, 422}, 2, tqBitmapId("BTN Filter Radio.png"), kSecond, {}, {}, {}, {}, {}, {C::FilterRadioRow, 1}, {}, false},
    {404, 83, {1400, 356, 1434, 390}, 2, tqBitmapId("BTN Filter Radio.png"), kSecond, {}, {}, {}, {}, {}, {C::FilterRadioRow, 2}, {}, false},
    {405, 85, {715, 355, 715, 461}, 2, tqBitmapId("KNB Pos Off.bmp"), kSecond, {}, {}, {C::PositionOffWidth}, {}, {}, {}, {}, false},
    {406, 85, {715, 355, 715, 461}, 2, tqBitmapId("KNB Cover Orb.bmp"), kSecond, {}, {}, {C::OrbitCoverWidth}, {}, {}, {}, {}, false},
    {407, 87, {256, 360, 370, 474}, 2, tqBitmapId("IND Anim KNB Mask@2x.png"), kSecond, {}, {}, {}, {}, {C::ModMaskColumn}, {C::ModMaskRow}, {}, false},
    {408, 87, {256, 360, 370, 474}, 1, tqBitmapId("IND Anim KNB Grains All@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::ModRingRow}, {}, false},
    {409, 87, {352, 456, 466, 570}, 2, tqBitmapId("IND Anim KNB Mask@2x.png"), kSecond, {}, {}, {}, {}, {C::ModMaskColumn}, {C::ModMaskRow, 1}, {}, false},
    {410, 87, {352, 456, 466, 570}, 1, tqBitmapId("IND Anim KNB Grains All@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::ModRingRow, 1}, {}, false},
    {411, 87, {528, 360, 642, 474}, 2, tqBitmapId("IND Anim KNB Mask@2x.png"), kSecond, {}, {}, {}, {}, {C::ModMaskColumn}, {C::ModMaskRow, 2}, {}, false},
    {412, 87, {528, 360, 642, 474}, 1, tqBitmapId("IND Anim KNB Grains@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::ModRingRow, 2}, {}, false},
    {413, 87, {624, 456, 738, 570}, 2, tqBitmapId("IND Anim KNB Mask@2x.png"), kSecond, {}, {}, {}, {}, {C::ModMaskColumn}, {C::ModMaskRow, 3}, {}, false},
    {414, 87, {624, 456, 738, 570}, 1, tqBitmapId("IND Anim KNB Grains@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::ModRingRow, 3}, {}, false},
    {415, 87, {720, 360, 834, 474}, 2, tqBitmapId("IND Anim KNB Mask@2x.png"), kSecond, {}, {}, {}, {}, {C::ModMaskColumn}, {C::ModMaskRow, 4}, {}, false},
    {416, 87, {720, 360, 834, 474}, 1, tqBitmapId("IND Anim KNB Grains@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::ModRingRow, 4}, {}, false},
    {417, 87, {816, 456, 930, 570}, 2, tqBitmapId("IND Anim KNB Mask@2x.png"), kSecond, {}, {}, {}, {}, {C::ModMaskColumn}, {C::ModMaskRow, 5}, {}, false},
    {418, 87, {816, 456, 930, 570}, 1, tqBitmapId("IND Anim KNB Grains@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::ModRingRow, 5}, {}, false},
    {419, 87, {912, 360, 1026, 474}, 2, tqBitmapId("IND Anim KNB Mask@2x.png"), kSecond, {}, {}, {}, {}, {C::ModMaskColumn}, {C::ModMaskRow, 6}, {}, false},
    {420, 87, {912, 360, 1026, 474}, 1, tqBitmapId("IND Anim KNB Grains@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::ModRingRow, 6}, {}, false},
    {421, 87, {1088, 360, 1202, 474}, 2, tqBitmapId("IND Anim KNB Mask@2x.png"), kSecond, {}, {}, {}, {}, {C::ModMaskColumn}, {C::ModMaskRow, 7}, {}, false},
    {422, 87, {1088, 360, 1202, 474}, 1, tqBitmapId("IND Anim KNB Mod@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::ModRingRow, 7}, {}, false},
    {423, 87, {1264, 360, 1378, 474}, 2, tqBitmapId("IND Anim KNB Mask@2x.png"), kSecond, {}, {}, {}, {}, {C::ModMaskColumn}, {C::ModMaskRow, 8}, {}, false},
    {424, 87, {1264, 360, 1378, 474}, 1, tqBitmapId("IND Anim KNB Filter Pan@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::ModRingRow, 8}, {}, false},
    {425, 87, {1360, 456, 1474, 570}, 2, tqBitmapId("IND Anim KNB Mask@2x.png"), kSecond, {}, {}, {}, {}, {C::ModMaskColumn}, {C::ModMaskRow, 9}, {}, false},
    {426, 87, {1360, 456, 1474, 570}, 1, tqBitmapId("IND Anim KNB Filter Pan@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::ModRingRow, 9}, {}, false},
    {427, 87, {1536, 360, 1650, 474}, 2, tqBitmapId("IND Anim KNB Mask@2x.png"), kSecond, {}, {}, {}, {}, {C::ModMaskColumn}, {C::ModMaskRow, 10}, {}, false},
    {428, 87, {1536, 360, 1650, 474}, 1, tqBitmapId("IND Anim KNB FX@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::ModRingRow, 10}, {}, false},
    {429, 87, {1632, 456, 1746, 570}, 2, tqBitmapId("IND Anim KNB Mask@2x.png"), kSecond, {}, {}, {}, {}, {C::ModMaskColumn}, {C::ModMaskRow, 11}, {}, false},
    {430, 87, {1632, 456, 1746, 570}, 1, tqBitmapId("IND Anim KNB FX@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::ModRingRow, 11}, {}, false},
    {431, 87, {232, 304, 1770, 304}, 0, tqBitmapId("BG Orbiter Main.png"), kSecond, {}, {}, {}, {C::OrbiterMainHeight}, {}, {}, {}, false},
    {432, 88, {426, 786, 482, 1044}, 4, tqBitmapId("FDR Seq Loop Step.png"), kSecond, {C::LoopStepX}, {}, {}, {}, {}, {}, {}, false},
    {433, 88, {137, 720, 1855, 1190}, 0, tqBitmapId("BG Sequencer.png"), kSecond, {}, {}, {}, {}, {}, {}, {}, false},
    {434, 89, {426, 1090, 482, 1156}, 4, tqBitmapId("FDR Seq Loop Length.png"), kSecond, {C::LoopLengthX}, {}, {}, {}, {}, {}, {}, false},
    {435, 89, {344, 1118, 344, 1158}, 2, tqBitmapId("OVR Seq Count.bmp"), kSecond, {C::CountX}, {}, {C::CountWidth}, {}, {}, {C::CountRow}, {C::CountAlpha}, true},
    {436, 89, {172, 754, 206, 754}, 2, tqBitmapId("BTN Clock Clock.png"), kSecond, {}, {}, {}, {C::SeqClockHeight}, {}, {C::SeqClockRow}, {}, false},
    {437, 89, {172, 754, 206, 754}, 2, tqBitmapId("BTN Clock Transient.png"), kSecond, {}, {}, {}, {C::SeqClockHeight, 1}, {}, {C::SeqClockRow}, {}, false},
    {438, 91, {12, 451, 210, 547}, 7, tqBitmapId("OVR KNB.bmp"), kSecond, {}, {}, {}, {C::WarpOverlayHeight}, {}, {C::WarpOverlayRow}, {C::WarpOverlayAlpha}, true},
    {439, 93, {24, 488, 74, 538}, 0, tqBitmapId("FDR Mod Warp.png"), kSecond, {C::WarpFaderX}, {}, {}, {}, {}, {}, {}, false},
    {440, 94, {960, 608, 1042, 608}, 0, tqBitmapId("BTN Orb Open Main.png"), kSecond, {}, {}, {}, {C::MainOrbitOpen}, {}, {}, {}, false},
    {441, 94, {960, 608, 1042, 608}, 0, tqBitmapId("BTN Orb Close Main.png"), kSecond, {}, {}, {}, {C::MainOrbitClose}, {}, {}, {}, false},
    {442, 95, {960, 534, 1042, 534}, 5, tqBitmapId("BTN Orb Open Modulators.png"), kSecond, {}, {}, {}, {C::ModulatorsOpen}, {}, {}, {}, false},
    {443, 95, {960, 534, 1042, 534}, 5, tqBitmapId("BTN Orb Close Modulators.png"), kSecond, {}, {}, {}, {C::ModulatorsClose}, {}, {}, {}, false},
    {444, 96, {32, 120, 74, 170}, 3, tqBitmapId("Trigger Detector Select.png"), kSecond, {C::DetectorBandX}, {}, {}, {C::DetectorAutoHeight}, {}, {}, {}, false},
    {445, 97, {1802, 123, 1916, 123}, 8, tqBitmapId("OVR Rec.bmp"), kSecond, {}, {}, {}, {C::RecordOverlayHeight}, {}, {C::RecordOverlayRow}, {}, true},
    {446, 99, {0, 932, 2002, 932}, 0, tqBitmapId("BG Orbiter Lower.png"), kSecond, {}, {}, {}, {C::OrbiterLowerHeight}, {}, {}, {}, false},
    {447, 104, {1760, 128, 1794, 128}, 0, tqBitmapId("BTN Clock Clock.png"), kSecond, {}, {}, {}, {C::RecordClockHeight}, {}, {C::RecordClockRow}, {}, false},
    {448, 104, {1760, 128, 1794, 128}, 0, tqBitmapId("BTN Clock Transient.png"), kSecond, {}, {}, {}, {C::RecordClockHeight, 1}, {}, {C::RecordClockRow}, {}, false},
    {449, 104, {1760, 128, 1794, 128}, 0, tqBitmapId("BTN Clock MIDI.png"), kSecond, {}, {}, {}, {C::RecordClockHeight, 2}, {}, {C::RecordClockRow}, {}, false},
    {450, 0, {0, 0, 2002, 304}, 6, tqBitmapId("background.bmp"), kSecond, {}, {}, {}, {}, {}, {}, {}, false},
    {451, 109, {22, 424, 414, 554}, 2, tqBitmapId("Grain@2x.png"), kSecond, {C::GrainShift}, {}, {C::GrainCut}, {}, {}, {}, {}, false},
    {452, 109, {23, 424, 23, 554}, 2, tqBitmapId("Grain@2x.png"), kSecond, {}, {}, {C::GrainShift}, {}, {C::GrainWrapX}, {}, {}, false},
    {453, 109, {592, 414, 738, 560}, 3, tqBitmapId("Wheel Front@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::FrontWheelRow}, {}, false},
    {454, 109, {336, 416, 562, 546}, 6, tqBitmapId("Reel@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::ReelRow}, {}, false},
    {455, 109, {850, 436, 972, 558}, 4, tqBitmapId("Wheel Rear@2x.png"), kSecond, {}, {}, {}, {}, {}, {C::RearWheelRow}, {}, false},
    {456, 109, {406, 424, 798, 554}, 2, tqBitmapId("Grain Cut@2x.png"), kSecond, {C::GrainShift}, {}, {C::GrainCut, 1}, {}, {}, {}, {}, false},
    {457, 109, {407, 424, 407, 554}, 2, tqBitmapId("Grain Cut@2x.png"), kSecond, {}, {}, {C::GrainShift}, {}, {C::GrainWrapX}, {}, {}, false},
    {458, 109, {790, 424, 1182, 554}, 2, tqBitmapId("Grain Cut@2x.png"), kSecond, {C::GrainShift}, {}, {C::GrainCut, 2}, {}, {}, {}, {}, false},
    {459, 109, {791, 424, 791, 554}, 2, tqBitmapId("Grain Cut@2x.png"), kSecond, {}, {}, {C::GrainShift}, {}, {C::GrainWrapX}, {}, {}, false},
    {460, 109, {1174, 424, 1566, 554}, 2, tqBitmapId("Grain Cut@2x.png"), kSecond, {C::GrainShift}, {}, {C::GrainCut, 3}, {}, {}, {}, {}, false},
    {461, 109, {1175, 424, 1175, 554}, 2, tqBitmapId("Grain Cut@2x.png"), kSecond, {}, {}, {C::GrainShift}, {}, {C::GrainWrapX}, {}, {}, false},
    {462, 109, {1558, 424, 1950, 554}, 2, tqBitmapId("Grain Cut@2x.png"), kSecond, {C::GrainShift}, {}, {C::GrainCut, 4}, {}, {}, {}, {}, false},
    {463, 109, {1559, 424, 1559, 554}, 2, tqBitmapId("Grain Cut@2x.png"), kSecond, {}, {}, {C::GrainShift}, {}, {C::GrainWrapX}, {}, {}, false},
};
// clang-format on

static_assert(sizeof(kImageRows) / sizeof(kImageRows[0]) == 131);

// The test in buildImages has no upper limit, so a row added after 463 would count as part of the
// About panel too. A picture for the normal pages needs a tag below this one.
constexpr int kFirstAboutTag = 451;  // 451..463 show only with the About panel (key 1)

// The engine cell of a role: the refresh's GUI-state and slide cells, the cells parameter handling
// and the audio process keep, or the images' own (TQUniClientImageCells.h); null for none.
float* cellFor(TQUniClient& e, Bind b) {
    // These four must be references. The function returns addresses inside them, and with copies
    // the images would be left pointing at locals that are gone after the return.
    TQUniClientState& st = e.state;
    TQEditorRefreshCells& rc = e.refreshCells;
    TQUniClientImageCells& ic = st.imageCells;
    TQUniClientGuiState& g = st.gui;
    // The meaning changes with the role: orbit object, place in a clock group, filter choice or
    // parameter number.
    const int i = b.index;
    // There is no default case on purpose of safety in upkeep: compilers that check switches over
    // enums can then report a role that was added to C but not here.
    switch (b.cell) {
    // Null rather than the shared zero, so that the caller decides: bindPair replaces it with the
    // zero, while the alpha pointer takes it as it is.
    case C::None: return nullptr;
    case C::OrbitButtonRow: return &g.moonButtonFrames[i];
    // From here to OrbitIconWidth and OrbitRingWidth the index is the object, 0 to 11. An icon and
    // its ring read the same X and Y elements and so move together, but have widths of their own.
    case C::OrbitX: return &g.moonImageX[i];
    case C::OrbitY: return &g.moonImageY[i];
    case C::OrbitIconWidth: return &g.moonImageWidth[i];
    case C::OrbitRingWidth: return &g.moonImageWidthWide[i];
    // Unlike the other orbit roles, the ring's frame comes from the orbiter and not from the GUI
    // state.
    case C::OrbitRingRow: return &e.orbiter.proximityFramesCopy[i];
    // One cell for the twelve masks, which therefore switch column together; the table gives no
    // index for it. Their rows, in the next case, are separate.
    case C::ModMaskColumn: return &rc.modMaskColumn;
    case C::ModMaskRow: return &e.matrix.ringLowerCopy[i];
    // The ring below a mask uses the same index as the mask but a different array. Tags 407 and
    // 408 are such a pair: same rectangle, mask row from ringLowerCopy[0], ring row from
    // ringUpperCopy[0].
    case C::ModRingRow: return &e.matrix.ringUpperCopy[i];
    case C::OrbiterMainHeight: return &rc.orbiterMainHeight;
    case C::OrbiterLowerHeight: return &g.pageHeight;
    // This cell and the next one control two pictures in the same place, so which of them is seen
    // depends on which width is open.
    case C::PositionOffWidth: return &g.sliceBarWidthPage0;
    case C::OrbitCoverWidth: return &g.sliceBarWidthPage1;
    case C::FlightPathRow: return &g.flightSwitchFrame;
    case C::WarpOverlayRow: return &rc.warpOverlayRow;
    case C::WarpFaderX: return &rc.warpFaderX;
    // Open and close pictures share a rectangle without height, here tags 440 and 441 and, for the
    // modulators, 442 and 443. The button changes its look by one height cell growing and the
    // other going back, not by a change of frame.
    case C::MainOrbitOpen: return &rc.mainOrbitOpen;
    case C::MainOrbitClose: return &rc.mainOrbitClose;
    case C::ModulatorsOpen: return &rc.modulatorsOpen;
    case C::ModulatorsClose: return &rc.modulatorsClose;
    case C::TriggerColumn:
        // The host-clock dividers 245..247, the trigger-sequencer clock 252, the randomise clock 251.
        if (i == kParamRandomizeClockButton)
            return &g.randomClockFrame;
        // Parameters 245, 246 and 247 give elements 0, 1 and 2, and 252 is mapped to 3 by hand.
        // The table must not bind 248 here, because 248 - 245 is also 3 and would pick up the
        // trigger sequencer's frame.
        return &g.clockDividerFrames[i == kParamTrigSeqClockButton ? 3 : i - kParamHostClkDivButton1];
    // The modulation sequencer's trigger has no parameter number in its bind; its column and row
    // are single cells, so it stays out of the index arithmetic of the other trigger buttons.
    case C::SeqTriggerColumn: return &g.blinkFrame;
    case C::TriggerButtonRow: {
        // The follow switches in the order 251, 252, 245, 246, 247.
        const int slot = i == kParamRandomizeClockButton ? 0
                         : i == kParamTrigSeqClockButton ? 1
                                                         : 2 + (i - kParamHostClkDivButton1);
        // Worked through: 251 gives 0, 252 gives 1, and 247 gives 2 + (247 - 245) = 4. The order
        // differs from the one for TriggerColumn, so an element number from one case cannot be
        // reused in the other.
        return &e.clocks.followOffsets[slot];
    }
    case C::SeqTriggerRow: return &e.clocks.modSeqFollowOffset;
    // The four envelope clock pictures lie on one rectangle without height (816, 1296), and the
    // marker that opens decides which of them is seen. The five LFO pictures work the same way at
    // 1096, 1200.
    case C::EnvClockHeight: return &e.envLfo.envMarkers[i];
    // The envelope and LFO groups keep a row cell for each place, so the index matters for the row
    // as well as for the height.
    case C::EnvClockRow: return &g.envelopeLamps[i];
    case C::LfoClockHeight: return &e.envLfo.lfoMarkers[i];
    case C::LfoClockRow: return &g.lfoLamps[i];
    case C::SeqClockHeight: return &e.clocks.modSeqFollowMarkers[i];
    // Both sequencer clock pictures take their row from this one cell, which is why tags 436 and
    // 437 have different height indexes but no row index.
    case C::SeqClockRow: return &g.clockFrame;
    // Index 0 to 2 for tags 447 to 449. As with the sequencer clock, the height tells the pictures
    // apart and the row, in the next case, is common to them.
    case C::RecordClockHeight: return &e.rec.modeCells[i];
    case C::RecordClockRow: return &ic.recordClockRow;
    // The three radio pictures have fixed, visible rectangles, so these cells choose the frame,
    // not whether a picture is shown.
    case C::FilterRadioRow: return &e.knobs.assignMarkers[i];
    case C::LoopStepX: return &g.endBarBX;
    case C::LoopLengthX: return &g.endBarCX;
    // The count overlay, tag 435, starts at x = 344 without width, so it needs this position cell
    // and the width cell of the next case together to cover a stretch of the sequencer.
    case C::CountX: return &g.endBarCRestX;
    case C::CountWidth: return &g.endBarCRestWidth;
    case C::CountRow: return &ic.countOverlayRow;
    case C::CountAlpha: return &ic.countOverlayAlpha;
    case C::MainDynamicColumn: return &g.triggerSourceLamp;
    // Element 2 is fixed here and the bind's index plays no part. The column of the same picture
    // comes from the GUI state, so its frame is put together from two different owners.
    case C::MainDynamicRow: return &e.mix.sourceCells[2];
    // Written by refreshImageCells as 0, 50 or 100. Tag 334 is 50 px high (630 to 680), so these
    // rows are the tops of its first, second and third frame. The refresh has to run before the
    // views update, or the button shows the previous state.
    case C::FlightMidiRow: return &ic.flightMidiRow;
    // Called an offset where it is kept, yet used as a width: tag 374 is 319 px high and has no
    // width until this cell opens it.
    case C::SliceOverlayWidth: return &e.knobs.midiSliceGroupOffset;
    // Another offset that serves as a height, as do modeOffset and displayOffset below. A change
    // to how the owner computes it changes the size of the overlay, not its place.
    case C::WarpOverlayHeight: return &e.matrix.warpOffset;
    case C::WarpOverlayAlpha: return &ic.warpOverlayAlpha;
    case C::DetectorBandX: return &e.detector.bandOffset;
    case C::DetectorAutoHeight: return &e.detector.modeOffset;
    case C::RecordOverlayHeight: return &e.rec.displayOffset;
    case C::RecordOverlayRow: return &ic.recordOverlayRow;
    // Used in two ways at once. It is the x of the wide grain pictures (451, 456, 458, 460, 462)
    // and the width of the narrow ones beside them (452, 457, 459, 461, 463), so the strip that
    // opens on the left is as wide as the shift of the picture next to it.
    case C::GrainShift: return &g.spriteFrame;
    // Index 0 to 4, one for each wide grain picture from left to right. It is bound as their
    // width, next to GrainShift as their x, so a picture's size can change while it moves.
    case C::GrainCut: return &g.spriteFrameNegated[i];
    // The five narrow pictures share this source column, so they show the same part of their
    // bitmaps while GrainShift widens them.
    case C::GrainWrapX: return &g.grainWrapX;
    // The wheels and the reel have a row cell each because their pictures differ in height: 146 px
    // for the front wheel, 130 for the reel and 122 for the rear wheel. One pixel row could not be
    // the top of the same frame in all three.
    case C::FrontWheelRow: return &g.wheelFrontRow;
    case C::ReelRow: return &g.reelRow;
    case C::RearWheelRow: return &g.wheelRearRow;
    }
    // Reached if a role has no case above. In a pair, bindPair would then put in the shared zero,
    // so the effect would be a picture that stands still, not a null pointer.
    return nullptr;
}

// Binds one source pair: the cell of a bound member, the shared zero for the other; a pair with
// no bound member keeps the constructor's zero.
void bindPair(TQUniClient& e, float*& a, float*& b, Bind first, Bind second) {
    // Must be tested before the assignments, which would otherwise replace what the constructor
    // set. The table's plain icons, 390 to 401, leave here for all three pairs.
    if (first.cell == C::None && second.cell == C::None)
        return;
    // Looked up for both members even if one is None; the null that comes back for it is what
    // selects the zero below.
    float* ca = cellFor(e, first);
    float* cb = cellFor(e, second);
    // The parameters are references to the image's own pointers, so this changes the image
    // directly. The zero is one float shared between images and must not be written through, since
    // the change would show up in the others that use it.
    a = ca ? ca : TQImage::getZeroFloat();
    b = cb ? cb : TQImage::getZeroFloat();
}

}  // namespace

// Makes one image per table row, in table order: it creates the image, points it at its cells,
// then hands it over. The images read the engine through raw pointers from then on and later
// refreshes need no call into this code, so the engine's cells must keep their addresses for as
// long as the images are in use.
void TQUniClientEditor::buildImages(TQEditorBuild& build) {
    for (const ImageRow& row : kImageRows) {
        VSTGUI::CBitmap* bitmap = getBmp(row.bitmap);
        const CRect rect{row.rect.left, row.rect.top, row.rect.right, row.rect.bottom};
        // The editor passes itself and the tag along with the frame, so engine and tqFrame have to
        // be set before this runs. The pointer is not stored or released here; queue is what
        // passes it on.
        auto* image = new TQImage(rect, this, row.tag, tqFrame, row.slot == kFirst ? bitmap : nullptr,
                                  row.slot == kSecond ? bitmap : nullptr);
        // The three calls follow the field order of ImageRow. Swapping the two binds of a call
        // would still compile, as both have the same type, and the picture would move or grow
        // along the wrong axis.
        bindPair(*engine, image->xValue, image->yValue, row.x, row.y);
        bindPair(*engine, image->widthValue, image->heightValue, row.width, row.height);
        bindPair(*engine, image->sourceXValue, image->sourceYValue, row.sourceX, row.sourceY);
        if (row.drawAlpha) {
            image->alphaBlend = true;
            // Goes straight to cellFor and not through bindPair, so a row without an alpha cell
            // gets null here and not the shared zero. That is the case for tags 335, 336 and 445.
            image->alphaValue = cellFor(*engine, row.alpha);
        }
        // Comes after the binding, so an image is complete when it is handed over. The layer goes
        // along because creation order is not enough: the mask, tag 407, is created before its
        // ring, tag 408, but belongs to layer 2 and the ring to layer 1.
        queue(build, image, row.container, row.layer);
        // The second argument is the key that ties a picture to the About panel: tag 450 still
        // gets 0, tag 451 is the first to get 1.
        commonSetup(image, row.tag >= kFirstAboutTag ? 1 : 0);
    }
}
