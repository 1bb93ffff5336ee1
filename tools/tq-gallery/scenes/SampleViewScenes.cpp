// The sample side's editors: the slice sampler's overview and detail view over a generated drum
// loop, the mapping editor over a rompler's zones (files dropped on it become zones), and the
// sample view with its loop region and zoom.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/TQLIB.h"
#include "graphviews/TQAudioView.h"
#include "graphviews/TQSliceSamplerView.h"
#include "gui/TQColours.h"
#include "gui/TQFrame.h"
#include "models/views/TQMappingEditor.h"
#include "samples/TQAudiofile.h"
#include "samples/TQRompler.h"
#include "samples/TQSampleData.h"
#include "samples/TQSliceSampler.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
namespace fs = std::filesystem;

namespace gallery {

namespace {

// Three scenes generate or load audio, set up a sampler, a rompler or a single sample from the
// options, and show it in its editor view. In each, build checks the options before it creates
// anything, prepares the data, then configures the view and adds it to the frame; describe later
// prints the data, so edits that reach the data show up there. The scenes own the data and the
// views only point to it. The helpers first in the file make repeatable test sounds, a temporary
// folder and small painted bitmaps. kRate turns frame numbers into seconds for the generated
// sounds.
constexpr double kRate = 44100.0;

// The scroll bars take entry 10 of the colour table, see-through until set (as the table editor's
// scene sets it).
void setScrollColour() { TQLIB::setTQColor(kTQColour10, CColor{196, 200, 208, 255}); }

// A fixed noise source, so that every run draws the same picture.
struct Noise {
    uint32_t state = 22222;
    float next() {
        // Unsigned arithmetic wraps at 2^32, which this generator relies on; with a signed state
        // the overflow would be undefined.
        state = state * 1664525u + 1013904223u;
        // Read as signed, the state covers -2^31 to 2^31 - 1, so the result lies between -1 and 1.
        // The first call turns 22222 into 3643240405, which reads as -651726891 and gives about
        // -0.303.
        return float(int32_t(state)) / 2147483648.0f;
    }
};

// One bar at 120 beats a minute: kicks on 1 and 3, snares on 2 and 4, a hat on every eighth.
std::vector<float> drumLoop() {
    const auto frames = std::size_t(2.0 * kRate);
    std::vector<float> out(frames, 0.0f);
    Noise noise;
    // 88200 frames divide evenly into eight parts of 11025, so the hits fill the bar with no
    // frames left over. A hit's tail is cut where the next one starts.
    const std::size_t eighth = frames / 8;
    for (std::size_t hit = 0; hit < 8; ++hit) {
        const std::size_t at = hit * eighth;
        for (std::size_t i = 0; i < eighth && at + i < frames; ++i) {
            // Time restarts at each hit, so the envelopes start afresh, while the noise runs on
            // and makes no two hats the same.
            const double t = double(i) / kRate;
            double v = 0.08 * std::exp(-t * 60.0) * noise.next();
            // The sine's phase simplifies to 50t + 4(1 - exp(-30t)) turns, so its pitch is 50 +
            // 120 exp(-30t) Hz: it starts at 170 Hz and settles towards 50 Hz.
            if (hit % 4 == 0)  // kick: a falling sine
                v += 0.9 * std::exp(-t * 9.0) *
                     std::sin(2.0 * std::numbers::pi *
                              (50.0 * t + 40.0 * (1.0 - std::exp(-t * 30.0)) / 30.0 * 30.0 * 0.1));
            else if (hit % 4 == 2)  // snare: noise and a tone
                v += std::exp(-t * 16.0) * (0.55 * noise.next() + 0.3 * std::sin(2.0 * std::numbers::pi * 190.0 * t));
            // The parts add up to at most 0.98 for a kick and 0.93 for a snare, so the loop stays
            // within -1 to 1 without a clamp.
            out[at + i] = float(v);
        }
    }
    return out;
}

// A decaying two-partial tone of frames frames.
std::vector<float> tone(std::size_t frames, double hz) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        // 6 pi is three times 2 pi, so the second partial sounds at three times hz. The amplitudes
        // add up to at most 0.9, which the callers' factor of 32000 turns into at most 28800,
        // inside the range of a short.
        out[i] =
            float((0.7 * std::sin(2.0 * std::numbers::pi * hz * t) + 0.2 * std::sin(6.0 * std::numbers::pi * hz * t)) *
                  std::exp(-t * 1.5));
    }
    return out;
}

