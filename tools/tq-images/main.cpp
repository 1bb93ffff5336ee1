// tq-images FOLDER: decodes every PNG, BMP and JPEG file of a folder (by extension, sorted by
// name) and prints "name width height alpha|opaque" a line; anything of such a name that cannot be
// decoded (a folder or a broken link too) is reported on stderr with its reason and makes the exit
// status 1.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/graphics/ImageDecoder.h"
#include "Platform/cli/ToolCli.h"

namespace fs = std::filesystem;

namespace {

bool isImageName(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".bmp" || ext == ".jpg" || ext == ".jpeg";
}

const char* const kUsage = "usage: tq-images FOLDER\n";

int usageError(const std::string& why) { return toolcli::usageError("tq-images", why.c_str(), kUsage); }

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    if (argc < 2)
        return usageError("no FOLDER given");
    if (argc > 2)
        return usageError(std::string("unexpected argument '") + argv[2] + "'");
    if (argv[1][0] == '-')
        return usageError(std::string("unknown option ") + argv[1]);
    std::error_code ec;
    fs::directory_iterator it(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "tq-images: cannot read folder %s: %s\n", argv[1], ec.message().c_str());
        return toolcli::kFailed;
    }
    std::vector<fs::path> files;
    // Whatever bears a picture's name is decoded, so that a folder, a link to nothing or a link
    // loop in a picture's place is told with its reason.
    for (const auto& entry : it)
        if (isImageName(entry.path()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    int status = 0;
    for (const auto& file : files) {
        platform::graphics::Image image;
        std::string error;
        if (!platform::graphics::ImageDecoder::decodeFile(file.string(), image, &error)) {
            std::fprintf(stderr, "tq-images: %s\n", error.c_str());
            status = 1;
            continue;
        }
        std::printf("%s %d %d %s\n", file.filename().c_str(), image.width, image.height,
                    image.hasAlpha ? "alpha" : "opaque");
    }
    return status;
}
