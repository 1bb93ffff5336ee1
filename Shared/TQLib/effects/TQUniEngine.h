#pragma once
// Base of an engine that processes stereo blocks on a context of its own, takes parameters by
// index and keeps its state in a chunk. Every operation is an empty default for a derived engine
// to fill; a change of sample rate or tempo initialises the engine again.
#include <cstddef>

#include "foundation/TQSystemInfo.h"

class TQChunk;

class TQUniEngine {
public:
    // The context is built for 4 voices, without memory, tempo or undo manager.
    TQUniEngine();
    virtual ~TQUniEngine();
    TQUniEngine(const TQUniEngine&) = delete;
    TQUniEngine& operator=(const TQUniEngine&) = delete;

    virtual void blockprocess(float* left, float* right, int frames);
    virtual void setparameter(int index, float value);
    virtual void init();
    // Both call init().
    virtual void onSRateChanged();
    virtual void onBPMChanged();
    virtual void clock();
    virtual void setParameter(int index, float value);
    // 0.0 for every index.
    virtual float getParameter(int index);
    // Texts go into caller buffers of `capacity` bytes; the base writes nothing.
    virtual void getParameterLabel(int index, char* out, std::size_t capacity);
    virtual void getParameterDisplay(int index, char* out, std::size_t capacity);
    virtual void getParameterName(int index, char* out, std::size_t capacity);
    // The base reads and writes nothing.
    virtual void load(TQChunk& chunk, int version);
    virtual void save(TQChunk& chunk, int version);

    TQSystemInfo sysInfo;
};
