/*
 * Turns a chain of curve points into a table of heights that can be read by index or by x. The
 * points form a doubly linked list owned by the path, in which anchors and controls alternate and
 * both ends are anchors. Edits change the list first and then call calculate, which rasterizes
 * segment after segment into samples; getY and onCurve read that table. Left and right shifts are
 * the exception: they change only shiftOffset, which getY(int) applies while reading. Code that
 * moves a point itself has to call calculate afterwards, or the table keeps the old curve.
 */
#include "graphviews/TQBezierPath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "foundation/TQChunk.h"

namespace {

double clampUnit(double v) {
    if (!(v >= 0.0))
        return 0.0;  // also not a number
    return v > 1.0 ? 1.0 : v;
}

// (v - from) / (to - from), or fallback when the span is empty.
double ratio(double v, double from, double to, double fallback) {
    return to != from ? (v - from) / (to - from) : fallback;
}

TQBezierPoint* makePoint(double x, double y, bool control) {
    auto* p = new TQBezierPoint;
    p->x = x;
    p->y = y;
    p->isControl = control;
    return p;
}

TQBezierPoint* makeMidControl(const TQBezierPoint& a, const TQBezierPoint& b) {
    return makePoint((a.x + b.x) * 0.5, (a.y + b.y) * 0.5, true);
}

// Overwrites both links of p, so p has to be a single detached point; whatever followed it before
// would be lost.
void insertAfter(TQBezierPoint* at, TQBezierPoint* p) {
    p->previous = at;
    p->next = at->next;
    if (at->next)
        at->next->previous = p;
    at->next = p;
}

// Neither frees the point nor updates firstPoint, so it suits only points behind the first.
void unlink(TQBezierPoint* p) {
    if (p->previous)
        p->previous->next = p->next;
    if (p->next)
        p->next->previous = p->previous;
    p->previous = p->next = nullptr;
}

}  // namespace

TQBezierPath::TQBezierPath(int resolution) : resolution(std::max(resolution, 2)) {
    // Sized by the member: the parameter of the same name may still be below 2.
    samples.assign(static_cast<std::size_t>(this->resolution), 0.0);
    const double diagonal[] = {0.0, 0.0, 0.5, 0.5, 1.0, 1.0};
    initWithPoints(diagonal, 3);
}

TQBezierPath::~TQBezierPath() { cleanPoints(); }

void TQBezierPath::cleanPoints() {
    TQBezierPoint* p = firstPoint;
    while (p) {
        TQBezierPoint* next = p->next;
        delete p;
        p = next;
    }
    firstPoint = nullptr;
}

// An even count would end on a control without a right anchor, so it is refused and the present
// curve stays. On success the old points are deleted, and pointers to them held elsewhere are
// dead.
bool TQBezierPath::initWithPoints(const double* xy, int count) {
    if (!xy || count <= 0 || count % 2 == 0)
        return false;
    cleanPoints();
    shiftOffset = 0;
    TQBezierPoint* last = nullptr;
    for (int k = 0; k < count; ++k) {
        TQBezierPoint* p = makePoint(clampUnit(xy[2 * k]), clampUnit(xy[2 * k + 1]), k % 2 == 1);
        if (last)
            insertAfter(last, p);
        else
            firstPoint = p;
        last = p;
    }
    for (TQBezierPoint* c = firstPoint; c; c = c->next) {
        if (!c->isControl)
            continue;
        const TQBezierPoint& a = *c->previous;
        const TQBezierPoint& b = *c->next;
        // relX and relY hold the control's place between its two anchors as fractions: x 0.3
        // between 0.2 and 0.6 gives 0.25. If the anchors share an x or a y, both fractions become
        // 0.5, which avoids a division by zero.
        if (b.x != a.x && b.y != a.y) {
            c->relX = (c->x - a.x) / (b.x - a.x);
            c->relY = (c->y - a.y) / (b.y - a.y);
        } else {
            c->relX = c->relY = 0.5;
        }
    }
    calculate(nullptr);
    return true;
}

