#pragma once
// Clipboard of the copy and paste protocol: a list of clones it owns.
#include <vector>

class TQInitInterface;

class TQCopyHelper {
public:
    TQCopyHelper() = default;
    TQCopyHelper(const TQCopyHelper&) = delete;
    TQCopyHelper& operator=(const TQCopyHelper&) = delete;
    virtual ~TQCopyHelper();  // deletes the clones it holds

    std::vector<TQInitInterface*> clones;
};
