/*
 * Shows and edits the current layer of a slice sampler in two stacked strips: the whole file with
 * its selected range on top, and below it that range enlarged, with slice markers and playing
 * positions. The strips hold no audio; they look the layer up afresh for each operation and edit
 * through calls on the sampler such as setRange and moveMarker. Changes made elsewhere arrive as
 * counters, which update compares with the last count seen. Waveforms are rendered into offscreen
 * images that draw copies. The container listens to both strips and has the other one re-rendered
 * when one reports an edit.
 */
#include "graphviews/TQSliceSamplerView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/TQRegistry.h"
#include "foundation/TQRelaxed.h"
#include "foundation/TQStringHelpers.h"
#include "gui/TQFrame.h"
#include "plugin/TQFileChooser.h"
#include "plugin/audioeffectx.h"
#include "samples/TQSliceSampler.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

constexpr long kAnyButton = kMouseLeft | kMouseMiddle | kMouseRight;

// The first item of a drag, or null (size and type are the item's).
const char* firstItem(CDragContainer* drag, long& size, long& type) {
    if (!drag || drag->getCount() < 1)
        return nullptr;
    return static_cast<const char*>(drag->first(size, type));
}

}  // namespace

// A layer number out of range leaves playable false and length 0, so callers test one of these
// before they use the layer as an index.
TQSliceLayerView::TQSliceLayerView(const TQSliceSampler& s)
    : layer(s.getCurrentLayer()), playable(false), left(nullptr), frames(0), length(0) {
    if (layer < 0 || layer >= TQSliceSampler::kLayers)
        return;
    length = s.length[layer];
    // Audio is reached through dataIndex, not through the layer number, and the index is checked
    // before it is used. Length is set even when no audio is loaded; frames then stays 0.
    const uint64_t index = s.dataIndex[layer];
    if (s.loaded[layer] && index < (uint64_t)TQSliceSampler::kLayers && s.audio[index].left) {
        playable = true;
        left = s.audio[index].left;
        frames = s.audio[index].frames;
    }
}

// ---- Overview ----

TQAudioZoomView::TQAudioZoomView(CRect size, CControlListener* listener, int tag, TQFrame* frame, TQSliceSampler* s)
    : TQControl(size, listener, tag, frame), seenChange(s ? s->changeCounter.load() : 0),
      changeSource(s ? &s->changeCounter : nullptr), sampler(s) {}

// onWheel repeats these 12 pixel side margins as the number 24, so the two must change together.
CRect TQAudioZoomView::waveRect() const { return {size.left + 12, size.top + 8, size.right - 12, size.bottom}; }

// Maps linearly over the whole file: with a wave 400 pixels wide and 44100 frames, 100 pixels in
// gives frame 11025. The result is not limited: left of the wave it is negative, right of it
// beyond the length, and the callers clamp or reject it.
int64_t TQAudioZoomView::frameAt(CCoord x, const TQSliceLayerView& layer) const {
    const CRect r = waveRect();
    const int64_t w = int64_t(r.right - r.left);
    return w > 0 ? int64_t(x - r.left) * int64_t(layer.length) / w : 0;
}

