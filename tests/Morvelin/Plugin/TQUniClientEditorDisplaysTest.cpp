// The editor's displays: every row built once in its place with its pattern and engine cell,
// names that turn into values while their knob's touch cell is raised, the converters' texts,
// the modulation slots' source lists, strip frames, and displays that move and hide with their
// containers while the two frame readouts stay at the top-left corner.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/graphics/Bundle.h"
#include "Platform/graphics/RecordingContext.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorDisplayTable.h"
#include "TQEditorTestSupport.h"
#include "TQUniClientTestHost.h"
#include "gui/TQDisplay.h"
#include "gui/TQFrame.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using VSTGUI::CColor;
using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

// Opening happens in the constructor body, after the members below have been built, and the
// product bundle is put in place before open is called. The destructor closes the editor while the
// engine that holds it is still alive, because members are destroyed only after the destructor
// body has run.
struct OpenEditor {
    OpenEditor() {
        editortest::useProductBundle();
        opened = ed.open(nullptr, nullptr);
    }
    ~OpenEditor() { ed.close(); }

    // Scans the frame's control list, which mixes displays with other controls, so each entry is
    // cast before its tag is compared. The first match wins and an absent tag gives nullptr, which
    // most callers here dereference unchecked.
    TQDisplay* display(int tag) const {
        for (TQControl* control : ed.tqFrame->controls)
            if (auto* d = dynamic_cast<TQDisplay*>(control); d && d->getTag() == tag)
                return d;
        return nullptr;
    }
    // Keeps duplicates and list order, which lets the first test compare the number of displays
    // with the number of distinct tags.
    std::vector<TQDisplay*> displays() const {
        std::vector<TQDisplay*> out;
        for (TQControl* control : ed.tqFrame->controls)
            if (auto* d = dynamic_cast<TQDisplay*>(control))
                out.push_back(d);
        return out;
    }
    // The texts a draw of view writes, in order.
    std::vector<std::string> texts(VSTGUI::CView* view) {
        // Dropping the earlier calls first means the result holds this draw alone.
        recording.clear();
        view->draw(&context);
        std::vector<std::string> out;
        for (const std::string& line : recording.calls())
            if (line.rfind("drawText", 0) == 0) {
                // The text is the second quoted field of the line. Each pass moves q just past the
                // next quote, so after three passes it stands on the first character of that
                // field. For drawText "F" "Pitch" q goes 10, 12, 14, and the closing quote at 19
                // gives a length of 5.
                std::size_t q = 0;
                for (int i = 0; i < 3; ++i)
                    q = line.find('"', q) + 1;
                out.push_back(line.substr(q, line.find('"', q) - q));
            }
        return out;
    }
    // The left edge of the first text equal to text that a draw of view writes; -1 when none.
    double textX(VSTGUI::CView* view, const std::string& text) {
        // Called for its side effect: it leaves this view's calls in the recording, which the loop
        // below reads. The returned list is not needed.
        texts(view);
        // The quotes make the match cover the whole string, so a longer text that merely contains
        // the wanted one is passed over. The trailing space puts the end of the key right at the
        // number that follows.
        const std::string key = "\"" + text + "\" ";
        for (const std::string& line : recording.calls())
            if (line.rfind("drawText", 0) == 0 && line.find(key) != std::string::npos) {
                // Stays -1 if no number can be read after the key, the same answer as for a text
                // that was not drawn.
                double x = -1;
                std::sscanf(line.c_str() + line.find(key) + key.size(), "%lf", &x);
                return x;
            }
        return -1;
    }

    // Declaration order matters here. The engine must exist before ed is bound to its editor, and
    // the recording before the context that takes its address; destruction then runs in the
    // reverse order.
    std::unique_ptr<TQUniClient> engine = enginetest::makeEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    bool opened = false;
    platform::graphics::RecordingContext recording;
    VSTGUI::CDrawContext context{nullptr, &recording, nullptr};
};

// A display's value text for a cell value written into the engine, after a refresh.
std::string shown(OpenEditor& o, TQDisplay* d, float cell) {
    *const_cast<float*>(d->externalValue) = cell;
    d->update(&o.context);
    return d->getValueText();
}

}  // namespace

