#pragma once
// A software buffer of 32-bit pixels whose memory comes from an offscreen context made on the
// first draw; no memory exists before that.
#include <cstdint>

namespace VSTGUI {
class COffscreenContext;
}

class TQRawBlit {
public:
    // Stores the width rounded down to a multiple of 4 plus 4 (the row stride), the height and
    // the pixel count; (0, 0) leaves all three 0. No memory.
    TQRawBlit(long width, long height);
    virtual ~TQRawBlit();
    TQRawBlit(const TQRawBlit&) = delete;
    TQRawBlit& operator=(const TQRawBlit&) = delete;

    uint32_t* pixels = nullptr;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t pixelCount = 0;
    VSTGUI::COffscreenContext* offscreen = nullptr;
};