// Renders the wave, then paints markers and handles into the same image, so their coordinates
// count from the image's corner and not from the view's. Edits must call this again, because draw
// only copies the image.
void TQAudioZoomView::preDraw() {
    if (!sampler)
        return;
    const TQSliceLayerView layer(*sampler);
    const CRect r = waveRect();
    const int64_t w = int64_t(r.right - r.left);
    if (!layer.playable || layer.length == 0 || w <= 0)
        return;
    const int l = layer.layer;
    const auto len = int64_t(layer.length);
    const int selStart = int(int64_t(sampler->start[l]) * w / len);
    const int selEnd = int(int64_t(sampler->end[l]) * w / len);
    // The layer's length may exceed the frames actually loaded; the smaller of the two keeps the
    // renderer inside the buffer.
    renderer.preDraw(r, layer.left, (unsigned long)std::min(layer.length, layer.frames), frame, rangeBitmap, selStart,
                     selEnd, overlay);
    COffscreenContext* image = renderer.offscreen;
    if (!image)
        return;
    if (marker) {
        const uint64_t count = std::min<uint64_t>(sampler->markerCount[l], TQSliceSampler::kMarkers);
        for (uint64_t m = 0; m < count; ++m) {
            // Scaling by w - 1 puts a marker at the very end of the file on the last column: 399
            // for a width of 400. The selection end scales by w, since it is the column after the
            // last one selected.
            const int64_t p = int64_t(sampler->markers[l][m]) * (w - 1) / len;
            CRect at{p - 1, 0, p - 1 + marker->getWidth(), marker->getHeight()};
            marker->draw(image, at);
        }
    }
    if (startHandle) {
        // The handles mirror each other: this one reaches one pixel left of the selection, the end
        // handle one pixel right of it.
        CRect at{selStart - 1, 0, selStart + 4, 23};
        startHandle->draw(image, at);
    }
    if (endHandle) {
        CRect at{selEnd - 4, 0, selEnd + 1, 23};
        endHandle->draw(image, at);
    }
}

void TQAudioZoomView::draw(CDrawContext* c) {
    if (!c || !sampler)
        return;
    const TQSliceLayerView layer(*sampler);
    // Returning here leaves the view dirty; the flag is cleared only after an image was copied.
    if (layer.length == 0 || !layer.playable || !startHandle || !renderer.offscreen)
        return;
    renderer.offscreen->copyFrom(c, waveRect(), CPoint());
    setDirty(false);
}

void TQAudioZoomView::update(CDrawContext*) {
    if (changeSource && changeSource->load() != seenChange) {
        // The count is stored before preDraw reads the sampler, so a change counted during the
        // render still differs at the next update and brings another render.
        seenChange = changeSource->load();
        preDraw();
        setDirty(true);
    }
    updateInfo();
}

// The range is split in thirds to choose what is dragged. With a range of 3000 to 6000, a press
// below 4000 takes the start, 4000 to 5000 the whole range, and above that the end. Presses
// outside the range thus take the nearer end, which jumps to the pointer at once.
MouseResult TQAudioZoomView::onMouseDown(CPoint& where, const long&, unsigned) {
    if (!sampler || !size.pointInside(where) || !getMouseEnabled())
        return kMouseNotHandled;
    const TQSliceLayerView layer(*sampler);
    if (layer.length == 0 || waveRect().right <= waveRect().left)
        return kMouseNotHandled;
    const int l = layer.layer;
    const int64_t pos = frameAt(where.x, layer);
    const int64_t from = int64_t(sampler->start[l]), to = int64_t(sampler->end[l]);
    const int64_t third = (to - from) / 3;
    if (pos < from + third) {
        dragMode = kStartHandle;
        applyMove(pos, layer);
    } else if (pos <= to - third) {
        dragMode = kWholeRange;
        // The distance from the start and the length are kept for the whole drag, because
        // applyMove reads the current range from the sampler again at every move.
        grabOffset = pos - from;
        grabRange = uint64_t(to - from);
    } else {
        dragMode = kEndHandle;
        applyMove(pos, layer);
    }
    return kMouseHandled;
}

// Applies one pointer position according to dragMode and re-renders when the range was set.
// Without a drag mode it changes nothing, so plain hovering has no effect on the range.
void TQAudioZoomView::applyMove(int64_t pos, const TQSliceLayerView& layer) {
    const int l = layer.layer;
    const auto len = int64_t(layer.length);
    const int64_t from = int64_t(sampler->start[l]), to = int64_t(sampler->end[l]);
    switch (dragMode) {
    case kWholeRange:
        if (pos >= 1 && pos < len) {
            // The start stops at 0 and the end is cut at the file's length. With 10000 frames and
            // a range of 4000 grabbed 2000 from its start, a pointer at 9000 gives 7000 to 10000;
            // moving back restores the full 4000, as grabRange is unchanged.
            const int64_t s = std::max<int64_t>(pos - grabOffset, 0);
            sampler->setRange(uint64_t(s), uint64_t(std::min<int64_t>(len, s + int64_t(grabRange))));
            preDraw();
        }
        break;
    case kEndHandle:
        // A position too close to the other end is ignored rather than clamped, so the range keeps
        // its last accepted value.
        if (pos > from + kMinRange) {
            sampler->setRange(uint64_t(from), uint64_t(std::min(len, pos)));
            preDraw();
        }
        break;
    case kStartHandle:
        if (pos < to - kMinRange) {
            sampler->setRange(uint64_t(std::max<int64_t>(pos, 0)), uint64_t(to));
            preDraw();
        }
        break;
    default: break;
    }
}