// Rounds down and limits to the table: with 256 entries, 0.5 gives 127.5 and so entry 127. NaN and
// negative x give 0.
int TQBezierPath::sampleIndex(double x) const {
    const double f = x * (resolution - 1);
    if (!(f > 0.0))
        return 0;
    return f >= resolution - 1 ? resolution - 1 : static_cast<int>(f);
}

void TQBezierPath::sampleSegment(const TQBezierPoint& a, const TQBezierPoint& c, const TQBezierPoint& b) {
    // t = k / resolution: a running sum of the step could stop just short of 1 and leave the
    // segment's last entries unwritten.
    int p = sampleIndex(a.x);
    for (int k = 0; k <= resolution; ++k) {
        const double t = double(k) / resolution;
        const double u = 1.0 - t;
        // A cubic Bezier whose two inner points are both c, so their weights add up. At t = 0.5
        // the anchors weigh 0.125 each and c 0.75, so the curve is pulled towards the control
        // without reaching it.
        const double blend = 3.0 * t * u * u + 3.0 * t * t * u;
        const double x = a.x * u * u * u + c.x * blend + b.x * t * t * t;
        const double y = a.y * u * u * u + c.y * blend + b.y * t * t * t;
        const int i = sampleIndex(x);
        // Fills entries the curve jumped over, each halfway between its left neighbour and y. From
        // entry 10 at 0 to entry 13 at 0.8, entries 11 and 12 become 0.4 and 0.6.
        for (int k = p + 1; k < i && i - p >= 2; ++k)
            samples[k] = (samples[k - 1] + y) * 0.5;
        samples[i] = y;
        p = i;
    }
}

// With null the whole table is rebuilt; with a point, only the segments that depend on it.
void TQBezierPath::calculate(TQBezierPoint* changed) {
    if (!firstPoint)
        return;
    TQBezierPoint* start = firstPoint;
    TQBezierPoint* end = nullptr;
    if (!changed) {
        std::fill(samples.begin(), samples.end(), 0.0);
    } else {
        // A control shapes one segment, an anchor the segments on both sides. In a chain of points
        // 0 to 4, changing anchor 2 redraws from point 0 up to point 4. A null end means up to the
        // last point.
        if (changed->isControl) {
            start = changed->previous;
            end = changed->next;
        } else {
            start = changed->previous && changed->previous->previous ? changed->previous->previous : changed;
            end = changed->next ? changed->next->next : nullptr;
        }
        if (!start)
            return;
        const int from = sampleIndex(start->x);
        const int to = end ? sampleIndex(end->x) : resolution - 1;
        // Entry to is left out because the last step of the final segment, at t = 1, writes it
        // anyway.
        for (int i = from; i < to; ++i)
            samples[i] = 0.0;
    }
    for (TQBezierPoint* a = start; a && a != end; a = a->next ? a->next->next : nullptr) {
        if (!a->next || !a->next->next)
            break;
        sampleSegment(*a, *a->next, *a->next->next);
    }
}

double TQBezierPath::getY(int index) const {
    if (index < 0 || index >= resolution)
        return 0.0;
    // A positive offset moves the curve to the right: with 256 entries and an offset of 64, index
    // 10 gives -54 and wraps to 202. There is one wrap only, so the offset has to stay within plus
    // or minus resolution.
    int j = index - shiftOffset;
    if (shiftOffset > 0 && j < 0)
        j += resolution;
    else if (shiftOffset < 0 && j >= resolution - 1)
        j -= resolution - 1;  // a period of resolution - 1
    return sampleAt(j);
}

double TQBezierPath::getY(double x) const {
    if (!(x >= 0.0 && x <= 1.0) || !firstPoint)
        return 0.0;
    if (x == 0.0)
        return firstPoint->y;
    if (x == 1.0)
        return lastPoint()->y;
    const double f = x * (resolution - 1);
    const int i = static_cast<int>(f);
    const double v = getY(i);
    // The last entry has no right neighbour; getY would return 0 for it and drag the result down.
    if (i == resolution - 1)
        return v;
    return v + (getY(i + 1) - v) * (f - i);
}

