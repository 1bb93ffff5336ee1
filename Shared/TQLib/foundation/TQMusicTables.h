#pragma once
// Scales, MIDI controller names and the per-note filter coefficients of a state-variable filter.

constexpr int kTQNumScales = 34;

const char* getScaleName(int scale);
const int* getScaleRow(int scale);  // the 13 offsets of a scale
const int* getOctPosition(int scale);
int getNoteOffset(int step, int scale);
unsigned getScaledNote(unsigned note, int scale);

// Position of the octave marker (the first 12 from element 4 on) in a scale row.
int findScaleOctavePosition(const int* row);

const char* getCCName(unsigned controller);
const char* getCCNameVirtual(int controller);
bool isCCBipolar(unsigned controller);

const float* getSVF88200();

// The twelve note names "C" to "B", the black keys as the letter below followed by "#".
extern const char s_NoteNames[12][3];
float getFreqForPitch(unsigned pitch, double sampleRate);

class TQScaleBase {
public:
    TQScaleBase(unsigned value1, unsigned value2, unsigned value3, unsigned value4, unsigned value5, unsigned value6,
                unsigned value7, unsigned value8, unsigned value9, unsigned value10, unsigned value11,
                unsigned value12);

    unsigned values[12];
};
