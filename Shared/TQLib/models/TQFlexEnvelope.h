#pragma once
// A breakpoint envelope: up to 64 points, each a level from 0 to 1 at a position on an integer
// time axis, joined by exponential segments whose curvature each point sets for the segment that
// ends at it. It carries sustain and release markers, snaps positions to a tempo grid (one whole
// note times the sync factor) when asked, offers whole-envelope edits and saves itself into a
// chunk. The owner supplies the beat length the grid rests on; without one nothing snaps.
#include <atomic>
#include <cstdint>

class TQChunk;
class TQSystemInfo;

struct TQFlexPoint {
    float offset = 0.0f;      // the segment ending here: level(t) = offset + scale * curve^t
    float multiplier = 0.0f;  // curve^(1 / segment length): the growth of curve^t per position unit
    float scale = 0.0f;
    float value = 0.0f;  // level, 0 to 1
    float curve = 0.0f;  // curvature base of the segment ending here; unused on the first point
    int64_t position = 0;
};

// Option bits of TQFlexEnvelope::flags. The model reads only slide, snap and centre-end; the
// others belong to the editor.
enum TQFlexFlags : uint32_t {
    kFlexZoomStrip = 0x001,
    kFlexValueDisplays = 0x002,
    kFlexGrid = 0x004,
    kFlexFilled = 0x008,
    kFlexSlide = 0x010,
    kFlexSnap = 0x020,
    kFlexSustain = 0x040,
    kFlexRelease = 0x080,
    kFlexSideColumn = 0x100,
    kFlexCenterEnd = 0x400,
    kFlexNoDoubleClickEdit = 0x800,
};

class TQFlexEnvelope {
public:
    static constexpr int kMaxPoints = 64;
    // Editing never goes beyond this many points, nor below kMinPoints.
    static constexpr int kMaxEditPoints = 63;
    static constexpr int kMinPoints = 3;
    static constexpr uint32_t kDefaultFlags = kFlexSideColumn | kFlexRelease | kFlexSustain | kFlexGrid;

    explicit TQFlexEnvelope(TQSystemInfo& info);
    virtual ~TQFlexEnvelope() = default;
    TQFlexEnvelope(const TQFlexEnvelope&) = delete;
    TQFlexEnvelope& operator=(const TQFlexEnvelope&) = delete;

    // Four points (0, 800, 1600, 3000; levels 0, 1, 0.8, 0), sustain 1, release 2.
    void reset();
    // The last point's position.
    long getSize() const;
    void setBreakPoint(int index, int position, float value, float curve);
    // Every segment.
    void calcinc();
    // The segment ending at index: keeps the curve away from 1 and 0, snaps the position with
    // kFlexSnap, parts equal neighbour levels and sets the coefficients.
    void calcSlope(long index);

    float getValueByPosition(long position) const;
    float getValueRelativ(int index) const;
    // The point's curve as a relative slope from 0 to 1.
    float getSlopeRelativ(long index) const;
    // The point strictly inside (low, high) whose level is nearest to value (later ones win
    // ties), or -1.
    long hitBP(long low, long high, float value) const;
    // The first segment whose midpoint lies in [low, high], or -1.
    long hitSlope(long low, long high) const;
    // +step or -step when position lies more than half a grid step after or before the point,
    // else 0 (also without a grid).
    float checkposition(int index, float position) const;

    void setPosition(long index, long position);
    // The last point takes 0 (0.5 with kFlexCenterEnd) whatever is passed.
    void setValueRelativ(long index, float value);
    void setSlopeRelativ(long index, float slope);
    void insertpoint(long position, float value);
    void removepoint(long index);
    // Snaps the point to the grid line at or below it, or to the next line once reference has
    // reached it; never below the previous point. Recomputes nothing.
    void quantizeposition(int index, long reference);

    // Whole-envelope edits.
    void resyncTo(float newSyncFactor);
    void scaleposition(float factor);
    void scalevalue(float factor);
    void normalize();
    void randomize();
    void randomizeSlope();
    void mirror();
    void backward();
    void quantize();

    void savetochunk(TQChunk& chunk) const;
    // Takes the cells only when they describe a whole envelope (3 to 64 points, positions from 0
    // never falling, markers on points or -1, a sync factor within the sync menu's values, levels
    // from 0 to 1, curves from 0 to maxCurve); otherwise the envelope stays as it was and false is
    // returned.
    bool loadfromchunk(TQChunk& chunk);

    void recreset() {}
    void recinsertpoint(float, float) {}
    void debugpoints() {}
    int checkandrepair() { return 0; }

    // The curve of a relative slope (0 to 1) and back.
    static float curveForSlope(float slope);
    static float slopeForCurve(float curve);
    // The steepest curve, that of relative slope 1.
    static float maxCurve();
    // The level the last point rests at: 0, or 0.5 with kFlexCenterEnd.
    float endLevel() const;
    // The grid step B x 4 x syncFactor, when there is a beat length and the step is at least one
    // position unit.
    bool gridStep(float& step) const;
    // The grid line at or below position.
    static int64_t snapDown(int64_t position, float step);
    // A position computed in floating point, truncated and held within the 32 bits that files
    // store (not a number gives 0).
    static int64_t toPosition(double v);

    TQSystemInfo& systemInfo;
    TQFlexPoint points[kMaxPoints];
    uint32_t flags = kDefaultFlags;
    const float* beatLength = nullptr;  // not owned; kept up to date by the owner
    float syncFactor = 1.0f;            // grid step in whole notes
    int32_t sustainIndex = 1;
    int32_t releaseIndex = 2;
    int32_t pointCount = 0;
    int32_t playPosition = 0;
    // 0 while positions or levels are rewritten as a whole; the only word another thread reads.
    std::atomic<int32_t> ready{1};
    // The random source of randomize and randomizeSlope (values 0 to 2^31 - 1).
    int (*randomSource)() = nullptr;

private:
    bool valid(long index) const { return index >= 0 && index < pointCount; }
    int nextRandom() const;
};