TQBezierPoint* TQBezierPath::lastPoint() const {
    TQBezierPoint* p = firstPoint;
    while (p && p->next)
        p = p->next;
    return p;
}

unsigned TQBezierPath::numPoints() const {
    unsigned n = 0;
    for (TQBezierPoint* p = firstPoint; p; p = p->next)
        ++n;
    return n;
}

// Returns the new anchor, or null if x lies in no span of the chain, as with x = 1 on a curve
// ending there. Each new anchor brings a control with it, which keeps the alternation.
TQBezierPoint* TQBezierPath::addPoint(double x, double y) {
    if (!firstPoint || !(x >= 0.0 && x <= 1.0) || !(y >= 0.0 && y <= 1.0))
        return nullptr;
    TQBezierPoint* left = firstPoint;
    while (left->next && !(left->x <= x && x < left->next->x))
        left = left->next;
    if (!left->next) {
        calculate(nullptr);
        return nullptr;
    }
    TQBezierPoint* n = makePoint(x, y, false);
    // The new anchor falls between a control and its right anchor: the old control stays in the
    // left half and the right half gets a new one at its middle.
    if (left->isControl) {
        TQBezierPoint* p = left->previous;
        TQBezierPoint* r = left->next;
        insertAfter(left, n);
        insertAfter(n, makeMidControl(*n, *r));
        if (p) {
            const double low = std::min(p->y, n->y);
            const double high = std::max(p->y, n->y);
            // A control outside the height range of its shortened segment would make the curve
            // overshoot, so it moves to the middle.
            if (left->y < low || left->y > high) {
                left->x = (p->x + x) * 0.5;
                left->y = (low + high) * 0.5;
                left->relX = left->relY = 0.5;
            } else {
                left->relX = ratio(left->x, p->x, n->x, 0.0);
                left->relY = ratio(left->y, p->y, n->y, 0.0);
            }
        }
    } else {
        // Here the new anchor falls before the control, so the old control goes to the right half
        // and the left half gets the new one.
        TQBezierPoint* control = left->next;
        TQBezierPoint* after = control->next;
        insertAfter(left, makeMidControl(*left, *n));
        insertAfter(left->next, n);
        if (after) {
            control->x = (n->x + after->x) * 0.5;
            control->y = (n->y + after->y) * 0.5;
            control->relX = control->relY = 0.5;
        }
    }
    calculate(nullptr);
    return n;
}

// Only inner anchors can go. The control on the left survives and takes over the merged segment,
// while the anchor and the control on its right are freed, so the caller's pointer is dead after
// true.
bool TQBezierPath::deletePoint(TQBezierPoint* anchor) {
    if (!anchor || anchor->isControl || !anchor->previous || !anchor->next || numPoints() < 4)
        return false;
    TQBezierPoint* c = anchor->previous;
    TQBezierPoint* after = anchor->next;
    if (!c->isControl || !c->previous || !after->isControl || !after->next)
        return false;
    const TQBezierPoint& a = *c->previous;
    const TQBezierPoint& b = *after->next;
    c->x = anchor->x;
    // The control takes the removed anchor's place, limited to the heights of the outer anchors:
    // 0.9 between anchors at 0.2 and 0.6 becomes 0.6.
    c->y = std::clamp(anchor->y, std::min(a.y, b.y), std::max(a.y, b.y));
    c->relX = ratio(anchor->x, a.x, b.x, 0.0);
    c->relY = ratio(anchor->y, a.y, b.y, 0.0);
    unlink(after);
    unlink(anchor);
    delete after;
    delete anchor;
    calculate(nullptr);
    return true;
}

void TQBezierPath::flip(TQBezierFlip how) {
    if (how == kTQBezierFlipY) {
        for (TQBezierPoint* p = firstPoint; p; p = p->next)
            p->y = 1.0 - p->y;
    } else if (how == kTQBezierFlipX) {
        TQBezierPoint* p = firstPoint;
        TQBezierPoint* newFirst = nullptr;
        while (p) {
            p->x = 1.0 - p->x;
            if (p->isControl) {
                // Reversing the chain swaps the two anchors the fractions are measured from, so
                // both fractions are mirrored, although the heights stay.
                p->relX = 1.0 - p->relX;
                p->relY = 1.0 - p->relY;
            }
            std::swap(p->previous, p->next);
            newFirst = p;
            p = p->previous;  // the old next
        }
        firstPoint = newFirst;
    }
    calculate(nullptr);
}

