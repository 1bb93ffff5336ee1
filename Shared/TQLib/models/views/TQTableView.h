#pragma once
// The editor of a float table, or of the current row of a two-dimensional table: bars, a curve,
// a row of bitmap frames or a pre-rendered filled graph, with grid, bar.beat labels, loop region,
// zero and default lines and a play-position marker. The table's flag word carries most display
// options, so one table looks the same in every editor. Values are drawn with the mouse, the loop
// region dragged, cells nudged with the wheel; its own buttons send copy, paste, randomize and
// defaultize.
#include <cstdint>
#include <optional>

#include "foundation/TQArray.h"
#include "gui/TQBufferDraw.h"
#include "gui/TQControl.h"
#include "models/TQTable.h"
#include "vstgui/CControlListener.h"

// Display bits of the table's flag word that the editor reads.
enum TQTableViewFlags : uint32_t {
    kTQTableViewCurve = 0x8,  // a curve instead of bars (the table's interpolate bit)
    kTQTableViewBeatGrid = 0x10,
    kTQTableViewLayoutSwitch = 0x20,
    kTQTableViewHeader = 0x40,
    kTQTableViewLoopStrip = 0x80,
    kTQTableViewCellLines = 0x100,
    kTQTableViewFilledCurve = 0x200,
    kTQTableViewBipolar = 0x400,
    kTQTableViewToggle = 0x800,  // a press toggles the cell between 0 and 1
    kTQTableViewHeaderBox = 0x4000,
    kTQTableViewDashed = 0x10000,
    kTQTableViewEditable = 0x20000,
    kTQTableViewFollowRead = 0x40000,
    kTQTableViewFilledGraph = 0x100000,
    kTQTableViewNoBackground = 0x200000,
    kTQTableViewBarsTransparent = 0x400000,
    kTQTableViewWatchValues = 0x800000,
    kTQTableViewConnectors = 0x1000000,
};

// Tags of the commands the editor's own buttons send it.
enum TQTableViewCommands : long {
    kTQTableViewCopy = 10058,
    kTQTableViewPaste = 10059,
    kTQTableViewRandomize = 10060,
    kTQTableViewDefaultize = 10061,
};

// v limited to 0..1.
float clip01(float v);

class TQTableView : public TQControl, public VSTGUI::CControlListener {
public:
    TQTableView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, bool layoutState);
    ~TQTableView() override;

    // The strips follow the new table's display bits.
    virtual void setTable(TQTable* t);
    void addMenu(TQControl* m) override { menu = m; }
    void setColors(VSTGUI::CColor curve, VSTGUI::CColor background, VSTGUI::CColor fill);
    void setViewSize(VSTGUI::CRect& r, bool invalid = true) override;
    // The width at which n cells of 3 pixels' pitch fill the view best; the view's width for a
    // table without cells.
    long getOptimalWidth() const;

    // Holds the table's cells for reading until releaselock: false without a table or while
    // the table is busy.
    bool aquirelock();
    void releaselock() { lock.reset(); }

    // The raw image at the graph; the first time (no pixels yet) it is drawn, rendered and drawn.
    void drawAntiAliased(VSTGUI::CDrawContext* c);
    // Renders the filled graph from the table's relative values with the glide ramps.
    void updateGraphBuffer();

    // The cell position (0 to n - 1) under x, and the relative value (0 to 1) at y; 0 for a table
    // without cells or a graph without width or height.
    float cellAt(VSTGUI::CCoord x) const;
    float valueAt(VSTGUI::CCoord y) const;

    void draw(VSTGUI::CDrawContext* c) override;
    void drawRect(VSTGUI::CDrawContext* c, const VSTGUI::CRect& r) override;
    void update(VSTGUI::CDrawContext* c) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    VSTGUI::MouseResult onMouseEntered(VSTGUI::CPoint& p, const long& buttons) override;
    VSTGUI::MouseResult onMouseExited(VSTGUI::CPoint& p, const long& buttons) override;
    using TQControl::onWheel;
    bool onWheel(const VSTGUI::CPoint& p, const float& distance, const long& buttons) override;
    // The commands of the editor's own buttons, each on a value of exactly 1.
    void valueChanged(VSTGUI::CControl* c) override;

    TQTable* table = nullptr;     // not owned
    TQTable* editCopy = nullptr;  // owned: the base values of the all-cells drag
    TQBufferDraw drawer;
    TQArray<float> values;
    float* glideSource = nullptr;
    float lastGlide = 0.0f;
    unsigned long lastRow = 0;
    TQArray<float>* valueMap = nullptr;
    TQControl* menu = nullptr;
    TQControl* children[4] = {nullptr, nullptr, nullptr, nullptr};  // forgotten by the destructor
    VSTGUI::CRect graph;
    VSTGUI::CRect header;
    VSTGUI::CRect headerBox;
    VSTGUI::CRect loopStrip;
    VSTGUI::CPoint mousePoint;
    VSTGUI::CPoint dragPoint;
    VSTGUI::CColor backgroundColor{140, 140, 140, 140};
    VSTGUI::CColor barColor{40, 40, 40, 40};
    VSTGUI::CColor lineColor{40, 40, 40, 40};
    VSTGUI::CColor markerColor{40, 40, 40, 40};
    VSTGUI::CColor stepLineColor{140, 254, 140, 140};
    VSTGUI::CBitmap* backgroundBitmap = nullptr;
    VSTGUI::CBitmap* barBitmap = nullptr;
    VSTGUI::CBitmap* stepBitmap = nullptr;
    VSTGUI::CBitmap* currentStepBitmap = nullptr;
    TQTable* overlay = nullptr;
    float* mouseFlag = nullptr;
    float zoomY = 0.0f;
    float zoomX = 0.0f;
    float scrollY = 0.5f;
    float scrollX = 0.0f;
    float lastReadPos = 0.0f;
    int32_t frameCount = 16;
    bool showZeroLine = false;
    bool showDefaultLine = false;
    bool showHeaderBox = false;
    bool horizontalFrames = false;
    bool layoutState;
    bool needsFirstRender = true;

    // The drag.
    bool dragging = false;
    unsigned long pressedCell = 0;
    float pressedValue = 0.0f;
    float dragValue = 0.0f;
    bool fineDrag = false;
    bool lineDrag = false;
    bool allCellsDrag = false;
    bool loopDrag = false;
    bool dragLoopStart = false;
    bool dragLoopEnd = false;
    bool moveLoop = false;
    int32_t loopDragCell = 0;

private:
    uint32_t displayBits() const;
    // Cell i's value, read without moving the table's read position (which getValue would).
    float cellValue(unsigned long i) const;
    // The graph in filled-graph mode only.
    void renderIfFilled();
    void drawBitmaps(VSTGUI::CDrawContext* c, unsigned long n);
    void drawVector(VSTGUI::CDrawContext* c, unsigned long n);
    void drawBars(VSTGUI::CDrawContext* c, unsigned long n, uint32_t bits);
    // The curve or the overlay, one point per column; the column of the read position (or -1).
    long drawPolyline(VSTGUI::CDrawContext* c, TQTable& source, bool curve, uint32_t bits);
    void drawBeatGrid(VSTGUI::CDrawContext* c);
    void drawLabels(VSTGUI::CDrawContext* c);
    void clearLoopFlags();
    bool hasButton(long buttons) const;

    std::optional<TQTable::Reader> lock;
};
