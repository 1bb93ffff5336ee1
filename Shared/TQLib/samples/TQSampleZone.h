#pragma once
// One zone of a rompler: a sample placed on an inclusive range of keys and velocities, with the key
// at which it plays at its own pitch and a tuning. Zones live on a 32-byte boundary.
//
// Record (32-bit cells): low key, high key, low velocity, high velocity, root key, sixth setting
// (six ints), tune (float), then the sample's record.
#include <cstdint>

#include "foundation/TQAligned.h"
#include "foundation/TQChunkableClass.h"
#include "samples/TQSampleData.h"

class TQSampleZone : public TQAligned, public TQChunkableClass {
public:
    static constexpr int32_t kKind = 2;

    TQSampleZone() { kind = kKind; }
    ~TQSampleZone() override = default;
    TQSampleZone(const TQSampleZone&) = delete;
    TQSampleZone& operator=(const TQSampleZone&) = delete;

    // The record above; the sample's result (1 ok, 0 its file is missing, 3 a damaged record). The
    // zone's own values are taken only when the sample's record was not refused; with skip nothing
    // is taken.
    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override;

    // Whether the zone holds the key (and the velocity).
    bool holdsKey(int key) const { return lowKey <= key && key <= highKey; }
    bool holds(int key, int velocity) const {
        return holdsKey(key) && lowVelocity <= velocity && velocity <= highVelocity;
    }

    TQSampleData sample;
    int32_t lowKey = 0;
    int32_t highKey = 0;
    int32_t lowVelocity = 0;
    int32_t highVelocity = 127;
    int32_t rootKey = 0;
    int32_t sixthSetting = 0;  // stored with the others; nothing here uses it
    float tune = 0.0f;
    bool selected = false;
};