TEST(UniClientEditorDisplays, EveryRowIsBuiltOnceInItsContainerWithItsPatternAndCell) {
    OpenEditor o;
    ASSERT_TRUE(o.opened);
    std::set<int> tags;
    int showingValue = 0;
    for (TQDisplay* d : o.displays()) {
        tags.insert(d->getTag());
        // Adds one for each display whose flag is set.
        showingValue += d->showValue;
        EXPECT_FALSE(d->getMouseEnabled()) << d->getTag();
    }
    // Both counts are needed: equal numbers of tags and displays show that no tag was built twice.
    EXPECT_EQ(tags.size(), 117u);
    EXPECT_EQ(o.displays().size(), 117u);
    EXPECT_EQ(showingValue, 73) << "readouts and name/value displays";

    // Goes from the table to the editor, so a row that was never built fails on the null check
    // with its tag in the message.
    for (const tqdisplays::Row& row : tqdisplays::kRowsTable) {
        TQDisplay* d = o.display(row.tag);
        ASSERT_NE(d, nullptr) << row.tag;
        SCOPED_TRACE(row.tag);
        // Rectangles are the container's, placed from its top-left corner.
        const VSTGUI::CView* parent = d->getParentView();
        CRect at{row.rect.left, row.rect.top, row.rect.right, row.rect.bottom};
        // Container 0 stands for the frame itself, where the row's rectangle is used without an
        // offset.
        if (row.container == 0) {
            EXPECT_EQ(parent, o.ed.tqFrame);
        } else {
            ASSERT_EQ(parent, o.ed.container(row.container));
            const CRect& box = o.ed.container(row.container)->getViewSize();
            // View sizes are expected in frame coordinates, so the container's top-left corner is
            // added to all four edges. A row with left 10 in a container at left 200 must end up
            // at 210.
            at = {at.left + box.left, at.top + box.top, at.right + box.left, at.bottom + box.top};
        }
        EXPECT_EQ(d->getViewSize(), at);
        EXPECT_EQ(d->visibilityMask != nullptr, true);
        // Tag 107 is the one row without a value cell; it draws a fixed sentence.
        EXPECT_EQ(d->externalValue != nullptr, row.tag != 107);
        // Only name/value rows have a second cell, the one that decides between name and value.
        EXPECT_EQ(d->modeValue != nullptr, row.kind == tqdisplays::Kind::NameValue);
        if (row.kind == tqdisplays::Kind::Strip) {
            ASSERT_NE(d->stripBitmap, nullptr);
            // A shorter bitmap would leave the last frames pointing past its end, and a taller one
            // would mean the frame count or step does not match the artwork.
            EXPECT_EQ(d->stripBitmap->getHeight(), row.frames * row.frameStep) << "the strip holds every frame";
        }
    }

    // Cells by role, as the engine keeps them.
    TQUniClient& e = *o.engine;
    // clang-format off
    const struct {
        int tag;
        // Addresses are compared, not contents, so a display wired to another cell that happens to
        // hold the same number still fails. Sharing is allowed: tags 215 and 102 both read the
        // first meter cell.
        const float* cell;
    } cells[] = {
        {95, e.recordFor(kParamBufferSize)->stepped.cell()},   {97, e.recordFor(kCmdWindowDisplay)->value.cell()},  {101, e.recordFor(kParamDWM)->stepped.cell()},
        {98, e.recordFor(kParamGrainPan)->value.cell()},      {133, &e.orbiter.radiusEditor},  {108, &e.orbiter.proximityDisplay[0]},
        {119, &e.orbiter.proximityDisplay[11]}, {145, &e.state.gui.sourceReadouts[0]}, {134, &e.state.gui.sourceReadouts[1]},
        {144, &e.state.gui.sourceReadouts[11]}, {208, &e.state.gui.invertedPage}, {224, &e.state.gui.velocityReadout},
        {156, &e.state.gui.rateReadout},   {210, &e.state.gui.periodReadouts[0]}, {211, &e.state.gui.periodReadouts[1]},
        {175, &e.state.gui.stepReadoutsC[0]}, {190, &e.state.gui.stepReadoutsC[15]}, {146, e.recordFor(kParamHostClkDiv1)->stepped.cell()}, {149, &e.matrix.lamps[1]},
        {151, &e.matrix.lamps[3]},         {153, &e.envLfo.decayMs},        {154, &e.envLfo.attackMs},
        {155, &e.envLfo.holdMs},           {158, e.recordFor(kParamTrigSeqClock)->stepped.cell()}, {160, e.recordFor(kParamModSeqClock)->stepped.cell()},
        {161, e.recordFor(kParamList)->stepped.cell()}, {162, e.recordFor(kParamEnvShape)->stepped.cell()}, {163, e.recordFor(kParamDMode)->value.cell()},
        {194, &e.rate.detectorHoldDivisor}, {195, e.recordFor(kParamRecTrigDivide)->stepped.cell()}, {203, e.recordFor(kParamFilters)->stepped.cell()},
        {207, &e.harvesterMode},           {215, &e.feed.meterDisplay[0]},  {216, &e.feed.meterDisplay[1]}, {102, &e.feed.meterDisplay[0]},
        {120, &e.orbiter.percentDisplay[0]}, {131, &e.orbiter.percentDisplay[11]}, {152, &e.commands.randomAssignToggle.cell},
        {157, e.recordFor(kParamRandomizeClock)->stepped.cell()},  {192, &e.sequencer.editValue},  {197, &e.reverbFx.sizeClamped},
        {200, &e.filterFx.resoRoot},       {204, &e.rate.delayBeats},       {209, &e.pitch.displayPitch},
        {212, &e.start.speed},             {223, &e.notes.heldNote},        {105, &e.flightPath.selectedSpeed},
        {106, &e.flightPath.selectPlusOne}, {196, &e.rec.led},
        {221, e.recordFor(kParamFrom)->stepped.cell()},  {222, e.recordFor(kParamTo)->stepped.cell()}, {213, &e.displayCells.diagnostics[0]},
        {214, &e.displayCells.diagnostics[1]},
    };
    // clang-format on
    for (const auto& c : cells)
        EXPECT_EQ(o.display(c.tag)->externalValue, c.cell) << c.tag;
    // Touch cells: the float after the value cell of the knob's parameter.
    EXPECT_EQ(o.display(164)->modeValue, e.recordFor(kParamPosition)->stepped.cell());
    // For this display and the next the two cells come from different places: the shown value from
    // an engine field checked in the table above, the touch state from the parameter's record.
    EXPECT_EQ(o.display(133)->modeValue, e.recordFor(kParamRadius)->stepped.cell());
    EXPECT_EQ(o.display(212)->modeValue, e.recordFor(kParamSpeed)->stepped.cell());
}

