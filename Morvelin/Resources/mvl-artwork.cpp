// mvl-artwork FOLDER [--debug] [--only NAME]... [--jobs N]
// Draws the editor's image files into FOLDER (which must exist): every file of the list, or only
// the named ones. --debug prints each file's name and frame index into its pictures.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "Resources/TQArtwork.h"
#include "Platform/cli/ToolCli.h"

namespace {

const char* const kUsage = "usage: mvl-artwork FOLDER [--debug] [--only NAME]... [--jobs N]\n";

int usage() { return toolcli::usageError(kUsage); }

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    std::string folder;
    TQArtOptions options;
    std::vector<const TQBitmapFile*> files;
    unsigned jobs = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--debug") {
            options.debug = true;
        } else if (arg == "--only" && i + 1 < argc) {
            const int row = tqbitmaps::rowOf(argv[++i]);
            if (row < 0) {
                std::fprintf(stderr, "mvl-artwork: no image file is named \"%s\"\n", argv[i]);
                return 2;
            }
            files.push_back(&kTQBitmapFiles[row]);
        } else if (arg == "--jobs" && i + 1 < argc) {
            jobs = unsigned(std::clamp(std::atoi(argv[++i]), 1, 16));
        } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
            folder = arg;
        } else {
            return usage();
        }
    }
    if (folder.empty())
        return usage();
    struct stat st{};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "mvl-artwork: not a folder: %s\n", folder.c_str());
        return 2;
    }
    if (files.empty())
        for (const TQBitmapFile& f : kTQBitmapFiles)
            files.push_back(&f);

    // Files are independent: several threads draw them, each file wholly by one thread, so the
    // bytes do not depend on the number of threads. The largest go first.
    std::stable_sort(files.begin(), files.end(), [](const TQBitmapFile* a, const TQBitmapFile* b) {
        return double(a->width) * a->height > double(b->width) * b->height;
    });
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    std::mutex reportLock;
    auto worker = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
            std::string error;
            if (!tqWriteBitmap(*files[i], folder, options, &error)) {
                std::lock_guard<std::mutex> lock(reportLock);
                std::fprintf(stderr, "mvl-artwork: %s\n", error.c_str());
                ++failures;
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < std::min<std::size_t>(jobs, files.size()); ++t)
        threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads)
        t.join();
    return failures == 0 ? 0 : 1;
}