MouseResult TQAudioZoomView::onMouseMoved(CPoint& where, const long&, unsigned) {
    setDirty(true);
    if (!sampler)
        return kMouseHandled;
    const TQSliceLayerView layer(*sampler);
    if (layer.length == 0)
        return kMouseHandled;
    // The listener is told after the range was applied, so the container's other strip re-renders
    // from the new values.
    applyMove(frameAt(where.x, layer), layer);
    if (listener)
        listener->valueChanged(this);
    return kMouseHandled;
}

MouseResult TQAudioZoomView::onMouseUp(CPoint&, const long&, unsigned) {
    dragMode = kNone;
    setDirty(true);
    return kMouseNotHandled;
}

// Ends the drag like a release; range changes already made stay.
void TQAudioZoomView::onMouseCancelled(unsigned) {
    dragMode = kNone;
    setDirty(true);
}

bool TQAudioZoomView::onWheel(const CPoint& where, const float& distance, const long&) {
    if (!sampler || !size.pointInside(where) || !getMouseEnabled())
        return false;
    const TQSliceLayerView layer(*sampler);
    const int64_t width = int64_t(size.right - size.left) - 24;
    // A NaN distance would pass through the clamp below, and converting it to an integer is
    // undefined.
    if (layer.length == 0 || width <= 0 || !std::isfinite(distance))
        return false;
    const int l = layer.layer;
    const auto len = int64_t(layer.length);
    // A notch up narrows the range by a step at each end, a notch down widens it, around the
    // frame under the pointer (the nearer end when the pointer lies outside the range), which
    // keeps its place in the range. The range stays within the file and, when narrowed, no
    // shorter than kMinRange frames (or the whole file when that is shorter).
    const auto delta =
        int64_t(std::clamp(double(len) * 4.0 * double(distance) / double(width), -double(len), double(len)));
    // The end is limited first and the start then to the end, so the span cannot be negative and
    // the later clamp of the pointer's frame has ordered bounds.
    const int64_t to = std::min(int64_t(sampler->end[l]), len);
    const int64_t from = std::min(int64_t(sampler->start[l]), to);
    const int64_t span = to - from;
    // With 100000 frames, a width of 400 and a distance of 1, delta is 1000. A range of 20000 to
    // 40000 then shrinks to 18000 frames, if kMinRange allows. With the pointer at frame 25000,
    // before is 5000 * 18000 / 20000 = 4500, so the new range is 20500 to 38500.
    int64_t wanted = span - 2 * delta;
    if (delta > 0)
        wanted = std::max(wanted, std::min({span, kMinRange, len}));
    wanted = std::clamp<int64_t>(wanted, 0, len);
    const int64_t at = std::clamp(frameAt(where.x, layer), from, to);
    const int64_t before = span > 0 ? int64_t(double(at - from) * double(wanted) / double(span)) : wanted / 2;
    // Shifts the range back into the file instead of cutting it; the bounds are ordered because
    // wanted is at most len.
    const int64_t s = std::clamp<int64_t>(at - before, 0, len - wanted);
    const int64_t e = s + wanted;
    sampler->setRange(uint64_t(s), uint64_t(e));
    if (listener)
        listener->valueChanged(this);
    preDraw();
    setDirty(true);
    return true;
}

bool TQAudioZoomView::onDrop(CDragContainer* drag, const CPoint&) {
    long bytes = 0, type = 0;
    const char* item = firstItem(drag, bytes, type);
    if (!item || !sampler)
        return false;
    sampler->loadFileOrKeep(item, -1);
    if (listener)
        listener->valueChanged(this);
    return true;
}

