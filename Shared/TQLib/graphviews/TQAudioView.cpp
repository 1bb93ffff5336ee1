/*
 * Shows a zoomable waveform from one of three sources: plain floats, a TQSampleData or a
 * TQSamplerPlusData. Setters, scrollbars and size changes set dataChanged, and the next drawWave()
 * then recomputes one peak per pixel column; other redraws reuse the stored peaks. update() polls
 * the sources for a new file, range or play position and redraws when something differs. Mouse
 * input goes to the child controls first, and otherwise sets loop points or opens a file chooser.
 * Files can also be dropped on the view.
 */
#include "graphviews/TQAudioView.h"

#include <array>
#include <cmath>

#include "foundation/TQMessageBox.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQRelaxed.h"
#include "graphviews/TQAudioDraw.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQScrollbar.h"
#include "plugin/TQFileChooser.h"
#include "plugin/TQPluginBase.h"
#include "samples/TQSampleData.h"
#include "samples/TQSamplerPlusData.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

namespace {

// Stand in when a source gives no position or offset, so that positionSource and startOffsetSource
// can be read without a null test. All views share them, so they must stay 0.
float gNoPosition = 0.0f;
int gNoStartOffset = 0;

// A filled rectangle leaves its last column and row out: the one to fill r to its edges.
CRect filledArea(const CRect& r) { return {r.left, r.top, r.right + 1, r.bottom + 1}; }

AudioEffectX* effectOf(TQFrame* frame) { return frame ? dynamic_cast<AudioEffectX*>(frame->effect) : nullptr; }

}  // namespace

TQAudioView::TQAudioView(CRect size, CControlListener* listener, int tag, TQFrame* frame, bool noBars)
    : TQControl(size, listener, tag, frame), positionSource(&gNoPosition), startOffsetSource(&gNoStartOffset),
      noScrollbars(noBars) {
    // Has to come first: the scrollbars' rectangles are derived from graph, which layout() sets.
    layout(size);
    if (!noScrollbars) {
        scrollX = new TQScrollbarX({graph.left, graph.bottom + 2, graph.right, graph.bottom + 12}, this, kScrollXTag,
                                   frame, zoomX, positionX);
        scrollX->maxSize = 0.98f;
        scrollY = new TQScrollbarY({graph.right + 10, graph.top, graph.right + 20, graph.bottom}, this, kScrollYTag,
                                   frame, zoomY, positionY);
        scrollXY = new TQScrollXY({graph.right + 10, graph.bottom + 2, graph.right + 20, graph.bottom + 12}, this,
                                  kScrollXYTag, frame, positionX, positionY, zoomX, zoomY);
    }
    setViewSize(size);
}

// Entries may be null, so each caller tests them. The order also decides clicks: onMouseDown()
// takes the first child that is hit.
std::array<TQControl*, 4> TQAudioView::children() const { return {scrollX, scrollY, scrollXY, extra}; }

TQAudioView::~TQAudioView() {
    // The children are released here; the data sources belong to others and are left alone.
    for (TQControl* child : children())
        if (child)
            child->forget();
}

void TQAudioView::layout(const CRect& rect) {
    layoutRect = rect;
    graph = rect;
    if (!noScrollbars) {
        // Leaves room for the bars: in a view 100 high from 0, the graph ends at 88 and the
        // horizontal bar takes 90 to 100.
        graph.left += 3;
        graph.top += 8;
        graph.right -= CCoord(graphInsetRight);
        graph.bottom -= 12;
    }
    const CCoord width = graph.right - graph.left;
    // A width of zero or less gives no columns instead of a huge count from a negative conversion.
    columns.assign(width > 0 ? std::size_t(width) : 0, 0.0f);
    dataChanged = true;
}

void TQAudioView::setViewSize(CRect& rect, bool invalid) {
    TQControl::setViewSize(rect, invalid);
    layout(rect);
}