// A folder of the scene's own, removed with it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "tq-gallery-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so pattern holds the real folder
        // name only after the call. On failure path stays empty, which users of the folder have to
        // check.
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~ScratchFolder() {
        // The error_code overload reports a failed removal without throwing, since an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    // A copy would remove the same folder a second time, and could do so while the other object
    // still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    fs::path path;
};

bool writeWav(const fs::path& path, const std::vector<float>& samples) {
    TQAudiofile file;
    if (file.openafwrite(path.c_str()) != 1)
        return false;
    // The same samples are passed for both channel arguments.
    const bool written = file.writefloat(samples.data(), samples.data(), int(samples.size())) == 1;
    // close stands first in the condition so that it also runs after a failed write; a file counts
    // as written only when both calls return 1.
    return file.close() == 1 && written;
}

// A bitmap drawn by paint into a transparent w x h image.
template <typename Paint>
CBitmap* paintBitmap(TQFrame* frame, long w, long h, Paint paint) {
    COffscreenContext image(frame, w, h, kTransparentCColor);
    // Painting has to come before the image is taken from the context. The caller gets the new
    // bitmap's reference and gives it back with forget.
    paint(image);
    return new CBitmap(image.getCGImage());
}

// Fills r with its right column and bottom row.
void bar(CDrawContext& c, CRect r, CColor colour) {
    c.setFillColor(colour);
    c.drawRect({r.left, r.top, r.right + 1, r.bottom + 1}, kStyleFilled);
}

// ---- slicer ----

class SlicerScene : public Scene {
public:
    ~SlicerScene() override {
        // build fills the list only once its checks have passed, so after a failed build there is
        // nothing to forget.
        for (CBitmap* b : bitmaps)
            b->forget();
    }

    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        std::vector<double> markers, range;
        double play = -1, highlight = -1, blocks = 40;
        if (!options.numbers("--markers", 0, 1e9, markers, error) ||
            !options.numbers("--range", 0, 1e9, range, error) || !options.number("--play", -1, 17, play, error) ||
            !options.number("--highlight", -1, 16, highlight, error) ||
            !options.number("--blocks", 0, 100000, blocks, error))
            return false;
        // Testing for the option itself, not just for values, also rejects a --range that yields
        // no numbers. Later code can then take a size of 2 to mean that a range was given.
        if (options.has("--range") && range.size() != 2) {
            error = "--range must be START,END";
            return false;
        }
        // The limit keeps the copy into markers[0] inside the array. The 17 in the message is
        // written out, so it has to follow kMarkers.
        if (markers.size() > std::size_t(TQSliceSampler::kMarkers)) {
            error = "--markers takes at most 17 positions";
            return false;
        }
        sampler = std::make_unique<TQSliceSampler>(stage.context(), 0, true);
        std::string file = options.text("--file");
        if (file.empty()) {
            file = (folder.path / "drumloop.wav").string();
            // The empty path is tested first: without a folder, file would be a bare drumloop.wav,
            // and writing it would put the loop in the working directory.
            if (folder.path.empty() || !writeWav(file, drumLoop())) {
                error = "the demo loop could not be written";
                return false;
            }
        }
        sampler->loadFile(file.c_str(), true, 0, false);
        sampler->doSensSlice(sampler->sensitivity);
        // Given markers overwrite those that doSensSlice has just found, so this must come after
        // the slicing. Setting the count as well hides found markers that lie beyond the last
        // given one.
        if (!markers.empty()) {
            for (std::size_t i = 0; i < markers.size(); ++i)
                sampler->markers[0][i] = uint64_t(markers[i]);
            sampler->markerCount[0] = markers.size();
        }
        if (range.size() == 2)
            sampler->setRange(uint64_t(range[0]), uint64_t(range[1]));
        sampler->highlightedMarker = float(highlight);
        // The default of -1 starts no voice. Otherwise the slice number loses its fraction, so 2.7
        // plays slice 2, and process runs here block by block to bring the voice to a repeatable
        // position before the view is made.
        if (play >= 0) {
            sampler->trigger((unsigned long)play, 0, 0, 0, 1, 1, false, -1);
            for (int b = 0; b < int(blocks); ++b)
                sampler->process();
        }
        view = new TQSliceSamplerView({0, 0, stage.width(), stage.height()}, stage.listener(), 1, stage.frame(),
                                      sampler.get());
        // makeBitmaps writes through view, so it needs the view to exist; running it before
        // addView means the view enters the frame with its bitmaps in place.
        makeBitmaps(stage.frame());
        stage.frame()->addView(view);
        return true;
    }

    void describe(std::ostream& out) override {
        // All lines below describe the current layer, while --markers fills layer 0.
        const int l = sampler->getCurrentLayer();
        out << "state file " << sampler->displayName[l] << " " << sampler->length[l] << "\n";
        out << "state range " << sampler->start[l] << " " << sampler->end[l] << "\n";
        out << "state markers";
        for (uint64_t m = 0; m < sampler->markerCount[l]; ++m)
            out << " " << sampler->markers[l][m];
        out << "\nstate audition " << sampler->auditionRequest.load() << "\n";
    }

