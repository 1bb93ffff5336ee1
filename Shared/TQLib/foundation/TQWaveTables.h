#pragma once
// Single-cycle waveforms (nine rows of 1025 floats, entry 1024 repeating entry 0), their
// difference rows and the average magnitude of four of them.

enum eTableEnumeration { eSaw = 0, eSine = 1, eSquare = 2, eTri = 3 };

constexpr int kTQWaveRows = 9;
constexpr int kTQWaveLength = 1025;

const float* getSawTable();
const float* getSineTable();
const float* getSquareTable();
const float* getTriTable();
const float* getSquareAliasTable();
const float* getSawAliasTable();
const float* getSawTableRM();
const float* getSineTableRM();
const float* getSquareTableRM();
const float* getTriTableRM();
const float* getPureSquare();

const float* getSawStep();
const float* getSineStep();
const float* getSquareStep();
const float* getTriStep();
const float* getSquareAliasStep();
const float* getSawAliasStep();
const float* getSawStepRM();
const float* getSineStepRM();
const float* getSquareStepRM();
const float* getTriStepRM();
const float* getPureSquareStep();

// Row i (0..8); null for other rows.
const float* getTable(unsigned i);
const float* getTableStep(unsigned i);
const char* getTableName(unsigned i);  // "saw", "sine", "square", "tri", else "empty"
float getWaveIntegral(eTableEnumeration e);
