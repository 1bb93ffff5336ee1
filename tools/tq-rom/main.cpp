// tq-rom: makes, lists and unpacks rompler files (".tqr").
//   tq-rom import FOLDER OUT.tqr
//   tq-rom list FILE.tqr
//   tq-rom extract FILE.tqr FOLDER
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/files/AtomicFile.h"
#include "Platform/notify/Notify.h"
#include "foundation/TQFileio.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"
#include "samples/TQRompler.h"
#include "Platform/cli/ToolCli.h"

namespace {

// Each command works on a TQRompler of its own: import fills its zones from a folder, sorts them
// and saves them, while list and extract first load them from a file. Zones without audio are kept
// and tolerated, so they cause warnings or are left out of the count instead of ending a command.
// The commands return 0 or 1, and main returns that as the exit status. While they run, main has
// the library's message backend pointed at a local object, which it must take out again before it
// returns.
const char kUsage[] =
    "usage: tq-rom import FOLDER OUT.tqr\n"
    "       tq-rom list FILE.tqr\n"
    "       tq-rom extract FILE.tqr FOLDER\n"
    "       tq-rom --help\n"
    "\n"
    "import   makes a one-key zone of every file in FOLDER whose name ends in 'av' or 'AV'\n"
    "         (.wav), on the key its name ends with before the first '.': a note letter c d e f\n"
    "         g a h (lower case, h = B), an optional '#', and an octave digit, or '-1' for the\n"
    "         lowest octave: Piano_c3.wav = 48, Piano_f#3.wav = 54, Piano_c-1.wav = 0. The zones\n"
    "         are sorted by key and written with their audio to OUT.tqr; OUT appears only once\n"
    "         it is complete.\n"
    "list     prints one line per zone: keys, velocities, root key, tune, frames, name.\n"
    "extract  writes every zone's sample into FOLDER as NAME.wav (16-bit stereo, 44100 Hz,\n"
    "         the left channel on both sides).\n"
    "\n"
    "exit status: 0 done, 1 a file or folder could not be read or written, 2 wrong arguments\n";

int usageError(const char* what) { return toolcli::usageError("tq-rom", what, kUsage); }

// The library's messages, shown on stderr as the program's own.
class MessagesToStderr : public platform::notify::Backend {
public:
    int show(const platform::notify::Call& call) override {
        std::string text = call.text;
        // For a text of blanks alone find_first_not_of gives npos, and erase(0, npos) then clears
        // the whole string. The loop below therefore tests for empty before it calls back().
        text.erase(0, text.find_first_not_of(" \t\n"));
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        std::fprintf(stderr, "tq-rom: %s\n", text.c_str());
        return 0;
    }
};

// The library shows why a file cannot be read ("loading ROM file from ... failed").
bool load(TQRompler& rompler, const std::string& file) { return rompler.loadTQRom(file.c_str()); }

int import(std::string folder, const std::string& out) {
    if (!TQ_folderExists(folder.c_str())) {
        std::fprintf(stderr, "tq-rom: '%s' is not a folder\n", folder.c_str());
        return 1;
    }
    // The folder is taken by value so that the slash can be added here: "samples" becomes
    // "samples/", while "samples/" stays as it is.
    if (folder.back() != '/')
        folder += '/';
    TQRompler rompler;
    rompler.importByRootkeyName(folder.c_str());
    // Stopping here means that a folder without matching files leaves OUT untouched.
    if (rompler.getZoneCount() == 0) {
        std::fprintf(stderr, "tq-rom: no sample files (names ending in .wav) in '%s'\n", folder.c_str());
        return 1;
    }
    // Two files on the same key, say 48, are ordered by their paths, so the order of the saved
    // zones does not depend on the order in which the folder was read.
    std::stable_sort(rompler.zones.begin(), rompler.zones.end(), [](const auto& a, const auto& b) {
        return a->lowKey != b->lowKey ? a->lowKey < b->lowKey : a->sample.path < b->sample.path;
    });
    // These are warnings only: the zones are saved all the same and the status can still be 0. A
    // zone gets one warning at most, the unread sample first. By the key names in the usage text
    // c-1 is 0 and c0 is 12, so g#9 is 12 + 9 * 12 + 8 = 128, the first key out of range.
    for (const auto& zone : rompler.zones) {
        if (zone->sample.frames <= 0)
            std::fprintf(stderr, "tq-rom: warning: the sample for key %d could not be read; its zone stays empty\n",
                         zone->lowKey);
        else if (zone->lowKey < 0 || zone->lowKey > 127)
            std::fprintf(stderr, "tq-rom: warning: '%s' names key %d, outside 0...127; it plays nowhere\n",
                         zone->sample.path.c_str(), zone->lowKey);
    }
    if (!rompler.saveTQRom(out.c_str(), platform::files::NotRegularTarget::writeInPlace)) {
        // The reason is fetched before anything else is done, and the text passed in is the
        // fallback wording. The same reason then decides the note added to the message.
        const std::string reason = TQSaveFailureReason("the file cannot be written");
        std::fprintf(stderr, "tq-rom: cannot write '%s': %s%s\n", out.c_str(), reason.c_str(),
                     platform::files::nothingWrittenNote(reason));
        return 1;
    }
    // The stream depends on OUT, since a report on the standard output would be mixed into the ROM
    // data if OUT leads there.
    std::fprintf(toolcli::reportStream(out), "%s: %d zones\n", out.c_str(), rompler.getZoneCount());
    return 0;
}

int list(const std::string& file) {
    TQRompler rompler;
    if (!load(rompler, file))
        return 1;
    for (const auto& z : rompler.zones)
        std::printf("keys %d-%d  velocities %d-%d  root %d  tune %g  frames %d  name %s\n", z->lowKey, z->highKey,
                    z->lowVelocity, z->highVelocity, z->rootKey, double(z->tune), z->sample.frames,
                    z->sample.name.c_str());
    return 0;
}

int extract(const std::string& file, const std::string& folder) {
    TQRompler rompler;
    if (!load(rompler, file))
        return 1;
    if (!TQ_folderExists(folder.c_str())) {
        std::fprintf(stderr, "tq-rom: '%s' is not a folder\n", folder.c_str());
        return 1;
    }
    // Counts the zones that have something to write, as the measure for the result below. With 10
    // zones of which 2 are empty, 8 written files are a full success, and 6 give "2 of 8 samples
    // could not be written".
    int withAudio = 0;
    for (const auto& zone : rompler.zones)
        if (zone->sample.frames > 0 && zone->sample.left != nullptr)
            ++withAudio;
    std::vector<std::string> failures;
    const int written =
        rompler.extractFiles(folder.c_str(), platform::files::NotRegularTarget::writeInPlace, &failures);
    for (const std::string& failure : failures)
        std::fprintf(stderr, "tq-rom: %s\n", failure.c_str());
    if (written < withAudio) {
        std::fprintf(stderr, "tq-rom: %d of %d samples could not be written into '%s'\n", withAudio - written,
                     withAudio, folder.c_str());
        return 1;
    }
    // A sample written to the standard output (through a link in the folder) is all that goes there.
    bool toStandardOutput = false;
    // With the error code, a folder that cannot be opened for listing gives an iterator already at
    // its end instead of an exception. The flag then stays false and the report goes to stdout.
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed))
        toStandardOutput = toStandardOutput || platform::files::isStandardOutput(entry.path().string());
    std::fprintf(toStandardOutput ? stderr : stdout, "%s: %d samples written\n", folder.c_str(), written);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    if (argc < 2)
        return usageError("no command given");
    TQLIB::setApplicationName("Morvelin");
    MessagesToStderr messages;
    platform::notify::setBackend(&messages);
    const std::string command = argv[1];
    // The tool takes no option: a name that starts with a dash is a wrong argument.
    const char* option = nullptr;
    // Starts behind the command name and stops at the first option, which is the one named in the
    // message. An unknown command is still reported ahead of it.
    for (int i = 2; i < argc && !option; ++i)
        option = toolcli::isOption(argv[i]) ? argv[i] : nullptr;
    const std::string optionWhy = option ? "unknown option " + std::string(option) : "";
    // Past setBackend the branches set a status instead of returning, so that the reset below is
    // reached. The counts in argc include the program and the command: "import FOLDER OUT.tqr"
    // makes 4.
    int status;
    if (command != "import" && command != "list" && command != "extract")
        status = usageError(("unknown command '" + command + "'").c_str());
    else if (option)
        status = usageError(optionWhy.c_str());
    else if (command == "import")
        status = argc == 4 ? import(argv[2], argv[3]) : usageError("import takes FOLDER and OUT.tqr");
    else if (command == "list")
        status = argc == 3 ? list(argv[2]) : usageError("list takes one FILE.tqr");
    else
        status = argc == 4 ? extract(argv[2], argv[3]) : usageError("extract takes FILE.tqr and FOLDER");
    // The backend object is a local of main, so the library must not keep its address after main
    // returns.
    platform::notify::setBackend(nullptr);
    return status;
}
