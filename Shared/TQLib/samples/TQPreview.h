#pragma once
// Plays an audio file for auditioning. The whole file is read into memory (TQAudiofile) and
// played straight (one file sample per output sample, overwriting the outputs) or "synced": as
// overlapping grains added to the outputs that advance faster than they play, so that the file
// fits a whole number of spans of 88200 samples (a 4-beat bar at 120 BPM and 44.1 kHz) at its
// own pitch. The choice is the setting "synced preview" (1 synced), read at construction and
// written back at destruction.
//
// One thread calls play, stop and process (or the owner keeps process from running while play or
// stop replaces the arrays). Positions are kept in double precision so that files beyond 2^24
// frames still play to their end. There is no streaming mode: stream() does nothing.
#include "samples/TQAudiofile.h"

class TQPreview {
public:
    static constexpr const char* kSyncedSetting = "synced preview";

    TQPreview();
    virtual ~TQPreview();
    TQPreview(const TQPreview&) = delete;
    TQPreview& operator=(const TQPreview&) = delete;

    // Loads the file and starts playing it: 1, or 0 (player idle) when it cannot be read.
    int play(const char* path);
    void stop();
    // speed = s, advance = 2 s + 0.0002.
    void setspeed(float s);
    // Speed and advance that fit the loaded file into whole spans, from the current speed; the
    // number of spans. Without a file nothing changes and the result is 0.
    int calcspeed();
    void process(float* outLeft, float* outRight, int n);
    void processgrain(float* outLeft, float* outRight, int n);
    void stream() {}

    TQAudiofile file;
    bool playing = false;
    bool synced = false;
    float* left = nullptr;
    float* right = nullptr;
    int frames = 0;
    float speed = 0.75f;
    float advance = 1.0f;
    double grainStart = 0.0;
    double phase = 0.0;
    float phaseStep = 1.0f;
    float countdown = 0.0f;
    float grainLength = 2662.0f;
    float scale = 1.0f;
    float crossfadeLength = 2000.0f;
    float crossfadeGain = 1.0f;

private:
    // Spans (bars) and the stretch value v for the stretch divisor d; b: the unrounded span count.
    float syncValue(float divisor, float& b) const;
    void release();
};
