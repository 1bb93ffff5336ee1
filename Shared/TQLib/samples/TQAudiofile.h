#pragma once
// The older, stand-alone WAV and AIFF reader and writer. It reads 16- and 24-bit PCM, mono or
// stereo, into two float arrays and writes 16-bit stereo files. One object serves one file at a
// time; every read and write passes through one 4096-byte block buffer, in blocks of 1024 bytes
// (972 when reading 24-bit data, so that a block holds whole frames).
//
// Files are reached through the platform's audio-file layer: a reader hands out the stored bytes of
// the data section, which the eight converters below turn into floats; a writer receives 16-bit
// frames under a temporary name and is committed into place by close() after a successful write.
//
// Result codes of openafread and the header readers:
//   1 header read, file open for reading
//   0 read error, a damaged container (no "data" chunk, a cut header), an AIFC file, or an AIFF
//     file of other than one or two channels
//   2 recognised container whose content is not supported (encoding, bit depth, channel count,
//     sample rate, size), or a file that is neither "RIFF....WAVE" nor "FORM....AIFF"/"AIFC"
//   3 no path, a path shorter than 2 characters, or the file cannot be opened
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/files/AtomicFile.h"

namespace platform::audiofile {
class File;
class Reader;
class Writer;
}  // namespace platform::audiofile

class TQAudiofile {
public:
    static constexpr int kBlockBufferBytes = 4096;
    static constexpr int kBlockBytes = 1024;
    static constexpr int kBlock24Bytes = 972;  // 324 mono or 162 stereo 24-bit frames

    // Closed state with the given sample rate.
    explicit TQAudiofile(int sampleRate = 44100);
    ~TQAudiofile();
    TQAudiofile(const TQAudiofile&) = delete;
    TQAudiofile& operator=(const TQAudiofile&) = delete;

    // Closes an open file, then opens path for reading (codes above). On any result but 1 the
    // object is left closed.
    int openafread(const char* path);
    // Closes an open file, then creates the file to be written at path: AIFF when the path's last
    // character is a lower-case 'f', WAV otherwise. 1, or 0 when it cannot be created (nothing is
    // left behind then). Channels, bits and sample rate are not touched. A device or pipe at path
    // is refused (errno ENOTSUP) unless others says to write it in place.
    int openafwrite(const char* path,
                    platform::files::NotRegularTarget others = platform::files::NotRegularTarget::refuse);
    // Closes the file and restores the closed state (sample rate 44100 included). A file being
    // written is committed into place when a write succeeded and none failed, and removed
    // otherwise. 1, or 0 when committing the written file failed.
    int close();

    // Reads the whole data section into left and right (frames floats each, cleared first); mono
    // files fill both. 1 on success; 0 when not open for reading, for an empty data section or when
    // a read falls short (the arrays then hold the blocks converted before it).
    int readfloat(float* left, float* right);
    // Reads the next `frames` frames into left and right from their first element; no clearing, no
    // progress. Successive calls continue through the data. Results as above.
    int readfloat(float* left, float* right, int frames);
    // The whole data as 16-bit values (float x 32767, truncated toward zero). The read's success.
    bool readshort(short* left, short* right);
    // Writes a complete 16-bit stereo file: the header of the format, then the frames (each value
    // x 32767, truncated toward zero and clipped to -32767..32767; NaN counts as 1). 3 when not
    // open for writing, 0 when a write fails or for no frames, 1 on success.
    int writefloat(const float* left, const float* right, int frames);
    // Sets up the writer's header for a 16-bit stereo file of `frames` frames: WAV at the object's
    // rate, AIFF at 44100 Hz whatever the rate. The sizes written are those of the frames actually
    // written, filled in when the file is committed. 1, or 0.
    int writewavheader(int frames);
    int writeaifheader(int frames);

    // Take the layout of the file just opened by openafread (codes above).
    int readwavheader();
    int readaifheader();
    // The read index from format, channels and bits (see the converters); nothing changes for
    // format 2 or other channel counts.
    void setreadfunction();
    void setwaveformat() { format = 0; }
    void setaiffformat() { format = 1; }
    void sethostformat() { format = 1; }

    int getnumsamples() const { return frames; }
    int getsrate() const { return sampleRate; }
    int getnumchan() const { return channels; }
    int getformat() const { return format; }  // 0 WAV, 1 AIFF, 2 none
    int getbitrate() const { return bits; }   // the bit depth
    int getreadindex() const { return readIndex; }
    int getblocksize() const { return blockSize; }
    int getmode() const { return mode; }  // 0 closed, 1 reading, 2 writing
    // Why the last write failed (the file could not be created, started, written or put in place),
    // as the platform's writer tells it; empty until a write fails, cleared by openafwrite.
    const std::string& getwriteerror() const { return writeError; }

