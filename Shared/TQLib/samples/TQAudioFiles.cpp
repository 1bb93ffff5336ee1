#include "samples/TQAudioFiles.h"

#include <cstring>

#include "samples/TQAudioFileAIFF.h"
#include "samples/TQAudioFileDecoder.h"
#include "samples/TQAudioFileWAV.h"

int TQAudioFiles::openFile(const char* path, std::string* info, float sampleRate)
{
    if (path == nullptr || *path == 0)
        return 0;
    delete audioFile;
    audioFile = nullptr;
    const char last = path[std::strlen(path) - 1];
    if (last == 'f' || last == 'F')
        audioFile = new TQAudioFileAIFF;
    else if (last == 'v' || last == 'V')
        audioFile = new TQAudioFileWAV;
    else
        audioFile = new TQAudioFileDecoder;
    return audioFile->openFile(path, info, sampleRate);
}

int TQAudioFiles::writeFile(const char* path, unsigned frames, unsigned sampleRate, unsigned formatCode)
{
    delete audioFile;
    audioFile = nullptr;
    if (path == nullptr || *path == 0)
        return 0;
    const char last = path[std::strlen(path) - 1];
    if (last == 'v')
        audioFile = new TQAudioFileWAV;
    else if (last == 'f')
        audioFile = new TQAudioFileAIFF;
    else
        return 0;
    return audioFile->writeFile(path, frames, sampleRate, formatCode) ? 1 : 0;
}
