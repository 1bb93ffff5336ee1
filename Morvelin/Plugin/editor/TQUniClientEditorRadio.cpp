// The editor's radio matrices: grids that turn a click into the index of an engine choice.
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "gui/TQRadioMatrix.h"

namespace {

// One matrix: its tag, its place and layer in a container, its grid, its highlight bitmap and its
// undo mode. A row's index in kRadioRows is also the matrix's index in radioMatrices.
struct RadioRow {
    int tag;
    int container;
    int left, top, right, bottom;
    int layer;
    int choices, columns, rows;
    int selection;  // bitmap id, 0 for none
    uint32_t undoMode;
};

// clang-format off
constexpr RadioRow kRadioRows[3] = {
    // tag container rectangle              layer choices cols rows selection               undo
    {320, 83, 1388,  350, 1502,  456,       1,    3,      1,   3,   0,                      1},
    {321, 96,   36,  112,  350,  162,       1,    8,      8,   1,   0,                      1},
    {331, 99, 1212, 1294, 1430, 1330,       2,    4,      4,   1,   tqBitmapId("no.png"),   0},
};
// clang-format on

int slotOf(int tag) {
    // The bound repeats the size of kRadioRows, so a new row needs both changed.
    for (int i = 0; i < 3; ++i)
        if (kRadioRows[i].tag == tag)
            return i;
    return -1;
}

}  // namespace

TQRadioMatrix* TQUniClientEditor::radioMatrix(int tag) const {
    const int i = slotOf(tag);
    // The frame is tested as well as the tag, so that without a frame the caller gets null and not
    // a pointer the array may still hold.
    return i >= 0 && tqFrame ? radioMatrices[i] : nullptr;
}

void TQUniClientEditor::buildRadioMatrix(TQEditorBuild& build, int tag) {
    const int i = slotOf(tag);
    // A tag outside the table, or no frame, builds nothing and leaves radioMatrices as it is.
    if (i < 0 || !tqFrame)
        return;
    const RadioRow& row = kRadioRows[i];
    auto* matrix = new TQRadioMatrix(VSTGUI::CRect{row.left, row.top, row.right, row.bottom}, this, row.tag, tqFrame);
    radioMatrices[i] = matrix;
    matrix->choiceCount = row.choices;
    matrix->columns = row.columns;
    matrix->rows = row.rows;
    // Without an engine or a record the matrix gets a null value cell, but is built and queued all
    // the same.
    TQParamRecord* record = engine ? engine->recordFor(row.tag) : nullptr;
    matrix->valueCell = record ? record->stepped.cell() : nullptr;
    if (row.selection)
        matrix->selectedBitmap = getBmp(row.selection);
    queue(build, matrix, row.container, row.layer);
    matrix->undoMode = row.undoMode;
    commonSetup(matrix);
}
