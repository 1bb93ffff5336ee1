/*
 * Gathers the settings for a file panel, sends them to the platform's dialog layer as one request
 * and keeps the paths that come back. A selector made by create() is configured first, then
 * started with run() or runModal(); both reach runModalInternal(), which builds the request and
 * stores the answer. Texts are held as private heap copies, so a caller's buffers need not outlive
 * the call that passed them.
 */
#include "vstgui/CFileSelector.h"

#include <cstring>
#include <string>

#include "Platform/dialogs/Dialogs.h"

namespace VSTGUI {

namespace {

char* copyOf(const char* s) {
    // Null stays null, so an absent text remains distinct from an empty one.
    if (!s)
        return nullptr;
    // The length includes the terminator: "wav" takes 4 bytes.
    size_t n = std::strlen(s) + 1;
    char* c = new char[n];
    std::memcpy(c, s, n);
    return c;
}

void replace(char*& field, const char* s) {
    delete[] field;
    field = copyOf(s);
}

// A missing text matches nothing, not even another missing one, so two types that both lack a MIME
// type don't match by it.
bool sameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

CFileExtension::CFileExtension(const char* description, const char* extension, const char* mimeType, int macType)
    : description(copyOf(description)), extension(copyOf(extension)), mimeType(copyOf(mimeType)), macType(macType) {}

CFileExtension::CFileExtension(const CFileExtension& other)
    : CBaseObject(other), description(copyOf(other.description)), extension(copyOf(other.extension)),
      mimeType(copyOf(other.mimeType)), macType(other.macType) {}

CFileExtension::~CFileExtension() {
    delete[] description;
    delete[] extension;
    delete[] mimeType;
}

// The first key that both sides have decides alone: "wav" and "aif" differ even when their MIME
// types agree. Two types with no key in common are unequal, since a Mac type of 0 means none.
bool CFileExtension::operator==(const CFileExtension& other) const {
    if (extension && other.extension)
        return std::strcmp(extension, other.extension) == 0;
    if (mimeType && other.mimeType)
        return std::strcmp(mimeType, other.mimeType) == 0;
    return macType != 0 && macType == other.macType;
}

const char* const kSelectEndMessage = "file selection ended";

namespace {

// Asks the platform's dialog layer; a panel is modal, so run() with a delegate answers at once.
class PlatformFileSelector : public CNewFileSelector {
public:
    PlatformFileSelector(CFrame* f, Style s) : CNewFileSelector(f), style(s) {}

protected:
    bool runInternal(CBaseObject* delegate, void*) override {
        // The paths are stored before the delegate is notified, so it can read them from within
        // notify(). After a cancelled panel it finds none.
        bool chosen = runModalInternal();
        delegate->notify(this, kSelectEndMessage);
        return chosen;
    }
    // Nothing is left to cancel, because the panel has closed by the time run() returns.
    void cancelInternal() override {}
    bool runModalInternal() override {
        namespace dialogs = platform::dialogs;
        using dialogs::Answer;
        using dialogs::Request;
        // Cleared before the panel opens, so a cancelled second run doesn't leave the paths of the
        // first.
        clearResult();
        Request r;
        r.style = style == kSelectSaveFile    ? dialogs::Style::save
                  : style == kSelectDirectory ? dialogs::Style::chooseFolder
                                              : dialogs::Style::open;
        if (getTitle())
            r.title = getTitle();
        if (getInitialDirectory())
            r.initialFolder = getInitialDirectory();
        if (style == kSelectSaveFile && getDefaultSaveName())
            r.defaultName = getDefaultSaveName();
        // A missing description or extension is sent as empty text, because a std::string can't be
        // built from null.
        for (const auto& e : getExtensions())
            r.fileTypes.push_back(
                {e.getDescription() ? e.getDescription() : "", e.getExtension() ? e.getExtension() : ""});
        // Several paths are possible only when opening files; the setting is ignored for save and
        // folder panels.
        r.allowMultiple = style == kSelectFile && getAllowMultiFileSelection();
        Answer a = platform::dialogs::run(r);
        // No answer and an empty list of paths both count as nothing chosen.
        if (!a || a->empty())
            return false;
        for (const auto& p : *a) {
            addResult(p.c_str());
            if (style != kSelectFile || !r.allowMultiple)
                break;  // one path unless several were asked for
        }
        return true;
    }

private:
    Style style;
};

}  // namespace

CNewFileSelector* CNewFileSelector::create(CFrame* frame, Style style) {
    if (style != kSelectFile && style != kSelectSaveFile && style != kSelectDirectory)
        return nullptr;
    return new PlatformFileSelector(frame, style);
}

CNewFileSelector::CNewFileSelector(CFrame* frame) : frame(frame) {}

CNewFileSelector::~CNewFileSelector() {
    delete[] title;
    delete[] initialDir;
    delete[] defaultSaveName;
    clearResult();
}

void CNewFileSelector::setTitle(const char* t) { replace(title, t); }
void CNewFileSelector::setInitialDirectory(const char* d) { replace(initialDir, d); }
void CNewFileSelector::setDefaultSaveName(const char* n) { replace(defaultSaveName, n); }

void CNewFileSelector::addFileExtension(const CFileExtension& ext) { extensions.push_back(ext); }

// One agreeing key is enough here, unlike operator==: "wav" and "wave" with the same MIME type
// match. The first match in list order wins.
const CFileExtension* CNewFileSelector::findExtension(const CFileExtension& ext) const {
    for (const auto& e : extensions) {
        if (sameText(e.getExtension(), ext.getExtension()) || sameText(e.getMimeType(), ext.getMimeType()) ||
            (e.getMacType() != 0 && e.getMacType() == ext.getMacType()))
            return &e;
    }
    return nullptr;
}

void CNewFileSelector::setDefaultExtension(const CFileExtension& ext) {
    if (defaultExtension)
        return;
    defaultExtension = findExtension(ext);
    if (defaultExtension)
        return;
    // The list stores its own copy, so the second search is needed to point the default at that
    // copy and not at the caller's object. A std::list doesn't move its elements, so the pointer
    // stays valid as more types are added.
    extensions.push_front(ext);
    defaultExtension = findExtension(ext);
}

const CFileExtension& CNewFileSelector::getAllFilesExtension() {
    static const CFileExtension allFiles("All Files", "");
    return allFiles;
}

bool CNewFileSelector::run(CBaseObject* delegate, void* userData) {
    if (!delegate)
        return false;
    return runInternal(delegate, userData);
}

// The text belongs to the selector and lasts until the next run or its destruction; an index out
// of range gives null.
const char* CNewFileSelector::getSelectedFile(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= result.size())
        return nullptr;
    return result[static_cast<size_t>(index)];
}

void CNewFileSelector::clearResult() {
    for (char* p : result)
        delete[] p;
    result.clear();
}

void CNewFileSelector::addResult(const char* path) { result.push_back(copyOf(path)); }

}  // namespace VSTGUI
