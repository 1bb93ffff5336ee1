#pragma once
// Where a write to a path goes before it is committed.
#include <string>

namespace platform::audiofile {

// Opens the file that a write to `target` goes to, for reading and writing. Normally a new file
// with a unique name in the target's folder, created exclusively and never through a link (its
// path in *tempPath), to be renamed over the target once complete. When the target is an
// existing device or pipe it is opened itself and written in place (*tempPath empty). Returns the
// descriptor, or -1 with errno set (a folder, or nothing creatable there).
int openWriteTarget(const std::string& target, std::string* tempPath);

}  // namespace platform::audiofile