void TQBezierPath::normalize() {
    if (!firstPoint)
        return;
    double highest = firstPoint->y;
    for (TQBezierPoint* p = firstPoint; p; p = p->next)
        highest = std::max(highest, p->y);
    if (highest == 1.0 || !(highest > 0.0))
        return;
    for (TQBezierPoint* p = firstPoint; p; p = p->next)
        p->y /= highest;
    // A second pass, because each ratio needs both neighbours already scaled.
    for (TQBezierPoint* p = firstPoint; p; p = p->next)
        if (p->isControl && p->previous && p->next)
            p->relY = ratio(p->y, p->previous->y, p->next->y, 0.5);
    calculate(nullptr);
}

void TQBezierPath::shift(TQBezierShift how) {
    if (how == kTQBezierShiftLeft || how == kTQBezierShiftRight) {
        if (gridColumns < 1)
            return;
        // Whole entries per grid column: 512 entries and 16 columns give a step of 32.
        const int step = resolution / gridColumns;
        shiftOffset += how == kTQBezierShiftRight ? step : -step;
        if (shiftOffset <= -resolution || shiftOffset >= resolution)
            shiftOffset = 0;
        return;
    }
    // Both rotations need a second segment.
    TQBezierPoint* f = firstPoint;
    if (!f || !f->next || !f->next->next || !f->next->next->next || !f->next->next->next->next)
        return;
    TQBezierPoint* last = lastPoint();
    if (how == kTQBezierShiftFirstToEnd) {
        TQBezierPoint* c = f->next;
        TQBezierPoint* a2 = c->next;
        // The first segment moves behind the rest. With anchors at 0, 0.25 and 1, dx is 0.25: the
        // rest slides to 0 ... 0.75, and the moved segment fills 0.75 ... 1.
        const double dx = a2->x;
        a2->previous = nullptr;
        firstPoint = a2;
        for (TQBezierPoint* p = a2; p; p = p->next)
            p->x -= dx;
        f->next = nullptr;
        c->previous = c->next = nullptr;
        c->x += 1.0 - dx;
        TQBezierPoint* end = makePoint(1.0, a2->y, false);
        // At equal heights the old last anchor also serves as the start of the moved segment.
        // Otherwise the old first anchor is kept at the same x, and a vertical segment joins the
        // two levels.
        if (f->y == last->y) {
            insertAfter(last, c);
            delete f;
        } else {
            TQBezierPoint* mid = makePoint(last->x, (last->y + f->y) * 0.5, true);
            insertAfter(last, mid);
            f->x = last->x;
            insertAfter(mid, f);
            insertAfter(f, c);
        }
        insertAfter(c, end);
    } else if (how == kTQBezierShiftLastToFront) {
        TQBezierPoint* c = last->previous;
        TQBezierPoint* p = c->previous;
        const double w = last->x - p->x;
        // Saved before the loop below, which moves p along with the other points.
        const double px = p->x;
        const double ly = last->y;
        p->next = nullptr;
        for (TQBezierPoint* q = firstPoint; q; q = q->next)
            q->x += w;
        c->previous = c->next = nullptr;
        last->previous = last->next = nullptr;
        c->x -= px;
        last->x = 0.0;
        // The moved segment now starts with this anchor, so it takes the height of p, where the
        // segment used to begin; its own height lives on in ly.
        last->y = p->y;
        TQBezierPoint* oldFirst = firstPoint;
        firstPoint = last;
        insertAfter(last, c);
        if (oldFirst->y == ly) {
            // Same level: the front segment ends on the old first anchor.
            c->next = oldFirst;
            oldFirst->previous = c;
        } else {
            TQBezierPoint* joint = makePoint(oldFirst->x, ly, false);
            TQBezierPoint* mid = makePoint(oldFirst->x, (ly + oldFirst->y) * 0.5, true);
            insertAfter(c, joint);
            insertAfter(joint, mid);
            // Linked by hand: insertAfter would set the next link of oldFirst to null and cut off
            // the rest of the curve.
            mid->next = oldFirst;
            oldFirst->previous = mid;
        }
    }
    calculate(nullptr);
}

