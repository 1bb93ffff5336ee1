/*
 * Edits, shifts, randomizes and stores lines of list indexes, with the grid and chunk work done by
 * the tqstepline functions. The editing methods fetch the current line through line() and do
 * nothing when it gives null; getYData reads the output line instead, so the line being edited and
 * the line handed out can differ. The rotations in tqstepline check little themselves and rely on
 * the ranges tested here. A paste finds its source as another TQListLine through a clipboard
 * helper and a key.
 */
#include "models/TQListLine.h"

#include <cmath>
#include <new>

#include "foundation/TQChunk.h"
#include "foundation/TQCopyHelper.h"
#include "models/TQStepLineGrid.h"

namespace {

// The list lines' clipboards; in this file so that every program that links the list line also
// builds them when it is loaded.
TQCopyHelper s_listlinetableCopyHelper;
// Separate from the plain clipboard, so each paste must look in the helper that its matching copy
// stored to.
TQCopyHelper s_listlineDimensionalCopyHelper;

}  // namespace

TQCopyHelper* getStaticListLineCopyHelper() { return &s_listlinetableCopyHelper; }
TQCopyHelper* getStaticListLineDimensionalCopyHelper() { return &s_listlineDimensionalCopyHelper; }

TQListLine::TQListLine(TQSystemInfo* ctx, unsigned long n, unsigned long l, unsigned long layer, bool doNotRegister)
    : TQInitInterface(layer, doNotRegister), context(ctx) {
    // The result is not tested: after a failed allocation values stays null and both counts stay
    // 0, which the other methods tolerate.
    init(n, l);
    kind = kTQOwnerKindListLine;
    registerWith(ctx);
}

TQListLine::~TQListLine() {
    deInit();
    unregister();
}

bool TQListLine::init(unsigned long n, unsigned long l) {
    if (values != nullptr && n == steps && l == lines)
        return true;
    // The new grid is allocated before the old one is freed, so a failure leaves the line as it
    // was.
    float** grid = tqstepline::allocGrid(n, l, fillValue);
    if (grid == nullptr)
        return false;
    // Must run before lines changes, because deInit frees as many arrays as lines says.
    deInit();
    values = grid;
    steps = n;
    lines = l;
    // Pulls both line indexes back into the new grid: going from 4 lines to 2, index 3 becomes 1.
    // With no lines they become 0 and line() gives null.
    const unsigned long last = lines != 0 ? lines - 1 : 0;
    if (currentLine >= lines)
        currentLine = last;
    if (outputLine >= lines)
        outputLine = last;
    return true;
}

void TQListLine::deInit() { tqstepline::freeGrid(values, lines); }

// The index is tested on every call because currentLine is a public field that can be set without
// a check.
float* TQListLine::line() const { return values != nullptr && currentLine < lines ? values[currentLine] : nullptr; }

// Wraps at the end of the list: with maxValue 8, 6 becomes 7 and 7 becomes 0.
float TQListLine::stepUp(float v) const {
    const float up = v + 1.0f;
    return up >= maxValue ? 0.0f : up;
}

// Wraps at the start: with maxValue 8, 0 is first replaced by 8 and so becomes 7, while 3 becomes
// 2.
float TQListLine::stepDown(float v) const { return (v <= 0.0f ? maxValue : v) - 1.0f; }

void TQListLine::incValue(unsigned long step) {
    float* v = line();
    if (v != nullptr && step < steps)
        v[step] = stepUp(v[step]);
}

void TQListLine::deIncValue(unsigned long step) {
    float* v = line();
    if (v != nullptr && step < steps)
        v[step] = stepDown(v[step]);
}

void TQListLine::upShift(unsigned long from, unsigned long to) {
    float* v = line();
    // A range that runs past the line is refused as a whole, not clipped; to itself is excluded,
    // so 2 to 5 changes steps 2, 3 and 4.
    if (v == nullptr || to <= from || to > steps)
        return;
    for (unsigned long i = from; i < to; ++i)
        v[i] = stepDown(v[i]);
}

void TQListLine::downShift(unsigned long from, unsigned long to) {
    float* v = line();
    if (v == nullptr || to <= from || to > steps)
        return;
    for (unsigned long i = from; i < to; ++i)
        v[i] = stepUp(v[i]);
}

void TQListLine::defaultize() {
    float* v = line();
    if (v == nullptr)
        return;
    for (unsigned long i = 0; i < steps; ++i)
        v[i] = fillValue;
}

