#pragma once
// Helpers shared by the chunk, class-file and undo tests.
#include "foundation/TQChunk.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQLIB.h"
#include "Platform/notify/Notify.h"
#include "support/FloatBits.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace chunktest {

// The library globals as this product registers them at start.
inline void setProductGlobals() {
    TQLIB::setPresetVersion(9);
    TQLIB::setApplicationName("Morvelin");
}

// Records the messages shown while it lives.
class MessageRecorder {
public:
    MessageRecorder() { platform::notify::setBackend(&recorder); }
    ~MessageRecorder() { platform::notify::setBackend(nullptr); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& c : recorder.calls())
            out.push_back(c.text);
        return out;
    }
    void clear() { recorder.clear(); }

private:
    platform::notify::Recorder recorder;
};

inline const std::vector<std::string> kInvalidFormatMessage = {"\t This is no valid Morvelin format!"};

inline std::vector<int32_t> cellsOf(const TQChunk& c, std::size_t count) {
    std::vector<int32_t> out(count);
    if (count != 0)
        std::memcpy(out.data(), c.getCells(), count * 4);
    return out;
}

inline std::vector<int32_t> cellsOfBytes(const std::string& bytes) {
    std::vector<int32_t> out(bytes.size() / 4);
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

inline std::string bytesOfCells(const std::vector<int32_t>& cells) {
    std::string out(cells.size() * 4, '\0');
    if (!cells.empty())
        std::memcpy(out.data(), cells.data(), out.size());
    return out;
}

// Little-endian cell holding four characters.
inline int32_t text4(const char* s) {
    int32_t v = 0;
    std::memcpy(&v, s, std::min<std::size_t>(4, std::strlen(s)));
    return v;
}

using tqtest::intBitsOf;

// A chunkable object holding a few ints and a name; read fails with 2 on a wrong marker.
class IntsObject : public TQChunkableClass {
public:
    static constexpr int kMarker = 11223344;
    std::vector<int> values;
    bool withMarker = false;
    std::string presetName = "unnamed";
    int writes = 0;

    int read(TQChunk& chunk, bool skip) override {
        if (withMarker && chunk.getInt() != kMarker)
            return 2;
        std::vector<int> got(values.size());
        for (int& v : got)
            v = chunk.getInt();
        if (!skip)
            values = got;
        return 1;
    }
    void write(TQChunk& chunk) override {
        ++writes;
        if (withMarker)
            chunk.addInt(kMarker);
        for (int v : values)
            chunk.addInt(v);
    }
    void setPresetName(const char* name) override { presetName = name; }
};

// Limits the size of files this process may write (writes beyond fail with EFBIG) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit r = saved;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }

private:
    rlimit saved{};
};

}  // namespace chunktest
