#pragma once
// Open, save and folder dialogs of a plug-in. The string forms remember the last folder of a dialog
// under a settings key of the caller's choice ("notset": no memory); the text forms take the folder
// from the caller.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AudioEffectX;
class TQChunkableClass;
struct VstFileSelect;
struct VstFileType;

// Settings key that gives a dialog no folder memory.
inline constexpr const char* kTQFileChooserNoKey = "notset";

// Shows a dialog described by a VstFileSelect and copies the chosen path back.
class NewMacFileSelector {
public:
    NewMacFileSelector() = default;
    virtual ~NewMacFileSelector() = default;
    // 1 when a path was chosen and copied into the select's return buffer (at most returnPathSize - 1
    // bytes and a terminator); 0 when cancelled, when the answer is an empty path or when the path does
    // not fit.
    int run(VstFileSelect* select, const char* defaultName, void* parentWindow);
    virtual int notify(NewMacFileSelector* sender, const char* message);
};

class TQFileChooser {
public:
    TQFileChooser(AudioEffectX* effect, const char* typeName, const char* extension);
    virtual ~TQFileChooser();

    void addFileType(std::string name, std::string extension);

    // Open dialog. On a choice path holds the file and the folder is remembered; true.
    bool load(std::string& path, std::string settingsKey);
    // Save dialog. On a choice path holds the file with the first file type's extension; true. A
    // cancelled dialog leaves path alone.
    bool save(std::string& path, std::string settingsKey, std::string title, const char* defaultName);
    // Folder dialog. On a choice path holds the folder (without a trailing "/"); true. data and size are
    // not touched.
    bool dir(std::string& path, std::string settingsKey, std::string title, unsigned char** data, unsigned long* size);

    // Text forms: path is the caller's buffer of kTextPathSize bytes; it receives the chosen path.
    static constexpr int kTextPathSize = 256;
    bool load(char* path, const char* extension, unsigned char** data, unsigned long* size);
    bool save(char* path, const char* extension, char* folder, const char* defaultName);
    bool dir(char* path, const char* title);

    const std::vector<std::pair<std::string, std::string>>& getFileTypes() const { return fileTypes; }

private:
    // Runs one dialog into returnPath (returnPathSize bytes); true when a path was chosen. grab hands
    // the editor's keys to the dialog while it shows.
    bool choose(int32_t command, const std::string& title, std::vector<VstFileType>& types, char* initialPath,
                char* returnPath, int32_t returnPathSize, const char* defaultName, bool grab);
    void grabKeys(bool grab);
    std::string startFolder(const std::string& path, const std::string& settingsKey) const;
    void rememberFolder(const std::string& settingsKey, const std::string& chosen, bool isFolder) const;

    AudioEffectX* effect;
    std::vector<std::pair<std::string, std::string>> fileTypes;
};

// saveClass/loadClass through a save or open dialog of one file type; the folder is remembered under
// settingsKey ("notset": none). False when the dialog was cancelled or the file could not be written
// or read.
bool saveClass(TQChunkableClass* object, AudioEffectX* effect, const char* typeName, const char* extension,
               const char* settingsKey);
bool loadClass(TQChunkableClass* object, AudioEffectX* effect, const char* typeName, const char* extension,
               const char* settingsKey);
