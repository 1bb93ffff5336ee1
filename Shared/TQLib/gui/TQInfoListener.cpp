/*
 * Registers the listener on construction and removes it on destruction, given a manager.
 */
#include "gui/TQInfoListener.h"

TQInfoListener::TQInfoListener(TQInformManager* m, long arg) : manager(m) {
    if (manager)
        manager->addInfoListener(this, arg);
}

TQInfoListener::~TQInfoListener() {
    if (manager)
        manager->removeInfoListener(this);
}
