#include "models/views/TQTableView.h"

#include <algorithm>
#include <cmath>

#include "models/TQTable.h"

using namespace VSTGUI;

TQTableView::TQTableView(CRect size, CControlListener* l, int t, TQFrame* f, bool layout)
    : TQControl(size, l, t, f), drawer(size), layoutState(layout) {
    graph = size;
    setViewSize(size);
}

TQTableView::~TQTableView() {
    for (TQControl*& child : children)
        if (child) {
            child->forget();
            child = nullptr;
        }
    delete editCopy;
    editCopy = nullptr;
}

uint32_t TQTableView::displayBits() const { return table ? table->flags.load(std::memory_order_relaxed) : 0u; }

void TQTableView::setTable(TQTable* t) {
    table = t;
    CRect r = size;
    setViewSize(r);
    if (t && (displayBits() & kTQTableViewWatchValues))
        values.resize(t->size);
}

void TQTableView::setColors(CColor curve, CColor background, CColor fill) { drawer.setColors(curve, background, fill); }

void TQTableView::setViewSize(CRect& r, bool invalid) {
    TQControl::setViewSize(r, invalid);
    const uint32_t bits = displayBits();
    graph = r;
    header = headerBox = loopStrip = CRect();
    if (bits & kTQTableViewHeader) {
        header = {r.left, r.top, r.right, r.top + 8};
        graph.top = r.top + 8;
        if (showHeaderBox)
            headerBox = {graph.right + 2, header.top, graph.right + 12, header.bottom};
    }
    const CCoord strip = table ? CCoord(table->loopStripHeight) : 0;
    if ((bits & kTQTableViewLoopStrip) && strip >= 1) {
        graph.bottom -= strip;
        loopStrip = {graph.left, graph.bottom, graph.right, graph.bottom + strip};
    }
    drawer.setSize(graph);
}

long TQTableView::getOptimalWidth() const {
    const long w = long(size.right - size.left);
    const long n = table ? long(table->size) : 0;
    if (n <= 0)
        return w;
    long m = w - 3 * n + 2;
    // Up to a multiple of n (towards plus infinity).
    const long rest = ((m % n) + n) % n;
    if (rest != 0)
        m += n - rest;
    return 3 * (m - 1) + 2;
}

float TQTableView::cellAt(CCoord x) const {
    const unsigned long n = table ? table->size : 0;
    if (n == 0 || graph.right <= graph.left)
        return 0.0f;
    if (x < graph.left)
        return 0.0f;
    if (x > graph.right)
        return float(n - 1);
    const float width = float(graph.right - graph.left), offset = float(x - graph.left);
    const uint32_t bits = displayBits();
    if ((bits & kTQTableViewCellLines) && !(bits & kTQTableViewCurve))
        return float(n) * offset / width;
    const float visible = std::trunc((1.0f - zoomX) * float(n));
    return visible * offset / width + (float(n) - visible) * scrollX;
}

float TQTableView::valueAt(CCoord y) const {
    if (y > graph.bottom)
        return 0.0f;
    if (y < graph.top)
        return 1.0f;
    const float h = float(graph.bottom - graph.top);
    if (h <= 0.0f)
        return 0.0f;
    const float z = (zoomY * 5.0f + 1.0f) * h;
    return (float(graph.bottom - y) + (z - h) * (1.0f - scrollY)) / z;
}