private:
    void makeBitmaps(TQFrame* frame) {
        const CColor rows[3] = {{200, 228, 255, 255}, {90, 250, 130, 255}, {255, 170, 40, 255}};
        // The sheet has 17 columns of 21 pixels and 3 rows of 93, which makes 357 x 279. Column 16
        // of row 2 starts at 336, 186.
        CBitmap* sheet = paintBitmap(frame, 357, 279, [&rows](COffscreenContext& c) {
            c.setFont(gNormalFontVerySmall, 9);
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 17; ++column) {
                    const CCoord x = column * 21, y = row * 93;
                    // Within the cell's own rows: the next row's colour must not show at the foot.
                    bar(c, {x + 10, y, x + 11, y + 92}, rows[row]);
                    // With the extra column that bar adds, the label box ends at x + 20, the last
                    // column of the cell.
                    bar(c, {x + 10, y + 1, x + 20, y + 11}, rows[row]);
                    char label[8];
                    // Columns 0 to 15 are labelled 1 to 16 and the last one E. The format "E" has
                    // no placeholder, and printf-style functions ignore surplus arguments.
                    std::snprintf(label, sizeof label, column == 16 ? "E" : "%d", column + 1);
                    c.setFontColor({20, 28, 34, 255});
                    c.drawString(label, {x + 10, y + 1, x + 21, y + 12}, 0, kAlignCenter);
                }
        });
        CBitmap* tick =
            paintBitmap(frame, 2, 23, [](COffscreenContext& c) { bar(c, {0, 0, 2, 23}, {230, 236, 240, 255}); });
        CBitmap* start =
            paintBitmap(frame, 5, 23, [](COffscreenContext& c) { bar(c, {0, 0, 5, 23}, {255, 200, 60, 255}); });
        CBitmap* end =
            paintBitmap(frame, 5, 23, [](COffscreenContext& c) { bar(c, {0, 0, 5, 23}, {255, 120, 60, 255}); });
        // The list keeps the scene's references for the destructor; a bitmap added here later must
        // join it or it is never forgotten.
        bitmaps = {sheet, tick, start, end};
        view->sliceView->markerBitmap = sheet;
        view->zoomView->marker = tick;
        view->zoomView->startHandle = start;
        view->zoomView->endHandle = end;
        // preDraw is called last so that it finds the marker and both handles already set.
        view->zoomView->preDraw();
    }

    // Members are destroyed in reverse order, so the folder, declared first, is removed only after
    // the sampler that loaded a file from it is gone.
    ScratchFolder folder;
    std::unique_ptr<TQSliceSampler> sampler;
    TQSliceSamplerView* view = nullptr;
    std::vector<CBitmap*> bitmaps;
};

