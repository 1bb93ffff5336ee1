#pragma once
// A sound file a preset refers to: its path and its length in frames. Saved as the path string and
// the length; reading a chunk tries to load the named file.
#include <cstdint>
#include <string>

#include "foundation/TQChunkableClass.h"

class TQSampleData : public TQChunkableClass {
public:
    static constexpr int kReadFileMissing = 0;
    static constexpr int kReadOk = 1;
    static constexpr int kReadTruncated = 3;

    TQSampleData() { kind = kTQOwnerKindSampleData; }

    // Path string, then the length cell. 3 when the cells are missing; 0 when the file named (other
    // than "empty") could not be loaded, the path is kept then; 1 otherwise.
    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override;
    void reset(float) override;

    // Loads a sound file: a RIFF/WAVE file whose data chunk gives the length. True on success.
    bool load(const char* path, void (*progress)(void*, float) = nullptr, void* user = nullptr);

    std::string path = "empty";
    int32_t frames = 0;
};
