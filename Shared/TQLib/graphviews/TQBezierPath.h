#pragma once
// A curve over the unit square: a chain of anchors with one control point between each two
// neighbouring anchors, each segment a cubic whose two inner control points are that control. The
// curve is sampled into a table of `resolution` values that is read back by index or by x through
// a circular display shift.
#include <vector>

class TQChunk;

// One node of the path's doubly linked list.
struct TQBezierPoint {
    double x = 0.0;
    double y = 0.0;
    bool isControl = false;
    double relX = 0.5;  // control only: x within the span of its two anchors
    double relY = 0.5;  // control only: y within the span of its two anchors
    TQBezierPoint* previous = nullptr;
    TQBezierPoint* next = nullptr;
};

enum TQBezierFlip { kTQBezierFlipY = 0, kTQBezierFlipX = 1 };

enum TQBezierShift {
    kTQBezierShiftLeft = 0,   // display shift one grid column to the left
    kTQBezierShiftRight = 1,  // display shift one grid column to the right
    kTQBezierShiftFirstToEnd = 2,
    kTQBezierShiftLastToFront = 3,
};

class TQBezierPath {
public:
    explicit TQBezierPath(int resolution);  // below 2 is raised to 2
    ~TQBezierPath();
    TQBezierPath(const TQBezierPath&) = delete;
    TQBezierPath& operator=(const TQBezierPath&) = delete;

    // Replaces the points by count (x, y) pairs, anchors at even places and controls between them,
    // each clamped into the unit square. Refused for an even or non-positive count or null data.
    bool initWithPoints(const double* xy, int count);
    void cleanPoints();
    void validatePoints() {}

    // Samples the whole curve (changed null) or the segments around one changed point.
    void calculate(TQBezierPoint* changed);
    // The sample at a display index (shifted by shiftOffset); 0 outside the table.
    double getY(int index) const;
    // The curve at x, interpolated between shifted samples; 0 outside [0, 1].
    double getY(double x) const;

    TQBezierPoint* lastPoint() const;
    unsigned numPoints() const;

    // Inserts an anchor with its control; null when refused (x at or beyond the last point).
    TQBezierPoint* addPoint(double x, double y);
    // Removes an interior anchor with the control after it.
    bool deletePoint(TQBezierPoint* anchor);
    void flip(TQBezierFlip how);
    // Scales y so that the highest point is at 1; a path whose highest y is 0 is left alone.
    void normalize();
    void shift(TQBezierShift how);
    // The nearest anchor within maxDistance, else the nearest control.
    TQBezierPoint* getPoint(double x, double y, double maxDistance) const;
    // The first anchor at exactly x.
    TQBezierPoint* getPoint(double x) const;
    // True when a sample near x lies within tolerance of y (the display shift is not applied).
    bool onCurve(double x, double y, double tolerance) const;

    // Malformed chunks (a version above 2, a negative count, more pairs than the chunk holds) leave
    // the path unchanged. The stored grid sizes are dropped and snapToGrid cleared.
    void loadFromChunk(TQChunk& chunk);
    void saveToChunk(TQChunk& chunk) const;

    TQBezierPoint* firstPoint = nullptr;  // owned
    std::vector<double> samples;
    int resolution;
    int gridColumns = 16;
    int gridRows = 16;
    bool snapToGrid = false;
    int editFlags = 0;  // 1: points on grid columns; 2: flat steps one cell wide
    int shiftOffset = 0;

private:
    int sampleIndex(double x) const;
    double sampleAt(int index) const { return index >= 0 && index < resolution ? samples[index] : 0.0; }
    void sampleSegment(const TQBezierPoint& a, const TQBezierPoint& c, const TQBezierPoint& b);
};
