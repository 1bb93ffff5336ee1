/*
 * Picks a reader or writer object from the path, stores it in audioFile and forwards the call to
 * it. Both functions delete the previous object first, so pointers to it taken earlier become
 * invalid; openFile checks the path before that, writeFile after.
 */
#include "samples/TQAudioFiles.h"

#include <cctype>
#include <cstring>

#include "samples/TQAudioFileAIFF.h"
#include "samples/TQAudioFileDecoder.h"
#include "samples/TQAudioFileWAV.h"

namespace {

// The text after the last dot of the file name, in lower case; empty without one.
std::string lowerExtension(const char* path) {
    // The dot is searched only after the last slash, so "/a.b/song" gives an empty extension
    // rather than "b/song".
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    std::string extension = dot ? dot + 1 : "";
    // tolower needs a value in unsigned char range, hence the inner cast for bytes above 127.
    for (char& c : extension)
        c = (char)std::tolower((unsigned char)c);
    return extension;
}

}  // namespace

int TQAudioFiles::openFile(const char* path, std::string* info, float sampleRate) {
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

int TQAudioFiles::writeFile(const char* path, unsigned frames, unsigned sampleRate, unsigned formatCode,
                            platform::files::NotRegularTarget others) {
    delete audioFile;
    audioFile = nullptr;
    if (path == nullptr || *path == 0)
        return 0;
    const std::string extension = lowerExtension(path);
    if (extension == "wav")
        audioFile = new TQAudioFileWAV;
    else if (extension == "aif" || extension == "aiff")
        audioFile = new TQAudioFileAIFF;
    else
        return 0;
    // Must be set before writeFile, which opens the target.
    audioFile->notRegular = others;
    return audioFile->writeFile(path, frames, sampleRate, formatCode) ? 1 : 0;
}
