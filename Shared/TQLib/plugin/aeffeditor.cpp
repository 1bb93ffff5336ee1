/*
 * Supplies an editor base that shows nothing: it turns down the rectangle request, ignores drawing
 * and idling, and answers false or 0 to input. The parent pointer doubles as the open state, which
 * open sets, close clears and isOpen tests.
 */
#include "plugin/aeffeditor.h"

AEffEditor::AEffEditor(AudioEffect* effect) : effect(effect), systemWindow(nullptr), windowController(nullptr) {}

AEffEditor::~AEffEditor() = default;

AudioEffect* AEffEditor::getEffect() { return effect; }

bool AEffEditor::getRect(ERect** rect) {
    if (rect != nullptr)
        *rect = nullptr;
    return false;
}

bool AEffEditor::open(void* parent, void* second) {
    // Both pointers are kept although the result is false, so isOpen is true afterwards unless
    // parent is null.
    systemWindow = parent;
    windowController = second;
    return false;  // nothing of its own to show
}

void AEffEditor::close() { systemWindow = nullptr; }

bool AEffEditor::isOpen() { return systemWindow != nullptr; }

void AEffEditor::idle() {}

void AEffEditor::draw(ERect* /*rect*/) {}

int AEffEditor::mouse(int /*x*/, int /*y*/) { return 0; }

int AEffEditor::key(int /*keyCode*/) { return 0; }

bool AEffEditor::onKeyDown(VstKeyCode& /*keyCode*/) { return false; }

bool AEffEditor::onKeyUp(VstKeyCode& /*keyCode*/) { return false; }

bool AEffEditor::onWheel(float /*distance*/) { return false; }

bool AEffEditor::setKnobMode(int /*mode*/) { return false; }
