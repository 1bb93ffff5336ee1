#pragma once
// AIFF files and uncompressed AIFC files ("NONE", "twos", "sowt", "fl32", "fl64"): read as integer
// PCM of 8 to 32 bits or 32/64-bit float, mono or stereo; written as 16-bit stereo AIFF. Samples
// are big-endian unless the file is "sowt", which clears bigEndian.
#include "samples/TQAudioFileBase.h"

class TQAudioFileAIFF : public TQAudioFileBase {
public:
    TQAudioFileAIFF() {
        fileType = 2;
        bigEndian = 1;
    }
    ~TQAudioFileAIFF() override = default;

    // Opens the path for reading and returns readHeader(); 0 when it cannot be opened.
    int openFile(const char* path, std::string* info, float sampleRate) override;
    // Takes the layout of the open file; 0 (file closed) unless it is a "FORM....AIFF" or
    // "FORM....AIFC" file of one or two channels in a supported encoding.
    int readHeader();
    // Creates the file (under a temporary name until it is closed) and writes its header.
    bool writeFile(const char* path, unsigned frames, unsigned sampleRate, unsigned formatCode) override;
    // The 54-byte header of a 16-bit stereo file at sampleRate (not recorded in the sampleRate
    // field). Rates of 2^30 and above cannot be stored: false. The frame count is the number of
    // frames written, filled in when the file is closed.
    bool writeHeader(unsigned frames, unsigned sampleRate, unsigned formatCode) override;

    // The 80-bit extended rate: fills bytes 0 to 5 of a zeroed 10-byte buffer.
    static void encodeSamplerate(unsigned rate, unsigned char* out);
    // Whole hertz of a stored rate; 0 for rates below 2 and what cannot be read.
    static unsigned decodeSamplerate(unsigned char* in);
};