TEST(UniClientEditorDisplays, ANameValueDisplayShowsItsValueOnlyWhileItsKnobIsHeld) {
    OpenEditor o;
    ASSERT_TRUE(o.opened);
    TQDisplay* position = o.display(164);
    auto& touch = o.engine->recordFor(kParamPosition)->stepped;
    // Setting the cell by hand stands in for the knob being released, and the parameter is set to
    // 0.5 so that a value is ready but must not appear yet.
    touch = 0.0f;
    o.engine->setParameter(kParamPosition, 0.5f);
    position->update(&o.context);
    EXPECT_EQ(o.texts(position), std::vector<std::string>{"Position"});

    // Held: a refresh notices the raised cell and the value replaces the name.
    position->setDirty(false);
    // The dirty flag was cleared just before, so finding it set after the update shows that the
    // change of this cell alone asks for a redraw.
    touch = 1.0f;
    position->update(&o.context);
    EXPECT_TRUE(position->isDirty());
    EXPECT_EQ(o.texts(position), std::vector<std::string>{"50.0 %"});
    // The value changes while the knob is still held, so the text must follow without another
    // touch.
    o.engine->setParameter(kParamPosition, 0.05f);
    position->update(&o.context);
    EXPECT_EQ(o.texts(position), std::vector<std::string>{"5.00 %"});

    // Neither for a cell other than 0 and 1.
    touch = 0.5f;
    // The cell is compared with exactly 0 and 1; at 0.5 neither text is drawn, and the result is
    // an empty list rather than an empty string.
    position->update(&o.context);
    EXPECT_TRUE(o.texts(position).empty());

    // Released: the name again.
    touch = 0.0f;
    position->update(&o.context);
    EXPECT_EQ(o.texts(position), std::vector<std::string>{"Position"});

    // A name display never shows a value, whatever its cell.
    o.engine->setParameter(kParamPitch, 0.7f);
    // Pitch was just given a new value, yet this row has no touch cell and keeps its name.
    EXPECT_EQ(o.texts(o.display(166)), std::vector<std::string>{"Pitch"});
    EXPECT_EQ(o.texts(o.display(107)), std::vector<std::string>{"Click Here To Create Breakpoints."});
}

