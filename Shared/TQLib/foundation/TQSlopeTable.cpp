/*
 * Builds one shared table of curves by adding a sine bend to a straight line and limiting the
 * result to 0 to 1. The getter does not build anything: it returns null before initSlopeTable and
 * after deInitSlopeTable, which also invalidates pointers handed out earlier.
 */
#include "foundation/TQSlopeTable.h"

#include <cmath>

#include "foundation/TQLibStartup.h"

namespace {
float** slopeTable = nullptr;
}

// Keeps the start-up unit (which builds the table) in every program that reads it.
static TQSlopeTableInit* const s_keepStartup = &doTheSlopeInit;

void initSlopeTable() {
    if (slopeTable)
        return;
    float** table = new float*[128];
    for (int j = 0; j < 128; ++j) {
        table[j] = new float[129];
        for (int k = 0; k < 128; ++k)
            table[j][k] = (float)k / 128.0f;
        // The later passes stop at k = 127, so this last entry stays 127/128 in every curve.
        table[j][128] = 0.9921875f;
    }
    float s = 0.707f;
    for (int j = 0; j < 64; ++j) {
        s = s + 0.011046875f;
        const float p = s * 0.7071f + 0.5f;
        for (int k = 0; k < 128; ++k) {
            const float x = (float)k * 0.0078125f;
            float t;
            if (x > p)
                t = s * std::sin((p - x) * 1.5707964f * (1.0f / (0.5f - s * 0.7071f)) - 1.5707964f);
            else
                t = s * std::sin((float)k * -0.012271847f * (1.0f / p));
            float v = (float)k / 128.0f + t;
            if (std::isnan(v))
                v = 0.0f;
            table[j][k] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        }
    }
    // The upper half mirrors the finished lower half: curve 64 is one minus curve 63, and curve
    // 127 is one minus curve 0.
    for (int j = 64; j < 128; ++j)
        for (int k = 0; k < 128; ++k)
            table[j][k] = 1.0f - table[127 - j][k];
    slopeTable = table;
}

void deInitSlopeTable() {
    if (!slopeTable)
        return;
    for (int j = 0; j < 128; ++j)
        delete[] slopeTable[j];
    delete[] slopeTable;
    slopeTable = nullptr;
}

float** getStandartSlopeTable() {
    (void)s_keepStartup;
    return slopeTable;
}

TQSlopeTableInit::~TQSlopeTableInit() { deInitSlopeTable(); }
