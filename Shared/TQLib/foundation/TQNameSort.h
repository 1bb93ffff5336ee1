#pragma once
// Case-insensitive orderings of file and folder names and the sorts built on them.
#include <string>
#include <vector>

#include "foundation/TQFileio.h"

// Natural order: digit runs compare as numbers ('Pad 9' before 'Pad 10'), "_" ranks as "0",
// letters are case folded.
struct TQ_basenameCompareUp {
    bool operator()(const std::string& a, const std::string& b) const;
    bool operator()(const char* a, const char* b) const;
};

// Folders whose name holds "Teal " first; then case folded, "_" ranked as "0".
struct TQ_FolderCompareUp {
    bool operator()(const TQDirHelper& a, const TQDirHelper& b) const;
};

// As TQ_FolderCompareUp on plain names, without the "_" mapping.
struct TQ_FolderCompareUpString {
    bool operator()(const std::string& a, const std::string& b) const;
};

// "Midi Programs" and "User" after every other name; the rest case folded.
struct TQ_FolderCompare_MidiUserLast {
    bool operator()(const TQDirHelper& a, const TQDirHelper& b) const;
};

struct TQ_FolderCompare_MidiUserLastString {
    bool operator()(const std::string& a, const std::string& b) const;
};

void sortCaseInsensitive(char** names, unsigned long n);
void sortCaseInsensitive(std::vector<std::string>& names);
void sortCaseInsensitiveFolders(std::vector<TQDirHelper>& entries);
void sortCaseInsensitiveFoldersString(std::vector<std::string>& names);
void sortCaseInsensitiveFolders_MidiUserLast(std::vector<TQDirHelper>& entries);
void sortCaseInsensitiveFolders_MidiUserLastString(std::vector<std::string>& names);
