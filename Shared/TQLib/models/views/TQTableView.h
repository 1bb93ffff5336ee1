#pragma once
// The editor of a float table, or of the current row of a two-dimensional table: bars, a curve,
// a row of bitmap frames or a pre-rendered filled graph, with grid, bar.beat labels, loop region,
// zero and default lines and a play-position marker. The table's flag word carries most display
// options, so one table looks the same in every editor. Values are drawn with the mouse, the loop
// region dragged, cells nudged with the wheel; its own buttons send copy, paste, randomize and
// defaultize.
#include <cstdint>

#include "foundation/TQArray.h"
#include "gui/TQBufferDraw.h"
#include "gui/TQControl.h"
#include "vstgui/CControlListener.h"

class TQTable;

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
    kTQTableViewToggle = 0x800,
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

class TQTableView : public TQControl, public VSTGUI::CControlListener {
public:
    TQTableView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, bool layoutState);
    ~TQTableView() override;

    virtual void setTable(TQTable* t);
    void addMenu(TQControl* m) override { menu = m; }
    void setColors(VSTGUI::CColor curve, VSTGUI::CColor background, VSTGUI::CColor fill);
    void setViewSize(VSTGUI::CRect& r, bool invalid = true) override;
    // The width at which n cells of 3 pixels' pitch fill the view best.
    long getOptimalWidth() const;

    // The cell position (0 to n - 1) under x, and the relative value (0 to 1) at y.
    float cellAt(VSTGUI::CCoord x) const;
    float valueAt(VSTGUI::CCoord y) const;

    TQTable* table = nullptr;     // not owned
    TQTable* editCopy = nullptr;  // owned: the base values of the all-cells drag
    TQBufferDraw drawer;
    TQArray<float> values;
    float* glideSource = nullptr;
    float lastGlide = 0.0f;
    unsigned long lastRow = 0;
    TQArray<float>* valueMap = nullptr;
    TQControl* menu = nullptr;
    TQControl* children[4] = {nullptr, nullptr, nullptr, nullptr};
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

    void valueChanged(VSTGUI::CControl*) override {}

private:
    uint32_t displayBits() const;
};
