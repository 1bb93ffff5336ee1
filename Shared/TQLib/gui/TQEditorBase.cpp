#include "gui/TQEditorBase.h"

#include "plugin/TQPluginBase.h"

TQSystemInfo* TQEditorBase::getSystemInfo() {
    auto* plugin = dynamic_cast<TQPluginBase*>(getEffect());
    return plugin ? plugin->getSysInfo() : nullptr;
}
