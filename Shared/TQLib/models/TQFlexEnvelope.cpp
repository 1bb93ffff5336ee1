/*
 * Keeps an ordered row of points and joins each neighbouring pair by an exponential curve. Edits
 * change levels, curves or positions, then refresh segments through calcSlope, or through calcinc
 * where the whole row may be affected. calcSlope first corrects the point it is given, then
 * derives the stored coefficients from that point and its predecessor, so segments must be
 * refreshed from left to right. getValueByPosition works from levels and curves directly and does
 * not read those coefficients. Edits that set ready to 0 put it back to 1 only after calcinc has
 * finished.
 */
#include "models/TQFlexEnvelope.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/TQChunk.h"
#include "foundation/TQSync.h"

namespace {

constexpr float kRandomScale = 4.656613e-10f;   // 2^-31
// Twice kRandomScale, so a draw scaled by it is already the doubled slope that twelfthPower takes.
constexpr float kRandomScale2 = 9.313226e-10f;  // 2^-30

// u^12 for the lower half of the slope mapping, in double precision.
float twelfthPower(float u) {
    const double u3 = double(u) * double(u) * double(u);
    const double u6 = u3 * u3;
    return float(u6 * u6);
}

// Levels a file may hold: 0 to 1, with room for the millionth by which calcSlope parts equal
// neighbours, which can carry a level just past either end.
constexpr float kLevelSlack = 1e-4f;

// The range of the sync menu's grid values ("1/1" to "1/128P"), where a file's sync factor lies.
void syncRange(float& low, float& high) {
    // Both ends start from a real grid value, so the result does not depend on the order in which
    // the menu lists its values.
    low = high = float(getSyncValue(kSync1_1));
    for (int i = kSync1_1; i <= kSync1_128P; ++i) {
        const float v = float(getSyncValue(TQSyncTypes(i)));
        low = std::min(low, v);
        high = std::max(high, v);
    }
}

float clampLevel(float v) {
    if (v > 1.0f)
        return 1.0f;
    if (v < 0.0f)
        return 0.0f;
    return v;
}

}  // namespace

TQFlexEnvelope::TQFlexEnvelope(TQSystemInfo& info) : systemInfo(info) {
    for (TQFlexPoint& p : points)
        p = TQFlexPoint();
    // reset ends up in calcSlope, which reads the flags, the beat length and the sync factor, so
    // these are set before it is called.
    flags = kDefaultFlags;
    beatLength = nullptr;
    syncFactor = 1.0f;
    playPosition = 0;
    reset();
}

// Leaves flags, beat length and sync factor alone. With kFlexSnap and a grid step of 1000, the
// default positions 800, 1600 and 3000 therefore come out as 0, 1000 and 3000.
void TQFlexEnvelope::reset() {
    pointCount = 4;
    sustainIndex = 1;
    releaseIndex = 2;
    // Covers all 64 slots, including those beyond pointCount.
    for (TQFlexPoint& p : points) {
        p.position = 0;
        p.value = 0.5f;
        p.curve = 0.6f;
    }
    // clang-format off
    static constexpr struct { int64_t position; float value, curve; } kDefault[4] = {
        {0,    0.0f, 0.0f},
        {800,  1.0f, 1000.0f},
        {1600, 0.8f, 0.9f},
        {3000, 0.0f, 10.2f},
    };
    // clang-format on
    for (int i = 0; i < 4; ++i) {
        points[i].position = kDefault[i].position;
        points[i].value = kDefault[i].value;
        points[i].curve = kDefault[i].curve;
        // Point i - 1 was completed in the previous round, so the segment can be calculated at
        // once; for point 0 the call does nothing.
        calcSlope(i);
    }
    ready.store(1);
}

long TQFlexEnvelope::getSize() const { return pointCount > 0 ? long(points[pointCount - 1].position) : 0; }

// Refreshes only the segment that ends at the point. When the next point is already in place, its
// segment needs calcSlope or calcinc afterwards. The position is not compared with the neighbours.
void TQFlexEnvelope::setBreakPoint(int index, int position, float value, float curve) {
    if (!valid(index))
        return;
    points[index].position = position;
    points[index].value = value;
    points[index].curve = curve;
    calcSlope(index);
}

// Ascending order matters: calcSlope may move point i or nudge its level, and the segment after it
// starts from the result.
void TQFlexEnvelope::calcinc() {
    for (int i = 0; i < pointCount; ++i)
        calcSlope(i);
}

