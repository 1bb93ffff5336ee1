// The product's engine behind the adapter (its own factory is linked beside this file), with a C
// function through which the host tests look at the editor and the bitmap set.
#include "AAXWrapper/TQAAXWrapperParameters.h"
#include "Plugin/editor/TQBitmapFactory.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "bundle/MorvelinEditorProbe.h"
#include "gui/TQFrame.h"
#include "vstgui/CBitmap.h"

extern "C" bool morvelinEditorProbe(AAX_IEffectParameters* instance, MorvelinEditorProbeState* state) {
    auto* adapter = dynamic_cast<TQAAXWrapperParameters*>(instance);
    auto* engine = adapter ? dynamic_cast<TQUniClient*>(adapter->engine()) : nullptr;
    if (!engine || !engine->uniEditor || !state)
        return false;
    TQUniClientEditor& editor = *engine->uniEditor;
    state->open = editor.isOpen();
    state->hasFrame = editor.tqFrame != nullptr;
    state->bitmapReferences = TQBitmapFactory::references();
    state->bitmapsLoaded = 0;
    for (int id = TQBitmapFactory::kFirstId; id < TQBitmapFactory::kFirstId + TQBitmapFactory::kCount; ++id) {
        VSTGUI::CBitmap* bitmap = TQBitmapFactory::getBmp(id);
        if (bitmap && bitmap->isLoaded())
            ++state->bitmapsLoaded;
    }
    state->backgroundShown = editor.tqFrame && editor.tqFrame->getBackground() == TQBitmapFactory::getBmp(1000) &&
                             editor.tqFrame->getBackground() != nullptr;
    return true;
}