void TQAudioView::turnOffYScrollbar() {
    if (scrollY)
        scrollY->forget();
    if (scrollXY)
        scrollXY->forget();
    // Cleared so that children() skips them and the destructor does not release them a second
    // time.
    scrollY = nullptr;
    scrollXY = nullptr;
    if (scrollX) {
        CRect r = scrollX->getViewSize();
        // The horizontal bar takes over the 20 pixels that became free, as the graph does below.
        // Each call widens both again, so this is meant to be called once.
        r.right += 20;
        scrollX->setViewSize(r);
    }
    graphInsetRight -= 20.0f;
    layout(layoutRect);
}

void TQAudioView::setData(float* data, int frames, float* position, int* startOffset) {
    // Keeps the pointers and copies nothing: data, position and startOffset must outlive their use
    // here. A samplerData with samples is still drawn in preference to these floats.
    floatData = data;
    length = frames > 0 ? uint64_t(frames) : 0;
    positionSource = position ? position : &gNoPosition;
    startOffsetSource = startOffset ? startOffset : &gNoStartOffset;
    dataChanged = true;
    setDirty(true);
}

void TQAudioView::setData(TQSamplerPlusData* data) {
    samplerData = data;
    length = data ? data->playEnd : 0;
    // Resets the play position, so a float source that supplies one must be set after this call.
    // drawSamplerPlus() shows the marker only while floatData is set.
    positionSource = &gNoPosition;
    dataChanged = true;
    setDirty(true);
}

void TQAudioView::setData(TQSampleData* data) {
    sampleData = data;
    // floatData stays as it was, and drawSampleData() prefers it over this source.
    length = data && data->frames > 0 ? uint64_t(data->frames) : 0;
    positionSource = &gNoPosition;
    dataChanged = true;
    setDirty(true);
}

void TQAudioView::setNullData() {
    // floatData is kept, but with length 0 drawWave() stops after the background.
    length = 0;
    sampleData = nullptr;
    samplerData = nullptr;
    positionSource = &gNoPosition;
    dataChanged = true;
    setDirty(true);
}

void TQAudioView::setVisible(bool state) {
    TQControl::setVisible(state);
    setDirty(true);
    setMouseEnabled(state);
}

void TQAudioView::setMouseOverControl(TQControl* control) { mouseOverControl = control; }

// The part of the sample on screen. With 10000 frames, zoomX 0.75, positionX 0.5, no offset and a
// graph 500 wide, 2500 frames are visible, starting at 3750, 5 per column.
TQAudioView::Window TQAudioView::window(uint64_t frames, float startOffset) const {
    const auto n = float(frames);
    const float visible = (1.0f - zoomX) * n;
    const float shown = std::trunc(visible);
    const auto width = float(graph.right - graph.left);
    return {visible, startOffset + (n - shown) * positionX, width > 0.0f ? shown / width : 0.0f};
}

CCoord TQAudioView::rowOf(float v) const {
    const auto height = float(graph.bottom - graph.top);
    // zoomY from 0 to 1 magnifies 1 to 4 times, and positionY picks the part shown. With height
    // 100, zoomY 1 and positionY 0.5, a value of 0 gives 200 - 150 = 50, the middle, and 0.25
    // gives 250 - 150 = 100, the top edge.
    v = TQAudioDraw::drawable(v);
    float h = (zoomY * 3.0f + 1.0f) * height * (v * 0.5f + 0.5f) +
              ((zoomY * -3.0f - 1.0f) * height + height) * (1.0f - positionY);
    // Within the graph before the conversion.
    h = h > 0.0f ? (h < height ? h : height) : 0.0f;
    return graph.bottom - long(h);
}