float TQFlexEnvelope::endLevel() const { return (flags & kFlexCenterEnd) ? 0.5f : 0.0f; }

bool TQFlexEnvelope::gridStep(float& step) const {
    if (!beatLength)
        return false;
    step = *beatLength * 4.0f * syncFactor;
    return step >= 1.0f && std::isfinite(step);
}

// Not a number is caught first because clamping would let it through, and the range is limited
// before the cast because converting an out-of-range double to an integer is undefined.
int64_t TQFlexEnvelope::toPosition(double v) {
    if (std::isnan(v))
        return 0;
    return int64_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

float TQFlexEnvelope::maxCurve() { return curveForSlope(1.0f); }

int64_t TQFlexEnvelope::snapDown(int64_t position, float step) {
    // Grid lines are truncated to whole positions. With step 333.4, position 666 gives q = 1 and
    // low = 333, but the next line, 666.8, truncates to 666, so 666 is returned. Without that
    // test, repeated snapping would walk a point down line by line.
    const float q = std::trunc(float(position) / step);
    const float upper = (q + 1.0f) * step;
    const int64_t low = toPosition(step * q), high = toPosition(upper);
    // A position on a line can land in the cell below through rounding: the upper line is its own.
    // A line beyond the positions files hold is no position's own.
    const bool beyond = !(upper < 2147483648.0f);
    return beyond || high > position ? low : high;
}

// Ignores point 0, which has no segment before it, and any index past the end, so callers may pass
// index + 1 without checking.
void TQFlexEnvelope::calcSlope(long index) {
    if (index <= 0 || index >= pointCount)
        return;
    TQFlexPoint& prev = points[index - 1];
    TQFlexPoint& cur = points[index];
    float c = cur.curve;
    // The formulas below divide by c - 1, so a curve of exactly 1 is moved just above it. The
    // negated comparison also sends not a number to the lower limit. The corrected curve is
    // stored, so later readings see the same value.
    if (c >= 1.0f && c < 1.00001f)
        c = 1.00001f;
    else if (!(c >= 0.00001f))
        c = 0.00001f;
    cur.curve = c;

    float step;
    // Snapping comes before the length is taken. Holding the point at its predecessor, which
    // calcinc has already snapped, keeps this from producing a negative length.
    if ((flags & kFlexSnap) && gridStep(step))
        cur.position = std::max(snapDown(cur.position, step), prev.position);

    // The nudge stays in the stored level. In a run of 0.5, 0.5, 0.5 the second becomes 0.500001,
    // and the third, now different from it, is left. A level of 1 goes down instead, to stay
    // within range.
    if (prev.value == cur.value)
        cur.value = cur.value == 1.0f ? 0.999999f : cur.value + 0.000001f;

    // Both branches make offset + scale equal the previous level and offset + scale * c equal this
    // one. Falling from 1.0 to 0.8 with curve 0.9: a = 0.2, offset = 0.8 - 1.8 = -1.0 and scale =
    // 0.2 / 0.1 = 2, which gives 1.0 at the start and 0.8 at the end.
    const float d = prev.value - cur.value;
    const float length = float(cur.position - prev.position);
    const float a = std::fabs(d);
    if (d >= 0.0f) {
        cur.offset = std::min(prev.value, cur.value) + a * c / (c - 1.0f);
        cur.scale = a / (1.0f - c);
    } else {
        cur.offset = cur.value - c * a / (c - 1.0f);
        cur.scale = a / (c - 1.0f);
    }
    // Neighbours that share a position have no growth to speak of.
    cur.multiplier = length != 0.0f ? std::pow(c, 1.0f / length) : 1.0f;
}

// Looks for the first point beyond x. From the last point's position onwards the result is 0,
// whatever level that point has.
float TQFlexEnvelope::getValueByPosition(long x) const {
    if (pointCount < 1)
        return 0.0f;
    int k = 0;
    while (k < pointCount && points[k].position <= x)
        ++k;
    if (k == pointCount)
        return 0.0f;
    if (k == 0)
        return points[0].value;  // before the first point
    const TQFlexPoint& prev = points[k - 1];
    const TQFlexPoint& cur = points[k];
    // The point found lies beyond x and its predecessor does not, so the divisor is above zero
    // even when points share a position. In the default envelope x = 1200 gives t = 400 / 800 =
    // 0.5 and a level of about 0.897.
    const float t = float(x - prev.position) / float(cur.position - prev.position);
    const float c = cur.curve;
    const float a = std::fabs(prev.value - cur.value);
    const float ct = powf(c, t);
    if (prev.value - cur.value >= 0.0f)
        return std::min(prev.value, cur.value) + a * c / (c - 1.0f) + a * ct / (1.0f - c);
    return cur.value - a * c / (c - 1.0f) + a * ct / (c - 1.0f);
}

float TQFlexEnvelope::getValueRelativ(int index) const { return valid(index) ? points[index].value : 0.0f; }

float TQFlexEnvelope::curveForSlope(float s) {
    if (s >= 0.5f) {
        const float d = float(1.9999999999999996 - 1.999999999999999 * double(s));
        return 1.0f / (d * d);
    }
    return twelfthPower(2.0f * s);
}

// Inverts each half of curveForSlope: curve 4 gives 1 - 0.5 / 2 = 0.75.
float TQFlexEnvelope::slopeForCurve(float c) {
    if (c < 1.0f)
        return powf(c, 0.0833333358f) * 0.5f;
    return float(1.0 + std::sqrt(1.0 / double(c)) * -0.5000000000000003);
}

float TQFlexEnvelope::getSlopeRelativ(long index) const {
    return valid(index) ? slopeForCurve(points[index].curve) : 0.0f;
}

long TQFlexEnvelope::hitBP(long low, long high, float value) const {
    long best = -1;
    float bestDistance = 0.0f;
    for (int i = 0; i < pointCount; ++i) {
        if (points[i].position <= low || points[i].position >= high)
            continue;
        const float distance = std::fabs(points[i].value - value);
        if (best < 0 || distance <= bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// The default envelope has its midpoints at 400, 1200 and 2300.
long TQFlexEnvelope::hitSlope(long low, long high) const {
    if (pointCount < 2)
        return -1;
    for (int k = 1; k < pointCount; ++k) {
        const int64_t middle = points[k - 1].position + (points[k].position - points[k - 1].position) / 2;
        if (middle >= low && middle <= high)
            return k;
    }
    return -1;
}

float TQFlexEnvelope::checkposition(int index, float position) const {
    float step;
    if (!valid(index) || !gridStep(step))
        return 0.0f;
    // A distance of exactly half a step still gives 0: with step 1000 and the point at 1600,
    // position 2100 gives 0 and 2101 gives 1000.
    const double distance = double(position) - double(points[index].position);
    if (distance > double(step) / 2.0)
        return step;
    if (distance < -double(step) / 2.0)
        return -step;
    return 0.0f;
}

void TQFlexEnvelope::setPosition(long index, long p) {
    if (index <= 0 || index >= pointCount)
        return;
    const int64_t previous = points[index - 1].position;
    // Sliding shifts this point and all later ones by the same amount, so their spacing survives
    // until calcinc, which may snap them.
    if (flags & kFlexSlide) {
        if (p <= previous + 1)
            return;
        const int64_t delta = p - points[index].position;
        for (int i = int(index); i < pointCount; ++i)
            points[i].position += delta;
        calcinc();
        return;
    }
    const bool last = index == pointCount - 1;
    // At least two units stay free on either side: the default point 1 accepts 2 to 1598. The last
    // point has no right limit. A refused position leaves the point where it was.
    if (p > previous + 1 && (last || p < points[index + 1].position - 1))
        points[index].position = p;
    calcSlope(index);
    // The next segment starts at the moved point, so its length has changed too.
    calcSlope(index + 1);
}

void TQFlexEnvelope::setValueRelativ(long index, float value) {
    if (!valid(index))
        return;
    points[index].value = index == pointCount - 1 ? endLevel() : value;
    calcSlope(index);
}

void TQFlexEnvelope::setSlopeRelativ(long index, float slope) {
    if (!valid(index))
        return;
    points[index].curve = curveForSlope(slope);
    // A curve shapes only the segment ending at its point, so no other segment needs refreshing.
    calcSlope(index);
}

void TQFlexEnvelope::insertpoint(long p, float v) {
    if (pointCount >= kMaxEditPoints)
        return;
    float step;
    // Snapping precedes the search, so the neighbours are those of the final position. If that
    // falls on an existing point or outside the envelope, nothing is inserted.
    if ((flags & kFlexSnap) && gridStep(step))
        p = long(toPosition(std::trunc(float(p) / step) * step));
    int k = -1;
    for (int i = 0; i + 1 < pointCount; ++i)
        if (points[i].position < p && p < points[i + 1].position) {
            k = i;
            break;
        }
    if (k < 0)
        return;
    // Runs from the top down so that no point is overwritten before it has been copied.
    for (int i = pointCount; i > k + 1; --i)
        points[i] = points[i - 1];
    // Markers stay with their points. Inserting at 1000 in the default envelope makes the new
    // point index 2, so release goes from 2 to 3 and sustain stays at 1.
    if (sustainIndex >= k + 1)
        ++sustainIndex;
    if (releaseIndex >= k + 1)
        ++releaseIndex;
    // The new point takes over the curve of its left neighbour; calcinc replaces the copied
    // coefficients.
    points[k + 1] = points[k];
    points[k + 1].position = p;
    points[k + 1].value = v;
    ++pointCount;
    calcinc();
}

void TQFlexEnvelope::removepoint(long i) {
    // The first point holds the envelope's start at position 0: it stays.
    if (i <= 0 || i >= pointCount || pointCount <= kMinPoints)
        return;
    // The sustain marker retreats to the previous point, but never to point 0: with the marker on
    // point 1 the removal is refused.
    if (i == sustainIndex) {
        if (sustainIndex < 2)
            return;
        --sustainIndex;
    }
    if (i == releaseIndex) {
        if (releaseIndex < pointCount - 2)
            ++releaseIndex;
        return;
    }
    // The point before becomes the new end and drops to level 0. If it carries the release marker,
    // the removal is refused.
    if (i == pointCount - 1) {
        if (releaseIndex == i - 1)
            return;
        points[i - 1].value = 0.0f;
    }
    --pointCount;
    for (int k = int(i); k < pointCount; ++k)
        points[k] = points[k + 1];
    if (releaseIndex > i)
        --releaseIndex;
    if (sustainIndex > i)
        --sustainIndex;
    calcinc();
}

void TQFlexEnvelope::quantizeposition(int index, long reference) {
    float step;
    if (index <= 0 || index >= pointCount || !gridStep(step))
        return;
    const int64_t low = snapDown(points[index].position, step);
    const int64_t high = snapDown(toPosition(float(low) + step), step);
    // With step 1000 and the point at 1600, a reference of 1999 gives 1000 and one of 2000 gives
    // 2000.
    const int64_t target = reference >= high ? high : low;
    points[index].position = std::max(target, points[index - 1].position);
}

void TQFlexEnvelope::resyncTo(float s) {
    if (!(s > 0.0f) || !std::isfinite(s))
        return;
    const float old = syncFactor;
    // The new factor is stored before calcinc so that snapping uses the new grid. Positions scale
    // by the ratio of the factors: going from 1 to 0.5 moves 800 to 400.
    syncFactor = s;
    ready.store(0);
    for (int i = 1; i < pointCount; ++i)
        points[i].position = toPosition(std::trunc(float(points[i].position) * s / old));
    calcinc();
    ready.store(1);
}

void TQFlexEnvelope::scaleposition(float f) {
    if (!std::isfinite(f))
        return;
    ready.store(0);
    for (int i = 1; i < pointCount; ++i)
        points[i].position = toPosition(std::trunc(float(points[i].position) * f));
    calcinc();
    ready.store(1);
}

void TQFlexEnvelope::scalevalue(float f) {
    // The factor is not multiplied in: exactly 2 raises each level by 0.01, exactly 0.5 lowers it
    // by 0.01, and other factors only clamp and recalculate.
    const float change = f == 2.0f ? 0.01f : f == 0.5f ? -0.01f : 0.0f;
    if (change != 0.0f)
        for (int i = 0; i < pointCount; ++i)
            points[i].value += change;
    for (TQFlexPoint& p : points)
        p.value = clampLevel(p.value);
    // Must follow the clamping, which can make neighbours equal: 0.995 and 1.0 raised by 0.01 both
    // end at 1, and calcSlope then parts them.
    calcinc();
}

// Clamps without rescaling, and leaves the segment coefficients as they are until calcinc or
// calcSlope runs.
void TQFlexEnvelope::normalize() {
    for (TQFlexPoint& p : points)
        p.value = clampLevel(p.value);
}

int TQFlexEnvelope::nextRandom() const { return randomSource ? randomSource() : std::rand(); }

void TQFlexEnvelope::randomize() {
    if (pointCount < 2)
        return;
    // The last point is left out and keeps its end level.
    for (int i = 0; i < pointCount - 1; ++i)
        points[i].value = float(nextRandom()) * kRandomScale;
}

void TQFlexEnvelope::randomizeSlope() {
    if (pointCount < 3)
        return;
    // The last point's curve, which shapes the final segment, is not randomised.
    for (int i = 1; i < pointCount - 1; ++i) {
        const int draw = nextRandom();
        const float r = float(draw) * kRandomScale;
        points[i].curve = r >= 0.5f ? curveForSlope(r) : twelfthPower(float(draw) * kRandomScale2);
        calcSlope(i);
    }
}

void TQFlexEnvelope::mirror() {
    ready.store(0);
    // The default levels 0, 1, 0.8, 0 become 1, 0, 0.2, 0; the last point keeps its level.
    for (int i = 0; i < pointCount - 1; ++i)
        points[i].value = 1.0f - points[i].value;
    calcinc();
    ready.store(1);
}

void TQFlexEnvelope::backward() {
    ready.store(0);
    // Only the levels of the inner points change places, working inwards from both ends;
    // positions, curves and the two outer points stay.
    for (int a = 1, b = pointCount - 2; a < b; ++a, --b)
        std::swap(points[a].value, points[b].value);
    calcinc();
    ready.store(1);
}

void TQFlexEnvelope::quantize() {
    float step;
    if (pointCount < 2 || !gridStep(step))
        return;
    // Works with or without kFlexSnap. Each point is held at its already snapped predecessor, so
    // several may land on one line but none changes order.
    for (int i = 1; i < pointCount; ++i)
        points[i].position = std::max(snapDown(points[i].position, step), points[i - 1].position);
    calcinc();
}

// Six leading cells, then three per point, in the order loadfromchunk reads them; the default
// envelope takes 18. Coefficients are left out because loading recalculates them.
void TQFlexEnvelope::savetochunk(TQChunk& chunk) const {
    chunk.addInt(int(flags));
    chunk.addFloat(beatLength ? *beatLength : 0.0f);
    chunk.addFloat(syncFactor);
    chunk.addInt(sustainIndex);
    chunk.addInt(releaseIndex);
    chunk.addInt(pointCount);
    for (int i = 0; i < pointCount; ++i) {
        chunk.addFloat(points[i].value);
        chunk.addFloat(points[i].curve);
        chunk.addInt(int(uint32_t(uint64_t(points[i].position))));
    }
}

bool TQFlexEnvelope::loadfromchunk(TQChunk& chunk) {
    if (chunk.remainingCells() < 6)
        return false;
    const uint32_t newFlags = uint32_t(chunk.getInt());
    // Read only to move past the cell; the owner's beat length stays in force.
    chunk.getFloat();  // the beat length of the writer
    const float newSync = chunk.getFloat();
    const int32_t newSustain = chunk.getInt();
    const int32_t newRelease = chunk.getInt();
    const int32_t n = chunk.getInt();
    // The limits on n are tested first, so 3 * n is a small positive number when it is compared.
    if (n < kMinPoints || n > kMaxPoints || chunk.remainingCells() < std::size_t(3 * n))
        return false;
    float syncLow, syncHigh;
    syncRange(syncLow, syncHigh);
    if (!(newSync >= syncLow && newSync <= syncHigh))
        return false;
    auto marker = [n](int32_t m) { return m == -1 || (m >= 0 && m < n); };
    if (!marker(newSustain) || !marker(newRelease))
        return false;
    const float curveLimit = maxCurve();
    // Points are collected here first, so a bad value in a later point leaves the envelope
    // untouched.
    TQFlexPoint read[kMaxPoints];
    for (int i = 0; i < n; ++i) {
        read[i].value = chunk.getFloat();
        read[i].curve = chunk.getFloat();
        read[i].position = chunk.getInt();
        // The comparisons also refuse what is not a number.
        if (!(read[i].value >= -kLevelSlack && read[i].value <= 1.0f + kLevelSlack))
            return false;
        if (!(read[i].curve >= 0.0f && read[i].curve <= curveLimit))
            return false;
        // Equal neighbouring positions are accepted, but a falling one is not.
        if (i == 0 ? read[i].position != 0 : read[i].position < read[i - 1].position)
            return false;
    }
    flags = newFlags;
    syncFactor = newSync;
    sustainIndex = newSustain;
    releaseIndex = newRelease;
    pointCount = n;
    for (int i = 0; i < n; ++i) {
        points[i].value = read[i].value;
        points[i].curve = read[i].curve;
        points[i].position = read[i].position;
    }
    // Runs once flags and sync factor are in place, because with kFlexSnap and a beat length the
    // loaded positions are snapped here.
    calcinc();
    return true;
}
