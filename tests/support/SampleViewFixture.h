#pragma once
// What the sample-side view tests share: the line ends of a recorded draw, a drag of items, and
// a float WAV file written through the library's writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/graphics/RecordingContext.h"
#include "samples/TQAudiofile.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/CDrawContext.h"

namespace sampleviews {

struct Point {
    double x, y;
};

// A draw context whose calls are logged; ends() gives the end points of the lines drawn.
struct Recorder {
    platform::graphics::RecordingContext recording;
    VSTGUI::CDrawContext context{nullptr, &recording, nullptr};

    std::vector<Point> ends() const {
        std::vector<Point> out;
        for (const std::string& line : recording.calls())
            if (line.rfind("addLineTo ", 0) == 0) {
                char* rest = nullptr;
                const double x = std::strtod(line.c_str() + 10, &rest);
                out.push_back({x, std::strtod(rest, nullptr)});
            }
        return out;
    }
    // The recorded lines that start with prefix.
    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : recording.calls())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
};

// Waveform columns over a graph from the origin, 100 rows high, one peak a column with
// style 0 (a polyline), or a second end back to the centre row (style 1) or mirrored (style 2):
// checks the columns' places and second ends and gives the peaks' rows.
inline std::vector<double> columnPeaks(const std::vector<Point>& ends, std::size_t columns, int style) {
    const std::size_t perColumn = style == 0 ? 1 : 2;
    std::vector<double> peaks;
    for (std::size_t x = 0; x < columns && x * perColumn < ends.size(); ++x) {
        const Point peak = ends[x * perColumn];
        EXPECT_EQ(peak.x, double(x));
        peaks.push_back(peak.y);
        if (style == 0)
            continue;
        const Point second = ends[x * 2 + 1];
        EXPECT_EQ(second.x, double(x));
        EXPECT_EQ(second.y, style == 1 ? 50.0 : 100.0 - peak.y) << "column " << x;
    }
    return peaks;
}

// Items handed out in order, all of one type (0 files, 2 text).
class Drag : public VSTGUI::CDragContainer {
public:
    Drag(std::vector<std::string> items, long type) : items(std::move(items)), type(type) {}
    void* first(long& size, long& kind) override {
        at = 0;
        return next(size, kind);
    }
    void* next(long& size, long& kind) override {
        if (at >= items.size())
            return nullptr;
        size = long(items[at].size());
        kind = type;
        return items[at++].data();
    }
    long getType(long) const override { return type; }
    long getCount() const override { return long(items.size()); }

private:
    std::vector<std::string> items;
    long type;
    std::size_t at = 0;
};

// A mono float WAV file (both channels alike); false when it could not be written.
inline bool writeWav(const std::string& path, const std::vector<float>& samples) {
    TQAudiofile file;
    if (file.openafwrite(path.c_str()) != 1)
        return false;
    const bool written = file.writefloat(samples.data(), samples.data(), int(samples.size())) == 1;
    return file.close() == 1 && written;
}

}  // namespace sampleviews
