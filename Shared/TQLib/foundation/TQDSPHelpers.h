#pragma once
// Stateless helpers: bounded random integer, next power of two, array dump as initialiser text,
// linear-interpolation rate converter, hard clipper, polynomial shaper, step counters and a
// tempo estimate from a loop length.
#include <string>

enum TQDataPrintTypes { kPrintFloat = 0, kPrintInt32 = 1, kPrintFloatAsInt = 2, kPrintUInt8 = 3 };

int getRandomNumber(int low, int high);
int nextPow2(int n);

// Unsupported types (and null data or a count below 1) append nothing and give false.
bool writeData(std::string& out, void* data, TQDataPrintTypes type, int count);
bool writeData(std::string& out, void** rows, TQDataPrintTypes type, int rowCount, int rowLength, bool braces);

unsigned getconvertsize(float sourceRate, float targetRate, int length);
// `output` must hold getconvertsize(sourceRate, targetRate, length) samples.
bool samplerateconverter(float sourceRate, float targetRate, float* input, float* output, int length);

void clipBuffer(float* buffer, unsigned count);  // -0.999..0.999; NaN becomes 0
float processShaped(float x);

// Count the consecutive steps equal to 8 (pelGlide2: 8 or 7) from `start`, while the position is
// below `limit` and inside the `length` entries of `steps`.
float pelGlide(float limit, float start, const float* steps, unsigned length);
float pelGlide2(float limit, float start, const float* steps, unsigned length);

double calculateTempo(unsigned length, double reference, unsigned* beatsOut);
