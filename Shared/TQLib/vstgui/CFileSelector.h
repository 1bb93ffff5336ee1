#pragma once
// File types and the front end of the platform's open, save and choose-folder panels.
#include <list>
#include <vector>

#include "vstgui/CBaseObject.h"

namespace VSTGUI {

class CFrame;

// One file type offered by a panel. Two types are equal by extension, else by MIME type, else by
// a non-zero Mac type code; the description never counts.
class CFileExtension : public CBaseObject {
public:
    CFileExtension(const char* description, const char* extension, const char* mimeType = nullptr, int macType = 0);
    CFileExtension(const CFileExtension& other);
    CFileExtension& operator=(const CFileExtension&) = delete;
    ~CFileExtension() override;

    const char* getDescription() const { return description; }
    const char* getExtension() const { return extension; }
    const char* getMimeType() const { return mimeType; }
    int getMacType() const { return macType; }

    bool operator==(const CFileExtension& other) const;

private:
    char* description = nullptr;
    char* extension = nullptr;
    char* mimeType = nullptr;
    int macType = 0;
};

// Told to the delegate of run() when the panel closed, cancelled or not.
extern const char* const kSelectEndMessage;

// Configured, run once and released; the chosen paths belong to it.
class CNewFileSelector : public CBaseObject {
public:
    enum Style { kSelectFile = 0, kSelectSaveFile = 1, kSelectDirectory = 2 };

    // The platform back end for the style; null for an unknown style.
    static CNewFileSelector* create(CFrame* frame = nullptr, Style style = kSelectFile);

    explicit CNewFileSelector(CFrame* frame = nullptr);
    CNewFileSelector(const CNewFileSelector&) = delete;
    CNewFileSelector& operator=(const CNewFileSelector&) = delete;
    ~CNewFileSelector() override;

    void setTitle(const char* title);
    void setInitialDirectory(const char* dir);
    void setDefaultSaveName(const char* name);
    void setAllowMultiFileSelection(bool state) { allowMultiFileSelection = state; }
    void addFileExtension(const CFileExtension& ext);
    // The first listed type equal to ext becomes the default; an unknown type is listed first.
    // Nothing when a default is set.
    void setDefaultExtension(const CFileExtension& ext);

    // "All Files" with an empty extension.
    static const CFileExtension& getAllFilesExtension();

    bool run(CBaseObject* delegate, void* userData = nullptr);
    bool runModal() { return runModalInternal(); }
    void cancel() { cancelInternal(); }

    long getNumSelectedFiles() const { return static_cast<long>(result.size()); }
    const char* getSelectedFile(int index) const;

    const char* getTitle() const { return title; }
    const char* getInitialDirectory() const { return initialDir; }
    const char* getDefaultSaveName() const { return defaultSaveName; }
    const CFileExtension* getDefaultExtension() const { return defaultExtension; }
    bool getAllowMultiFileSelection() const { return allowMultiFileSelection; }
    const std::list<CFileExtension>& getExtensions() const { return extensions; }

protected:
    virtual bool runInternal(CBaseObject* delegate, void* userData) = 0;
    virtual void cancelInternal() = 0;
    virtual bool runModalInternal() = 0;

    void clearResult();
    void addResult(const char* path);

    CFrame* frame = nullptr;

private:
    const CFileExtension* findExtension(const CFileExtension& ext) const;

    std::vector<char*> result;
    char* title = nullptr;
    char* initialDir = nullptr;
    char* defaultSaveName = nullptr;
    const CFileExtension* defaultExtension = nullptr;
    bool allowMultiFileSelection = false;
    std::list<CFileExtension> extensions;
};

}  // namespace VSTGUI