// An anchor in reach beats a control even if the control is nearer, so a control lying on an
// anchor cannot hide it.
TQBezierPoint* TQBezierPath::getPoint(double x, double y, double maxDistance) const {
    TQBezierPoint* anchor = nullptr;
    TQBezierPoint* control = nullptr;
    double anchorDistance = 1.0;
    double controlDistance = 1.0;
    // From the last point, so that a later point wins a tie.
    for (TQBezierPoint* p = lastPoint(); p; p = p->previous) {
        const double d = std::hypot(p->x - x, p->y - y);
        if (!(d < maxDistance))
            continue;
        if (p->isControl) {
            if (d < controlDistance) {
                controlDistance = d;
                control = p;
            }
        } else if (d < anchorDistance) {
            anchorDistance = d;
            anchor = p;
        }
    }
    return anchor ? anchor : control;
}

TQBezierPoint* TQBezierPath::getPoint(double x) const {
    for (TQBezierPoint* p = firstPoint; p; p = p->next)
        if (!p->isControl && p->x == x)
            return p;
    return nullptr;
}

bool TQBezierPath::onCurve(double x, double y, double tolerance) const {
    const int n = resolution - 1;
    const double from = (x - tolerance * 0.5) * n;
    if (!std::isfinite(from) || !std::isfinite(tolerance))
        return false;
    // Limited before the cast, since converting a double beyond the range of int is undefined.
    // With 129 entries, x 0.5 and tolerance 0.0625, entries 60 to 68 are compared.
    const int i0 = static_cast<int>(std::clamp(from, -2.0 * resolution, 2.0 * resolution));
    const int i1 = std::min(i0 + static_cast<int>(std::clamp(tolerance * n, 0.0, 2.0 * resolution)), n);
    for (int i = std::max(i0, 0); i <= i1 && i < n; ++i)
        if (std::fabs(samples[i] - y) < tolerance)
            return true;
    return false;
}

// Control flags and fractions are not stored: initWithPoints derives them from the order and the
// coordinates. The order of fields has to match loadFromChunk.
void TQBezierPath::saveToChunk(TQChunk& chunk) const {
    chunk.addInt(2);
    chunk.addInt(static_cast<int>(numPoints()));
    for (TQBezierPoint* p = firstPoint; p; p = p->next) {
        chunk.writeBytes(&p->x, sizeof(double));
        chunk.writeBytes(&p->y, sizeof(double));
    }
    chunk.addInt(gridColumns);
    chunk.addInt(gridRows);
    chunk.addInt(snapToGrid ? 1 : 0);
    chunk.addInt(shiftOffset);
}

void TQBezierPath::loadFromChunk(TQChunk& chunk) {
    const int version = chunk.getInt();
    if (chunk.readError() || version > 2)
        return;
    // The count is checked against the remaining data before it sizes the buffer, so a damaged
    // count cannot cause a huge allocation.
    const int count = chunk.getInt();
    // Two cells per double, four per pair.
    if (chunk.readError() || count < 0 || static_cast<std::size_t>(count) > chunk.remainingCells() / 4)
        return;
    std::vector<double> xy(static_cast<std::size_t>(count) * 2);
    for (double& v : xy)
        chunk.readNextBytes(reinterpret_cast<char*>(&v), sizeof(double));
    if (chunk.readError())
        return;
    initWithPoints(xy.data(), count);
    chunk.getInt();  // grid columns, rows and snap: the owner's settings stay
    chunk.getInt();
    chunk.getInt();
    snapToGrid = false;
    // Read after initWithPoints, which resets the offset to 0. Version 1 data carries no offset,
    // and one outside the table counts as 0.
    if (version == 2) {
        const int offset = chunk.getInt();
        shiftOffset = offset > -resolution && offset < resolution ? offset : 0;
    }
}
