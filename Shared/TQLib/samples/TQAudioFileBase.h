#pragma once
// Common base of the audio-file readers and writers (WAV, AIFF/AIFC, system decoder).
//
// A reader opens a file, takes its layout from the platform layer's description into the fields
// below and returns its frame count; getData then converts the whole sample data into two float
// channels: 16-, 24- and 32-bit integers in [-1, 1), 8-bit data in [-0.5, 0.5) (scale 1/256),
// floats as stored. A writer starts a 16-bit stereo file and receives float audio through setData.
//
// Format codes (formatCode): 1 to 7 mono, 8 to 14 stereo; in each group 8-bit, 16-bit, 24-bit,
// 32-bit integer, 32-bit float, 64-bit integer, 64-bit float. 0 = none.
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/audiofile/AudioFile.h"
#include "Platform/files/AtomicFile.h"

namespace platform::audiofile {
class Reader;
class Writer;
}  // namespace platform::audiofile

class TQAudioFileBase {
public:
    TQAudioFileBase() = default;
    virtual ~TQAudioFileBase();
    TQAudioFileBase(const TQAudioFileBase&) = delete;
    TQAudioFileBase& operator=(const TQAudioFileBase&) = delete;

    // Opens and parses a file for reading; the frame count, 0 on failure. info is not used;
    // sampleRate is used by the decoder only.
    virtual int openFile(const char* path, std::string* info, float sampleRate) = 0;
    // Creates the file for writing and starts its header.
    virtual bool writeFile(const char* path, unsigned frames, unsigned sampleRate, unsigned formatCode) = 0;
    // Sets the header for that frame count.
    virtual bool writeHeader(unsigned frames, unsigned sampleRate, unsigned formatCode) = 0;
    // Converts the whole sample data into out[0] (left) and out[1] (right), each at least the
    // frame count openFile returned; mono files fill both. True when the whole data was read.
    virtual bool getData(float** out);
    // As close(), but the fields are cleared only when a file was open.
    virtual void closeFile();

    // Opens the path through the platform layer: for writing (a WAV or AIFF writer by fileType,
    // under a temporary name until closed) or for reading. Whether a file was obtained.
    bool open(const char* path, bool write);
    // Closes the file (a file being written is finished and put in place), then clears
    // bitsPerSample, the handle, dataOffset and numFrames.
    void close();
    bool isMono() const { return formatCode >= 1 && formatCode <= 7; }

    // Appends frames stereo frames from channels[0] and channels[1] as 16-bit samples (clipped to
    // +-32767), in pieces of 256 frames; closeAfter finishes the file after the last piece.
    // False for a closed object or missing inputs (nothing written), or a failed write (the file
    // is dropped and the object cleared).
    bool setData(float** channels, unsigned frames, bool closeAfter);

    // Block converters: convert the whole frames in `bytes` bytes of buffer, in the byte order
    // bigEndian names, to out[0][position] and out[1][position] onward; position advances by the
    // frames converted.
    bool readMono8Bit(char* buffer, float** out, int& position, int bytes);
    bool readMono16Bit(char* buffer, float** out, int& position, int bytes);
    bool readMono24Bit(char* buffer, float** out, int& position, int bytes);
    bool readMono32Bit(char* buffer, float** out, int& position, int bytes);
    bool readMono32BitFloat(char* buffer, float** out, int& position, int bytes);
    bool readMono64BitFloat(char* buffer, float** out, int& position, int bytes);
    bool readStereo8Bit(char* buffer, float** out, int& position, int bytes);
    bool readStereo16Bit(char* buffer, float** out, int& position, int bytes);
    bool readStereo24Bit(char* buffer, float** out, int& position, int bytes);
    bool readStereo32Bit(char* buffer, float** out, int& position, int bytes);
    bool readStereo32BitFloat(char* buffer, float** out, int& position, int bytes);
    bool readStereo64BitFloat(char* buffer, float** out, int& position, int bytes);

    // Byte writers in the object's byte order (low byte first unless bigEndian).
    void put8Bit(unsigned char* dst, unsigned char v);
    void put16Bit(unsigned char* dst, unsigned short v);
    void put32Bit(unsigned char* dst, int v);
    // Copies the tag's characters without the terminating zero.
    void putTag(char* dst, const char* tag);

    std::unique_ptr<platform::audiofile::File> fileHandle;  // the open file, owned
    uint32_t dataOffset = 0;                                // not used: the layer starts reads at the first frame
    uint32_t numFrames = 0;                                 // sample frames in the file
    uint32_t dataSize = 0;                                  // bytes of sample data that getData reads (below 2^31)
    uint32_t sampleRate = 0;                                // Hz
    uint32_t numChannels = 0;                               // as stored
    int32_t formatCode = 0;                                 // 0 = none
    uint32_t bitsPerSample = 0;                             // as stored
    int32_t fileType = 0;                                   // 0 none (base, decoder), 1 WAV, 2 AIFF
    int32_t bigEndian = 0;                                  // samples in the file are big-endian
    bool isWriting = false;                                 // the handle is a writer
    // What a write to a device or pipe does: refused unless the caller (a command-line tool) asks
    // for it to be written in place.
    platform::files::NotRegularTarget notRegular = platform::files::NotRegularTarget::refuse;
    // Why the last write failed (the file could not be created, started, written or put in place),
    // as the platform's writer tells it; empty until a write fails, cleared by the next open.
    std::string writeError;

protected:
    platform::audiofile::Reader* reader() const;
    platform::audiofile::Writer* writer() const;

    // Takes channels, rate, bits, format code, data size and frame count from a description.
    // False (nothing taken) for more than 2 channels, an encoding without a format code or 2^31
    // data bytes or more.
    bool takeLayout(const platform::audiofile::Description& description);
    // Drops the file (a file being written is removed) and clears the fields as close() does.
    void dropFile();

    // 8-bit samples stored unsigned (centred on 128): re-centred before conversion.
    bool unsignedSamples = false;

private:
    bool closeHandle();
    bool convertBlock(char* buffer, float** out, int& position, int bytes);
};