// ---- Detail ----

TQAudioSliceView::TQAudioSliceView(CRect size, CControlListener* listener, int tag, TQFrame* frame, TQSliceSampler* s)
    : TQControl(size, listener, tag, frame), seenChange(s ? s->changeCounter.load() : 0),
      seenTrigger(s ? s->triggerCounter.load() : 0), changeSource(s ? &s->changeCounter : nullptr),
      triggerSource(s ? &s->triggerCounter : nullptr), rangeStart(nullptr), rangeEnd(nullptr), sampler(s) {
    pointRange();
}

// Points at the sampler's own start and end of the current layer, so range edits show here without
// copying. After a change of layer the pointers must be set again, which update does.
void TQAudioSliceView::pointRange() {
    if (!sampler)
        return;
    const int l = sampler->getCurrentLayer();
    rangeStart = &sampler->start[l];
    rangeEnd = &sampler->end[l];
}

// The last marker has its own sprite column, also when it is the only one: three markers use 0,
// kSpriteColumn and kLastMarkerColumn.
int TQAudioSliceView::spriteColumn(int m, uint64_t count) {
    return uint64_t(m) + 1 == count ? kLastMarkerColumn : kSpriteColumn * m;
}

// Only asks for a render; draw carries it out, so several calls between two draws cost one render.
void TQAudioSliceView::preDraw() {
    redraw = true;
    setDirty(true);
}

void TQAudioSliceView::preDrawDo() {
    if (!sampler)
        return;
    const TQSliceLayerView layer(*sampler);
    if (layer.layer < 0 || sampler->dataIndex[layer.layer] >= (uint64_t)TQSliceSampler::kLayers)
        return;
    // Works on copies and writes the range back only when it had to be corrected. With 1000 loaded
    // frames, a range of 1200 to 1500 first gets the end 999; the start then lies beyond it and
    // becomes 0. The correction must come before the renderer receives a pointer offset by the
    // start.
    uint64_t from = *rangeStart, to = *rangeEnd;
    if (layer.frames > 0 && to > layer.frames)
        to = layer.frames - 1;
    if (from > to)
        from = 0;
    if (from != *rangeStart || to != *rangeEnd)
        sampler->setRange(from, to);
    const CRect r{size.left + 12, size.top, size.right - 12, size.bottom - 11};
    renderer.preDraw(r, layer.left ? layer.left + from : nullptr, (unsigned long)(to - from), frame, nullptr, -1, -1,
                     overlay);
}