void TQListLine::randomize() {
    float* v = line();
    if (v == nullptr)
        return;
    for (unsigned long i = 0; i < steps; ++i) {
        const float u1 = tqstepline::unitDraw();
        // Adding 0.5 before truncation rounds to the nearest index: with maxValue 5, a draw of 0.9
        // gives 4.1 and so 4. The two end entries get half the share of the inner ones.
        if (density == 0.0f)
            v[i] = std::trunc((maxValue - 1.0f) * u1 + 0.5f);
        else if (density == -1.0f)
            v[i] = std::trunc((maxValue - 2.0f) * tqstepline::unitDraw()) + 1.0f;
        else if (u1 > density)
            v[i] = std::trunc((maxValue - 1.0f) * tqstepline::unitDraw() + 0.5f);
        else
            v[i] = fillValue;
    }
}

void TQListLine::mutate() {
    if (float* v = line())
        tqstepline::mutateLine(v, steps, maxValue);
}

void TQListLine::leftShift(unsigned long from, unsigned long to) {
    float* v = line();
    // With 16 steps and to 0, e is 15: step 0 moves to step 14 and step 15 stays. The test for e
    // of 0 below matters because rotateLeft writes at e - 1.
    const unsigned long e = to != 0 ? to : (steps != 0 ? steps - 1 : 0);
    if (v == nullptr || from >= steps || e == 0 || e > steps)
        return;
    tqstepline::rotateLeft(v, from, e);
}

void TQListLine::rightShift(unsigned long from, unsigned long to) {
    float* v = line();
    const unsigned long e = to != 0 ? to : steps;
    if (v == nullptr || from >= steps || e > steps)
        return;
    tqstepline::rotateRight(v, from, e);
}

void TQListLine::getYData(float* out) const {
    // On these conditions out is left untouched; otherwise it must have room for steps floats.
    if (out == nullptr || values == nullptr || outputLine >= lines)
        return;
    const float* v = values[outputLine];
    for (unsigned long i = 0; i < steps; ++i)
        out[i] = v[i];
}

void TQListLine::copy(unsigned long from, unsigned long to) { storeCopy(s_listlinetableCopyHelper, from, to); }

void TQListLine::doDimensionalCopy(unsigned long from, unsigned long to) {
    storeDimensionalCopy(s_listlineDimensionalCopyHelper, from, to);
}

void TQListLine::paste(unsigned long from, unsigned long to) {
    if (copyKey != kTQNoCopyKey)
        pasteFrom(findCopy(s_listlinetableCopyHelper), from, to);
}

void TQListLine::doDimensionalPaste(unsigned long from, unsigned long to) {
    if (dimensionalKey != kTQNoCopyKey)
        pasteFrom(findDimensionalCopy(s_listlineDimensionalCopyHelper), from, to);
}

void TQListLine::pasteFrom(TQInitInterface* found, unsigned long from, unsigned long to) {
    // A clipboard entry of another type, or none at all, gives null here and the paste does
    // nothing.
    auto* clone = dynamic_cast<TQListLine*>(found);
    float* v = line();
    if (clone == nullptr || v == nullptr)
        return;
    const float* source = clone->line();
    if (source == nullptr)
        return;
    tqstepline::pasteLine(v, steps, from, to, source, clone->steps, clone->copyFrom, clone->copyTo);
}

TQInitInterface* TQListLine::createClone() {
    // Passes true for doNotRegister. The clone's constructor allocates its own grid, so later
    // edits to this line do not reach it.
    auto* clone = new (std::nothrow) TQListLine(context, steps, lines, initLayer, true);
    if (clone == nullptr)
        return nullptr;
    // A grid of no lines is still a non-null array, so null in the clone means a failed
    // allocation. The second test covers a line whose grid was freed by deInit, which keeps its
    // counts.
    if (clone->values == nullptr || (values == nullptr && lines != 0)) {
        delete clone;
        return nullptr;
    }
    for (unsigned long i = 0; i < lines; ++i)
        for (unsigned long j = 0; j < steps; ++j)
            clone->values[i][j] = values[i][j];
    // pasteFrom reads the clone through line(), so the clone must point at the line that was
    // current when it was made.
    clone->currentLine = currentLine;
    prepareClone(*clone);
    return clone;
}

void TQListLine::write(TQChunk& chunk) {
    tqstepline::writeGrid(chunk, values, steps, lines, currentLine, maxValue, fillValue);
}

int TQListLine::read(TQChunk& chunk, bool skip) {
    tqstepline::GridChunk in;
    if (!tqstepline::readGrid(chunk, skip, in))
        return 0;
    if (skip)
        return 1;
    const unsigned long s = static_cast<unsigned long>(in.steps);
    const unsigned long l = static_cast<unsigned long>(in.lines);
    // With keepSize only the overlap is stored: a 4-step chunk read into 8 steps leaves steps 4 to
    // 7 as they were.
    if (!keepSize && (s != steps || l != lines) && !init(s, l))
        return 0;
    tqstepline::storeGrid(in, values, steps, lines);
    return 1;
}
