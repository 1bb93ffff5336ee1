#pragma once
// Opening a file for reading only when it is a regular file. A pipe, socket, device or folder is
// never read: the name is looked at first, the open itself does not wait (a pipe without a writer
// would keep a plain open waiting for ever) and the open file is looked at again, in case the name
// was replaced in between. Reads from the returned descriptor block as usual.

namespace platform::files {

enum class Opened {
    regular,     // *fd is the open file
    missing,     // nothing of that name
    link,        // a link, and links are not followed
    notRegular,  // a folder, pipe, socket or device
    failed,      // any other error (errno tells)
};

enum class FollowLinks { yes, no };

// Opens path read-only (close-on-exec, never as a controlling terminal). *fd is -1 unless the
// result is Opened::regular.
Opened openRegularForRead(const char* path, int* fd, FollowLinks links = FollowLinks::yes);

}  // namespace platform::files