// read(index, value) fetches one sample and returns false where there is none, which lets all
// sources share this code. The index passed in is already wrapped into 0 to frames - 1.
template <typename Read>
void TQAudioView::drawWave(CDrawContext* c, uint64_t frames, float startOffset, Read read, bool loops, bool marker) {
    for (TQControl* child : children())
        if (child)
            child->draw(c);
    if (CBitmap* background = getBackground()) {
        CRect r = graph;
        background->draw(c, r);
    } else {
        c->setFillColor(color);
        c->drawRect(filledArea(graph), kStyleFilled);
    }
    c->setFrameColor(waveColor);
    c->setLineWidth(1);
    const auto width = long(graph.right - graph.left);
    // The background stays as the picture of an empty source. Going on with 0 frames would make
    // the fmod calls below return NaN.
    if (frames == 0 || width <= 0 || graph.bottom <= graph.top)
        return;
    if (columns.size() != std::size_t(width)) {
        columns.assign(std::size_t(width), 0.0f);
        dataChanged = true;
    }
    const Window w = window(frames, startOffset);
    // Limits a start before 0 to 0 and wraps one past the end: of 1000 frames, frame 1010 is read
    // as 10.
    auto valueAt = [&](double frame) {
        float v = 0.0f;
        read(uint64_t(std::fmod(std::fmax(frame, 0.0), double(frames))), v);
        return v;
    };
    const CCoord centre = rowOf(0.0f);
    c->moveTo({graph.left, rowOf(valueAt(std::trunc(w.start)))});
    // Loop points come from sampleData even when floats are drawn. Without it both are 0 and no
    // column counts as inside the loop.
    const int loopStart = loops && sampleData ? sampleData->loopStart : 0;
    const int loopEnd = loops && sampleData ? sampleData->loopEnd : 0;
    long markerColumn = -1;
    double x = w.start;
    for (long i = 0; i < width; ++i, x += double(w.step)) {
        // The costly scan runs only after a change; a moving play marker redraws from the stored
        // peaks.
        if (dataChanged) {
            float maximum = 0.0f, minimum = 0.0f;
            // At x = 3750 and step 5 this reads frames 3750 to 3754. With a step below 1 it still
            // reads one frame, so neighbouring columns repeat it.
            for (double j = std::trunc(x); j < std::trunc(x) + double(w.step); j += 1.0) {
                float v = 0.0f;
                if (!read(uint64_t(std::fmod(j, double(frames))), v) || !std::isfinite(v))
                    continue;  // no sample, or silence
                if (v > maximum)
                    maximum = v;
                if (v < minimum)
                    minimum = v;
            }
            columns[std::size_t(i)] = TQAudioDraw::columnPeak(maximum, minimum);
        }
        // Several neighbouring columns can match; the last one gets the marker.
        if (std::fabs(double(watchedPosition) - x) <= double(w.step))
            markerColumn = i;
        const CCoord column = graph.left + i;
        if (loops && x > double(loopStart) && x < double(loopEnd)) {
            c->setFrameColor(loopColor);
            // The columns next to a loop point get a vertical line as well.
            if (x - double(w.step) < double(loopStart) || x + double(w.step) > double(loopEnd)) {
                const CPoint pen = c->getPenLocation();
                c->moveTo({column, graph.top});
                c->lineTo({column, graph.bottom});
                // Returns to the wave so that its line goes on unbroken. The pen location includes
                // the context's offset, which moveTo adds again, so it is taken off first.
                c->moveTo({pen.x - c->getOffset().x, pen.y - c->getOffset().y});
            }
        } else {
            c->setFrameColor(waveColor);
        }
        const CCoord y = rowOf(columns[std::size_t(i)]);
        c->lineTo({column, y});
        // The same limits as in TQAudioDraw::drawWave. In a graph from 8 to 88, row 28 is mirrored
        // to 8 + 60 = 68.
        if (w.step > 128.0f)
            c->lineTo({column, graph.top + (graph.bottom - y)});
        else if (w.step > 32.0f)
            c->lineTo({column, centre});
    }
    // Only now are all columns filled. The early return above leaves the flag set for the next
    // draw.
    dataChanged = false;
    if (w.step <= 32.0f) {
        c->setFrameColor(waveColor);
        c->moveTo({graph.left, centre});
        c->lineTo({graph.right, centre});
    }
    // Drawn last, so the wave does not cover it.
    if (marker && markerColumn >= 0) {
        c->setFrameColor(markerColor);
        c->moveTo({graph.left + markerColumn, graph.top + 1});
        c->lineTo({graph.left + markerColumn, graph.bottom - 1});
    }
}