// Markers and playing positions are drawn straight to the context over the copied image, so they
// can move without a new render.
void TQAudioSliceView::draw(CDrawContext* c) {
    if (!c || !sampler)
        return;
    setDirty(false);
    if (redraw) {
        preDrawDo();
        redraw = false;
    }
    const TQSliceLayerView layer(*sampler);
    const int l = layer.layer;
    // Without playable audio the stored path is shown instead, if it has at least five characters
    // and is not the word "empty".
    if (!layer.playable) {
        const std::string& stored = sampler->storedPath[l];
        if (stored.size() >= 5 && stored != "empty") {
            c->setFont(gSystemFont, 14);
            c->setFontColor(kWhiteCColor);
            c->drawString(stored.c_str(), {size.left + 15, size.bottom - 40, size.right, size.bottom}, 0, kAlignLeft);
        }
        return;
    }
    if (layer.length == 0)
        return;
    const CCoord x0 = size.left + 12;
    if (renderer.offscreen)
        renderer.offscreen->copyFrom(c, {x0, size.top, size.right - 12, size.bottom - 8}, CPoint());
    c->setFrameColor({237, 251, 255, 255});
    c->setLineWidth(1);
    const int64_t from = int64_t(*rangeStart), to = int64_t(*rangeEnd);
    const int64_t range = to - from;
    // One less than the wave's width, so that a marker exactly at the range's end falls on the
    // last column inside the margin.
    const double pixels = double(size.right - size.left - 25);
    if (range <= 0)
        return;
    const uint64_t count = std::min<uint64_t>(sampler->markerCount[l], TQSliceSampler::kMarkers);
    const float highlighted = sampler->highlightedMarker;
    for (uint64_t m = 0; m < count; ++m) {
        const auto at = int64_t(sampler->markers[l][m]);
        if (at < from || at > to)
            continue;
        const auto x = CCoord(x0 + int64_t(double(at - from) * pixels / double(range)));
        bool playing = false;
        // The first active voice that plays this slice or the whole range supplies the line; the
        // break leaves at most one line per marker.
        for (const TQSliceSampleReader& voice : sampler->readers) {
            if (!voice.active.load())
                continue;
            const uint64_t slice = tqRelaxedLoad(voice.sliceIndex);
            if (slice != m && slice != TQSliceSampler::kWholeRange)
                continue;
            const double position = tqRelaxedLoad(voice.position);
            // A slice voice counts its position from its marker, a whole-range voice from the
            // range's start. With the range starting at 1000 and a marker at 5000, position 300
            // gives offset 4300 for the first and 300 for the second. Only a slice voice marks the
            // marker as playing.
            double offset;
            if (slice == m) {
                offset = double(at) + position - double(from);
                playing = true;
            } else {
                offset = position;
            }
            const auto line = CCoord(x0 + int64_t(offset * pixels / double(range)));
            c->moveTo({line, size.top});
            c->lineTo({line, size.bottom - 11});
            break;
        }
        if (!markerBitmap)
            continue;
        int row = playing ? kRowPlaying : kRowPlain;
        // The highlighted marker's row replaces the playing one. A negative value means no
        // highlight; adding 0.5 rounds the float to the nearest marker number.
        if (highlighted >= 0.0f && uint64_t(highlighted + 0.5f) == m)
            row = kRowHighlighted;
        CRect place{x - 10, size.top, x + 11, size.bottom};
        markerBitmap->draw(c, place, CPoint{spriteColumn(int(m), count), row});
    }
}

void TQAudioSliceView::update(CDrawContext*) {
    if (sampler) {
        if (changeSource->load() != seenChange) {
            // The current layer may be a different one now, so the range pointers are renewed
            // before anything is drawn from them.
            pointRange();
            seenChange = changeSource->load();
            redraw = true;
            setDirty(true);
            if (CFrame* f = getFrame())
                f->invalid();
            sampler->presetName = sampler->displayName[sampler->getCurrentLayer()];
        }
        // A new trigger needs only a repaint, not a new waveform.
        if (triggerSource->load() != seenTrigger) {
            seenTrigger = triggerSource->load();
            setDirty(true);
        }
        // While a voice is active each update asks for a repaint, which keeps its position line
        // moving.
        for (const TQSliceSampleReader& voice : sampler->readers)
            if (voice.active.load()) {
                setDirty(true);
                break;
            }
    }
    updateInfo();
}

// Needs a sampler, since the range pointers are null without one. Returns -1 when the view has no
// width or the range is empty. Otherwise the position is held within the range, so dragging past
// an edge gives that end: 100 pixels into a 400 pixel wave of frames 1000 to 5000 is frame 2000.
int64_t TQAudioSliceView::frameAt(CCoord x) const {
    const CCoord x0 = size.left + 12;
    const double w = double((size.right - 12) - x0);
    const int64_t from = int64_t(*rangeStart), range = int64_t(*rangeEnd) - from;
    if (w <= 0.0 || range <= 0)
        return -1;
    const double f = std::clamp(double(x - x0) / w, 0.0, 1.0);
    return from + int64_t(f * double(range));
}

