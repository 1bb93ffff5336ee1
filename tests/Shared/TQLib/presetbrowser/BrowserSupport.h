#pragma once
// A preset browser panel over the demo preset folder, without its own children: the tests add the
// lists they need. The frame's pointer is set by the test; the plug-in records what it sends to its
// host.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "foundation/TQPresetStorage.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQSystemInfo.h"
#include "foundation/TQUndoManager.h"
#include "gui/TQFrame.h"
#include "plugin/TQPluginBase.h"
#include "presetbrowser/TQPresetBrowserView.h"
#include "presetbrowser/TQPresetResultList.h"
#include "presetbrowser/TQPrgChangeList.h"
#include "presetbrowser/TQSmartListView.h"
#include "support/TestEnv.h"
#include "tools/support/BrowserPresetFixture.h"
#include "vstgui/CDrawContext.h"

namespace browsertest {

using guitest::CPoint;
using guitest::CRect;
using guitest::Log;

struct HostCall {
    int opcode;
    int index;
    VstIntPtr value;
    void* ptr;
    float opt;
};

// Every call of the plug-in to its host, in order.
inline std::vector<HostCall>& hostCalls() {
    static std::vector<HostCall> calls;
    return calls;
}

inline VstIntPtr recordingHost(AEffect*, int opcode, int index, VstIntPtr value, void* ptr, float opt) {
    hostCalls().push_back({opcode, index, value, ptr, opt});
    return 0;
}

inline std::vector<HostCall> callsWith(int opcode) {
    std::vector<HostCall> out;
    for (const HostCall& c : hostCalls())
        if (c.opcode == opcode)
            out.push_back(c);
    return out;
}

class BrowserPlugin : public TQPluginBase {
public:
    explicit BrowserPlugin(bool withHost)
        : TQPluginBase(withHost ? recordingHost : nullptr, 1, 1, false), info(1, nullptr, nullptr, &undo) {
        undo.setPluginBase(this);
    }
    ~BrowserPlugin() override {
        if (editor) {
            if (editor->isOpen())
                editor->close();
            delete editor;
            editor = nullptr;
        }
    }
    void processReplacing(float**, float**, int) override {}
    TQSystemInfo* getSysInfo() override { return &info; }

    TQUndoManager undo;
    TQSystemInfo info;
};

// A frame whose pointer the test places.
class PointerFrame : public TQFrame {
public:
    explicit PointerFrame(VSTGUI::VSTGUIEditorInterface* editor) : TQFrame({0, 0, 800, 600}, nullptr, editor) {}
    bool getCurrentMouseLocation(CPoint& where) override {
        where = pointer;
        return true;
    }
    CPoint pointer;
};

// The demo folder, written once for the test process (tests do not change its files).
inline const std::filesystem::path& presetFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path root = tqtest::makeTempDir("presets");
        std::string error;
        EXPECT_TRUE(toolpresets::writeBrowserFixture(root, error)) << error;
        return root;
    }();
    return folder;
}

// The demo folder in a fresh storage, a panel with an undo manager on a frame, and a listener that
// records what the lists report.
struct Browser {
    explicit Browser(bool withHost = true) : plugin(withHost) {
        hostCalls().clear();
        std::string error;
        EXPECT_TRUE(setkeyvalue("presetpath0", presetFolder().c_str()));
        EXPECT_TRUE(toolpresets::loadBrowserFixture(storage, error)) << error;
        panel = new TQPresetBrowserView({0, 0, 800, 600}, &listener, 99, frame, &storage, false);
        panel->undoManager = &plugin.undo;
        frame->addView(panel);
    }
    ~Browser() { frame->forget(); }

    // The result list at (x, y), w x h, with the panel's pointer to it.
    TQPresetResultList* addResults(long x, long y, long w, long h) {
        panel->resultList = new TQPresetResultList({0, 0, w, h}, &listener, 1, frame, &storage, panel);
        panel->addControl(panel->resultList, int(x), int(y));
        return panel->resultList;
    }
    TQPrgChangeList* addPrograms(long x, long y, long w, long h) {
        panel->programList = new TQPrgChangeList({0, 0, w, h}, &listener, 6, frame, &storage, panel);
        panel->addControl(panel->programList, int(x), int(y));
        return panel->programList;
    }
    TQSmartListView* addTags(long x, long y, long w, long h) {
        panel->tagList = new TQSmartListView({0, 0, w, h}, &listener, 13, frame, &storage, panel);
        panel->addControl(panel->tagList, int(x), int(y));
        return panel->tagList;
    }

    // The record of the preset with that name.
    uint32_t record(const std::string& name) const {
        for (const TQPresetDescription& d : storage.descriptions)
            if (d.name == name)
                return uint32_t(d.index);
        ADD_FAILURE() << "no preset " << name;
        return 0;
    }
    // The tag entry of that name.
    TQTagEntry& tag(const std::string& name) {
        for (TQTagEntry& e : storage.tags)
            if (e.name == name)
                return e;
        ADD_FAILURE() << "no tag " << name;
        return storage.tags[0];
    }
    // The names of the result, in order.
    std::vector<std::string> resultNames() const {
        std::vector<std::string> out;
        for (uint32_t r : storage.result)
            out.push_back(storage.descriptions[r].name);
        return out;
    }
    std::string presetPath(const std::string& folder, const std::string& name) const {
        return TQPresetStorage::getPresetRoot() + folder + "/" + name + ".tqpe";
    }

    guitest::ManualTime time;
    TQPresetStorage storage;
    BrowserPlugin plugin;
    guitest::TestEditor* editor = new guitest::TestEditor(&plugin);  // owned by the plug-in
    PointerFrame* frame = new PointerFrame(editor);
    guitest::TagValueRecorder listener;
    TQPresetBrowserView* panel = nullptr;
};

// Mouse input straight to a control, with the left button.
template <class Control>
VSTGUI::MouseResult down(Control* c, long x, long y, long buttons = VSTGUI::kMouseLeft) {
    CPoint p{x, y};
    return c->onMouseDown(p, buttons, 0);
}
template <class Control>
VSTGUI::MouseResult moved(Control* c, long x, long y, long buttons = VSTGUI::kMouseLeft) {
    CPoint p{x, y};
    return c->onMouseMoved(p, buttons, 0);
}
template <class Control>
VSTGUI::MouseResult up(Control* c, long x, long y, long buttons = VSTGUI::kMouseLeft) {
    CPoint p{x, y};
    return c->onMouseUp(p, buttons, 0);
}

// The drawing calls of one draw of the control, and the texts among them.
inline std::vector<std::string> drawCalls(TQControl* control) {
    platform::graphics::RecordingContext recording;
    VSTGUI::CDrawContext context(nullptr, &recording, nullptr);
    control->draw(&context);
    return recording.calls();
}
inline std::vector<std::string> drawnTexts(TQControl* control) {
    std::vector<std::string> out;
    for (const std::string& line : vstguitest::only(drawCalls(control), {"drawText"})) {
        std::size_t a = line.find('"');                 // the font's name first
        a = line.find('"', line.find('"', a + 1) + 1);  // then the text
        out.push_back(line.substr(a + 1, line.find('"', a + 1) - a - 1));
    }
    return out;
}

}  // namespace browsertest
