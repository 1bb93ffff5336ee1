/*
 * Stores step values as a grid of lines and edits one line of it. The editing methods first ask
 * line() for the current line and do nothing when it returns null, which covers both a missing
 * grid and a line number out of range. Allocation, rotation, mutation, pasting and the chunk
 * layout are left to the tqstepline functions, so the code here mostly checks ranges and chooses
 * what to pass on. Paste takes its data from another TQBtnLine found through one of two file-wide
 * clipboards.
 */
#include "models/TQBtnLine.h"

#include <cmath>
#include <new>

#include "foundation/TQChunk.h"
#include "foundation/TQCopyHelper.h"
#include "models/TQStepLineGrid.h"

namespace {

// The button lines' clipboards; in this file so that every program that links the button line also
// builds them when it is loaded.
TQCopyHelper s_btnlinetableCopyHelper;
TQCopyHelper s_btnlineDimensionalCopyHelper;

}  // namespace

TQCopyHelper* getStaticBtnLineCopyHelper() { return &s_btnlinetableCopyHelper; }
TQCopyHelper* getStaticBtnLineDimensionalCopyHelper() { return &s_btnlineDimensionalCopyHelper; }

TQBtnLine::TQBtnLine(TQSystemInfo* ctx, unsigned long n, unsigned long l, unsigned long layer, bool doNotRegister)
    : TQInitInterface(layer, doNotRegister), context(ctx) {
    init(n, l);
    kind = kTQOwnerKindBtnLine;
    registerWith(ctx);
}

TQBtnLine::~TQBtnLine() {
    deInit();
    unregister();
}

bool TQBtnLine::init(unsigned long n, unsigned long l) {
    if (values != nullptr && n == steps && l == lines)
        return true;
    // The new grid is allocated before the old one is released, so a failure leaves the line as it
    // was.
    float** grid = tqstepline::allocGrid(n, l, fillValue);
    if (grid == nullptr)
        return false;
    // Has to run before lines is overwritten, since deInit frees the grid by the old line count.
    deInit();
    values = grid;
    steps = n;
    lines = l;
    if (currentLine >= lines)
        currentLine = lines != 0 ? lines - 1 : 0;
    return true;
}

void TQBtnLine::deInit() { tqstepline::freeGrid(values, lines); }

float* TQBtnLine::line() const { return values != nullptr && currentLine < lines ? values[currentLine] : nullptr; }

void TQBtnLine::incValue(unsigned long step) {
    float* v = line();
    if (v == nullptr || step >= steps)
        return;
    // Wraps past the top: with maxValue 3 a step goes 0, 1, 2, 3, 0.
    v[step] = v[step] < maxValue ? v[step] + 1.0f : 0.0f;
}

void TQBtnLine::deIncValue(unsigned long step) {
    float* v = line();
    if (v == nullptr || step >= steps)
        return;
    // The reverse cycle: with maxValue 3 a step goes 0, 3, 2, 1, 0.
    v[step] = v[step] <= 0.0f ? maxValue : v[step] - 1.0f;
}

void TQBtnLine::defaultize() {
    float* v = line();
    if (v == nullptr)
        return;
    for (unsigned long i = 0; i < steps; ++i)
        v[i] = alternate && i % 2 == 0 ? 1.0f - fillValue : fillValue;
}

void TQBtnLine::randomize() {
    float* v = line();
    if (v == nullptr)
        return;
    for (unsigned long i = 0; i < steps; ++i) {
        const float u1 = tqstepline::unitDraw();
        // Without density one draw decides the value, rounded to the nearest whole number:
        // maxValue 3 and a draw of 0.5 give trunc(2.0) = 2.
        if (density == 0.0f)
            v[i] = std::trunc(maxValue * u1 + 0.5f);
        else if (u1 <= density)
            v[i] = 0.0f;
        else
            v[i] = std::trunc(maxValue * tqstepline::unitDraw() + 0.5f);
    }
}

void TQBtnLine::mutate() {
    if (float* v = line())
        tqstepline::mutateLine(v, steps, maxValue);
}

void TQBtnLine::leftShift(unsigned long from, unsigned long to) {
    float* v = line();
    // An end of 0 stands for the whole line, and the end is exclusive: from 2 to 5 rotates steps
    // 2, 3 and 4.
    const unsigned long e = to != 0 ? to : steps;
    if (v == nullptr || from >= steps || e == 0 || e > steps)
        return;
    tqstepline::rotateLeft(v, from, e);
}

void TQBtnLine::rightShift(unsigned long from, unsigned long to) {
    float* v = line();
    const unsigned long e = to != 0 ? to : steps;
    if (v == nullptr || from >= steps || e > steps)
        return;
    tqstepline::rotateRight(v, from, e);
}

void TQBtnLine::copy(unsigned long from, unsigned long to) { storeCopy(s_btnlinetableCopyHelper, from, to); }

void TQBtnLine::doDimensionalCopy(unsigned long from, unsigned long to) {
    storeDimensionalCopy(s_btnlineDimensionalCopyHelper, from, to);
}

void TQBtnLine::paste(unsigned long from, unsigned long to) {
    if (copyKey != kTQNoCopyKey)
        pasteFrom(findCopy(s_btnlinetableCopyHelper), from, to);
}

void TQBtnLine::doDimensionalPaste(unsigned long from, unsigned long to) {
    if (dimensionalKey != kTQNoCopyKey)
        pasteFrom(findDimensionalCopy(s_btnlineDimensionalCopyHelper), from, to);
}

void TQBtnLine::pasteFrom(TQInitInterface* found, unsigned long from, unsigned long to) {
    // The cast gives null both for an empty clipboard and for an object of another class, and then
    // nothing is pasted.
    auto* clone = dynamic_cast<TQBtnLine*>(found);
    float* v = line();
    if (clone == nullptr || v == nullptr)
        return;
    // The source is the clone's own current line, so a line can be pasted into a different line of
    // the same grid.
    const float* source = clone->line();
    if (source == nullptr)
        return;
    tqstepline::pasteLine(v, steps, from, to, source, clone->steps, clone->copyFrom, clone->copyTo);
}

TQInitInterface* TQBtnLine::createClone() {
    auto* clone = new (std::nothrow) TQBtnLine(context, steps, lines, initLayer, true);
    if (clone == nullptr)
        return nullptr;
    // After deInit the values are gone while lines keeps its count, so the copy loop below would
    // read through null.
    if (clone->values == nullptr || (values == nullptr && lines != 0)) {
        delete clone;
        return nullptr;
    }
    for (unsigned long i = 0; i < lines; ++i)
        for (unsigned long j = 0; j < steps; ++j)
            clone->values[i][j] = values[i][j];
    clone->currentLine = currentLine;
    prepareClone(*clone);
    return clone;
}

void TQBtnLine::write(TQChunk& chunk) {
    tqstepline::writeGrid(chunk, values, steps, lines, currentLine, maxValue, fillValue);
}

int TQBtnLine::read(TQChunk& chunk, bool skip) {
    tqstepline::GridChunk in;
    if (!tqstepline::readGrid(chunk, skip, in))
        return 0;
    if (skip)
        return 1;
    if (!keepSize) {
        // Runs before maxValue is taken over, so a failed allocation leaves size, values and
        // maximum unchanged. With keepSize the chunk's values go into the existing grid.
        if (!init(static_cast<unsigned long>(in.steps), static_cast<unsigned long>(in.lines)))
            return 0;
        maxValue = static_cast<float>(in.maxValue);
    }
    tqstepline::storeGrid(in, values, steps, lines);
    return 1;
}