MouseResult TQAudioSliceView::onMouseDown(CPoint& where, const long&, unsigned) {
    if (!sampler || !size.pointInside(where) || !getMouseEnabled())
        return kMouseNotHandled;
    const TQSliceLayerView layer(*sampler);
    const int64_t pos = frameAt(where.x);
    if (!layer.playable || pos < 0)
        return kMouseNotHandled;
    // Called once per press, before a marker can move; the moves of a drag do not call it again.
    sampler->takeUndo();
    const int l = layer.layer;
    const uint64_t* mk = sampler->markers[l];
    const auto count = int(std::min<uint64_t>(sampler->markerCount[l], TQSliceSampler::kMarkers));
    selected = -1;
    // Finds the slice under the pointer, with count standing for none. For markers 0, 1000 and
    // 2000, frame 1500 gives 1, while frame 2000 or later gives 3, because only the gaps between
    // two markers are searched.
    int m = count;
    for (int k = 0; k + 1 < count; ++k)
        if (int64_t(mk[k]) <= pos && pos < int64_t(mk[k + 1])) {
            m = k;
            break;
        }
    // The lowest 20 pixels grab the nearest marker, the left one on a tie; a press higher up
    // requests an audition of the slice.
    if (where.y >= size.bottom - 20) {
        if (count == 0)
            return kMouseHandled;
        int chosen;
        if (m == count)
            chosen = pos < int64_t(mk[0]) ? 0 : count - 1;
        else
            chosen = std::llabs(int64_t(mk[m + 1]) - pos) < std::llabs(pos - int64_t(mk[m])) ? m + 1 : m;
        // The marker jumps to the pointer at once, and the index returned is the one that the drag
        // goes on with.
        selected = sampler->moveMarker(chosen, uint64_t(pos));
        setValue(float(selected));
        if (listener)
            listener->valueChanged(this);
        return kMouseHandled;
    }
    sampler->auditionRequest.store(float(m));
    return kMouseHandledNoTracking;
}

MouseResult TQAudioSliceView::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    // If no button is held any more, the drag ends here even when no release was received.
    if (!(buttons & kAnyButton))
        selected = -1;
    if (!sampler || !getMouseEnabled() || selected < 0)
        return kMouseHandled;
    const int64_t pos = frameAt(where.x);
    if (pos < 0)
        return kMouseHandled;
    const int moved = sampler->moveMarker(selected, uint64_t(pos));
    // A negative result keeps the old index, so the drag can go on with the next move.
    if (moved >= 0)
        selected = moved;
    setValue(float(selected));
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQAudioSliceView::onMouseUp(CPoint&, const long&, unsigned) {
    selected = -1;
    setDirty(true);
    return kMouseNotHandled;
}

void TQAudioSliceView::onMouseCancelled(unsigned) {
    selected = -1;
    setDirty(true);
}

// Type 2 items are accepted when they hold a vst-xml tag, type 0 items by file extension in any
// case: "loop.wav" passes as ".WAV".
bool TQAudioSliceView::acceptsItem(const char* item, long type) {
    if (!item)
        return false;
    const std::string text(item);
    if (type == 2)
        return findTag("/vst-xml", text) != std::string::npos;
    if (type != 0)
        return false;
    std::string extension = getFileExtension(text);
    // The cast matters because toupper is undefined for negative values, which a plain char may
    // hold.
    for (char& ch : extension)
        ch = char(std::toupper((unsigned char)ch));
    return extension == ".WAV" || extension == ".MP3" || extension == ".AIF" || extension == ".AIFF";
}

void TQAudioSliceView::onDragEnter(CDragContainer* drag, const CPoint&) {
    long bytes = 0, type = 0;
    const char* item = firstItem(drag, bytes, type);
    if (item && acceptsItem(item, type))
        drag->accept = true;
}

