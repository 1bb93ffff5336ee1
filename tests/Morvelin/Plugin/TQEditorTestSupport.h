// What the editor tests share: the product's bitmaps and the controls of an open window by tag.
#pragma once

#include "Platform/graphics/Bundle.h"
#include "Plugin/TQUniClientEditor.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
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

}  // namespace editortest
