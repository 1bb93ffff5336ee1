/*
 * Declares a small hierarchy in which a shared base keeps the number of virtual devices and the
 * output and input containers override its operations with stubs. The count starts at 0, changes
 * through setNumVirtualDevice and sets how many indices the derived destructors pass to close.
 * Queries report no devices, and name lookups leave the caller's buffer as it was.
 */
#pragma once
// MIDI device layer of the plug-in base. Present in the class design, empty in this build: no real
// device exists, nothing is opened or sent.
#include <string>

class TQChunk;

class TQDeviceContainerBase {
public:
    // Virtual, so deleting through a base pointer still runs the derived destructor and its close
    // loop.
    virtual ~TQDeviceContainerBase() = default;
};

class TQDeviceContainer : public TQDeviceContainerBase {
public:
    ~TQDeviceContainer() override = default;
    virtual unsigned int getNumVirtualDevices() const { return numVirtualDevices; }
    virtual unsigned int getNumRealDevices() const { return 0; }
    virtual void getRealDeviceName(unsigned int /*index*/, char* /*name*/) {}
    // Takes nothing from the chunk and still reports success, which matches write adding nothing.
    virtual bool read(TQChunk& /*chunk*/, bool /*skip*/) { return true; }
    virtual void write(TQChunk& /*chunk*/) {}
    // Only stores the count: going from 4 to 2 closes nothing, and destruction then visits indices
    // 0 and 1 only.
    virtual void setNumVirtualDevice(unsigned int count) { numVirtualDevices = count; }
    virtual void close(unsigned int /*index*/) {}
    virtual int restoreByRegistry() { return 0; }
    virtual void saveToRegistry() {}

protected:
    std::string deviceNames[16];
    unsigned int numVirtualDevices = 0;
};

class TQMidiOutDeviceContainer : public TQDeviceContainer {
public:
    ~TQMidiOutDeviceContainer() override;
    unsigned int getNumRealDevices() const override { return 0; }
    void getRealDeviceName(unsigned int, char*) override {}
    void close(unsigned int) override {}
    int restoreByRegistry() override { return 0; }
    void saveToRegistry() override {}
    int open(unsigned int) { return 0; }
    int isVirtualOpen(unsigned int) { return 0; }
    int send(char* /*data*/, unsigned int /*size*/) { return 0; }
    void sendMidiClock() {}
};

class TQMidiInDeviceContainer : public TQDeviceContainer {
public:
    ~TQMidiInDeviceContainer() override;
    unsigned int getNumRealDevices() const override { return 0; }
    void getRealDeviceName(unsigned int, char*) override {}
    void close(unsigned int) override {}
    int restoreByRegistry() override { return 0; }
    void saveToRegistry() override {}
    int open(unsigned int) { return 0; }
    int isVirtualOpen(unsigned int) { return 0; }
};

unsigned int getNumMidiInDevices();
unsigned int getNumMidiOutDevices();
// Writes nothing to name, so a caller that prints it must fill it first.
void getMidiInDeviceName(unsigned int index, char* name);
void getMidiOutDeviceName(unsigned int index, char* name);