TEST(UniClientEditorDisplays, ValueTextsFollowTheirConverterOrNumberFormat) {
    OpenEditor o;
    ASSERT_TRUE(o.opened);
    // Percent texts keep three significant digits: 0.05, 0.5 and 1 give 5.00, 50.0 and 100. Tag
    // 167 maps 0..1 onto -100..100, so 0.55 becomes 2 x 0.55 - 1 = 0.1, shown as 10.0 %. Times are
    // padded to three characters and switch to seconds at 1000, so 12345 reads 12.3 s.
    const struct {
        int tag;
        float cell;
        const char* text;
    } cases[] = {
        // Per-cent (Position), narrow per-cent (Rev Color).
        {164, 0.05f, "5.00 %"},
        {164, 0.5f, "50.0 %"},
        {164, 1.0f, "100 %"},
        {164, -0.5f, "-50.0 %"},
        {198, 0.05f, "5.00%"},
        {198, 0.5f, "50.0%"},
        {198, 1.0f, "100%"},
        // -100 % .. 100 % (Time/Rate Mod).
        {167, 0.0f, "-100 %"},
        {167, 0.00005f, "-100 %"},
        {167, 0.5f, "0.00 %"},
        {167, 0.55f, "10.0 %"},
        {167, 0.999995f, "100 %"},
        {167, 1.0f, "100 %"},
        // Plain values without trailing zeros (a clock value).
        {158, 2.0f, "2"},
        {158, 2.5f, "2.5"},
        {158, 12.5f, "12.5"},
        {158, 150.0f, "150"},
        {158, 10.0f, "10"},
        {158, 0.05f, "0.05"},
        {158, 1.0f, "1"},
        // Milliseconds (Decay).
        {153, 20.0f, " 20 ms"},
        {153, 999.4f, "999 ms"},
        {153, 1000.0f, "1.00 s"},
        {153, 1500.0f, "1.50 s"},
        {153, 12000.0f, "12.0 s"},
        {153, 12345.0f, "12.3 s"},
        {153, -5.0f, " -5 ms"},
        // Number formats: the hold division behind its prefix, sensitivity, counts, step lengths,
        // the diagnostics.
        {194, 16.0f, "1/  16"},
        {193, 0.5f, "0.500"},
        {195, 3.0f, "3"},
        {175, 4.0f, "4"},
        {221, 60.0f, "60"},
        {213, 0.0f, "0.0"},
    };
    // The value text is read straight from the display without drawing, so name/value rows such as
    // 164 need no raised touch cell here.
    for (const auto& c : cases)
        EXPECT_EQ(shown(o, o.display(c.tag), c.cell), c.text) << c.tag << " " << c.cell;
}

TEST(UniClientEditorDisplays, SourceListsShowTheEntryOfTheirIndexInTheSlotsColour) {
    OpenEditor o;
    ASSERT_TRUE(o.opened);
    TQDisplay* slot1 = o.display(145);
    const struct {
        // The index is cut towards zero, not rounded down: 2.99 picks entry 2 and -0.5 picks entry
        // 0. Rounding down would turn -0.5 into -1 and draw nothing. With eight entries, 8 and -1
        // are both out of range.
        float index;
        // A list holding one space means the blank first entry was drawn; an empty list means no
        // text call was made at all.
        std::vector<std::string> drawn;
    } cases[] = {
        {0.0f, {" "}},   {1.0f, {"RND +"}}, {2.99f, {"RND +/-"}}, {6.0f, {"Harvest"}},
        {7.0f, {"Key"}}, {8.0f, {}},        {-1.0f, {}},          {-0.5f, {" "}},
    };
    for (const auto& c : cases) {
        *const_cast<float*>(slot1->externalValue) = c.index;
        slot1->update(&o.context);
        EXPECT_EQ(o.texts(slot1), c.drawn) << c.index;
    }

    const struct {
        int tag;
        CColor colour;
    } colours[] = {
        {145, {84, 118, 218, 255}}, {134, {84, 118, 218, 255}},  {135, {80, 174, 204, 255}},
        {139, {80, 174, 204, 255}}, {140, {192, 154, 94, 255}},  {141, {209, 94, 118, 255}},
        {142, {209, 94, 118, 255}}, {143, {187, 100, 182, 255}}, {144, {187, 100, 182, 255}},
    };
    for (const auto& c : colours) {
        const auto& entries = o.display(c.tag)->coloredText.entries;
        // Eight entries match the index limit tried above, where 7 draws and 8 does not.
        ASSERT_EQ(entries.size(), 8u) << c.tag;
        for (const auto& entry : entries)
            EXPECT_EQ(entry.colour, c.colour) << c.tag << " " << entry.text;
    }
    const auto& dryWet = o.display(101)->coloredText.entries;
    // Stops the test before the two entries are indexed if the list is shorter.
    ASSERT_EQ(dryWet.size(), 2u);
    EXPECT_EQ(dryWet[0].text, "Dry / Wet");
    EXPECT_EQ(dryWet[1].text, "Dry Level");
}

