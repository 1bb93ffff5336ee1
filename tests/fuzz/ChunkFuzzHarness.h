#pragma once
// Feeds one input to every chunk reader: the bytes are the chunk (lent, copied, and as a file for the
// memory and the file chunk) and, read backwards from the end, the script of reads to run on it. Also
// inflates the bytes as a zlib stream.
#include "foundation/TQChunk.h"
#include "foundation/TQCompression.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace chunkfuzz {

inline void runReads(TQChunk& chunk, const uint8_t* data, std::size_t size) {
    const std::size_t steps = size < 48 ? size : 48;
    for (std::size_t i = 0; i < steps; ++i) {
        const uint8_t op = data[size - 1 - i];
        char buf[16];
        switch (op % 11) {
        case 0: (void)chunk.getInt(); break;
        case 1: (void)chunk.getFloat(); break;
        case 2: chunk.getString(buf); break;
        case 3: delete[] chunk.getString(); break;
        case 4: {
            std::string s;
            chunk.getString(s);
            break;
        }
        case 5: (void)chunk.get128Bit(); break;
        case 6: chunk.readNextBytes(buf, (op / 11u) % sizeof buf); break;
        case 7: chunk.stepBack(); break;
        case 8: chunk.getBytes(reinterpret_cast<unsigned char*>(buf), (op / 11u) % sizeof buf); break;
        case 9: chunk.getString(buf, static_cast<int>((op / 11u) % sizeof buf)); break;
        default: chunk.getCString(buf, (op / 11u) % sizeof buf); break;
        }
    }
}

// A scratch file for the file readers, made once per process.
inline const std::string& scratchPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/chunkfuzz.XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0)
            ::close(fd);
        return pattern;
    }();
    return path;
}

inline int fuzzOne(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> copy(data, data + size);

    TQChunk lent;
    lent.setExternalData(copy.empty() ? nullptr : copy.data(), copy.size());
    lent.readHeader(true);
    runReads(lent, data, size);

    TQChunk owned;
    owned.setData(data, size);
    owned.readHeader(true);
    runReads(owned, data, size);

    const std::string& path = scratchPath();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size != 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
        TQChunk fromFile;
        fromFile.LoadFromFile(path.c_str(), true);
        runReads(fromFile, data, size);
        // The file chunk tells the user about foreign files; only accepted ones are read here.
        uint32_t magic = 0;
        if (size >= 20)
            std::memcpy(&magic, data + 16, 4);
        if (isAcceptedChunkMagic(magic)) {
            TQStreamChunk stream;
            stream.LoadFromFile(path.c_str());
            runReads(stream, data, size);
        }
    }

    unsigned char out[4096];
    uncompress_MemoryArray(copy.empty() ? nullptr : copy.data(), static_cast<unsigned int>(size), out, sizeof out);
    TQCompressedData packed;
    packed.bytes.assign(data, data + size);
    packed.uncompressedSize = static_cast<uint32_t>(size * 3 % 5000);
    delete[] packed.unCompress();
    return 0;
}

}  // namespace chunkfuzz
