// The table editor on a demo float table: bars, curve, bitmap-free filled graph, grid, labels,
// loop region; drawn with the mouse, nudged with the wheel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/TQLIB.h"
#include "gui/TQButton.h"
#include "gui/TQColours.h"
#include "gui/TQFrame.h"
#include "models/TQTable.h"
#include "models/views/TQTableView.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;

namespace gallery {

namespace {

// The help text in addTableViewScenes spells this mask out as 0x200d0, so a change here needs the
// same change there.
constexpr long long kDefaultBits =
    kTQTableViewEditable | kTQTableViewBeatGrid | kTQTableViewHeader | kTQTableViewLoopStrip;

// build() creates the table, fills it and only then gives it to the view, so the view starts with
// finished data. The view works through plain pointers to table and glideCell, which is why both
// are members and not locals of build(). describe() reads the table without a check, so it needs a
// build() that got past the option checks.
class TableViewScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        long long bits = kDefaultBits, cells = 16;
        // read starts outside the range its option accepts, so a negative value after parsing
        // means --read was not given and the table keeps its own read position.
        double beats = 16, glide = 0, read = -1;
        std::vector<double> values, range{0, 1}, loop;
        if (!options.integer("--bits", 0, 0xFFFFFFFFLL, bits, error) ||
            !options.integer("--cells", 0, 4096, cells, error) || !options.number("--beats", 0, 4096, beats, error) ||
            !options.number("--glide", 0, 1, glide, error) || !options.number("--read", 0, 4096, read, error) ||
            !options.numbers("--values", 0, 1, values, error) ||
            !options.numbers("--range", -100000, 100000, range, error) ||
            !options.numbers("--loop", 0, 4096, loop, error))
            return false;
        // Written as a negated less-than so that equal bounds are refused too: 1,1 fails just as
        // 2,1 does.
        if (range.size() != 2 || !(range[0] < range[1])) {
            error = "--range must be LO,HI with LO below HI";
            return false;
        }
        // An absent --loop leaves the vector empty and picks the defaults further down; once
        // given, both ends must be there because loop[0] and loop[1] are read without another
        // check.
        if (options.has("--loop") && loop.size() != 2) {
            error = "--loop must be START,END";
            return false;
        }
        table = std::make_unique<TQTable>(stage.context(), (unsigned long)cells);
        table->min = float(range[0]);
        table->max = float(range[1]);
        // Not the busy bit, nor the bit of cells in a memory manager's list (there is none here).
        table->flags = uint32_t(bits) & ~uint32_t(kTQTableBusy | kTQTableRegistered);
        table->length = float(beats);
        for (unsigned long i = 0; i < table->size; ++i) {
            // Integer division stretches the list over the cells. Three values on 16 cells: cell 5
            // gives 15 / 16 = 0, cell 6 gives 18 / 16 = 1 and cell 11 gives 33 / 16 = 2, so the
            // steps are 6, 5 and 5 cells wide. With more values than cells some are skipped. A
            // table of size 0 never enters the loop, so nothing is divided by zero. The default
            // wave stays between 0.1 and 0.9.
            const float v = values.empty() ? float(0.5 + 0.4 * std::sin(double(i) * 0.7))
                                           : float(values[std::size_t(i) * values.size() / table->size]);
            table->setValueRelative(i, v);
        }
        // A table of 16 cells loops from 4 to 12. The division is done in float, so 6 cells give
        // 1.5 and 4.5.
        table->loopStart = loop.empty() ? float(table->size) / 4.0f : float(loop[0]);
        table->loopEnd = loop.empty() ? float(table->size) * 3.0f / 4.0f : float(loop[1]);
        if (read >= 0)
            table->readPos = float(read);
        glideCell = float(glide);

