// The editor's labels: 84 fixed captions of controls, panels and sections, the sequencer's step
// numbers, the settings and the version. Built from one table in creation order; the editor keeps
// no pointer to them.
#include <iterator>

#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "gui/TQFrame.h"
#include "gui/TQLabel.h"
#include "vstgui/CDrawContext.h"

using VSTGUI::CRect;

namespace {

// How a row stands for several labels.
enum class Fold {
    // The plain case: one row, one label, used exactly as written.
    kOne,
    // The labels share a rectangle because it is relative to the container, and each one sits in a
    // different container.
    kDestinations,  // 12 labels, containers 12.. on: one rectangle, the destination names
    kNameList,      // 12 labels one above the other every 48 pixels, "Delay" lowest
    kSteps,         // 4 step numbers 352 pixels apart
};

// One label: container, tag, text, rectangle relative to the container, editor font (1-based),
// size, palette colour, alignment (0 left, 1 centred, 2 right).
struct LabelRow {
    // Decides how many labels the row makes and which of its fields unfold changes; the row's own
    // values describe label k = 0.
    Fold fold;
    int container;
    // The first tag of the row. A folded row uses up consecutive tags, so the next row has to
    // start after them: 855 with twelve labels runs to 866, and the following row begins at 867.
    int tag;
    // Null in folded rows, where unfold supplies the text. In a plain row it has to be set, since
    // nothing fills it in later.
    const char* text;
    struct {
        int left, top, right, bottom;
    } rect;
    // Counted from 1 here, while getFont counts from 0, so buildLabels subtracts 1. A 0 in this
    // column would ask for font -1.
    int font;
    int size;
    // Passed to the build's colour lookup, not used directly as an index into the palette.
    int colour;
    int alignment;
};

// The twelve modulation destinations, parameters 4 to 15.
constexpr const char* kDestinations[12] = {"Density", "Mode",     "Grain Size", "Speed",  "Position", "Jitter",
                                           "Pitch",   "Mod Time", "Filter",     "Assign", "Reverb",   "Delay"};
// Pixels between neighbours in the name list. Twelve labels span 11 * 48 = 528 pixels from the
// lowest to the highest.
constexpr int kListPitch = 48;
// Every fourth step carries a number. With 352 pixels between the labels, one step comes to 88
// pixels.
constexpr const char* kSteps[4] = {"1", "5", "9", "13"};
constexpr int kStepPitch = 352;

// One-letter names keep the table's columns narrow; the values are the library's own alignment
// constants, so they can be passed straight to the label.
constexpr int L = VSTGUI::kAlignLeft;
constexpr int C = VSTGUI::kAlignCenter;
constexpr int R = VSTGUI::kAlignRight;
constexpr Fold One = Fold::kOne;

// clang-format off
constexpr LabelRow kLabelRows[] = {
//   fold               cont tag  text                          rectangle                 font size colour align
    {One,                 2, 848, "FX Level",                   {1830,  532, 1950,  572},  1, 20,  2, C},
    {One,                 2, 849, "Window",                     {1414,   84, 1502,  124},  1, 20, 10, C},
    {One,                 2, 850, "Buffer Size",                {1528,   84, 1722,  124},  1, 20, 10, C},
    {One,                 9, 851, "Flight Path",                {  54,  468,  174,  508},  1, 20, 10, C},
    {One,                 9, 852, "Speed",                      {  52,  692,  172,  732},  1, 20, 10, C},
    {One,                 9, 853, "All Speeds",                 {  54,  916,  174,  956},  1, 20, 10, C},
    {One,                 9, 854, "Breakpoint",                 {  54,  580,  174,  620},  1, 20, 10, C},
    {Fold::kDestinations,12, 855, nullptr,                      {  66,   20,  212,   54},  1, 20, 12, L},
    {One,                 8, 867, "Speed",                      {1830,  824, 1950,  864},  1, 20, 10, C},
    {Fold::kNameList,     8, 868, nullptr,                      {  78,  990,  192, 1024}, 13, 20,  2, L},
    {One,                 8, 880, "Auto Pilot",                 {  12,  316,  214,  356},  1, 20, 10, C},
    {One,                37, 881, "Random Assign",              {  12,  556,  218,  596},  1, 20, 10, C},
    {One,                80, 882, "Trigger Sequencer",          {  54,  972,  314, 1012},  1, 26,  2, C},
    {One,                83, 883, "Abs",                        { 310,  550,  378,  584},  1, 20,  2, R},
    {One,                83, 884, "Rel",                        { 378,  420,  440,  454},  1, 20,  2, C},
    {One,                83, 885, "Pitch",                      { 434,  550,  488,  584},  1, 20,  2, L},
    {One,                83, 886, "Pan",                        {1440,  420, 1508,  454},  1, 20,  2, L},
    {One,                83, 887, "Reso",                       {1440,  386, 1508,  420},  1, 20,  2, L},
    {One,                83, 888, "Mix",                        {1440,  354, 1508,  388},  1, 20,  2, L},
    {One,                83, 889, "Mode",                       { 936,  523, 1004,  557},  1, 20,  2, C},
    {One,                83, 890, "Target",                     {1112,  523, 1180,  557},  1, 20,  2, C},
    {One,                83, 891, "Source",                     {1286,  523, 1354,  557},  1, 20,  2, C},
    {One,                83, 892, "Mode",                       {1559,  483, 1627,  517},  1, 20,  2, C},
    {One,                88, 893, "Step Length",                { 160, 1078,  288, 1118},  1, 20, 10, C},
    {Fold::kSteps,       88, 894, nullptr,                      { 368,  734,  408,  774},  1, 20, 10, C},
    {One,                91, 898, "Main",                       {  22,  340,  110,  380},  1, 20, 10, C},
    {One,                91, 899, "Harvester",                  { 118,  340,  206,  380},  1, 20, 10, C},
    {One,                96, 900, "Transient Detector",         { 108,   84,  276,  124},  1, 20,  2, C},
    {One,                97, 901, "Recorder Trigger",           {1718,   84, 1932,  124},  1, 20, 10, C},
    {One,                97, 902, "Record",                     {1892,   84, 2000,  124},  1, 20, 10, C},
    {One,                99, 903, "Filter",                     {1194,  972, 1450, 1012},  1, 26,  2, C},
    {One,                99, 904, "Reverb",                     {1466,  972, 1722, 1012},  1, 26,  2, C},
    {One,                99, 905, "Delay",                      {1736,  972, 1992, 1012},  1, 26,  2, C},
    {One,                99, 906, "Envelope",                   { 828,  972,  984, 1012},  1, 26,  2, C},
    {One,                99, 907, "Rnd",                        { 670,  972,  772, 1012},  1, 26,  2, C},
    {One,                99, 908, "LFO",                        {1051,  972, 1175, 1012},  1, 26,  2, C},
    {One,                99, 909, "Mod Sequencer",              { 394,  972,  650, 1012},  1, 26,  2, C},
    {One,               106, 910, "Program Change",             {  32,   98,  332,  132},  1, 26, 20, L},
    {One,               106, 911, "CC Map",                     {  32,  146,  332,  180},  1, 26, 20, L},
    {One,               106, 912, "Open Manual",                {  32,  928,  332,  962},  1, 26, 20, L},
    {One,               106, 913, "UI Scale Factor",            {  32,  816,  220,  850},  7, 26, 20, L},
    {One,               106, 914, "Dry / Wet Mode:",            {  32,  266,  332,  300},  1, 26, 20, L},
    {One,               106, 915, "Reverb Add Mode:",           {  32,  314,  332,  348},  1, 26, 20, L},
    {One,               106, 916, "MIDI Pitch Mode:",           {  32,  362,  332,  396},  1, 26, 20, L},
    {One,               106, 917, "Host Stop Behavior:",        {  32,  410,  332,  444},  1, 26, 20, L},
    {One,               106, 918, "Interpolation",              {  32,  458,  332,  492},  1, 26, 20, L},
    {One,               106, 919, "Root",                       { 306,  602,  372,  636},  1, 26, 20, L},
    {One,               106, 920, "Keys",                       { 418,  602,  484,  636},  1, 26, 20, L},
    {One,               106, 921, "Key Mod Range",              {  34,  602,  334,  636},  1, 26, 20, L},
    {One,               106, 922, "Note",                       { 306,  720,  372,  754},  1, 26, 20, L},
    {One,               106, 923, "Vel",                        { 418,  720,  484,  754},  1, 26, 20, L},
    {One,               106, 924, "MIDI Monitor",               {  32,  720,  332,  754},  1, 26, 20, L},
    {One,               106, 925, "Settings",                   {  32,   16,  332,   50},  1, 26, 20, L},
    {One,               106, 926, "Inhibit Rec On Click",       {  32,  506,  332,  540},  1, 26, 20, L},
    {One,               106, 927, "Use MIDI Gate 0-11",         {  32,  554,  332,  588},  1, 26, 20, L},
    {One,               106, 928, "CC Assignments per Preset",  {  32,  194,  352,  228},  1, 26, 20, L},
    {One,               106, 929, "Restart Harvester",          {  34,  650,  334,  684},  1, 26, 20, L},
    {One,               109, 931, "1.0.6",                      {1850,  570, 1950,  610},  1, 26,  3, L},
    {One,               109, 932, "Version",                    {1750,  572, 1950,  606},  1, 26, 20, L},
};
// clang-format on

constexpr int count(Fold fold) { return fold == Fold::kOne ? 1 : fold == Fold::kSteps ? 4 : 12; }

// Adds up what the rows unfold to, at compile time. The three folded rows give 12 + 12 + 4 = 28
// and the plain rows 56, which makes 84. Adding or removing a row stops the build until the
// expected number is changed too.
constexpr int labelCount() {
    int n = 0;
    for (const LabelRow& row : kLabelRows)
        n += count(row.fold);
    return n;
}
static_assert(labelCount() == 84);

// Row k of a folded row.
LabelRow unfold(const LabelRow& row, int k) {
    // Changes are made on a copy, because the table is constant and each k starts again from the
    // same base row.
    LabelRow r = row;
    // Applies to every fold; for a plain row k is 0 and the tag stays as it is.
    r.tag += k;
    switch (row.fold) {
    case Fold::kOne: break;
    // Container and text advance together while the rectangle stays. For k = 3 this gives
    // container 15, tag 858 and the text "Speed".
    case Fold::kDestinations:
        r.container += k;
        r.text = kDestinations[k];
        break;
    // The index runs backwards because the base rectangle is the lowest one. For k = 4 the index
    // is 7, so the text is "Time / Rate" and the top is 990 - 192 = 798; for k = 11 it is
    // "Density" at 990 - 528 = 462.
    case Fold::kNameList:
        // From "Delay" at the bottom up to "Density"; the list says "Time / Rate" for Mod Time.
        r.text = 11 - k == 7 ? "Time / Rate" : kDestinations[11 - k];
        // Top and bottom move by the same amount, so the height of 34 pixels is kept. The offset
        // is subtracted because y grows downwards.
        r.rect.top -= kListPitch * k;
        r.rect.bottom -= kListPitch * k;
        break;
    // Only the x positions move. For k = 2 the text is "9", the left edge 368 + 704 = 1072 and the
    // right edge 1112.
    case Fold::kSteps:
        r.text = kSteps[k];
        r.rect.left += kStepPitch * k;
        r.rect.right += kStepPitch * k;
        break;
    }
    return r;
}

// The tags that buildLabels treats differently from the rest. They repeat numbers from the table,
// so renumbering those rows means changing these as well, or the labels fall back to the ordinary
// layer and key.
constexpr int kVersionLabel = 931;
constexpr int kVersionCaption = 932;
constexpr int kAutoPilot = 880;

}  // namespace