// ---- mapping ----

class MappingScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        double zones = 4;
        if (!options.number("--zones", 0, 2000, zones, error))
            return false;
        const long count = long(zones);
        for (long n = 0; n < count; ++n) {
            // Demo zones in a row of octaves, every fourth without audio; more than eight pile up in
            // velocity layers.
            const long low = (n * 12) % 120, layer = n / 10;
            // Ten zones fill one pass over the keys: n = 9 starts at key 108 and n = 10 is back at
            // key 0 in the next layer. Each zone covers ten keys, which leaves two free before the
            // next.
            TQSampleZone* zone = rompler.addZone(int(low), int(low + 9), nullptr);
            zone->rootKey = int32_t(low + 4);
            zone->lowVelocity = int32_t((layer * 16) % 112);
            zone->highVelocity = zone->lowVelocity + 40;
            if (n % 4 != 3) {
                std::vector<float> wave = tone(4000, 110.0 * double(n % 8 + 1));
                std::vector<short> pcm(wave.size());
                for (std::size_t i = 0; i < wave.size(); ++i)
                    pcm[i] = short(wave[i] * 32000.0f);
                zone->sample.load(pcm.data(), nullptr, int(pcm.size()), 44100.0f);
                // Numbers follow the zone, not the count of sounds, so the silent fourth zone
                // leaves a gap: tone3 is followed by tone5.
                zone->sample.name = "tone" + std::to_string(n + 1);
            }
        }
        // With --zones 0 the list is empty, and calling front on it would be undefined.
        if (options.has("--marked") && !rompler.zones.empty())
            rompler.zones.front()->selected = true;
        // This changes the shared colour table, so the entry stays set for whatever else uses it.
        setScrollColour();
        editor = new TQMappingEditor({0, 0, stage.width(), stage.height()}, stage.listener(), 1, stage.frame(),
                                     options.has("--no-scrollbars"));
        editor->stackedDrop = options.has("--stacked");
        editor->font = gNormalFontSmall;
        editor->fontSize = 11;
        // The editor works on the rompler's own list, so zones it adds to that list also appear in
        // describe.
        editor->zones = &rompler.zones;
        stage.frame()->addView(editor);
        return true;
    }

    void describe(std::ostream& out) override {
        // The word selected marks the zone the editor points to. It does not reflect the zone's
        // own selected flag, which --marked sets.
        for (const auto& z : rompler.zones)
            out << "state zone " << z->lowKey << " " << z->highKey << " " << z->lowVelocity << " " << z->highVelocity
                << " " << z->rootKey << " " << z->sample.name << " " << z->sample.frames
                << (z.get() == editor->selected ? " selected" : "") << "\n";
    }

private:
    TQRompler rompler;
    TQMappingEditor* editor = nullptr;
};

// ---- sampleview ----

class SampleViewScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        double frames = 44100, zoom = 0, scroll = 0, position = -1;
        std::vector<double> loop;
        if (!options.number("--frames", 1, 10000000, frames, error) ||
            !options.number("--zoom", 0, 0.999, zoom, error) || !options.number("--scroll", 0, 1, scroll, error) ||
            !options.numbers("--loop", 0, 1e8, loop, error) || !options.number("--position", -1, 1e8, position, error))
            return false;
        if (options.has("--loop") && loop.size() != 2) {
            error = "--loop must be START,END";
            return false;
        }
        if (options.has("--file")) {
            sample.load(options.text("--file").c_str());
        } else {
            std::vector<float> wave = tone(std::size_t(frames), 220.0);
            std::vector<short> pcm(wave.size());
            for (std::size_t i = 0; i < wave.size(); ++i)
                pcm[i] = short(wave[i] * 32000.0f);
            sample.load(pcm.data(), nullptr, int(pcm.size()), 44100.0f);
        }
        sample.dataChanged = false;
        // Without --loop the ends come from whole-number division: 44100 frames give 11025 to
        // 22050, and 10 frames give 2 to 5.
        if (loop.size() == 2) {
            sample.loopStart = int32_t(loop[0]);
            sample.loopEnd = int32_t(loop[1]);
        } else {
            sample.loopStart = sample.frames / 4;
            sample.loopEnd = sample.frames / 2;
        }
        sample.position.store(float(position));
        setScrollColour();
        view = new TQAudioView({0, 0, stage.width(), stage.height()}, stage.listener(), 1, stage.frame(),
                               options.has("--no-scrollbars"));
        view->color = {28, 34, 44, 255};
        view->loopEditing = options.has("--edit-loop");
        view->loopListener = stage.listener();
        view->zoomX = float(zoom);
        view->positionX = float(scroll);
        // --null affects only the view. The sample is still loaded or generated, so describe
        // prints its frames and loop as usual.
        if (options.has("--null"))
            view->setNullData();
        else
            view->setData(&sample);
        stage.frame()->addView(view);
        return true;
    }

    void describe(std::ostream& out) override {
        out << "state frames " << sample.frames << "\nstate loop " << sample.loopStart << " " << sample.loopEnd << "\n";
    }

private:
    // The view is given this member's address, so the sample has to stay alive for as long as the
    // view may read it.
    TQSampleData sample;
    TQAudioView* view = nullptr;
};

}  // namespace

void addSampleViewScenes(SceneRegistry& registry) {
    // Each entry pairs a name and help texts with a function that makes a new scene. Defaults such
    // as 40 blocks are repeated in the text by hand and must be changed together with the values
    // in build.
    registry.add({"slicer",
                  "the slice sampler: overview with range and handles, detail view with markers, a drum loop",
                  400,
                  125,
                  {{"--file", "PATH", "the audio file of layer 1 (default a generated one-bar drum loop)"},
                   {"--markers", "F,F,...", "the slice markers in frames (default: sliced by onsets)"},
                   {"--range", "S,E", "the playback range in frames"},
                   {"--play", "SLICE", "a voice plays this slice (17: the whole range)"},
                   {"--blocks", "N", "blocks the voice has played (default 40)"},
                   {"--highlight", "M", "the highlighted marker"}},
                  [] { return std::make_unique<SlicerScene>(); }});
    registry.add({"mapping",
                  "the mapping editor: a rompler's zones by key and velocity; dropped files become zones",
                  520,
                  300,
                  {{"--zones", "N", "demo zones (default 4; every fourth without audio)"},
                   {"--stacked", "", "dropped files stack on one key"},
                   {"--marked", "", "the first zone's root key is marked"},
                   {"--no-scrollbars", "", "without the scroll controls"}},
                  [] { return std::make_unique<MappingScene>(); }});
    registry.add({"sampleview",
                  "the sample view: a 16-bit sample's waveform with loop region, zoom and scroll bars",
                  464,
                  140,
                  {{"--file", "PATH", "the sample's audio file (default a generated tone)"},
                   {"--frames", "N", "frames of the generated tone (default 44100)"},
                   {"--loop", "S,E", "the loop in frames (default the second quarter)"},
                   {"--edit-loop", "", "loop editing on: the loop is shown, command/alt clicks move its ends"},
                   {"--zoom", "Z", "horizontal zoom, 0 to 0.999"},
                   {"--scroll", "P", "horizontal position, 0 to 1"},
                   {"--position", "F", "the play position marker in frames"},
                   {"--null", "", "no data: the empty background"},
                   {"--no-scrollbars", "", "without the scroll controls"}},
                  [] { return std::make_unique<SampleViewScene>(); }});
}

}  // namespace gallery
