// tq-banks: lists the preset banks below a preset root as the plug-in sees them.
//   tq-banks scan ROOT [EXTENSION [MIN_VERSION [TAG]]]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/TQChunkBank.h"
#include "Platform/cli/ToolCli.h"

namespace {

const char* const kUsage = "usage: tq-banks scan ROOT [EXTENSION [MIN_VERSION [TAG]]]\n";

int usageError(const std::string& why) { return toolcli::usageError("tq-banks", why.c_str(), kUsage); }

// Succeeds only if strtol consumes the whole text: "12x" stops at the x, and an empty string is
// refused by the first test. The range check comes before the cast, and out is written only on
// success, so a caller's default survives a failure.
bool parseInt(const char* text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    if (argc < 2)
        return usageError("no command given");
    if (std::strcmp(argv[1], "scan") != 0)
        return usageError(std::string("unknown command '") + argv[1] + "'");
    if (argc < 3)
        return usageError("scan needs ROOT");
    // The program name, the command and four operands make six, so argv[6] is the first surplus
    // argument.
    if (argc > 6)
        return usageError(std::string("unexpected argument '") + argv[6] + "'");
    for (int i = 2; i < argc; ++i)
        if (toolcli::isOption(argv[i]))
            return usageError(std::string("unknown option ") + argv[i]);
    std::string root = argv[2];
    std::string extension = argc > 3 ? argv[3] : "tqpe";
    int minVersion = 2, tag = 210920;
    // Each argc test guards its parse, so an operand left off is not read and the default above
    // stays in force.
    if ((argc > 4 && !parseInt(argv[4], minVersion)) || (argc > 5 && !parseInt(argv[5], tag))) {
        return toolcli::usageError("tq-banks", "MIN_VERSION and TAG must be integers", kUsage);
    }
    if (!TQ_folderExists(root.c_str())) {
        std::fprintf(stderr, "tq-banks: %s is not a folder\n", root.c_str());
        return 1;
    }
    // The slash is added only where it is missing, so "presets" and "presets/" start the scan from
    // the same path.
    if (root.back() != '/')
        root += '/';

    TQChunkBankManager manager(extension, minVersion, tag);
    manager.scanFolder(root.data(), true);

    const unsigned long count = manager.bankCount;
    for (unsigned long b = 0; b < count; ++b) {
        const TQChunkBank& bank = manager.banks[b];
        std::printf("bank %lu: %s (%zu)\n", b, bank.name.c_str(), bank.entryCount());
        // The loop has no upper bound of its own: the null that entryAt() returns for an index
        // past the end is what stops it.
        for (size_t i = 0;; ++i) {
            TQChunkEntry* e = bank.entryAt(i);
            if (!e)
                break;
            if (e->holdsCells())
                std::printf("  %3zu %s [%d cells]\n", i, e->name.c_str(), e->sizeCells);
            else
                std::printf("  %3zu %s [%s]\n", i, e->name.c_str(), e->filePath.c_str());
        }
    }
    // The value doubles as an index into banks, so the sign has to be tested before it is used; a
    // negative one means no bank was picked.
    const int midi = manager.midiBank;
    if (midi >= 0)
        std::printf("midi bank: %d (%s)\n", midi, manager.banks[midi].name.c_str());
    else
        std::printf("midi bank: none\n");
    std::printf("banks: %lu\n", count);
    std::printf("bytes: %llu\n", static_cast<unsigned long long>(manager.getHeldBytes()));
    return 0;
}