void TQAudioView::drawSampleData(CDrawContext* c) {
    // Floats win over sampleData, which then only supplies the loop points.
    if (floatData) {
        const float* data = floatData;
        drawWave(
            c, length, float(*startOffsetSource),
            [data](uint64_t j, float& v) {
                v = data[j];
                return true;
            },
            loopEditing&& sampleData, true);
        return;
    }
    if (!sampleData || !sampleData->left)
        return;
    const int16_t* data = sampleData->left;
    const auto frames = uint64_t(sampleData->frames > 0 ? sampleData->frames : 0);
    drawWave(
        c, frames, float(*startOffsetSource),
        [data](uint64_t j, float& v) {
            // Maps 16-bit samples to -1 up to just below 1: -16384 becomes -0.5.
            v = float(data[j]) / 32768.0f;
            return true;
        },
        loopEditing, true);
}

void TQAudioView::drawSamplerPlus(CDrawContext* c) {
    if (!samplerData || !samplerData->left || samplerData->playEnd == 0)
        return;
    const float* data = samplerData->left;
    const uint64_t offset = samplerData->playStart, total = samplerData->frames;
    drawWave(
        c, samplerData->playEnd, float(*startOffsetSource),
        [data, offset, total](uint64_t j, float& v) {
            // j counts from playStart, so the sum can pass the end of the data. With playStart 200
            // and 1000 frames, j = 800 has no sample and adds nothing to its column.
            if (j + offset >= total)
                return false;
            v = data[j + offset];
            return true;
        },
        false, floatData != nullptr);
}

void TQAudioView::drawEmpty(CDrawContext* c) {
    if (CBitmap* background = getBackground()) {
        // Covers the whole view, not just the graph, since no scrollbars are drawn in this case.
        CRect r = size;
        background->draw(c, r);
        return;
    }
    c->setFillColor(color);
    c->drawRect(filledArea(size), kStyleFilled);
}

void TQAudioView::draw(CDrawContext* c) {
    // Cleared before drawing, so a request made meanwhile is kept for the next update.
    setDirty(false);
    if (!c || !isVisible())
        return;
    // Drawn in the coordinates the graph was laid out in, also inside a layer of its own.
    const CPoint offset = c->getOffset();
    // If the view was laid out at left 40 but now sits at 0 in its layer, everything shifts by
    // -40.
    c->setOffset({offset.x + size.left - layoutRect.left, offset.y + size.top - layoutRect.top});
    auto* plugin = frame ? dynamic_cast<TQPluginBase*>(frame->effect) : nullptr;
    // The flag first: a program load that starts later sees it and waits.
    if (plugin)
        plugin->drawingFlag.store(1);
    // While the worker is busy the sample data is not touched and nothing is drawn. There must be
    // no return between raising the flag and lowering it below, or a waiting load would find it
    // raised for good.
    if (!plugin || plugin->workerState.load() == 0) {
        if (samplerData && samplerData->left)
            drawSamplerPlus(c);
        else if (floatData || (sampleData && sampleData->left))
            drawSampleData(c);
        else
            drawEmpty(c);
    }
    if (plugin)
        plugin->drawingFlag.store(0);
    c->setOffset(offset);
}

void TQAudioView::redrawWith(CDrawContext* c) {
    // Without a context the view can only ask for a later redraw.
    if (c) {
        setDirty(false);
        draw(c);
    } else {
        setDirty(true);
    }
}

