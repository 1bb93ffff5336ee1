#pragma once
// A sample as a waveform: a 16-bit sample (TQSampleData), the float source of the grain voices
// (TQSamplerPlusData) or an outside float buffer, one peak per pixel column with zoom and scroll
// bars, a position marker, the loop region with its edges, file loading by click, drop or a folder
// menu, and loop points moved to zero crossings by command- and alt-clicks while loop editing is on.
// Editor thread only; it does not draw while a program is being loaded and holds the plug-in's
// drawing flag while it draws.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/TQControl.h"
#include "vstgui/CControlListener.h"

class TQOptionMenu;
class TQSampleData;
class TQSamplerPlusData;
class TQScrollbarX;
class TQScrollbarY;
class TQScrollXY;

class TQAudioView : public TQControl, public VSTGUI::CControlListener {
public:
    // Tags of the children.
    static constexpr long kScrollXTag = 0, kScrollYTag = 1, kScrollXYTag = 2, kFolderMenuTag = 3;

    TQAudioView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, bool noScrollbars);
    ~TQAudioView() override;

    // An outside float buffer with the cells of its play position and start offset (not owned).
    void setData(float* data, int length, float* position, int* startOffset);
    void setData(TQSamplerPlusData* data);
    void setData(TQSampleData* data);
    void setNullData();
    // The vertical bar and the corner go; the horizontal bar and the graph take their 20 pixels.
    void turnOffYScrollbar();

    // The window of frames the graph shows.
    struct Window {
        float visible;  // frames in view
        float start;    // first frame (before wrapping)
        float step;     // frames per column
    };
    Window window(uint64_t frames, float startOffset) const;
    // The row (from the graph's top) of a value -1 ... 1: bottom - h by the vertical zoom and place.
    // Values beyond are limited to -1 ... 1; infinities and NaN draw as 0.
    VSTGUI::CCoord rowOf(float value) const;

    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;
    void setVisible(bool state) override;
    void update(VSTGUI::CDrawContext* c) override;
    void draw(VSTGUI::CDrawContext* c) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    void onDragEnter(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    void setMouseOverControl(TQControl* control) override;
    void valueChanged(VSTGUI::CControl* control) override;

    void drawEmpty(VSTGUI::CDrawContext* c);
    void drawSampleData(VSTGUI::CDrawContext* c);
    void drawSamplerPlus(VSTGUI::CDrawContext* c);

    TQControl* mouseTarget = nullptr;
    TQScrollbarX* scrollX = nullptr;  // owned
    TQScrollbarY* scrollY = nullptr;
    TQScrollXY* scrollXY = nullptr;
    TQControl* extra = nullptr;
    TQSampleData* sampleData = nullptr;  // not owned
    TQSamplerPlusData* samplerData = nullptr;
    std::string watchedName;
    uint64_t watchedStart = 0;
    uint64_t watchedFrames = 0;
    VSTGUI::CControlListener* loopListener = nullptr;
    TQOptionMenu* folderMenu = nullptr;  // attached by the owner, not owned
    TQControl* mouseOverControl = nullptr;
    VSTGUI::CRect graph;
    VSTGUI::CColor markerColor = VSTGUI::kGreenCColor;
    VSTGUI::CColor waveColor = VSTGUI::kYellowCColor;
    // Drawn opaque: the waveform inside the loop must stay visible.
    VSTGUI::CColor loopColor{255, 255, 100, 255};
    float* floatData = nullptr;
    float* positionSource;
    int* startOffsetSource;
    std::vector<float> columns;  // one peak per graph column
    float watchedPosition = 0.0f;
    float zoomY = 0.0f;
    float zoomX = 0.0f;
    float positionY = 0.5f;
    float positionX = 0.0f;
    uint64_t length = 0;
    bool noScrollbars;
    bool loopEditing = false;
    bool dataChanged = true;

private:
    // The scroll controls and the extra child, in the order clicks reach them (null when absent).
    std::array<TQControl*, 4> children() const;
    void layout(const VSTGUI::CRect& rect);
    // Draws now with a context, else marks the view dirty.
    void redrawWith(VSTGUI::CDrawContext* c);
    // After a load: the value is the frame count, the listener is told, the columns are rebuilt.
    void loaded(uint64_t frames);
    // An open dialog from the folder of "audiofilepath"; remember stores the chosen folder there.
    bool chooseFile(std::string& path, bool remember);
    template <typename Read>
    void drawWave(VSTGUI::CDrawContext* c, uint64_t frames, float startOffset, Read read, bool loops, bool marker);

    VSTGUI::CRect layoutRect;  // the view rectangle the graph was laid out in
    float graphInsetRight = 20.0f;
};
