// tq-layers OUTPUT.png: composes a test window from view layers and writes it as a PNG through
// the compositor. On a filled container: a container with a nine-part background and a drop
// shadow holding one with a background bitmap, which holds an image; four images showing the
// frames of one strip by source offset; a red image at alpha 127 over a blue one; a keyed 24-bit
// BMP; a hidden container and a hidden image inside a dashed marker; a tiled image; and a cable
// view whose layer shows the cables its update rendered.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "Platform/files/AtomicFile.h"
#include "tools/support/PixelBitmap.h"
#include "Platform/cli/ToolCli.h"
#include "Platform/view/Compositor.h"
#include "Platform/view/HostView.h"
#include "graphviews/TQCableView.h"
#include "gui/TQFrame.h"
#include "gui/TQImage.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/VSTGUIEditorInterface.h"

using namespace VSTGUI;

namespace {

constexpr int kWidth = 640, kHeight = 400;

using toolpixels::pixelBitmap;

// A dashed outline where something hidden stands.
struct Marker : TQControl {
    Marker(const CRect& r, TQFrame* f) : TQControl(r, nullptr, 0, f) {}
    void draw(CDrawContext* context) override {
        context->setFrameColor({200, 200, 200, 255});
        for (CCoord x = size.left; x < size.right; x += 8) {
            context->moveTo({x, size.top + 1});
            context->lineTo({std::min(x + 4, size.right), size.top + 1});
            context->moveTo({x, size.bottom - 1});
            context->lineTo({std::min(x + 4, size.right), size.bottom - 1});
        }
        for (CCoord y = size.top; y < size.bottom; y += 8) {
            context->moveTo({size.left + 1, y});
            context->lineTo({size.left + 1, std::min(y + 4, size.bottom)});
            context->moveTo({size.right - 1, y});
            context->lineTo({size.right - 1, std::min(y + 4, size.bottom)});
        }
    }
};

// A 24-bit BMP of width x height: magenta, with a yellow disc in the middle.
std::vector<std::uint8_t> keyedBmp(int width, int height) {
    const int rowBytes = (width * 3 + 3) & ~3;
    const std::uint32_t dataSize = std::uint32_t(rowBytes) * height, fileSize = 54 + dataSize;
    std::vector<std::uint8_t> file(fileSize, 0);
    auto put32 = [&file](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = std::uint8_t(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, fileSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(width));
    put32(22, std::uint32_t(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, dataSize);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = x - width / 2.0 + 0.5, dy = y - height / 2.0 + 0.5;
            const bool disc = dx * dx + dy * dy <= (width / 2.5) * (width / 2.5);
            std::uint8_t* p = file.data() + 54 + std::size_t(height - 1 - y) * rowBytes + x * 3;
            p[0] = disc ? 0 : 255, p[1] = disc ? 220 : 0, p[2] = 255;  // blue, green, red
        }
    return file;
}

// The bytes as a new scratch file in the spool folder, its name in *path; why not in *why.
bool writeScratch(const std::vector<std::uint8_t>& bytes, std::string* path, std::string* why) {
    const std::string folder = platform::files::spoolFolder();
    std::string name = folder + "/.tq-layers-XXXXXX.bmp";
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        *why = platform::files::spoolFailure(folder, errno, false);
        return false;
    }
    int err = platform::files::writeAll(fd, bytes.data(), bytes.size()) ? 0 : errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        *why = platform::files::spoolFailure(folder, err, true);
        ::unlink(name.c_str());
        return false;
    }
    *path = name;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage = "usage: tq-layers OUTPUT.png\n";
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(usage);
    auto usageError = [&](const std::string& why) { return toolcli::usageError("tq-layers", why.c_str(), usage); };
    if (argc < 2)
        return usageError("no OUTPUT.png given");
    if (argc > 2)
        return usageError(std::string("unexpected argument '") + argv[2] + "'");
    if (!argv[1][0])
        return usageError("the OUTPUT.png name is empty");
    if (argv[1][0] == '-')
        return usageError(std::string("unknown option ") + argv[1]);
    const std::string output = argv[1];
    // The keyed BMP's scratch file, made before anything else.
    std::string bmpPath, why;
    if (!writeScratch(keyedBmp(60, 60), &bmpPath, &why)) {
        std::fprintf(stderr, "tq-layers: cannot write '%s': %s\n", output.c_str(), why.c_str());
        return 1;
    }
    platform::view::HostView host(kWidth, kHeight);
    VSTGUIEditorInterface editor;
    auto* frame = new TQFrame({0, 0, kWidth, kHeight}, &host, &editor);
    std::vector<CBitmap*> bitmaps;
    std::deque<float> cells;  // the images' cells, as the engine's memory would hold them
    std::vector<TQImage*> images;
    auto cell = [&cells](float value) {
        cells.push_back(value);
        return &cells.back();
    };
    auto newImage = [&](CCoord width, CCoord height, CBitmap* bitmap) {
        auto* image = new TQImage({0, 0, width, height}, nullptr, 0, frame, bitmap);
        images.push_back(image);
        return image;
    };
    auto keep = [&bitmaps](CBitmap* b) {
        bitmaps.push_back(b);
        return b;
    };

    // The outer container: a fill colour.
    auto* outer = new TQViewContainer({10, 10, kWidth - 10, kHeight - 10}, nullptr, 0, frame);
    outer->style = kTQStyleFillColor;
    outer->color = {40, 48, 60, 255};
    frame->addView(outer);

