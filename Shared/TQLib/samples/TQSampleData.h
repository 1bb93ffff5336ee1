#pragma once
// One sample as 16-bit signed integers, one array per channel (right is null for a mono sample),
// with its frame count, the rate of its file, a loop, the path of its file and a display name.
// It fills itself from an audio file, from two 16-bit buffers or from a chunk record, writes itself
// into a record (with or without the audio) or as a WAV file, and offers the small edits of a
// sample editor.
//
// Each channel array holds at least frames + 1 samples: the one after the last frame (the guard)
// repeats the sample at which playback continues, so a reader may read one frame past the end.
//
// Hand-over with the audio side: whoever replaces or edits the arrays sets `loading`, waits until
// `inUse` is clear (1 ms steps, at most 2 seconds; then the operation gives up and changes nothing),
// works, and clears `loading`. The audio side reads the arrays only inside a ReadGuard.
//
// Record (32-bit cells): magic 0xE6D0324A, version 1, frames, store-audio flag, loop start, loop end,
// loop flag; nothing more for 0 frames. With audio: rate (float), channels (1 or 2), per channel
// ceil(frames / 2) cells of two samples (sample 2k in the low half; for an odd count the high half
// of the last cell is the guard), then the name string. Without audio: the path string. Older
// records have neither magic nor version, and no rate cell.
#include <atomic>
#include <cstdint>
#include <string>

#include "Platform/files/AtomicFile.h"
#include "foundation/TQChunkableClass.h"

class TQSampleData : public TQChunkableClass {
public:
    static constexpr int kReadFileMissing = 0;  // a record's file could not be loaded (path kept)
    static constexpr int kReadOk = 1;
    static constexpr int kReadTruncated = 3;  // a damaged record: refused, the object unchanged
    static constexpr uint32_t kMagic = 0xE6D0324Au;
    static constexpr int kVersion = 1;
    // Polls of 1 ms a replacement waits for the audio side before it gives up.
    static constexpr int kWaitPolls = 2000;

    TQSampleData() { kind = kTQOwnerKindSampleData; }
    ~TQSampleData() override;
    TQSampleData(const TQSampleData&) = delete;
    TQSampleData& operator=(const TQSampleData&) = delete;

    // The record above. 1 on success; 0 when a record without audio names a file that cannot be
    // loaded (the path field then holds the record's path, and a write gives the record back) or when the audio side does not let go
    // (the record's cells are consumed, the object unchanged); 3 for a damaged record (counts
    // beyond the cells that remain, a negative frame count), the object unchanged. With skip the
    // cells are consumed and dropped.
    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override;

    // Replaces the data with an audio file (read through the audio-file factory; values x 32767).
    // False, nothing changed, for a file that cannot be read or holds no frames. progress and user
    // are accepted and not used.
    virtual bool load(const char* path, void (*progress)(float, void*) = nullptr, void* user = nullptr);
    // Writes the left channel as "<folder>/<name>.wav", 16-bit stereo at 44100 Hz with both channels
    // carrying it. Separators and leading dots are dropped from the name. Whether it was written; a
    // sample with audio that could not be written puts "cannot write '<file>': <reason>" in *error.
    virtual bool save(const char* folder,
                      platform::files::NotRegularTarget others = platform::files::NotRegularTarget::refuse,
                      std::string* error = nullptr);
    // Frees the data; path and name become "empty". Loop points, rate and frames as float stay.
    // False (nothing changed) when the audio side does not let go.
    virtual bool clear();
    // Replaces the data with copies of two 16-bit buffers (right may be null for mono); path and
    // name are kept, the change callback runs while loading is still set. False (nothing changed)
    // for a negative count or a null left buffer, or when the audio side does not let go.
    virtual bool load(const short* left, const short* right, int frames, float rate);

    // Largest absolute sample over the channels present (up to 32768); 0 without frames.
    float getMax() const;
    // Scales every frame so the peak becomes target x 32439.33; the guard is not touched. A silent
    // sample is left alone.
    void normalize(float target);
    // Multiplies frames + 1 samples (the guard included) of each channel by gain.
    void mult(float gain);

    // Loop points on rising zero crossings of the left channel; -1 as a position means the current
    // loop start (or end).
    void setLoop(int start, int end);
    void nextZero(bool loopStart, int from);
    void prevZero(bool loopStart, int from);
    void findFirstZeroCross();

    // Remove n frames at the end (0 < n < frames; the arrays stay, the guard is set again) or at the
    // start (0 < n < frames; copied through the buffer load).
    void cutEnd(int n);
    void cutStart(int n);
    // Fades the last size samples before the loop end into the material before the loop start. A
    // size that does not fit the loop shows a message and changes nothing.
    void xfade(int size);
    void autoAdjust(int&, int&) {}

    // The audio side's access to the arrays: sets in use, then tests loading. When the sample is
    // being replaced it lets go at once and available() is false; otherwise the arrays, frames and
    // rate may be read until the guard ends. Never waits, locks or allocates. One reader at a time.
    class ReadGuard {
    public:
        explicit ReadGuard(TQSampleData& sample);
        ~ReadGuard();
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;
        bool available() const { return held; }
        explicit operator bool() const { return held; }

    private:
        TQSampleData& data;
        bool held = false;
    };

    std::string path = "empty";
    std::string name = "empty";
    void (*changeCallback)(TQSampleData*, void*) = nullptr;
    void* callbackUser = nullptr;
    int16_t* left = nullptr;
    int16_t* right = nullptr;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t frames = 0;
    int32_t firstZeroCross = 0;
    float framesFloat = 0.0f;
    float sampleRate = 44100.0f;
    std::atomic<bool> loading{false};
    std::atomic<bool> inUse{false};
    // The frame a player is at, for views to show; -1 when nothing plays it.
    std::atomic<float> position{-1.0f};
    bool storeAudio = false;
    bool writeEmpty = false;
    bool loopOn = false;
    bool dataChanged = false;

private:
    // Sets loading and waits for the audio side; false (loading cleared again) when it does not let
    // go within kWaitPolls polls.
    bool beginReplace();
    void endReplace() { loading.store(false); }
    // 0 <= loop start <= loop end <= frames.
    void limitLoop();
    bool hasRight() const { return right != nullptr && right != left; }

    // The frame count of a record whose file could not be loaded, so that writing the object gives
    // that record back instead of an empty one; 0 otherwise.
    int32_t missingFrames = 0;
};
