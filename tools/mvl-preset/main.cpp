// Writes the preset of a fresh engine (`save OUT`, after setting the given parameters), loads a
// preset into a fresh engine and writes it again (`resave IN OUT`), lists a preset file's header,
// records and tail (`dump FILE`), re-saves every preset of a preset root (`resave-all FOLDER`) or
// checks a layer-1 folder (`check-layer1 FOLDER`), printing the report.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Plugin/params/TQParameterTable.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/presets/TQUniClientResave.h"
#include "foundation/TQChunk.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "Platform/cli/ToolCli.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/notify/Notify.h"

namespace {

VstIntPtr silentHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

const char* const kUsage =
    "usage: mvl-preset save OUT [ID=VALUE...] | resave IN OUT | dump FILE | resave-all FOLDER | "
    "check-layer1 FOLDER\n";

int usageError(const std::string& why) { return toolcli::usageError("mvl-preset", why.c_str(), kUsage); }

// The reason words from argv[2] on do not fit a command that takes the names in words (and, when
// more is set, any number of ID=VALUE settings after them); empty when they fit. A name that
// starts with a dash is an option, and the tool has none.
std::string misfit(int argc, char** argv, const std::string& command, const std::vector<const char*>& words,
                   bool more = false) {
    const int given = argc - 2;
    for (int k = 0; k < given && k < int(words.size()); ++k)
        if (toolcli::isOption(argv[2 + k]))
            return std::string("unknown option ") + argv[2 + k];
    if (given < int(words.size())) {
        std::string names;
        for (std::size_t k = 0; k < words.size(); ++k)
            names += std::string(k == 0 ? "" : k + 1 == words.size() ? " and " : ", ") + words[k];
        return command + " needs " + names;
    }
    if (given > int(words.size()) && !more)
        return std::string("unexpected argument '") + argv[2 + words.size()] + "'";
    return "";
}

// Saves the engine's preset to path. The engine's message boxes go to stderr as the tool's own
// messages; the notice of a failed save, which names the file and the reason, in the tool's words.
int savePreset(TQUniClient& engine, const char* path) {
    platform::notify::Recorder messages;
    platform::notify::setBackend(&messages);
    const bool saved =
        engine.save(path, 0, "tqpe", "Morvelin", nullptr, platform::files::NotRegularTarget::writeInPlace);
    platform::notify::setBackend(nullptr);
    const std::string engineFailure = std::string("saving preset to ") + path + " failed: ";
    bool told = false;
    for (const platform::notify::Call& call : messages.calls()) {
        if (!saved && call.text.rfind(engineFailure, 0) == 0) {
            std::fprintf(stderr, "mvl-preset: cannot write '%s': %s\n", path, call.text.c_str() + engineFailure.size());
            told = true;
        } else {
            std::fprintf(stderr, "mvl-preset: %s\n", call.text.c_str());
        }
    }
    if (saved)
        return 0;
    if (!told)
        std::fprintf(stderr, "mvl-preset: cannot write '%s': the preset could not be written there\n", path);
    return toolcli::kFailed;
}

std::unique_ptr<TQUniClient> makeEngine() {
    // As the host adapter does at start: version text, preset version 9, product name.
    TQAppData app{"1.0.0.000", 9, "Morvelin"};
    TQLIB::init(app);
    return std::unique_ptr<TQUniClient>(new TQUniClient(silentHost, 1, false));
}

// The range of the values an identifier takes: its value parameter's own (0 to 1, or 0 to the
// last menu entry of an index); 0 to 1 for a command.
TQParamRange settingRange(int id) {
    const TQValueParamRow* row = tqFindValueParam(id);
    return row ? tqValueParamRange(*row) : TQParamRange{0.0f, 1.0f};
}

std::string rangeNumber(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

// Parses "ID=VALUE": an identifier 0..523 and a value within the identifier's range. A fraction
// of an index is kept as the engine keeps it from a preset. Empty when it fits; else the reason,
// naming the value and the range when it is the value that does not.
std::string parseSetting(const char* text, int& id, float& value) {
    char* end = nullptr;
    const long i = std::strtol(text, &end, 10);
    if (end == text || *end != '=' || i < 0 || i > kTQHighestParamIndex || end[1] == '\0')
        return std::string("'") + text + "' is not ID=VALUE (ID 0 to " + std::to_string(kTQHighestParamIndex) + ")";
    const char* v = end + 1;
    const double d = std::strtod(v, &end);
    const TQParamRange range = settingRange(int(i));
    if (end == v || *end != '\0' || !(d >= range.low && d <= range.high))
        return std::string("'") + text + "': the value " + v + " must be a number from " + rangeNumber(range.low) +
               " to " + rangeNumber(range.high);
    id = (int)i;
    value = float(d);
    return "";
}

int dump(const char* path) {
    TQChunk chunk;
    if (!chunk.LoadFromFile(path, true)) {
        std::fprintf(stderr, "mvl-preset: %s is no preset file\n", path);
        return 1;
    }
    std::printf("cells %d version %d tempo %g rate %g magic %u\n", chunk.sizeCells, chunk.presetVersion, chunk.tempo,
                chunk.sampleRate, chunk.magic);
    if (chunk.magic != kTQChunkMagicPlain) {
        std::printf("body not listed (described or compressed)\n");
        return 0;
    }
    const int position = chunk.getInt(), format = chunk.getInt(), data = chunk.getInt();
    const int tag = data >= 2 ? chunk.getInt() : 0;
    std::printf("position %d format %d data %d tag %d\n", position, format, data, tag);
    int records = 0;
    for (;;) {
        if (chunk.remainingCells() < 1) {
            std::fprintf(stderr, "mvl-preset: records run past the end\n");
            return 1;
        }
        const int id = chunk.getInt();
        if (id == -1)
            break;
        const int n = chunk.getInt();
        if (n <= 0 || (size_t)n > chunk.remainingCells()) {
            std::fprintf(stderr, "mvl-preset: record %d has a bad length %d\n", id, n);
            return 1;
        }
        std::printf("record %d n %d first %g\n", id, n, chunk.getFloat());
        chunk.setCursor(chunk.getCursor() + (uint32_t)n - 1);
        ++records;
    }
    std::printf("records %d\ntail", records);
    while (chunk.remainingCells() > 0)
        std::printf(" %d", chunk.getInt());
    std::printf("\n");
    return 0;
}

// Runs a walk of the re-save tool with the folder setting pointing at folder for the run only.
int walk(const char* key, const char* folder, bool resave) {
    auto engine = makeEngine();
    TQRegistry registry("Morvelin");
    char previous[2048] = {};
    const bool hadPrevious = registry.getkeyvalue(key, previous, sizeof previous);
    registry.setkeyvalue(key, folder);
    if (resave)
        engine->__TQChunk2TQChunk();
    else
        engine->__TQChunk2TQChunkLayer1();
    registry.setkeyvalue(key, hadPrevious ? previous : "");
    std::printf("%s\n", s_missingPerPreset.c_str());
    std::printf("used %zu missing %zu\n", s_used.size(), s_missing.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    if (argc < 2)
        return usageError("no command given");
    const std::string command = argv[1];
    std::string why;
    if (command == "dump") {
        if (!(why = misfit(argc, argv, command, {"FILE"})).empty())
            return usageError(why);
        return dump(argv[2]);
    }
    if (command == "save") {
        if (!(why = misfit(argc, argv, command, {"OUT"}, true)).empty())
            return usageError(why);
        std::vector<std::pair<int, float>> settings;
        for (int a = 3; a < argc; ++a) {
            int id = 0;
            float value = 0.0f;
            if (!(why = parseSetting(argv[a], id, value)).empty())
                return usageError(why);
            settings.emplace_back(id, value);
        }
        auto engine = makeEngine();
        for (const auto& [id, value] : settings)
            engine->setParameter(id, value);
        return savePreset(*engine, argv[2]);
    }
    if (command == "resave") {
        if (!(why = misfit(argc, argv, command, {"IN", "OUT"})).empty())
            return usageError(why);
        auto engine = makeEngine();
        if (!engine->loadPresetFile(argv[2], 0, false)) {
            std::fprintf(stderr, "mvl-preset: %s was not loaded\n", argv[2]);
            return 1;
        }
        return savePreset(*engine, argv[3]);
    }
    if (command == "resave-all" || command == "check-layer1") {
        if (!(why = misfit(argc, argv, command, {"FOLDER"})).empty())
            return usageError(why);
        return command == "resave-all" ? walk("presetpath0", argv[2], true) : walk("presetpath1", argv[2], false);
    }
    return usageError("unknown command '" + command + "'");
}
