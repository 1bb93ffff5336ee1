/*
 * Closes each virtual device when a container is destroyed, and answers device queries with zero
 * and no name.
 */
#include "plugin/TQMidiDevices.h"

TQMidiOutDeviceContainer::~TQMidiOutDeviceContainer() {
    // During destruction close binds to this class's version, never a subclass's.
    for (unsigned int i = 0; i < numVirtualDevices; ++i)
        close(i);
}

TQMidiInDeviceContainer::~TQMidiInDeviceContainer() {
    for (unsigned int i = 0; i < numVirtualDevices; ++i)
        close(i);
}

unsigned int getNumMidiInDevices() { return 0; }

unsigned int getNumMidiOutDevices() { return 0; }

void getMidiInDeviceName(unsigned int, char*) {}

void getMidiOutDeviceName(unsigned int, char*) {}