    // The value with its four bytes in reverse order.
    static int swap4bytes(int value);

    // Raw block operations on the open file, each true on success. The reads take the data
    // section's bytes as stored, from the current position; a read that falls short is false.
    bool rawread(void* buffer, int bytes);
    bool rawreadreal(void* buffer, int bytes);
    // As rawread, for a multiple of 4 bytes (else false and nothing read); then the bytes of every
    // 32-bit word of the buffer are reversed.
    bool rawreadswapped(void* buffer, int bytes);
    bool rawreadunswapped(void* buffer, int bytes);
    // The writes append sample data after the header set-up (writewavheader/writeaifheader), in
    // whole 16-bit stereo frames (a multiple of 4 bytes, else false and nothing written).
    // rawwrite: the bytes land in the file as they stand.
    bool rawwrite(const void* buffer, int bytes);
    // rawwriteswapped: a copy with the bytes of every 32-bit word reversed lands in the file.
    bool rawwriteswapped(const void* buffer, int bytes);
    // rawwritedata: the bytes are this machine's 16-bit samples, stored as they stand in a WAV file
    // and big-endian in an AIFF file; false for format 2.
    bool rawwritedata(const void* buffer, int bytes);

    // Converters: the whole frames in `bytes` bytes of block to left[position] and right[position]
    // onward (mono to both); position advances by the frames converted. Fewer bytes than a frame
    // convert nothing. Read index in brackets; "sw" = big-endian (AIFF).
    void read16bitmono(void* block, float* left, float* right, int& position, int bytes);      // [0]
    void read16bitmonosw(void* block, float* left, float* right, int& position, int bytes);    // [1]
    void read24bitmono(void* block, float* left, float* right, int& position, int bytes);      // [2]
    void read24bitmonosw(void* block, float* left, float* right, int& position, int bytes);    // [3]
    void read16bitstereo(void* block, float* left, float* right, int& position, int bytes);    // [4]
    void read16bitstereosw(void* block, float* left, float* right, int& position, int bytes);  // [5]
    void read24bitstereo(void* block, float* left, float* right, int& position, int bytes);    // [6]
    void read24bitstereosw(void* block, float* left, float* right, int& position, int bytes);  // [7]

    // Called by readfloat(left, right) before each block when both are set: (user, fraction read).
    void (*progress)(void* user, float fraction) = nullptr;
    void* progressUser = nullptr;

private:
    platform::audiofile::Reader* reader() const;
    platform::audiofile::Writer* writer() const;
    void closedState();
    // Takes the layout of a description checked by a header reader; 2 when its size does not fit.
    int takeLayout(int formatCode);
    // Copies up to `bytes` bytes of the data section to dst; the bytes copied.
    int readBytes(unsigned char* dst, int bytes);
    // Reads `bytes` bytes block by block and converts them; 1, or 0 when a read falls short or there
    // is nothing to read.
    int readBlocks(float* left, float* right, int64_t bytes, bool report);
    void convert(float* left, float* right, int& position, int bytes);
    // The writer, switched to the container first when it was created for the other one.
    platform::audiofile::Writer* writerFor(bool aiff);
    bool startHeader(bool aiff, int frames);
    // Hands `frames` 16-bit stereo frames to the writer; records the outcome.
    bool writeFrames(const int16_t* samples, int frames);
    // Raw bytes as they should stand in the file, optionally word-reversed, to the writer.
    bool writeStored(const unsigned char* bytes, int count, bool reversed);

    int readIndex = 0;
    std::unique_ptr<unsigned char[]> block;
    int frames = 0;
    int blockSize = kBlockBytes;
    int sampleRate = 44100;
    int channels = 1;
    int format = 2;
    int mode = 0;
    int bits = 16;
    std::unique_ptr<platform::audiofile::File> file;

    // Reading: bytes of a frame that a raw read cut, handed out first by the next read.
    unsigned char pending[8] = {};
    int pendingBytes = 0;
    int pendingAt = 0;
    // Writing: the writer's container, what the writes did and why the last one failed.
    bool writerIsAiff = false;
    bool wrote = false;
    bool writeFailed = false;
    std::string writeError;
};
