#pragma once
// NKS preset files: a RIFF file of form "NIKS" whose chunks hold the sound information and the
// controller pages as MessagePack maps, the plug-in's identifier and its state chunk as bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace tqnks {

struct SoundInfoChunkType {
    std::string type;
    std::vector<std::string> subtypes;
};

struct SoundInfoChunk {
    std::string author;
    std::string name;
    std::string comment;
    std::string vendor;
    std::string deviceType;
    std::string uuid;
    std::vector<std::string> bankchain;
    std::vector<SoundInfoChunkType> types;
    std::vector<std::string> modes;
};

struct ParameterAssignment {
    uint32_t id = 0;
    std::string name;
    std::string section;
    bool autoname = false;
    bool vflag = false;
};

}  // namespace tqnks

class TQChunkNKS {
public:
    // Reads the file. A file that cannot be opened or has no RIFF "NIKS" header gives an empty
    // object; a damaged chunk ends the reading and keeps what was read before it.
    TQChunkNKS(const char* path, unsigned int pluginId);
    // The chunk stays the caller's; it is taken only when pointer and size are both non-zero.
    TQChunkNKS(void* chunk, unsigned int size, unsigned int pluginId);
    ~TQChunkNKS();
    TQChunkNKS(const TQChunkNKS&) = delete;
    TQChunkNKS& operator=(const TQChunkNKS&) = delete;

    // Frees a chunk the object read itself, then takes the caller's chunk as it is.
    void setChunk(void* chunk, unsigned int size);
    bool getChunk(void** chunk, unsigned int* size);

    // Packs the "NISI", respectively "NICA", map into a new array (delete[] by the caller).
    static unsigned int toBinary(tqnks::SoundInfoChunk& info, unsigned char** bytes);
    static unsigned int toBinary(std::vector<tqnks::ParameterAssignment>& assignments, unsigned char** bytes);

    // Writes the whole file through a temporary file in the same folder; false when the file
    // could not be written completely (the previous file, if any, is then untouched).
    bool writeNKS(const char* path);

    tqnks::SoundInfoChunk soundInfo;
    std::vector<tqnks::ParameterAssignment> assignments;
    bool fromFile = false;
    uint32_t pluginId = 0;
    uint32_t chunkSize = 0;
    unsigned char* chunkData = nullptr;
    bool chunkFromConstructor = false;

private:
    bool ownsChunk() const { return fromFile && chunkFromConstructor; }
    void releaseChunk();
    void readFile(const char* path);
    void readSoundInfo(const unsigned char* data, size_t size);
};