void TQAudioView::update(CDrawContext* c) {
    if (!isVisible())
        return;
    if (samplerData) {
        const std::string name = samplerData->getPresetNamePtr();
        // Notices data replaced behind the view's back. loaded() marks the view dirty, so the
        // redraw follows further down in the same call.
        if (name != watchedName || samplerData->playStart != watchedStart || samplerData->playEnd != watchedFrames) {
            watchedName = name;
            watchedStart = samplerData->playStart;
            watchedFrames = samplerData->playEnd;
            length = watchedFrames;
            loaded(watchedFrames);
        }
    }
    const bool fileChanged = sampleData && sampleData->dataChanged;
    if (isDirty() || fileChanged) {
        if (fileChanged) {
            // Keeps the menu's selection in step with the file now held by sampleData.
            if (folderMenu)
                folderMenu->doPathCheck(sampleData->path.c_str(), "wav");
            length = uint64_t(sampleData->frames > 0 ? sampleData->frames : 0);
            dataChanged = true;
            sampleData->dataChanged = false;
        }
        redrawWith(c);
        return;
    }
    // Reached only when the whole view was not redrawn; draw() paints the children itself.
    for (TQControl* child : children())
        if (child)
            child->update(c);
    const float position =
        floatData ? tqRelaxedLoad(*positionSource) : (sampleData ? sampleData->position.load() : watchedPosition);
    // dataChanged stays as it is, so a moving position costs no new scan of the sample.
    if (position != watchedPosition) {
        watchedPosition = position;
        redrawWith(c);
    }
}

void TQAudioView::loaded(uint64_t frames) {
    // The listener receives the frame count as the control's value; a float holds it exactly up to
    // 16777216.
    setValue(float(frames));
    if (listener)
        listener->valueChanged(this);
    dataChanged = true;
    setDirty(true);
}

bool TQAudioView::chooseFile(std::string& path, bool remember) {
    TQFileChooser chooser(effectOf(frame), "Audio file", "wav");
    if (remember)
        return chooser.load(path, "audiofilepath");
    // The path stored under the key is put into text before the chooser runs. The caller's path
    // changes only when a file was chosen.
    char text[TQFileChooser::kTextPathSize] = {};
    getkeyvalue("audiofilepath", text, sizeof text);
    if (!chooser.load(text, "wav", nullptr, nullptr))
        return false;
    path = text;
    return true;
}

MouseResult TQAudioView::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    if (!isVisible() || !size.pointInside(where))
        return kMouseNotHandled;
    for (TQControl* child : children())
        if (child && child->hitTest(where, buttons)) {
            // Remembered so that moves and the release reach this child even when the pointer has
            // left it.
            mouseTarget = child;
            if (child == scrollX)
                scrollX->lastPoint = where;
            child->onMouseDown(where, buttons, touch);
            return kMouseHandled;
        }
    // In loop editing a click with Command or Option sets a loop point instead of opening the
    // chooser; Command decides when both are held.
    if (sampleData && loopEditing && (buttons & (kKeyCommand | kKeyOption))) {
        const auto frames = uint64_t(sampleData->frames > 0 ? sampleData->frames : 0);
        const CCoord width = graph.right - graph.left;
        if (frames == 0 || width <= 0)
            return kMouseHandled;
        const Window w = window(frames, float(*startOffsetSource));
        // In a window of 2500 frames from 3750 on 500 pixels, a click 100 pixels in gives 500 +
        // 3750 = 4250.
        const int at = int(std::trunc(w.visible) * float(where.x - graph.left) / float(width) + w.start);
        sampleData->nextZero((buttons & kKeyCommand) != 0, at);
        if (loopListener)
            loopListener->valueChanged(this);
        if (CFrame* f = getFrame())
            f->setDirty(true);
        setDirty(true);
        return kMouseHandled;
    }
    // With both sources set, a click loads into sampleData, whereas draw() and onDrop() turn to
    // samplerData first.
    if (sampleData) {
        std::string path;
        if (chooseFile(path, true) && sampleData->load(path.c_str())) {
            length = uint64_t(sampleData->frames);
            loaded(length);
        }
        return kMouseHandledNoTracking;
    }
    if (samplerData) {
        std::string path;
        if (chooseFile(path, false) && samplerData->loadFile(path.c_str(), false, nullptr)) {
            length = samplerData->playEnd;
            loaded(length);
            if (CFrame* f = getFrame())
                f->setDirty(true);
        }
        return kMouseHandledNoTracking;
    }
    return kMouseHandled;
}

