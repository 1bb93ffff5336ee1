// A bundle with the AAX adapter around a small engine whose editor is built on the editor base:
// its open builds a frame of 2002 x 1362 with one child view in the host's view. The host tests
// reach the editor through the C functions at the end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AAXWrapper/TQAAXWrapperEngine.h"
#include "AAXWrapper/TQAAXWrapperParameters.h"
#include "Platform/runloop/Clock.h"
#include "Platform/view/ScrollView.h"
#include "bundle/EditorTestProbe.h"
#include "plugin/audioeffectx.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "vstgui/TQCocoaViewMorvelin.h"

namespace {

// With EDITOR_TEST_LOG set, a line for each idle pass (the module's clock) and each press on
// the child (where, and the buttons the module reads), so that a host run shows what arrived.
void logLine(const std::string& line) {
    const char* path = std::getenv("EDITOR_TEST_LOG");
    if (!path || !*path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// Audio the engine processed: frames so far and the last sample of channel 0.
long long processedFrames = 0;
float lastSample = 0;

struct CountingFrame : VSTGUI::CFrame {
    using CFrame::CFrame;
    int idles = 0;
    void idle() override {
        ++idles;
        char level[32];
        std::snprintf(level, sizeof level, "%g", double(lastSample));
        logLine("idle " + std::to_string(platform::runloop::nowMs()) + " frames " + std::to_string(processedFrames) +
                " level " + level);
        CFrame::idle();
    }
};

// A red child that logs its presses.
struct PressLog : VSTGUI::CView {
    using CView::CView;
    void draw(VSTGUI::CDrawContext* context) override {
        context->setFillColor(VSTGUI::kRedCColor);
        context->drawRect(size, VSTGUI::kStyleFilled);
    }
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned) override {
        logLine("down " + std::to_string(where.x) + " " + std::to_string(where.y) + " buttons " +
                std::to_string(buttons) + " now " + std::to_string(VSTGUI::getMouseButtons()));
        return VSTGUI::kMouseHandled;
    }
};

class TestEditor : public AEffGUIEditor {
public:
    explicit TestEditor(AudioEffect* effect) : AEffGUIEditor(effect) {
        resizeHelper.enabled = VSTGUI::CFrame::isZoomSupported();
        resizeHelper.setOriginalWidthHeight(2002, 1362);
        rect = {0, 0, short(resizeHelper.getScaledHeight()), short(resizeHelper.getScaledWidth())};
    }
    bool open(void* parent, void* controller) override {
        AEffGUIEditor::open(parent, controller);
        frame = new CountingFrame({0, 0, 2002, 1362}, parent, this, controller);
        frame->addView(new PressLog({10, 10, 110, 60}));
        frame->initLayerZPositions();
        return true;
    }
    void close() override {
        if (frame)
            frame->forget();
        frame = nullptr;
        AEffGUIEditor::close();
    }
    void fill(EditorTestState& state) const {
        state.open = frame != nullptr;
        state.idles = frame ? static_cast<CountingFrame*>(frame)->idles : 0;
        void* native = frame ? frame->getNativeView() : nullptr;
        auto* scroll = native ? static_cast<platform::view::View*>(native)->enclosingScrollView() : nullptr;
        state.nativeView = native;
        state.magnification = scroll ? scroll->magnification() : 0.0;
        state.rectWidth = rect.right - rect.left;
        state.rectHeight = rect.bottom - rect.top;
    }
};

class alignas(32) EditorEngine : public AudioEffectX {
public:
    explicit EditorEngine(audioMasterCallback callback) : AudioEffectX(callback, 1, 1) {
        setNumInputs(2);
        setNumOutputs(2);
        setUniqueID(int(AAX_FourCC("TQPE")));
        new TestEditor(this);  // the editor base makes itself this effect's editor
    }
    void processReplacing(float** in, float** out, int frames) override {
        for (int c = 0; c < 2; ++c)
            std::memcpy(out[c], in[c], sizeof(float) * size_t(frames));
        processedFrames += frames;
        if (frames > 0)
            lastSample = out[0][frames - 1];
    }
};

TestEditor* editorOf(AAX_IEffectParameters* instance) {
    auto* adapter = dynamic_cast<TQAAXWrapperParameters*>(instance);
    AudioEffect* engine = adapter ? adapter->engine() : nullptr;
    return engine ? dynamic_cast<TestEditor*>(engine->getEditor()) : nullptr;
}

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback callback) { return new EditorEngine(callback); }

void destroyEffectInstance(AudioEffect* effect) { delete effect; }

extern "C" {

bool editorTestState(AAX_IEffectParameters* instance, EditorTestState* state) {
    TestEditor* editor = editorOf(instance);
    if (!editor || !state)
        return false;
    editor->fill(*state);
    return true;
}

bool editorTestZoom(AAX_IEffectParameters* instance, float relative, bool force) {
    TestEditor* editor = editorOf(instance);
    if (!editor)
        return false;
    editor->setScaleFactor(relative, force);
    return true;
}

int editorTestBundleResources(char* out, int capacity) {
    const char* folder = VSTGUI::gBundleRef ? VSTGUI::gBundleRef->resourcesFolder().c_str() : "";
    const int length = int(std::strlen(folder));
    if (out && capacity > length)
        std::memcpy(out, folder, size_t(length) + 1);
    return length;
}
}
