#include "Platform/graphics/ImageDecoder.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform::graphics {

namespace {

bool fail(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    return false;
}

bool isAllowedFormat(const GdkPixbufFormat* format) {
    if (!format)
        return false;
    gchar* name = gdk_pixbuf_format_get_name(const_cast<GdkPixbufFormat*>(format));
    bool ok =
        name && (std::strcmp(name, "png") == 0 || std::strcmp(name, "bmp") == 0 || std::strcmp(name, "jpeg") == 0);
    g_free(name);
    return ok;
}

// Reads little-endian fields of a byte block; every read past the end fails.
class Cursor {
public:
    explicit Cursor(const std::string& bytes) : data(bytes) {}
    bool u16(std::size_t at, std::uint32_t& v) const { return read(at, 2, v); }
    bool u32(std::size_t at, std::uint32_t& v) const { return read(at, 4, v); }

private:
    bool read(std::size_t at, std::size_t n, std::uint32_t& v) const {
        if (at > data.size() || n > data.size() - at)
            return false;
        v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
        return true;
    }
    const std::string& data;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The BMP decoder fills missing rows of a short file with black and reports success, so an
// uncompressed BMP must hold all the pixel rows its header declares.
bool bmpHoldsItsPixels(const std::string& path) {
    const std::string bytes = readAll(path);
    Cursor c(bytes);
    std::uint32_t offBits = 0, headerSize = 0, width = 0, height = 0, bits = 0, compression = 0;
    if (!c.u32(10, offBits) || !c.u32(14, headerSize))
        return false;
    if (headerSize == 12) {
        if (!c.u16(18, width) || !c.u16(20, height) || !c.u16(24, bits))
            return false;
    } else {
        if (!c.u32(18, width) || !c.u32(22, height) || !c.u16(28, bits) || !c.u32(30, compression))
            return false;
    }
    if (compression != 0 && compression != 3)
        return true;  // run-length data: the decoder checks it
    const std::int64_t w = static_cast<std::int32_t>(width);
    std::int64_t h = headerSize == 12 ? static_cast<std::int64_t>(height) : static_cast<std::int32_t>(height);
    if (h < 0)
        h = -h;
    if (w <= 0 || bits == 0 || bits > 32)
        return false;
    const std::int64_t stride = (w * bits + 31) / 32 * 4;
    return static_cast<std::int64_t>(bytes.size()) >= static_cast<std::int64_t>(offBits) + stride * h;
}

// The JPEG decoder fills a cut-off scan with grey and reports success, so the last scan must be
// followed by the end-of-image marker. Inside scan data a 0xFF byte is always followed by 0x00
// or a restart marker, so the markers found here are real ones.
bool jpegIsComplete(const std::string& path) {
    const std::string bytes = readAll(path);
    const std::size_t scan = bytes.rfind("\xFF\xDA");
    if (scan == std::string::npos)
        return false;
    return bytes.find("\xFF\xD9", scan + 2) != std::string::npos;
}

}  // namespace

bool ImageDecoder::decodeFile(const std::string& path, Image& out, std::string* error) {
    // A file that cannot be opened is no wrong image: the system says why, or what stands there.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat link{};
        if (err == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return fail(error, "cannot read '" + path + "': links to nothing");
        return fail(error, "cannot read '" + path + "': " + std::strerror(err));
    }
    struct stat info{};
    const bool examined = ::fstat(fd, &info) == 0;
    ::close(fd);
    // A pipe or device would keep the decoder's own blocking reads waiting.
    if (examined && !S_ISREG(info.st_mode))
        return fail(error,
                    "cannot read '" + path + "': " + (S_ISDIR(info.st_mode) ? "is a folder" : "not a regular file"));
    int declaredWidth = 0;
    int declaredHeight = 0;
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &declaredWidth, &declaredHeight);
    if (!isAllowedFormat(format))
        return fail(error, "not a PNG, BMP or JPEG image: " + path);
    if (declaredWidth <= 0 || declaredHeight <= 0 || declaredWidth > kMaxDimension || declaredHeight > kMaxDimension)
        return fail(error, "image size out of range: " + path);
    gchar* formatName = gdk_pixbuf_format_get_name(format);
    const bool isBmp = formatName && std::strcmp(formatName, "bmp") == 0;
    const bool isJpeg = formatName && std::strcmp(formatName, "jpeg") == 0;
    g_free(formatName);
    if (isBmp && !bmpHoldsItsPixels(path))
        return fail(error, "truncated BMP image: " + path);
    if (isJpeg && !jpegIsComplete(path))
        return fail(error, "truncated JPEG image: " + path);

    GError* gerror = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &gerror);
    if (!pixbuf) {
        std::string message = "cannot decode " + path;
        if (gerror) {
            message += ": ";
            message += gerror->message;
            g_error_free(gerror);
        }
        return fail(error, message);
    }

    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const std::size_t byteLength = gdk_pixbuf_get_byte_length(pixbuf);
    const bool sane =
        width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension &&
        gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
        (channels == 3 || channels == 4) && (channels == 4) == alpha && stride >= width * channels &&
        // the last row need not be padded to the full stride
        byteLength >= static_cast<std::size_t>(stride) * (height - 1) + static_cast<std::size_t>(width) * channels;
    if (!sane) {
        g_object_unref(pixbuf);
        return fail(error, "unsupported pixel layout: " + path);
    }

    Image image;
    image.width = width;
    image.height = height;
    image.hasAlpha = alpha;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    const guint8* src = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < height; ++y) {
        const guint8* row = src + static_cast<std::size_t>(y) * stride;
        std::uint8_t* dst = image.pixels.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const guint8* p = row + static_cast<std::size_t>(x) * channels;
            dst[x * 4 + 0] = p[0];
            dst[x * 4 + 1] = p[1];
            dst[x * 4 + 2] = p[2];
            dst[x * 4 + 3] = channels == 4 ? p[3] : 255;
        }
    }
    g_object_unref(pixbuf);
    out = std::move(image);
    return true;
}

}  // namespace platform::graphics
