// mvl-contactsheet FOLDER OUT.png [--columns N]
// mvl-contactsheet FOLDER OUT.png --frames NAME LIST [--scale S]
//
// For reviewing the editor's images. The first form writes one PNG showing every file of the
// image list, in id order, scaled down into a cell with its id and name under it: strips and
// grids show their first, middle and last frame or cell, side by side. The second form writes
// the frames of one file named in LIST (indexes separated by commas, e.g. 0,64,128) side by
// side, enlarged by S (default 2). Transparent parts show a dark checkerboard. Files that are
// missing or cannot be decoded are reported on stderr (exit status 1) and shown as a red box.
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/graphics/CairoContext.h"
#include "Platform/graphics/ImageDecoder.h"
#include "Platform/graphics/PngFile.h"
#include "Resources/TQBitmapList.h"
#include "Platform/cli/ToolCli.h"

namespace pg = platform::graphics;

namespace {

// Draws one of two pictures on an offscreen cairo bitmap and stores it as a PNG. main checks the
// command line and hands over to contactSheet, or to frameSheet when --frames was given. Both find
// a frame inside a decoded image from the cell size, column and row counts of its entry in
// kTQBitmapFiles, lay a checkerboard first and the image over it, and end in writePng. A file that
// cannot be decoded gets a red box on the contact sheet, while it ends the frame form with nothing
// written.
constexpr int kBox = 190;   // thumbnail box
constexpr int kLabel = 34;  // two lines of text under it
constexpr int kGap = 12;

const char* const kUsage =
    "usage: mvl-contactsheet FOLDER OUT.png [--columns N]\n"
    "       mvl-contactsheet FOLDER OUT.png --frames NAME LIST [--scale S]\n";

int usageError(const std::string& why) { return toolcli::usageError("mvl-contactsheet", why.c_str(), kUsage); }

// frameSheet compares its sizes with this while they are still doubles, so the casts to int that
// follow stay in range.
constexpr int kLargestSide = 32767;  // the largest picture cairo makes

// A source rectangle in pixels of the decoded image, not of the sheet being drawn.
struct Region {
    double x, y, w, h;
};

// The frames or cells a thumbnail shows.
std::vector<Region> thumbnailRegions(const TQBitmapFile& f) {
    // Backgrounds and pictures are shown whole, and so is anything with no more than one cell. The
    // code below can therefore count on at least two cells, so that cell 0 and the last cell
    // differ.
    if (f.kind == TQBitmapKind::Background || f.kind == TQBitmapKind::Picture || f.columns * f.rows <= 1)
        return {{0, 0, double(f.width), double(f.height)}};
    const int cells = f.columns * f.rows;
    std::vector<int> picks{0};
    // With two cells the middle, 2 / 2 = 1, would be the last cell again, so it is left out. With
    // 128 cells the picks are 0, 64 and 127.
    if (cells > 2)
        picks.push_back(cells / 2);
    picks.push_back(cells - 1);
    std::vector<Region> out;
    // Cells run left to right, then down: with 10 columns, cell 64 lies in column 4 of row 6, so
    // its corner is at 4 * cellWidth, 6 * cellHeight.
    for (int i : picks)
        out.push_back({double((i % f.columns) * f.cellWidth), double((i / f.columns) * f.cellHeight),
                       double(f.cellWidth), double(f.cellHeight)});
    return out;
}

// Paints opaque colours over all of r, so it has to run before the image is drawn there.
void checkerboard(pg::CairoContext& c, const pg::Rect& r, double square) {
    c.saveState();
    // The last squares reach past r when its size is no multiple of square, and the clip cuts them
    // off. restoreState lifts the clip again, without which later cells would not show.
    c.clipToRect(r);
    c.setFillColor({0.16f, 0.16f, 0.18f, 1});
    c.fillRect(r);
    c.setFillColor({0.22f, 0.22f, 0.25f, 1});
    // Even rows start at column 0 and odd rows at column 1; the step of 2 then leaves every other
    // place in the darker colour.
    for (int row = 0; row * square < r.height; ++row)
        for (int col = row % 2; col * square < r.width; col += 2)
            c.fillRect({r.x + col * square, r.y + row * square, square, square});
    c.restoreState();
}

void missingBox(pg::CairoContext& c, const pg::Rect& r) {
    c.setFillColor({0.55f, 0.08f, 0.08f, 1});
    c.fillRect(r);
}

// Writes the picture as a PNG through a temporary file that replaces path only once complete, so a
// failed write keeps the file that was there. False with the file and the reason in why.
bool writePng(pg::CairoContext& c, const std::string& path, std::string& why) {
    // Drawing still pending has to reach the surface before its pixels are read for the file.
    // cairo_get_target only lends the surface, so there is nothing to release here.
    c.synchronize();
    return pg::writePngFile(cairo_get_target(c.cairo()), path, &why);
}

// Goes on after a file that fails to decode and still writes the sheet; status carries the 1 to
// the exit code. columns is a divisor and must be at least 1, which main ensures by taking only 1
// to 40.
int contactSheet(const std::string& folder, const std::string& out, int columns) {
    // Rounds up, so a partly filled last row gets its space: 95 files in 10 columns would need (95
    // + 9) / 10 = 10 rows.
    const int rows = (kTQBitmapCount + columns - 1) / columns;
    const int cellW = kBox + kGap, cellH = kBox + kLabel + kGap;
    // Each cell has its gap on the left and top only, so one more kGap closes the right and bottom
    // edges. Ten columns give 10 * 202 + 12 = 2032 pixels.
    auto context = pg::CairoContext::createBitmap(columns * cellW + kGap, rows * cellH + kGap);
    if (!context) {
        std::fprintf(stderr, "mvl-contactsheet: cannot make a picture of %d x %d pixels\n", columns * cellW + kGap,
                     rows * cellH + kGap);
        return 1;
    }
    pg::CairoContext& c = *context;
    c.setFillColor({0.09f, 0.09f, 0.10f, 1});
    c.fillRect({0, 0, double(columns * cellW + kGap), double(rows * cellH + kGap)});
    c.setInterpolationQuality(3);
    int status = 0;
    for (int i = 0; i < kTQBitmapCount; ++i) {
        const TQBitmapFile& f = kTQBitmapFiles[i];
        const double x = kGap + (i % columns) * cellW, y = kGap + (i / columns) * cellH;
        const pg::Rect box{x, y, double(kBox), double(kBox)};
        pg::Image image;
        std::string error;
        if (!pg::ImageDecoder::decodeFile(folder + "/" + f.name, image, &error)) {
            std::fprintf(stderr, "mvl-contactsheet: %s\n", error.c_str());
            missingBox(c, box);
            status = 1;
        } else {
            const std::vector<Region> regions = thumbnailRegions(f);
            double totalW = 0, maxH = 0;
            // The regions stand side by side, so their widths add up while the tallest alone sets
            // the height.
            for (const Region& r : regions) {
                totalW += r.w;
                maxH = std::max(maxH, r.h);
            }
            // The gaps keep 6 sheet pixels whatever the scale, so they come off the box width
            // before dividing. Three cells of 100 x 100 give (190 - 12) / 300 = 0.593 across and
            // 190 / 100 = 1.9 down, and the smaller one wins. The limit of 1 keeps small images at
            // their own size.
            const double gap = regions.size() > 1 ? 6 : 0;
            const double scale =
                std::min(1.0, std::min((kBox - gap * (regions.size() - 1)) / totalW, double(kBox) / maxH));
            // Centres the whole group in the box: a single 50 x 50 picture starts (190 - 50) / 2 =
            // 70 pixels in. Each region is centred by its own height in the loop.
            double dx = x + (kBox - (totalW * scale + gap * (regions.size() - 1))) / 2;
            for (const Region& r : regions) {
                const pg::Rect dest{dx, y + (kBox - r.h * scale) / 2, r.w * scale, r.h * scale};
                checkerboard(c, dest, 6);
                c.drawImage(image, {r.x, r.y, r.w, r.h}, dest);
                dx += r.w * scale + gap;
            }
        }
        char id[64];
        // The size comes from the table and not from the decoded image, so a red box gets a full
        // label too.
        std::snprintf(id, sizeof id, "%d  %d x %d", kTQBitmapFirstId + i, f.width, f.height);
        pg::TextStyle style;
        style.color = {0.55f, 0.56f, 0.6f, 1};
        c.drawText({"TealFont-Medium", 10}, id, {x, y + kBox + 13}, style);
        style.color = {0.85f, 0.86f, 0.88f, 1};
        c.drawText({"TealFont-Medium", 11}, f.name, {x, y + kBox + 28}, style);
    }
    if (std::string why; !writePng(c, out, why)) {
        std::fprintf(stderr, "mvl-contactsheet: %s\n", why.c_str());
        return 1;
    }
    return status;
}

// The name, the list and the resulting size are checked before the image is decoded, so a wrong
// command line ends without reading a file.
int frameSheet(const std::string& folder, const std::string& out, const std::string& name, const std::string& list,
               double scale) {
    const int row = tqbitmaps::rowOf(name.c_str());
    if (row < 0)
        return usageError("no image file is named \"" + name + "\"");
    const TQBitmapFile& f = kTQBitmapFiles[row];
    std::vector<int> frames;
    std::stringstream in(list);
    // Frames keep the order of LIST, and an index given twice is drawn twice. An empty item
    // between two commas is refused below, while a comma at the very end adds no item.
    for (std::string item; std::getline(in, item, ',');) {
        char* end = nullptr;
        const long v = std::strtol(item.c_str(), &end, 10);
        // strtol reads an empty text as 0 with *end at the terminator, so emptiness needs its own
        // test. *end catches trailing characters as in 12x, and a number too large for long comes
        // back as the largest long, which the upper bound refuses.
        if (item.empty() || *end || v < 0 || v >= f.columns * f.rows)
            return usageError("\"" + name + "\" has no frame " + item);
        frames.push_back(int(v));
    }
    // Reached only with an empty LIST, since any other text yields an item or an error above.
    if (frames.empty())
        return usageError("--frames needs a LIST of frame numbers, such as 0,64,128");
    // The 24 pixels under the frames hold the labels. Three 64 x 64 frames at scale 2 give 12 + 3
    // * (128 + 12) = 432 by 12 + 128 + 24 + 12 = 176 pixels.
    const double w = f.cellWidth * scale, h = f.cellHeight * scale;
    const double width = kGap + frames.size() * (w + kGap), height = kGap + h + 24 + kGap;
    if (width > kLargestSide || height > kLargestSide) {
        std::fprintf(stderr,
                     "mvl-contactsheet: %zu frames of \"%s\" at scale %g make a picture of %.0f x %.0f "
                     "pixels; a picture is at most %d pixels a side\n",
                     frames.size(), name.c_str(), scale, width, height, kLargestSide);
        return 1;
    }
    pg::Image image;
    std::string error;
    if (!pg::ImageDecoder::decodeFile(folder + "/" + f.name, image, &error)) {
        std::fprintf(stderr, "mvl-contactsheet: %s\n", error.c_str());
        return 1;
    }
    auto context = pg::CairoContext::createBitmap(int(width), int(height));
    if (!context) {
        std::fprintf(stderr, "mvl-contactsheet: cannot make a picture of %d x %d pixels\n", int(width), int(height));
        return 1;
    }
    pg::CairoContext& c = *context;
    c.setFillColor({0.09f, 0.09f, 0.10f, 1});
    c.fillRect({0, 0, width, height});
    // Frames that are shrunk get the same setting as the contact sheet; those at full size or
    // enlarged get another.
    c.setInterpolationQuality(scale >= 1 ? 1 : 3);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int k = frames[i];
        const pg::Rect dest{kGap + i * (w + kGap), double(kGap), w, h};
        checkerboard(c, dest, 8);
        c.drawImage(image,
                    {double((k % f.columns) * f.cellWidth), double((k / f.columns) * f.cellHeight), double(f.cellWidth),
                     double(f.cellHeight)},
                    dest);
        char label[32];
        std::snprintf(label, sizeof label, "frame %d", k);
        pg::TextStyle style;
        style.color = {0.85f, 0.86f, 0.88f, 1};
        c.drawText({"TealFont-Medium", 12}, label, {dest.x, kGap + h + 18}, style);
    }
    if (std::string why; !writePng(c, out, why)) {
        std::fprintf(stderr, "mvl-contactsheet: %s\n", why.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Options and the two names may come in any order, and a repeated option overrides the earlier
// one. --columns matters only to the contact sheet and --scale only to the frame form.
int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    std::vector<std::string> words;
    int columns = 10;
    double scale = 2;
    std::string framesOf, frameList;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The words an option takes; another option in their place is a missing value.
        auto values = [&](int n) {
            // Only looks ahead and leaves i alone; the caller steps over the words with ++i once
            // they are known to be there.
            for (int k = 1; k <= n; ++k)
                if (i + k >= argc || toolcli::isOption(argv[i + k]))
                    return false;
            return true;
        };
        if (arg == "--columns") {
            long n = 0;
            if (!values(1))
                return usageError("--columns needs a value");
            if (!toolcli::parseLong(argv[++i], 1, 40, n))
                return usageError("--columns takes a whole number from 1 to 40");
            columns = int(n);
        } else if (arg == "--scale") {
            if (!values(1))
                return usageError("--scale needs a value");
            char* end = nullptr;
            const char* text = argv[++i];
            scale = std::strtod(text, &end);
            // The range is written as a negated test so that nan, which strtod accepts and which
            // fails both comparisons, is refused as well.
            if (end == text || *end || !(scale >= 0.1 && scale <= 8.0))
                return usageError("--scale takes a number from 0.1 to 8");
        } else if (arg == "--frames") {
            if (!values(2))
                return usageError("--frames needs NAME and LIST");
            framesOf = argv[++i];
            frameList = argv[++i];
        } else if (toolcli::isOption(argv[i])) {
            return usageError("unknown option " + arg);
        } else if (words.size() < 2) {
            words.push_back(arg);
        } else {
            return usageError("unexpected argument '" + arg + "'");
        }
    }
    if (words.size() < 2)
        return usageError(words.empty() ? "no FOLDER and OUT.png given" : "no OUT.png given");
    if (!framesOf.empty())
        return frameSheet(words[0], words[1], framesOf, frameList, scale);
    return contactSheet(words[0], words[1], columns);
}
