#pragma once
// Where a write to a path goes before it is committed.
#include <string>

#include "Platform/files/AtomicFile.h"

namespace platform::audiofile {

// Opens the file that a write to `target` goes to, for reading and writing. Normally a new file
// in the target's folder, to be renamed over the target once complete: a temporary of the name
// every writer of the project gives them (platform::files::openTemporaryFor), which fits beside
// any valid name, is created exclusively and never through a link, and stays locked through
// *lockFd until the caller closes that after the rename or removal; its path goes to *tempPath,
// and temporaries of the same file that killed writers left are removed. When the target is an
// existing device or pipe it is opened itself and written in place (*tempPath empty, *lockFd -1),
// unless others is refuse: it is then never opened and errno is ENOTSUP.
// Returns the descriptor, or -1 with errno set (a folder, or nothing creatable there).
int openWriteTarget(const std::string& target, std::string* tempPath, int* lockFd,
                    files::NotRegularTarget others = files::NotRegularTarget::writeInPlace);

}  // namespace platform::audiofile
