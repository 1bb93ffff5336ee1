#include "Platform/audiofile/Reader.h"

#include <bit>

namespace platform::audiofile {

namespace {

Encoding encodingOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8: return Encoding::Unsigned8;
    case SF_FORMAT_PCM_S8: return Encoding::Signed8;
    case SF_FORMAT_PCM_16: return Encoding::Int16;
    case SF_FORMAT_PCM_24: return Encoding::Int24;
    case SF_FORMAT_PCM_32: return Encoding::Int32;
    case SF_FORMAT_FLOAT: return Encoding::Float32;
    case SF_FORMAT_DOUBLE: return Encoding::Float64;
    default: return Encoding::Unsupported;
    }
}

}  // namespace

Reader::~Reader() { close(); }

Status Reader::open(const std::string& path) {
    close();
    mDescription = Description{};
    mError.clear();
    const Status status = detail::openForReading(path, mOpened, mError);
    mDescription.container = mOpened.container;
    if (status != Status::Ok) {
        mOpened.container = Container::Other;
        return status;
    }

    Description& d = mDescription;
    d.container = mOpened.container;
    d.encoding = encodingOf(mOpened.info.format);
    d.channels = mOpened.info.channels;
    d.sampleRate = mOpened.info.samplerate;
    d.frames = mOpened.info.frames;
    // libsndfile tells whether the stored bytes differ from this machine's order.
    const bool swapped = sf_command(mOpened.file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
    const bool hostLittle = std::endian::native == std::endian::little;
    d.byteOrder = (hostLittle != swapped) ? ByteOrder::Little : ByteOrder::Big;

    if (d.encoding == Encoding::Unsupported) {
        mError = "sample encoding without raw access";
        detail::closeOpened(mOpened);
        return Status::Unsupported;
    }
    return Status::Ok;
}

void Reader::close() { detail::closeOpened(mOpened); }

bool Reader::rewind() { return mOpened.file != nullptr && sf_seek(mOpened.file, 0, SEEK_SET) == 0; }

size_t Reader::readRaw(void* buffer, size_t bytes) {
    const int64_t frameBytes = mDescription.bytesPerFrame();
    if (mOpened.file == nullptr || buffer == nullptr || frameBytes <= 0)
        return 0;
    const size_t whole = bytes - bytes % size_t(frameBytes);
    if (whole == 0)
        return 0;
    const sf_count_t got = sf_read_raw(mOpened.file, buffer, sf_count_t(whole));
    return got > 0 ? size_t(got) : 0;
}

}  // namespace platform::audiofile
