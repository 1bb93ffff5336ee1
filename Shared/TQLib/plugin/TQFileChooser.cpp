/*
 * Asks the user for a file or folder and returns the path, with the last used folder kept in the
 * settings if wanted. The public calls prepare file types and a start folder and pass them to
 * choose, which fills a VstFileSelect and runs NewMacFileSelector; that turns it into a platform
 * dialog request and copies the answer back. The string variants work with a settings key, while
 * the char variants write straight into the caller's buffer. saveClass and loadClass put object
 * storage on top of the string variants.
 */
#include "plugin/TQFileChooser.h"

#include "foundation/TQChunkableClass.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"
#include "plugin/aeffect.h"
#include "plugin/TQKeyGrabber.h"
#include "plugin/audioeffectx.h"

#include "Platform/dialogs/Dialogs.h"

#include <algorithm>
#include <cstring>

namespace {

// Room for a path or a stored folder with its terminator, so the string variants accept paths of
// up to 1023 bytes.
constexpr int kReturnBufferSize = 1024;

// Copies at most size - 1 bytes of text and a terminator.
void copyCut(char* dst, std::size_t size, const std::string& text) {
    // Without this return, size - 1 would wrap to a huge unsigned number and the copy would run
    // past dst.
    if (size == 0)
        return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(dst, text.data(), n);
    dst[n] = 0;
}

// The value initialisation leaves unset fields at zero. Only macType gets a leading dot;
// NewMacFileSelector::run reads the description and dosType, so the bare extension is what reaches
// the dialog.
VstFileType makeFileType(const std::string& name, const std::string& extension) {
    VstFileType t{};
    copyCut(t.description, sizeof t.description, name);
    copyCut(t.macType, sizeof t.macType, "." + extension);
    copyCut(t.dosType, sizeof t.dosType, extension);
    copyCut(t.unixType, sizeof t.unixType, extension);
    return t;
}

std::vector<VstFileType> makeFileTypes(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<VstFileType> out;
    out.reserve(pairs.size());
    for (const auto& p : pairs)
        out.push_back(makeFileType(p.first, p.second));
    return out;
}

// The chosen path up to and including its last "/" or "\", or "" when it has neither.
std::string folderOf(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// Stores a pointer into the vector. The vector must outlive the select and must not grow while the
// select is in use.
void setTypes(VstFileSelect& select, std::vector<VstFileType>& types) {
    select.fileTypeCount = static_cast<int32_t>(types.size());
    select.fileTypes = types.empty() ? nullptr : types.data();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------

int NewMacFileSelector::run(VstFileSelect* select, const char* defaultName, void* /*parentWindow*/) {
    // The result is 1 only when a path was written to returnPath. A null select, a cancelled
    // dialog, an empty answer and a path that is too long all give 0 and leave the buffer as it
    // was.
    if (select == nullptr)
        return 0;
    platform::dialogs::Request request;
    // Any command other than load and save is treated as a folder choice.
    request.style = select->command == kVstFileLoad   ? platform::dialogs::Style::open
                    : select->command == kVstFileSave ? platform::dialogs::Style::save
                                                      : platform::dialogs::Style::chooseFolder;
    // A null list counts as empty whatever the count says. strnlen limits each read to its array,
    // so a field filled to the last byte without a terminator isn't overrun.
    for (int32_t i = 0; select->fileTypes != nullptr && i < select->fileTypeCount; ++i) {
        const VstFileType& t = select->fileTypes[i];
        request.fileTypes.push_back({std::string(t.description, strnlen(t.description, sizeof t.description)),
                                     std::string(t.dosType, strnlen(t.dosType, sizeof t.dosType))});
    }
    if (select->initialPath != nullptr)
        request.initialFolder = select->initialPath;
    request.defaultName = defaultName != nullptr ? defaultName : "new file";
    request.title.assign(select->title, strnlen(select->title, sizeof select->title));

    const platform::dialogs::Answer answer = platform::dialogs::run(request);
    if (!answer || answer->empty() || answer->front().empty())
        return 0;  // an empty path names no file or folder
    const std::string& chosen = answer->front();
    // The comparison is >= because the terminator needs a byte too: a buffer of 1024 takes 1023
    // characters. The size must be known to be positive before the cast, or a negative one would
    // become huge.
    if (select->returnPath == nullptr || select->returnPathSize <= 0 ||
        chosen.size() >= static_cast<std::size_t>(select->returnPathSize))
        return 0;  // a path that does not fit is not cut into another one
    copyCut(select->returnPath, static_cast<std::size_t>(select->returnPathSize), chosen);
    return 1;
}

int NewMacFileSelector::notify(NewMacFileSelector*, const char*) { return 1; }

// ---------------------------------------------------------------------------------------------------------

TQFileChooser::TQFileChooser(AudioEffectX* fx, const char* typeName, const char* extension) : effect(fx) {
    // With either argument null the list stays empty; the dialog then gets no types and save
    // leaves the extension of the name alone.
    if (typeName != nullptr && extension != nullptr)
        addFileType(typeName, extension);
}

TQFileChooser::~TQFileChooser() = default;

// Order matters: save gives the chosen name the extension of the first type added.
void TQFileChooser::addFileType(std::string name, std::string extension) {
    fileTypes.emplace_back(std::move(name), std::move(extension));
}

// Common path of all load, save and dir calls. The select only points to types, initialPath and
// returnPath, so the caller keeps them alive until this returns. Both save variants ask for the
// key grab, the others don't.
bool TQFileChooser::choose(int32_t command, const std::string& title, std::vector<VstFileType>& types,
                           char* initialPath, char* returnPath, int32_t returnPathSize, const char* defaultName,
                           bool grab) {
    VstFileSelect select{};
    select.command = command;
    copyCut(select.title, sizeof select.title, title);
    setTypes(select, types);
    select.initialPath = initialPath;
    select.returnPath = returnPath;
    select.returnPathSize = returnPathSize;
    NewMacFileSelector selector;
    if (grab)
        grabKeys(true);
    // The result is held until the keys are released, so that a cancelled dialog ends the grab as
    // well.
    const bool chosen = selector.run(&select, defaultName, nullptr) == 1;
    if (grab)
        grabKeys(false);
    return chosen;
}

void TQFileChooser::grabKeys(bool grab) {
    if (effect == nullptr)
        return;
    // The cast gives null when there is no editor or when it isn't a TQKeyGrabber, and the call
    // then does nothing.
    if (auto* grabber = dynamic_cast<TQKeyGrabber*>(effect->getEditor()))
        grabber->grabAllKeys(grab);
}

// Without a settings key the caller's path is the start. With one, only the stored value counts:
// path is ignored, and a missing entry gives an empty string.
std::string TQFileChooser::startFolder(const std::string& path, const std::string& settingsKey) const {
    if (settingsKey == kTQFileChooserNoKey)
        return path;
    char stored[kReturnBufferSize] = {};
    if (!getkeyvalue(settingsKey.c_str(), stored, sizeof stored))
        return std::string();
    return stored;
}

void TQFileChooser::rememberFolder(const std::string& settingsKey, const std::string& chosen, bool isFolder) const {
    if (settingsKey == kTQFileChooserNoKey)
        return;
    // A file is reduced to its folder, a chosen folder is kept whole and closed with a slash:
    // "/Sounds/kick.wav" and the folder "/Sounds" both store "/Sounds/". The test for empty comes
    // first because back() on an empty string is undefined.
    std::string folder = isFolder ? chosen : folderOf(chosen);
    if (isFolder && (folder.empty() || folder.back() != '/'))
        folder += '/';
    setkeyvalue(settingsKey.c_str(), folder.c_str());
}

// path is both input and output. It changes only on success, so after a cancel the caller still
// has the old value.
bool TQFileChooser::load(std::string& path, std::string settingsKey) {
    std::vector<VstFileType> types = makeFileTypes(fileTypes);
    std::string start = startFolder(path, settingsKey);
    // An empty start stays empty, since adding the slash would turn it into the root folder.
    if (!start.empty() && start.back() != '/')
        start += '/';
    char returnPath[kReturnBufferSize] = {};
    if (!choose(kVstFileLoad, "Choose a file to load", types, start.data(), returnPath, kReturnBufferSize, nullptr,
                false))
        return false;
    path = returnPath;
    rememberFolder(settingsKey, path, false);
    return true;
}

bool TQFileChooser::save(std::string& path, std::string settingsKey, std::string title, const char* defaultName) {
    std::vector<VstFileType> types = makeFileTypes(fileTypes);
    std::string start = startFolder(path, settingsKey);
    char returnPath[kReturnBufferSize] = {};
    copyCut(returnPath, sizeof returnPath, start);
    if (!start.empty() && start.back() != '/')
        start += '/';
    if (!choose(kVstFileSave, title, types, start.data(), returnPath, kReturnBufferSize, defaultName, true))
        return false;
    // Works on the buffer in place and before path is assigned. If it fails, the call reports
    // false although the user chose a name, and neither path nor the stored folder changes. With
    // no types added, the name is taken as the dialog gave it.
    if (!fileTypes.empty() &&
        stripAndRepairExtension(returnPath, sizeof returnPath, fileTypes.front().second) == nullptr)
        return false;  // the name with its extension would not fit
    path = returnPath;
    rememberFolder(settingsKey, path, false);
    return true;
}

bool TQFileChooser::dir(std::string& path, std::string settingsKey, std::string title, unsigned char** /*data*/,
                        unsigned long* /*size*/) {
    std::string start;
    if (settingsKey != kTQFileChooserNoKey) {
        char stored[kReturnBufferSize] = {};
        if (getkeyvalue(settingsKey.c_str(), stored, sizeof stored))
            start = stored;
    }
    char returnPath[kReturnBufferSize] = {};
    copyCut(returnPath, sizeof returnPath, path);
    std::vector<VstFileType> noTypes;
    // With no stored folder a null pointer is passed, and the selector then leaves the request's
    // initial folder unset.
    if (!choose(kVstDirectorySelect, title, noTypes, start.empty() ? nullptr : start.data(), returnPath,
                kReturnBufferSize, nullptr, false))
        return false;
    path = returnPath;
    rememberFolder(settingsKey, path, true);
    return true;
}

// path must be a buffer of at least kTextPathSize bytes: it gives the start location and receives
// the result. The settings aren't touched. The extension "wav" offers a whole group of audio
// types, while any other one yields a single preset type, with an empty extension for null.
bool TQFileChooser::load(char* path, const char* extension, unsigned char** /*data*/, unsigned long* /*size*/) {
    if (path == nullptr)
        return false;
    std::vector<VstFileType> types;
    if (extension != nullptr && std::strcmp(extension, "wav") == 0)
        types = {makeFileType("Audio IFF file", "aif"), makeFileType("Audio IFF file", "aiff"),
                 makeFileType("Audio file", "wav"), makeFileType("Audio file", "mp3"),
                 makeFileType("Audio file", "m4a")};
    else
        types = {makeFileType("Preset file", extension != nullptr ? extension : "")};
    // A copy is needed because path is also the return buffer; otherwise the start location and
    // the result would share memory.
    std::string start(path, strnlen(path, kTextPathSize));
    return choose(kVstFileLoad, "Choose a file to load", types, start.data(), path, kTextPathSize, nullptr, false);
}

bool TQFileChooser::save(char* path, const char* extension, char* folder, const char* defaultName) {
    if (path == nullptr)
        return false;
    std::vector<VstFileType> types;
    if (extension != nullptr && std::strcmp(extension, "wav") == 0)
        types = {makeFileType("Audio IFF file", "aif"), makeFileType("Audio file", "wav")};
    else
        types = {makeFileType("Preset file", extension != nullptr ? extension : "")};
    // A given folder takes precedence over path as the start. Unlike the string variant, this one
    // doesn't repair the extension of the chosen name.
    std::string start = folder != nullptr ? std::string(folder) : std::string(path, strnlen(path, kTextPathSize));
    return choose(kVstFileSave, "Choose a file to save", types, start.data(), path, kTextPathSize, defaultName, true);
}

bool TQFileChooser::dir(char* path, const char* title) {
    // The result overwrites path, which also supplies the start folder, so it needs the same
    // kTextPathSize bytes as in load and save.
    if (path == nullptr)
        return false;
    std::vector<VstFileType> types = {makeFileType("Kellmoria file", "wav")};
    std::string start(path, strnlen(path, kTextPathSize));
    return choose(kVstDirectorySelect, title != nullptr ? title : "Select Directory", types, start.data(), path,
                  kTextPathSize, nullptr, false);
}

// ---------------------------------------------------------------------------------------------------------

bool saveClass(TQChunkableClass* object, AudioEffectX* effect, const char* typeName, const char* extension,
               const char* settingsKey) {
    // False means either that no path was chosen or that saving failed; the caller can't tell them
    // apart. path starts empty, so without a settings key the dialog gets no start folder.
    TQFileChooser chooser(effect, typeName, extension);
    std::string path;
    if (!chooser.save(path, settingsKey != nullptr ? settingsKey : kTQFileChooserNoKey, "Save File", nullptr))
        return false;
    return saveClassWithPath(object, path.c_str());
}

bool loadClass(TQChunkableClass* object, AudioEffectX* effect, const char* typeName, const char* extension,
               const char* settingsKey) {
    // The object is touched only after a path was chosen, so a cancelled dialog leaves it as it
    // was.
    TQFileChooser chooser(effect, typeName, extension);
    std::string path;
    if (!chooser.load(path, settingsKey != nullptr ? settingsKey : kTQFileChooserNoKey))
        return false;
    return loadClassWithPath(object, path.c_str());
}
