// The editor's mouse areas: 60 invisible areas (tags 464..523) over the graphic displays. Each
// hands its pointer state to the editor, which turns it into the engine command of its tag.
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQModSlotColumns.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "gui/TQMouseArea.h"

using VSTGUI::CRect;

namespace {

// One area: rectangle in its container, container, container layer, undo mode, hover tracking,
// visibility bit.
struct TQMouseAreaRow {
    int tag;
    int left, top, right, bottom;
    int container;
    int layer;
    int undo;
    bool hover;
    int key;
};

// clang-format off
constexpr TQMouseAreaRow kSingleRows[] = {
    // tag   left   top  right  bottom  cont layer undo hover key
    {464,     0,  194, 2002,  302,    2,   2,   0, false, 0},  // recording overview strip
    {465,   226,    6, 1776, 1052,    8,   8,   1, false, 0},  // orbit display (harvester)
    {466,   224,    2, 1774, 1056,    9,   5,   1, true,  0},  // flight path display
    {467,    56,  738,  170,  852,    9,   8,   1, false, 0},  // flight speed display
    {468,     2,  449,  226, 1059,    9,   3,   1, false, 0},  // left column of the flight page
    {469,    25,  615,  107,  697,    9,   8,   1, false, 0},  // breakpoint display
    {482,   728,  408,  826,  727,   64,   3,   0, false, 0},  // fifth slot column
    {483,   715,  156,  838,  262,   64,   3,   0, false, 0},  // above the fifth slot column
    {508,    88,   20, 1564,  350,   79,  12,   1, false, 0},  // slot columns, random assign open
    {509,     0,    0, 1590,  458,   79,   1,   1, false, 0},  // random assign background
    {510,   374,  370,  444,  440,   79,   3,   1, false, 0},  // random assign group 1
    {511,   694,  370,  764,  440,   79,   3,   1, false, 0},  // random assign group 2
    {512,  1014,  370, 1084,  440,   79,   3,   1, false, 0},  // random assign group 3
    {513,    74,  616,  156,  698,   37,   4,   1, false, 0},  // random assign page button
    {514,    46, 1082,  294, 1270,   80,   2,   1, false, 0},  // step overview
    {515,   342,  786, 1850, 1054,   88,   6,   1, true,  0},  // step faders
    {516,    96,  682, 1864, 1216,   88,   4,   1, false, 0},  // sequencer panel
    {517,   346,  716, 1754,  776,   88,   9,   1, false, 0},  // step-number row
    {518,   342, 1068, 1816, 1168,   89,   6,   1, true,  0},  // step-length row
    {519,   224,  744,  344,  794,   89,   8,   1, false, 0},  // step length display
    {520,   960,  606, 1042,  646,   94,   9,   1, false, 0},  // orbit panel open/close
    {521,     0,  964, 2002, 1364,   99,   1,   1, false, 0},  // lower effects page
    {522,     0,    2,  566, 1018,  106,   1,   1, false, 0},  // settings panel
    {523,     0,    0, 1970,  626,  109,  11,   0, false, 1},  // about panel
};

// The three rows over the twelve slots: slot k's area is (L[k] + dl, top, L[k] + dr, bottom).
struct TQSlotRun {
    int firstTag;
    int dl, top, dr, bottom;
    int container;
};
constexpr TQSlotRun kSlotRuns[] = {
    {470,   0, 410, 70, 470, 50},  // enable switches
    {484,   0, 470, 70, 668, 65},  // amount knobs
    {496, -10, 668, 80, 728, 78},  // source menus
};
// clang-format on

// The whole table in tag order.
struct TQMouseAreaTable {
    TQMouseAreaRow rows[TQUniClientEditor::kMouseAreas];
};

constexpr TQMouseAreaTable makeTable() {
    TQMouseAreaTable t{};
    for (const TQMouseAreaRow& r : kSingleRows)
        t.rows[r.tag - TQUniClientEditor::kFirstMouseArea] = r;
    for (const TQSlotRun& run : kSlotRuns)
        for (int k = 0; k < 12; ++k)
            t.rows[run.firstTag + k - TQUniClientEditor::kFirstMouseArea] = {run.firstTag + k,
                                                                             kTQModSlotLeft[k] + run.dl,
                                                                             run.top,
                                                                             kTQModSlotLeft[k] + run.dr,
                                                                             run.bottom,
                                                                             run.container,
                                                                             1,
                                                                             1,
                                                                             false,
                                                                             0};
    return t;
}

constexpr TQMouseAreaTable kTable = makeTable();

constexpr bool everyTagOnce() {
    for (int i = 0; i < TQUniClientEditor::kMouseAreas; ++i)
        if (kTable.rows[i].tag != TQUniClientEditor::kFirstMouseArea + i)
            return false;
    return true;
}
static_assert(everyTagOnce(), "every mouse-area tag has exactly one row");

}  // namespace

void TQUniClientEditor::buildMouseAreas(TQEditorBuild& build) {
    for (int i = 0; i < kMouseAreas; ++i) {
        const TQMouseAreaRow& row = kTable.rows[i];
        auto* area = new TQMouseArea(CRect{row.left, row.top, row.right, row.bottom}, this, row.tag, tqFrame);
        mouseAreas[i] = area;
        area->wheelEnabled = false;
        area->clamp = false;
        area->trackHover = row.hover;
        area->undoOnLeftOnly = false;
        queue(build, area, row.container, row.layer);
        area->undoMode = row.undo;
        commonSetup(area, row.key);
    }
}
