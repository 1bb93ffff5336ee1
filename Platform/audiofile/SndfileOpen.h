#pragma once
// Opening a file for libsndfile to read, shared by Reader and Decoder (not part of the layer's
// interface).
#include <sndfile.h>

#include <string>

#include "Platform/audiofile/AudioFile.h"

namespace platform::audiofile::detail {

struct OpenedFile {
    SNDFILE* file = nullptr;
    int fd = -1;  // owned; closed after the SNDFILE
    SF_INFO info{};
    Container container = Container::Other;
};

// Opens a regular file and hands it to libsndfile. On failure nothing stays open, `error` holds a
// detail for messages and out.container the container of the file's first bytes (Other when they
// could not be read).
Status openForReading(const std::string& path, OpenedFile& out, std::string& error);

void closeOpened(OpenedFile& opened);

}  // namespace platform::audiofile::detail
