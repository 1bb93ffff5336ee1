#pragma once
// The slice sampler on screen: an overview of the current layer's whole file with its playback
// range, its handles and the slice markers (TQAudioZoomView), a detail view of the range with
// markers that the mouse drags, the playing voices and audition clicks (TQAudioSliceView), and the
// container that stacks the two and loads files by dialog or drop (TQSliceSamplerView).
//
// The views read the sampler's fields on the editor thread while its audio thread plays; every
// change of markers and range goes through the sampler's own hand-over (moveMarker, setRange), and
// the audition request is the one value they hand the audio side directly. Bitmaps are supplied by
// the owner and not owned.
#include <atomic>
#include <cstdint>

#include "graphviews/TQAudioDraw.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CControlListener.h"

class TQSliceSampler;

// Geometry and state of a sampler's current layer as the views read it.
struct TQSliceLayerView {
    explicit TQSliceLayerView(const TQSliceSampler& sampler);
    int layer;
    bool playable;      // loaded, with decoded audio
    const float* left;  // the record's left channel, or null
    uint64_t frames;    // the record's frame count (0 without audio)
    uint64_t length;    // the layer's length
};

class TQAudioZoomView : public TQControl {
public:
    enum DragMode : int { kNone = 0, kStartHandle = 1, kEndHandle = 2, kWholeRange = 3 };
    // The range never shrinks below this many frames by dragging.
    static constexpr int64_t kMinRange = 2000;

    TQAudioZoomView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                    TQSliceSampler* sampler);

    // Renders the layer's whole file with the range, markers and handles into the image.
    void preDraw();
    void draw(VSTGUI::CDrawContext* c) override;
    void update(VSTGUI::CDrawContext* c) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    using TQControl::onWheel;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;

    uint64_t seenChange;
    const std::atomic<uint64_t>* changeSource;
    TQAudioDraw renderer{{32, 53, 64, 255}, {0, 0, 0, 255}, {135, 147, 153, 255}};
    TQSliceSampler* sampler;
    int dragMode = kNone;
    int64_t grabOffset = 0;
    uint64_t grabRange = 0;
    VSTGUI::CBitmap* rangeBitmap = nullptr;
    VSTGUI::CBitmap* startHandle = nullptr;
    VSTGUI::CBitmap* endHandle = nullptr;
    VSTGUI::CBitmap* overlay = nullptr;
    VSTGUI::CBitmap* marker = nullptr;

private:
    // The waveform's rectangle and width: (left + 12, top + 8, right - 12, bottom).
    VSTGUI::CRect waveRect() const;
    // The frame under x: (x - x0) x length / W, truncated toward zero.
    int64_t frameAt(VSTGUI::CCoord x, const TQSliceLayerView& layer) const;
    void applyMove(int64_t pos, const TQSliceLayerView& layer);
};

class TQAudioSliceView : public TQControl {
public:
    // The sprite sheet: one 21-pixel column per marker, the last marker of a layer in column 336;
    // rows for plain, playing and highlighted markers.
    static constexpr int kSpriteColumn = 21;
    static constexpr int kLastMarkerColumn = 336;
    static constexpr int kRowPlain = 0, kRowPlaying = 93, kRowHighlighted = 186;

    TQAudioSliceView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                     TQSliceSampler* sampler);

    // Asks for the waveform to be rendered again on the next draw.
    void preDraw();
    // Renders the range's waveform now.
    void preDrawDo();
    void draw(VSTGUI::CDrawContext* c) override;
    void update(VSTGUI::CDrawContext* c) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    void onDragEnter(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;

    // Whether a drag's first item is taken: an exchange text (with the "/vst-xml" tag) or a file
    // ending in .wav, .mp3, .aif or .aiff in any case.
    static bool acceptsItem(const char* item, long type);
    // The sprite column of marker m among count markers.
    static int spriteColumn(int m, uint64_t count);

    uint64_t seenChange;
    uint64_t seenTrigger;
    const std::atomic<uint64_t>* changeSource;
    const std::atomic<uint64_t>* triggerSource;
    const uint64_t* rangeStart;
    const uint64_t* rangeEnd;
    TQAudioDraw renderer{{86, 100, 108, 255}, {0, 0, 0, 0}, {110, 111, 112, 255}};
    TQSliceSampler* sampler;
    int selected = -1;
    VSTGUI::CBitmap* markerBitmap = nullptr;
    VSTGUI::CBitmap* overlay = nullptr;
    bool redraw = true;

private:
    // The frame under x within the range, or -1 without a range or a width to map.
    int64_t frameAt(VSTGUI::CCoord x) const;
    void pointRange();
};

class TQSliceSamplerView : public TQViewContainer, public VSTGUI::CControlListener {
public:
    TQSliceSamplerView(VSTGUI::CRect rect, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                       TQSliceSampler* sampler);

    // The view size, and the mouse area that size widened by the mouse margins.
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;
    void update(VSTGUI::CDrawContext* c) override;
    void draw(VSTGUI::CDrawContext* c) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    // Tag 1 (a marker moved) renders the overview again; tag 0 (the range changed) the detail.
    void valueChanged(VSTGUI::CControl* c) override;
    // An open dialog from the folder of the setting "audiofilepath"; a chosen file is loaded into
    // the current layer.
    void doFileLoadDialog();
    void onDragEnter(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;

    TQSliceSampler* sampler;
    TQAudioSliceView* sliceView;  // children, owned by the container
    TQAudioZoomView* zoomView;
};