    // A nine-part background with a drop shadow...
    const CColor rim{150, 160, 175, 255}, corner{220, 225, 235, 255};
    auto part = [&](CColor c) { return keep(pixelBitmap(*frame, 8, 8, [c](long, long) { return c; })); };
    auto* panel = new TQViewContainer({0, 0, 220, 170}, nullptr, 0, frame);
    panel->style = kTQStyleResizable | kTQStyleShadow;
    panel->shadowWidth = 6;
    panel->background.init({90, 100, 120, 255}, part(corner), part(corner), part(rim), part(corner), part(corner),
                           part(rim), part(rim), part(rim), nullptr, false);
    outer->addControl(panel, 20, 20);
    // ...holding a container with a background bitmap (a gradient)...
    auto* pictured = new TQViewContainer({0, 0, 160, 100}, nullptr, 0, frame);
    pictured->style = kTQStyleBitmap;
    pictured->setBackground(keep(pixelBitmap(*frame, 160, 100, [](long x, long y) {
        return CColor{std::uint8_t(60 + x), std::uint8_t(40 + y), 140, 255};
    })));
    panel->addControl(pictured, 30, 35);
    // ...holding an image.
    CBitmap* strip = keep(pixelBitmap(*frame, 40, 160, [](long x, long y) {
        // Four frames of 40 x 40, frame k with k + 1 vertical bars.
        const long k = y / 40, bars = k + 1, pitch = 40 / (2 * bars);
        const bool bar = (x / pitch) % 2 == 1 && x / pitch < 2 * bars;
        static const CColor colours[4] = {
            {230, 60, 60, 255}, {60, 200, 90, 255}, {70, 120, 240, 255}, {240, 200, 40, 255}};
        return bar ? colours[k] : CColor{250, 250, 250, 255};
    }));
    auto* nested = newImage(40, 40, strip);
    nested->sourceYValue = cell(80);
    pictured->addControl(nested, 60, 30);

    // Four images showing the strip's frames by source offset.
    for (int k = 0; k < 4; ++k) {
        auto* image = newImage(40, 40, strip);
        image->sourceYValue = cell(40.0f * k);
        outer->addControl(image, 270 + 50 * k, 20);
    }

    // A red image at alpha 127 over a blue one.
    auto* blue =
        newImage(60, 60, keep(pixelBitmap(*frame, 60, 60, [](long, long) { return CColor{40, 80, 230, 255}; })));
    outer->addControl(blue, 270, 90);
    auto* faded =
        newImage(60, 60, keep(pixelBitmap(*frame, 60, 60, [](long, long) { return CColor{240, 30, 30, 255}; })));
    faded->alphaBlend = true;
    faded->alphaValue = cell(127);
    outer->addControl(faded, 300, 120);

    // A keyed 24-bit BMP, read from its scratch file: magenta is cut out.
    auto* keyed = keep(new CBitmap());
    const bool loaded = keyed->loadFromPath(bmpPath.c_str());
    ::unlink(bmpPath.c_str());
    if (loaded)
        keyed->setTransparentColor({255, 0, 255, 255});
    auto* keyedImage = newImage(60, 60, keyed);
    keyedImage->setTransparency(true);
    outer->addControl(keyedImage, 400, 100);

    // Hidden: a container with a red child, and an image at source offset -1; only the marker shows.
    outer->addControl(new Marker({0, 0, 90, 60}, frame), 490, 100);
    auto* hiddenBox = new TQViewContainer({0, 0, 40, 50}, nullptr, 0, frame);
    hiddenBox->style = kTQStyleFillColor;
    hiddenBox->color = {255, 0, 0, 255};
    outer->addControl(hiddenBox, 495, 105);
    hiddenBox->addControl(newImage(20, 20, strip), 10, 10);
    hiddenBox->setVisible(false);
    auto* hiddenImage = newImage(40, 40, strip);
    hiddenImage->sourceXValue = cell(-1);
    outer->addControl(hiddenImage, 535, 105);

    // A tiled image: a 16 x 24 tile repeated at a pitch of 16 over 320 pixels.
    auto* tiled = newImage(320, 24, keep(pixelBitmap(*frame, 16, 24, [](long x, long y) {
                               return x < 2 || y < 2
                                          ? CColor{250, 250, 250, 255}
                                          : CColor{std::uint8_t(100 + 8 * x), 90, std::uint8_t(200 - 6 * y), 255};
                           })));
    tiled->tileWidth = 16;
    outer->addControl(tiled, 20, 230);

    // A cable view: three cables with end dots, rendered by its update and handed to its layer.
    auto* cables = new TQCableView({0, 0, 260, 100}, nullptr, 0, frame);
    outer->addControl(cables, 360, 200);
    float x1[3] = {12, 30, 60}, y1[3] = {80, 40, 88}, x2[3] = {240, 220, 200}, y2[3] = {30, 85, 20};
    float extra[3] = {}, reds[3] = {240, 80, 90}, greens[3] = {90, 220, 160}, blues[3] = {40, 120, 250};
    cables->endDots = true;
    cables->setExternData(x1, y1, x2, y2, extra, 3, reds, greens, blues, nullptr);
    cables->update(nullptr);

    frame->initLayerZPositions();
    // One update pass: the images take their cells and their layers follow.
    for (TQImage* image : images) {
        image->update(nullptr);
        image->invalid();
    }

    auto* native = static_cast<platform::view::View*>(frame->getNativeView());
    std::string error;
    const bool written = loaded && platform::view::Compositor(platform::view::Compositor::cairoContexts())
                                       .writePng(*native->layer(), kWidth, kHeight, output, &error);
    frame->forget();
    for (CBitmap* b : bitmaps)
        b->forget();
    if (!loaded) {
        std::fprintf(stderr, "tq-layers: cannot write '%s': its scratch file '%s' cannot be read back\n",
                     output.c_str(), bmpPath.c_str());
        return 1;
    }
    if (!written) {
        std::fprintf(stderr, "tq-layers: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
