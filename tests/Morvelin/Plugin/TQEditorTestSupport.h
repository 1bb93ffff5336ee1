// What the editor tests share: the product's bitmaps and the controls of an open window by tag.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/graphics/Bundle.h"
#include "Platform/view/HostView.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "TQUniClientTestHost.h"
#include "vstgui/CBitmap.h"

namespace editortest {

// Points the bitmap loader at the built bundle's resources (once per process).
inline void useProductBundle() {
    static platform::graphics::Bundle bundle(MORVELIN_RESOURCES_DIR);
    VSTGUI::gBundleRef = &bundle;
}

// The first control of class T with this tag in the open window, or null.
template <class T>
T* findControl(const TQUniClientEditor* ed, long tag) {
    for (TQControl* c : ed->tqFrame->controls)
        if (c->getTag() == tag)
            if (auto* t = dynamic_cast<T*>(c))
                return t;
    return nullptr;
}

// An engine with its editor open in a host view of the window's size; closed again at the end.
struct OpenEditor {
    platform::view::HostView host{2002, 1362};
    std::unique_ptr<TQUniClient> engine;
    TQUniClientEditor* ed = nullptr;

    OpenEditor() {
        useProductBundle();
        engine = enginetest::makeEngine();
        ed = engine->uniEditor;
        EXPECT_TRUE(ed->open(&host, nullptr));
    }
    ~OpenEditor() {
        if (ed->isOpen())
            ed->close();
    }
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;
};

// An engine that records the outermost setParameter and setParameterAutomated calls while
// recording is on.
class RecordingEngine : public TQUniClient {
public:
    RecordingEngine() : TQUniClient(enginetest::callback, 1, false) {}
    struct Call {
        char kind;  // 'A' automated, 'P' setParameter
        int id;
        float value;
    };
    void setParameter(int index, float value) override {
        if (recording && depth == 0)
            calls.push_back({'P', index, value});
        ++depth;
        TQUniClient::setParameter(index, value);
        --depth;
    }
    void setParameterAutomated(int index, float value) override {
        if (recording && depth == 0)
            calls.push_back({'A', index, value});
        ++depth;
        TQUniClient::setParameterAutomated(index, value);
        --depth;
    }
    std::vector<Call> callsTo(int id) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.id == id)
                out.push_back(c);
        return out;
    }
    std::vector<Call> calls;
    bool recording = true;
    int depth = 0;
};

}  // namespace editortest