bool TQAudioSliceView::onDrop(CDragContainer* drag, const CPoint&) {
    long bytes = 0, type = 0;
    const char* item = firstItem(drag, bytes, type);
    if (!item || !sampler)
        return false;
    const std::string text(item);
    // The item is tried as a file path first; only when that fails is it searched for XML that
    // names the file and its range.
    if (!sampler->loadFileOrKeep(text.c_str(), -1) && findTag("/vst-xml", text) != std::string::npos) {
        const std::string file = getTagContent("filename", text);
        if (!file.empty() && sampler->loadFileOrKeep(file.c_str(), -1)) {
            const int l = sampler->getCurrentLayer();
            const auto len = int64_t(sampler->length[l]);
            // Read after the load, so that a missing or unusable tag leaves the range as the load
            // set it. atoll gives 0 for text without a number, which the tests below reject: with
            // 10000 frames, start 2000 and end 20000 change only the start.
            uint64_t from = sampler->start[l], to = sampler->end[l];
            const long long s = std::atoll(getTagContent("start", text).c_str());
            const long long e = std::atoll(getTagContent("end", text).c_str());
            if (s > 0 && s < len)
                from = uint64_t(s);
            if (e > 0 && e < len)
                to = uint64_t(e);
            sampler->setRange(from, to);
            sampler->doSensSlice(sampler->sensitivity);
        }
    }
    if (listener)
        listener->valueChanged(this);
    return true;
}

// ---- Container ----

TQSliceSamplerView::TQSliceSamplerView(CRect rect, CControlListener* listener, int tag, TQFrame* frame,
                                       TQSliceSampler* s)
    : TQViewContainer(rect, listener, tag, frame), sampler(s) {
    const CCoord width = rect.right - rect.left;
    // The tags 0 and 1 given here are how valueChanged tells the strips apart.
    zoomView = new TQAudioZoomView({0, 0, width, 31}, this, 0, frame, s);
    sliceView = new TQAudioSliceView({0, 0, width, 93}, this, 1, frame, s);
    addControl(zoomView, 0, 0);
    addControl(sliceView, 0, 32);
}

void TQSliceSamplerView::setViewSize(CRect& rect, bool invalid) {
    TQViewContainer::setViewSize(rect, invalid);
    // The mouse area is given in absolute coordinates, so it has to be set again whenever the
    // view's rectangle changes.
    setMouseableArea({rect.left - mouseMarginLeft, rect.top - mouseMarginTop, rect.right + mouseMarginRight,
                      rect.bottom + mouseMarginBottom});
}

// While hidden, the strips do not look at the counters, so changes made meanwhile are still
// noticed by the first update after the view is shown.
void TQSliceSamplerView::update(CDrawContext* c) {
    if (isVisible())
        TQViewContainer::update(c);
}

void TQSliceSamplerView::draw(CDrawContext* c) {
    if (isVisible())
        TQViewContainer::draw(c);
}

MouseResult TQSliceSamplerView::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    if (!isVisible())
        return kMouseNotHandled;
    return TQViewContainer::onMouseDown(where, buttons, touch);
}

// Refreshes the strip that did not send the change: the overview renders at once, the detail at
// its next draw.
void TQSliceSamplerView::valueChanged(CControl* c) {
    if (c && c->getTag() == 1) {
        zoomView->preDraw();
        zoomView->setDirty(true);
    } else if (c && c->getTag() == 0) {
        sliceView->preDraw();
    }
    setDirty(true);
}

void TQSliceSamplerView::doFileLoadDialog() {
    if (!sampler)
        return;
    // The buffer goes in holding the stored path and comes out holding the chosen one; nothing is
    // loaded unless the dialog reports success.
    char path[TQFileChooser::kTextPathSize] = {};
    getkeyvalue("audiofilepath", path, sizeof path);
    TQFileChooser chooser(frame ? dynamic_cast<AudioEffectX*>(frame->effect) : nullptr, "Audio file", "wav");
    if (chooser.load(path, "wav", nullptr, nullptr))
        sampler->loadFileOrKeep(path, -1);
}

// Accepts a drag with any first item, without the type and extension test of the detail strip.
void TQSliceSamplerView::onDragEnter(CDragContainer* drag, const CPoint&) {
    long bytes = 0, type = 0;
    if (firstItem(drag, bytes, type))
        drag->accept = true;
}

bool TQSliceSamplerView::onDrop(CDragContainer* drag, const CPoint&) {
    long bytes = 0, type = 0;
    const char* item = firstItem(drag, bytes, type);
    if (!item || !sampler)
        return false;
    sampler->loadFileOrKeep(item, -1);
    setDirty(true);
    return true;
}
