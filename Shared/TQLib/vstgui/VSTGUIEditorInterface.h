#pragma once
#include <string>

namespace VSTGUI {

class CFrame;

// What the frame reaches of the editor: idle work, knob mode, begin and end of an edit.
class VSTGUIEditorInterface {
public:
    virtual void doIdleStuff() {}
    virtual long getKnobMode() const { return 0; }
    virtual void beginEdit(long) {}
    virtual void endEdit(long) {}
    // A text description of the frame's view tree (one line per view), for tools that examine it;
    // empty by default.
    virtual std::string describeViews() const { return {}; }
    virtual ~VSTGUIEditorInterface() = default;

    CFrame* getFrame() const { return frame; }

protected:
    CFrame* frame = nullptr;
};

}  // namespace VSTGUI
