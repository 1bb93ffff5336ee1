#pragma once
// RIFF/WAVE files: reads integer PCM of 8 to 32 bits and 32/64-bit float, mono or stereo; writes
// 16-bit stereo PCM. Every number and sample of a WAV file is little-endian (bigEndian stays 0).
#include "samples/TQAudioFileBase.h"

class TQAudioFileWAV : public TQAudioFileBase {
public:
    TQAudioFileWAV() { fileType = 1; }
    ~TQAudioFileWAV() override = default;

    // Opens the path for reading and returns readHeader(); 0 when it cannot be opened.
    int openFile(const char* path, std::string* info, float sampleRate) override;
    // Takes the layout of the open file; 0 (file closed) unless it is a "RIFF....WAVE" file of
    // one or two channels in a supported encoding.
    int readHeader();
    // Creates the file (under a temporary name until it is closed) and writes its header.
    bool writeFile(const char* path, unsigned frames, unsigned sampleRate, unsigned formatCode) override;
    // The 44-byte header of a 16-bit stereo file at sampleRate (recorded in the sampleRate
    // field). Its frame count is the number of frames written, filled in when the file is closed.
    bool writeHeader(unsigned frames, unsigned sampleRate, unsigned formatCode) override;
};