TEST(UniClientEditorDisplays, StripsPickTheirFrameFromTheirCell) {
    OpenEditor o;
    ASSERT_TRUE(o.opened);
    const struct {
        int tag;
        float cell;
        // A frame number, not a pixel offset. For tag 108 full scale is frame 112, so 0.999 gives
        // 111.888 and is cut to 111; the last frame is reached only at 1.0. Index strips use the
        // cell itself, so 2.99 stays on frame 2.
        int frame;
    } cases[] = {
        // Scaled: trunc((count - 1) x cell).
        {102, 0.0f, 0},
        {102, 1.0f, 128},
        {102, 0.5f, 64},
        {108, 1.0f, 112},
        {108, 0.999f, 111},
        {207, 1.0f, 1},
        // Index: the cell's integer part.
        {203, 2.0f, 2},
        {203, 2.5f, 2},
        {203, 2.99f, 2},
        {203, 3.0f, 3},
        {95, 5.0f, 5},
        {161, 0.0f, 0},
    };
    for (const auto& c : cases) {
        TQDisplay* d = o.display(c.tag);
        *const_cast<float*>(d->externalValue) = c.cell;
        d->update(&o.context);
        // The offset is in pixels along the strip, hence the multiplication by the height of one
        // frame.
        EXPECT_EQ(d->frameOffset(false), c.frame * d->frameHeight) << c.tag << " " << c.cell;
    }
}

TEST(UniClientEditorDisplays, ContainedDisplaysMoveAndHideWithTheirContainerTheFrameReadoutsStayAtTheCorner) {
    OpenEditor o;
    ASSERT_TRUE(o.opened);
    TQViewContainer* box = o.ed.container(83);
    ASSERT_NE(box, nullptr);
    // The container has to be visible for its children to be drawn, and the starting position
    // below is measured from such a draw.
    box->setVisible(true);
    o.engine->recordFor(kParamPosition)->stepped = 0.0f;  // the Position knob at rest
    // Drawing goes through the container rather than the display, so the container's position and
    // visibility both take part in the result.
    const double x = o.textX(box, "Position");
    // Without this stop, the -1 for a missing text would become the baseline of the comparison
    // after the move.
    ASSERT_GE(x, 0.0) << "the Position name is drawn";

    CRect moved = box->getViewSize();
    // Both edges shift by the same amount, so the width is unchanged and the text's offset inside
    // its display stays the same.
    moved.left += 100;
    moved.right += 100;
    box->setViewSize(moved);
    EXPECT_EQ(o.textX(box, "Position"), x + 100);
    box->setVisible(false);
    EXPECT_EQ(o.textX(box, "Position"), -1);

    // The two readouts are the frame's own children, added as they are made: below every
    // container and before the frame children made after them (the panel button 332).
    TQDisplay* first = o.display(213);
    TQDisplay* second = o.display(214);
    // Each index starts at -1, meaning not found.
    long firstContainer = -1, index213 = -1, index214 = -1, index332 = -1;
    // Child order is drawing order, so a lower index lies beneath a higher one.
    for (long i = 0; i < o.ed.tqFrame->getNbViews(); ++i) {
        VSTGUI::CView* v = o.ed.tqFrame->getView(i);
        if (v == first)
            index213 = i;
        if (v == second)
            index214 = i;
        // Displays are excluded so that one carrying the same tag could not be taken for the
        // button.
        if (auto* c = dynamic_cast<TQControl*>(v); c && c->getTag() == 332 && !dynamic_cast<TQDisplay*>(v))
            index332 = i;
        if (firstContainer < 0 && dynamic_cast<TQViewContainer*>(v))
            firstContainer = i;
    }
    ASSERT_GE(index213, 0);
    ASSERT_GE(index214, 0);
    EXPECT_EQ(index214, index213 + 1);
    // Also fails when no container was found, since firstContainer is then still -1 and index214
    // is known to be at least 0.
    EXPECT_LT(index214, firstContainer);
    ASSERT_GE(index332, 0);
    EXPECT_LT(index214, index332);
    CPoint corner{0, 0};
    // Converts the point in place; it stays at 0, 0 only if the conversion adds no offset.
    first->localToFrame(corner);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
}
