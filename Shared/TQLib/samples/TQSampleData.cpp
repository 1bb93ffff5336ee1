#include "samples/TQSampleData.h"

#include <cstdio>
#include <cstring>

#include "foundation/TQChunk.h"

namespace {

uint32_t le32(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }

}  // namespace

int TQSampleData::read(TQChunk& chunk, bool skip) {
    std::string name;
    if (!chunk.getString(name) || chunk.remainingCells() < 1)
        return kReadTruncated;
    const int32_t length = chunk.getInt();
    if (skip)
        return kReadOk;
    path = name.empty() ? "empty" : name;
    frames = length;
    if (path == "empty")
        return kReadOk;
    return load(path.c_str()) ? kReadOk : kReadFileMissing;
}

void TQSampleData::write(TQChunk& chunk) {
    chunk.addString(path.c_str());
    chunk.addInt(frames);
}

void TQSampleData::reset(float) {
    path = "empty";
    frames = 0;
}

bool TQSampleData::load(const char* file, void (*progress)(void*, float), void* user) {
    if (!file || !*file)
        return false;
    std::FILE* f = std::fopen(file, "rb");
    if (!f)
        return false;
    unsigned char head[12];
    bool ok = std::fread(head, 1, 12, f) == 12 && !std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "WAVE", 4);
    uint16_t blockAlign = 0;
    int64_t found = -1;
    while (ok) {
        unsigned char ch[8];
        if (std::fread(ch, 1, 8, f) != 8)
            break;
        const uint32_t size = le32(ch + 4);
        if (!std::memcmp(ch, "fmt ", 4) && size >= 16) {
            unsigned char fmt[16];
            if (std::fread(fmt, 1, 16, f) != 16)
                break;
            blockAlign = le16(fmt + 12);
            if (std::fseek(f, (long)(size - 16 + (size & 1)), SEEK_CUR) != 0)
                break;
        } else if (!std::memcmp(ch, "data", 4)) {
            if (blockAlign)
                found = size / blockAlign;
            break;
        } else if (std::fseek(f, (long)size + (long)(size & 1), SEEK_CUR) != 0) {
            break;
        }
    }
    std::fclose(f);
    if (found < 0 || found > INT32_MAX)
        return false;
    path = file;
    frames = (int32_t)found;
    if (progress)
        progress(user, 1.0f);
    return true;
}
