#pragma once
// Shared helpers of the view framework tests.
#include <string>
#include <vector>

#include "vstgui/CControl.h"
#include "vstgui/VSTGUIEditorInterface.h"

namespace vstguitest {

// Records edit brackets and value changes, in order.
struct Recorder : VSTGUI::CControlListener, VSTGUI::VSTGUIEditorInterface {
    std::vector<std::string> log;
    void valueChanged(VSTGUI::CControl* c) override { log.push_back("valueChanged " + std::to_string(c->getValue())); }
    void controlBeginEdit(VSTGUI::CControl*) override { log.push_back("listenerBegin"); }
    void controlEndEdit(VSTGUI::CControl*) override { log.push_back("listenerEnd"); }
    void beginEdit(long index) override { log.push_back("editorBegin " + std::to_string(index)); }
    void endEdit(long index) override { log.push_back("editorEnd " + std::to_string(index)); }
    void doIdleStuff() override { log.push_back("idle"); }
};

// Lines of a log that start with one of the prefixes.
inline std::vector<std::string> only(const std::vector<std::string>& lines,
                                     std::initializer_list<const char*> prefixes) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        for (const char* p : prefixes)
            if (l.rfind(p, 0) == 0) {
                out.push_back(l);
                break;
            }
    return out;
}

}  // namespace vstguitest
