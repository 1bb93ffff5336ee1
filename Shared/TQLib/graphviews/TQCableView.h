#pragma once
// Patch cables between points its owner supplies as parallel float arrays: each cable a soft,
// sagging curve of round alpha stamps (a dark shadow under a coloured core), with optional end
// dots. Cables render into two buffers: the static layer holds every cable, the overlay only the
// one the user drags, so that while the left button is held only that cable is redrawn. An
// optional index map of cable numbers tells which cable lies under a point.
//
// x counts pixels from the view's left edge; cable y values count upward from its bottom edge, so
// a point at height y lands on image row H + 1 - y. The view takes no mouse input: the owner moves
// the points and the frame's idle pass calls update.
//
// The view's layer shows the static layer as the last render left it and, in state 2, the
// overlay above it.
#include <cstdint>
#include <vector>

#include "graphviews/TQBufferAlpha.h"
#include "gui/TQControl.h"

class TQCableView : public TQControl {
public:
    TQCableView(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQCableView() override;

    // The owner's cables (not owned): ends (x1, y1) and (x2, y2), a fifth array that only takes
    // part in change detection, colours 0 to 255, and the style value (1: dotted; may be null).
    // Makes the saved copies and the sag factors for count cables. A count of 0, or a missing
    // array, clears the data, and the view draws nothing.
    void setExternData(float* x1, float* y1, float* x2, float* y2, float* extra, unsigned count, float* red,
                       float* green, float* blue, float* style);
    // Frees the saved copies and the sag factors.
    void clearInternBuffer();
    // The data as it is now becomes the saved copies.
    void saveLocal();
    // Any array differs byte for byte from its saved copy, or the style value from the saved one.
    bool isObjDirty() const;
    // The first cable from `from` on whose ends differ from the saved ones; -1 when none.
    int getDirtyIndex(int from) const;

    // A map of W / cells + 1 columns by H / cells + 1 rows of cable numbers (-1: none), rows
    // counted from the bottom; cells 0 makes none.
    void setIndexResolution(unsigned cells);
    void clearIndexMap();
    // The hover look-up of each update: the cable under (x, y) (y upward from the bottom) goes to
    // result, -1 when none.
    void setIndexPtr(float* x, float* y, float* result);
    // The cable number in the map at x and y counted from the top (y = 0 reads as y = 1); -1 off
    // the view or without a map.
    float evaluateIndex(unsigned x, unsigned y) const;

    // Hover look-up, change detection and render; nothing while the view is not visible.
    void update(VSTGUI::CDrawContext* context) override;
    // The static layer at the view's place, in state 2 the overlay on top, then the debug grid.
    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    // The index map's cells holding a cable, each with its number, outlined in red when it is
    // the hover result.
    void drawDebug(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect);
    // A new size remakes both layers' images (cleared) and the column buffer.
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;

    VSTGUI::CLayerKind getLayerKind() const override { return VSTGUI::CLayerKind::kCable; }
    VSTGUI::CLayerCable getLayerCable() const override;

    // 0 the static layer, 1 the overlay (null for any other index).
    TQBufferAlpha* getBuffer(int index) const { return index == 0 || index == 1 ? layers[index] : nullptr; }

    // The part of a layer that its last render touched: columns left to right - 1 of rows top to
    // bottom - 1.
    struct Region {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
    };

    // 0 normal, 1 the static layer without the dragged cable, 2 only the dragged cable into the
    // overlay (the layer code shows the overlay in state 2).
    int32_t state = 0;
    int32_t dragged = -1;             // the dragged cable
    bool endDots = false;             // a round dot at each end of every cable (set by the owner)
    bool dragBlocked = false;         // more than one cable changed during this press
    Region region[2];                 // per layer
    std::vector<float> columnBuffer;  // W + 1: the curve of the cable drawn last
    std::vector<float> sagFactors;    // one per cable
    unsigned renders[2] = {};         // renders into each layer so far

private:
    enum Array { kX1, kY1, kX2, kY2, kExtra, kRed, kGreen, kBlue, kArrays };
    struct Bundle;

    bool hasData() const { return count > 0; }
    bool leftButtonHeld() const;
    // One pass of the mode machine; the caller repeats it while it ends in state 1.
    void changeStep();
    void render();
    float* cell(int col, int row);
    void markCell(int col, int row, float value);
    void copyLayers(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect);
    void resetIndexMap();

    TQBufferAlpha* layers[2];  // owned
    float* source[kArrays] = {};
    float* styleValue = nullptr;
    uint32_t count = 0;
    std::vector<float> saved[kArrays];
    float savedStyle = 0.0f;
    float* hoverX = nullptr;
    float* hoverY = nullptr;
    float* hoverResult = nullptr;
    uint32_t cellSize = 0;
    std::vector<float> indexMap;  // column after column
    int32_t mapColumns = 0;
    int32_t mapRows = 0;
};
