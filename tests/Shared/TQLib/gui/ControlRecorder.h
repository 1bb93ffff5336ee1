#pragma once
// A listener for the button and knob tests that writes, in order, every undo step the plug-in's
// undo manager took, every edit bracket and every value change ("value 0.5") into one log.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/TQUndoManager.h"
#include "vstgui/CControl.h"
#include "vstgui/CControlListener.h"

namespace guitest {

class ControlRecorder : public VSTGUI::CControlListener {
public:
    explicit ControlRecorder(TQUndoManager* undo = nullptr) : undo(undo), undoCount(undo ? undo->getCount() : 0) {}

    void valueChanged(VSTGUI::CControl* control) override {
        char text[64];
        if (touch)
            std::snprintf(text, sizeof text, "value %g touch %g", double(control->getValue()), double(*touch));
        else
            std::snprintf(text, sizeof text, "value %g", double(control->getValue()));
        add(text);
    }
    void controlBeginEdit(VSTGUI::CControl*) override { add("begin"); }
    void controlEndEdit(VSTGUI::CControl*) override { add("end"); }

    // The log so far (with an undo step taken since the last entry), emptied.
    std::vector<std::string> take() {
        checkUndo();
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    // A cell logged beside every value change ("value 0.5 touch 1").
    const float* touch = nullptr;
    std::vector<std::string> log;

private:
    void checkUndo() {
        if (!undo)
            return;
        for (; undoCount < undo->getCount(); ++undoCount)
            log.push_back("undo");
    }
    void add(const std::string& line) {
        checkUndo();
        log.push_back(line);
    }

    TQUndoManager* undo;
    std::size_t undoCount;
};

}  // namespace guitest