MouseResult TQAudioView::onMouseMoved(CPoint& where, const long& buttons, unsigned touch) {
    if (mouseTarget) {
        const MouseResult result = mouseTarget->onMouseMoved(where, buttons, touch);
        // Moving a scrollbar changes what the graph shows, so more than the child needs redrawing.
        if (CFrame* f = getFrame())
            f->setDirty(true);
        return result;
    }
    setDirty(true);
    return kMouseNotHandled;
}

MouseResult TQAudioView::onMouseUp(CPoint& where, const long& buttons, unsigned touch) {
    if (mouseTarget)
        mouseTarget->onMouseUp(where, buttons, touch);
    mouseTarget = nullptr;
    setDirty(true);
    return kMouseNotHandled;
}

void TQAudioView::onMouseCancelled(unsigned touch) {
    // The child must hear of the cancel before it is forgotten, or it would stay in its dragging
    // state.
    if (mouseTarget)
        mouseTarget->onMouseCancelled(touch);
    mouseTarget = nullptr;
    setDirty(true);
}

void TQAudioView::onDragEnter(CDragContainer* drag, const CPoint&) {
    long bytes = 0, type = 0;
    // Any item is accepted here, whatever its type; whether it can be used shows when onDrop()
    // loads it.
    if (drag && drag->getCount() > 0 && drag->first(bytes, type))
        drag->accept = true;
}

bool TQAudioView::onDrop(CDragContainer* drag, const CPoint&) {
    long bytes = 0, type = 0;
    // Only the first item is used, as a file path.
    const char* item = drag && drag->getCount() > 0 ? static_cast<const char*>(drag->first(bytes, type)) : nullptr;
    if (!item)
        return false;
    if (samplerData) {
        if (samplerData->loadFile(item, false, nullptr)) {
            length = samplerData->playEnd;
            loaded(length);
            if (CFrame* f = getFrame())
                f->setDirty(true);
        }
        // The drop counts as taken even when the file could not be loaded; false means there was
        // no item or no source to load into.
        return true;
    }
    if (sampleData) {
        if (sampleData->load(item)) {
            length = uint64_t(sampleData->frames);
            loaded(length);
        }
        return true;
    }
    return false;
}

void TQAudioView::valueChanged(CControl* control) {
    const long tag = control ? control->getTag() : -1;
    if (tag == kScrollXTag || tag == kScrollYTag || tag == kScrollXYTag) {
        // Zoom or position moved, so the stored peaks belong to other frames.
        dataChanged = true;
    } else if (tag == kFolderMenuTag) {
        // Value 0 is the entry that asks for a folder; other values stand for files.
        if (folderMenu && control->getValue() == 0.0f) {
            // Marks that no folder was chosen: the scan runs only if the chooser replaced it.
            // Otherwise the menu goes back to the current file.
            std::string folder = "EMPTY";
            TQFileChooser chooser(effectOf(frame), "Audio file", "wav");
            if (chooser.dir(folder, "Samplepath", "Choose Sample Directory", nullptr, nullptr) && folder != "EMPTY")
                folderMenu->ScanFolder(folder.c_str(), "wav", -1, true);
            else if (sampleData)
                folderMenu->doPathCheck(sampleData->path.c_str(), "wav");
        } else if (folderMenu) {
            std::string path;
            if (folderMenu->getFilePath(path, "wav") && sampleData)
                sampleData->load(path.c_str());
        }
    } else {
        TQMSGBOX("unknown value in TQAudioView valuechanged : val:");
    }
    setDirty(true);
}
