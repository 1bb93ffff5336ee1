/*
 * Stores and restores a zone as seven cells of its own followed by the record of its sample.
 */
#include "samples/TQSampleZone.h"

#include "foundation/TQChunk.h"

int TQSampleZone::read(TQChunk& chunk, bool skip) {
    if (chunk.remainingCells() < 7)
        return TQSampleData::kReadTruncated;
    // Held in locals until the sample's record has been accepted. A result for a missing file
    // still lets the zone take its values.
    int32_t v[6];
    for (int32_t& x : v)
        x = chunk.getInt();
    const float t = chunk.getFloat();
    const int result = sample.read(chunk, skip);
    if (skip || result == TQSampleData::kReadTruncated)
        return result;
    lowKey = v[0];
    highKey = v[1];
    lowVelocity = v[2];
    highVelocity = v[3];
    rootKey = v[4];
    sixthSetting = v[5];
    tune = t;
    return result;
}

void TQSampleZone::write(TQChunk& chunk) {
    // Must keep the order in which read() assigns v[0] to v[5].
    for (int32_t x : {lowKey, highKey, lowVelocity, highVelocity, rootKey, sixthSetting})
        chunk.addInt(x);
    chunk.addFloat(tune);
    sample.write(chunk);
}