// Needs the containers, the fonts and the palette to be ready, as it uses all three while creating
// the labels. The pointers are handed to queue and then forgotten, so a label can be reached later
// only through the view tree.
void TQUniClientEditor::buildLabels(TQEditorBuild& build) {
    for (const LabelRow& folded : kLabelRows)
        for (int k = 0; k < count(folded.fold); ++k) {
            // Unfolded afresh for each k, so no offset builds up from one label to the next.
            const LabelRow row = unfold(folded, k);
            const CRect rect{row.rect.left, row.rect.top, row.rect.right, row.rect.bottom};
            // The text pointers refer to string literals, which live as long as the program, so
            // the label may hold on to them without a copy.
            auto* label = new TQLabel(rect, this, row.tag, tqFrame, row.text, getFont(row.font - 1), unsigned(row.size),
                                      build.colour(row.colour), 0, unsigned(row.alignment));
            // Auto Pilot goes on layer 11 instead of 1. Queues are attached in rising layer order,
            // so this caption joins container 8 after the views on the lower layers.
            queue(build, label, row.container, row.tag == kAutoPilot ? 11 : 1);
            // The two version labels get key 1 and so depend on a different bit of the visibility
            // mask from the other captions, which get key 0. The panel switch sets that bit.
            commonSetup(label, row.tag == kVersionLabel || row.tag == kVersionCaption ? 1 : 0);
        }
}