        // The label strip: entry 10 of the colour table, see-through until set.
        TQLIB::setTQColor(kTQColour10, CColor{196, 200, 208, 255});
        // With --buttons the editor's own command buttons take a row of 20 pixels below it.
        const bool buttons = options.has("--buttons");
        // A stage 140 pixels high gives the view 120 and the buttons the rows from 120 to 140. The
        // lower limit of 1 keeps the view from getting an empty or negative height on a very low
        // stage.
        const CCoord bottom = buttons ? std::max(stage.height() - 20, 1) : stage.height();
        view = new TQTableView({0, 0, stage.width(), bottom}, stage.listener(), 1, stage.frame(), false);
        view->undoMode = 1;
        view->font = gNormalFontVerySmall;
        view->fontSize = 8;
        view->backgroundColor = {34, 38, 46, 255};
        view->barColor = {232, 172, 72, 255};
        view->lineColor = {96, 104, 120, 255};
        view->markerColor = {110, 170, 230, 255};
        view->stepLineColor = {210, 224, 255, 255};
        view->setColors({255, 214, 120, 255}, {22, 26, 34, 255}, {58, 104, 146, 255});
        // The view gets the address and not the value, so glideCell has to stay in place for as
        // long as the view may read it.
        view->glideSource = &glideCell;
        view->setTable(table.get());
        stage.frame()->addView(view);
        // The buttons take the view as their listener, so this has to come after view is set.
        if (buttons)
            addButtons(stage, bottom);
        return true;
    }

    // The values are written in the same 0 to 1 scale that --values takes, whatever --range says,
    // while the loop is in cells. %g prints at most six significant digits, which fits well within
    // the 32 bytes. An empty table leaves the first line without numbers.
    void describe(std::ostream& out) override {
        out << "state values";
        char text[32];
        for (unsigned long i = 0; i < table->size; ++i) {
            std::snprintf(text, sizeof text, " %g", double(table->getValueRelative(i)));
            out << text;
        }
        out << "\nstate loop " << table->loopStart << " " << table->loopEnd << "\n";
    }

private:
    // Splits the stage's width into four equal buttons; a stage 400 wide gives 100 each. top must
    // be the view's bottom edge, or the row overlaps the view or leaves a gap.
    void addButtons(Stage& stage, CCoord top) {
        const char* names[4] = {"copy", "paste", "randomize", "defaultize"};
        // Runs parallel to names: entry i of both belongs to the same button, and the tag is what
        // tells the view which command was pressed.
        const long tags[4] = {kTQTableViewCopy, kTQTableViewPaste, kTQTableViewRandomize, kTQTableViewDefaultize};
        const CCoord width = stage.width() / 4;
        for (int i = 0; i < 4; ++i) {
            auto* b = new TQButton({i * width, top, (i + 1) * width, stage.height()}, view, int(tags[i]), stage.frame(),
                                   names[i], false, TQButton::kMomentary);
            b->font = gNormalFontSmall;
            b->fontSize = 10;
            b->fontColor = {220, 224, 232, 255};
            stage.frame()->addView(b);
        }
    }

    // The scene owns the table; the view is only lent the pointer.
    std::unique_ptr<TQTable> table;
    float glideCell = 0.0f;
    TQTableView* view = nullptr;
};

}  // namespace

void addTableViewScenes(SceneRegistry& registry) {
    // The factory makes a fresh scene on each call, so no table or glide value is shared between
    // two runs.
    registry.add({"tableview",
                  "the table editor: bars, curve or filled graph with grid, labels and loop region",
                  400,
                  140,
                  {{"--bits", "MASK", "the table's flag word (default 0x200d0: editable, grid, labels, loop strip)"},
                   {"--cells", "N", "cells, 0 to 4096 (default 16)"},
                   {"--beats", "B", "the table's length in beats (default 16)"},
                   {"--values", "V,V,...", "relative values, 0 to 1, stretched over the cells (default a wave)"},
                   {"--range", "LO,HI", "the table's range (default 0,1)"},
                   {"--loop", "S,E", "the loop region in cells (default the middle half)"},
                   {"--glide", "G", "the glide of the filled graph, 0 to 1 (default 0)"},
                   {"--read", "P", "the table's read position (the play marker)"},
                   {"--buttons", "", "the editor's copy, paste, randomize and defaultize buttons below it"}},
                  [] { return std::make_unique<TableViewScene>(); }});
}

}  // namespace gallery
