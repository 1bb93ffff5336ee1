#pragma once
// Message boxes titled with the application name (TQLIB::getApplicationName()), untitled while no
// name is set.
//
// MBREAKT shows a notice with "OK"; MBREAKABORT asks with "OK"/"Cancel", MBREAKTYESNO with
// "Yes"/"No", each true for the first (default) button. The TQMSGBOX forms take a printf format
// and cut the formatted text to 8191 bytes. A text that is not valid UTF-8 is shown with its
// invalid bytes replaced; a question that cannot be shown at all answers false.
//
// TQMSGBOX drops a call made while another TQMSGBOX of the same thread is still showing its
// notice (a callback that runs meanwhile); calls from other threads are shown.
#include <string>

bool MBREAKABORT(const char* text);
bool MBREAKTYESNO(const char* text);
void MBREAKT(const char* text);

void TQMSGBOX(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool TQMSGBOXOKAY(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool TQMSGBOXYESNO(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The system's reason for the failure just reported (strerror(errno)), or otherwise when errno is 0.
std::string TQSystemReason(const char* otherwise);

// The reason for a save that failed just now, for its notice: the file layer's own words when it
// left that failure (TQNoteSaveFailure) and errno is still its errno ("it links to '<file>', in a
// folder that does not exist"); "it is not a regular file" when the file layer refused its target, a
// device or pipe that a save started by the user never waits on (errno ENOTSUP); otherwise as
// TQSystemReason.
std::string TQSaveFailureReason(const char* otherwise);
// Kept by the file layer (TQFileio, TQStreamableFile) for this thread: the errno and the reason of
// the save that failed; a save that starts clears it (err 0).
void TQNoteSaveFailure(int err, const std::string& reason);
// True when the save that failed just now was refused because its target is not a regular file.
bool TQSaveTargetRefused();
