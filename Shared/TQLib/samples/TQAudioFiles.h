#pragma once
// Chooses the audio-file class for a path (readers by its last letter, writers by its extension)
// and holds the one object it made.
// The holder does not free its object itself (its owner deletes it when done), except that every
// call deletes the object held before it makes a new one.
#include <string>

#include "samples/TQAudioFileBase.h"

class TQAudioFiles {
public:
    // Reading: 'f'/'F' (.aif, .aiff) AIFF reader, 'v'/'V' (.wav) WAV reader, any other last
    // letter the decoder. The frame count, 0 on failure (the failed object stays held). A null or
    // empty path returns 0 and leaves the holder as it was.
    int openFile(const char* path, std::string* info, float sampleRate);
    // Writing, by the file name's extension in any case: .wav a WAV writer, .aif and .aiff an AIFF
    // writer; any other (and no path) returns 0 with the holder empty. Non-zero when the file was
    // created and its header written. A device or pipe at path is refused (errno ENOTSUP) unless
    // others says to write it in place.
    int writeFile(const char* path, unsigned frames, unsigned sampleRate, unsigned formatCode,
                  platform::files::NotRegularTarget others = platform::files::NotRegularTarget::refuse);

    TQAudioFileBase* audioFile = nullptr;  // owned, null when empty
};
