#include "presetbrowser/TQPresetDescriptionScreen.h"

TQPresetDescriptionScreen::TQPresetDescriptionScreen(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag,
                                                     TQFrame* frame, TQPresetBrowserView* panel,
                                                     TQPresetStorage* storage)
    : TQViewContainer(size, listener, tag, frame), panel(panel), storage(storage) {}

void TQPresetDescriptionScreen::valueChanged(VSTGUI::CControl* /*control*/) {}

void TQPresetDescriptionScreen::doSetup() {}

void TQPresetDescriptionScreen::setCurrentPresetID(TQPresetDescription* /*description*/) {}

void TQPresetDescriptionScreen::updateMenuEntries() {}
