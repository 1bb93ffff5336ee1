/*
 * Shows notices and yes/no questions through the platform's notify layer and puts failure reasons
 * into words. The printf-style calls format their text first and then pass it to the plain MBREAK
 * calls, which add the title and the buttons. The save functions work from errno and from a reason
 * noted earlier on the same thread, so they have to run before another call changes errno.
 */
#include "foundation/TQMessageBox.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/notify/Notify.h"
#include "foundation/TQLIB.h"

namespace {

constexpr size_t kFormatBufferSize = 8192;

// Set while this thread's TQMSGBOX shows its notice.
thread_local bool reEntrance = false;

// The last failed save of this thread, as the file layer told it.
thread_local int savedErrno = 0;
thread_local std::string savedReason;

// Formats into the 8192-byte buffer; a longer text is cut, without leaving half a UTF-8
// sequence at the cut.
std::string formatText(const char* format, va_list args) {
    char buffer[kFormatBufferSize];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0)
        return {};
    // vsnprintf returns the length the whole text would have had, so 9000 means that 8191 bytes
    // were stored, followed by the zero byte.
    size_t len = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
    if (static_cast<size_t>(n) > len) {
        // Step back over a trailing sequence that the cut left incomplete.
        size_t start = len;
        // Steps over at most 3 continuation bytes, the most a UTF-8 sequence has. If 2 bytes of a
        // 3-byte character fit, one is stepped over, the lead byte asks for 3, and both are
        // dropped.
        while (start > 0 && (static_cast<unsigned char>(buffer[start - 1]) & 0xC0) == 0x80 && len - start < 3)
            --start;
        if (start > 0) {
            const unsigned char lead = static_cast<unsigned char>(buffer[start - 1]);
            const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (need > 1 && len - (start - 1) < need)
                len = start - 1;
        }
    }
    return std::string(buffer, len);
}

// The application name; no title while none is set.
std::string title() {
    const std::string name = TQLIB::getApplicationName();
    return name == TQLIB::kNoApplicationName ? std::string() : name;
}

// The notify layer answers with the index of the chosen button, so only 0, the first one, counts
// as yes.
bool ask(const char* text, const char* yes, const char* no) {
    if (!text)
        return false;
    return platform::notify::alert(title(), text, {yes, no}) == 0;
}

}  // namespace

void MBREAKT(const char* text) {
    if (!text)
        return;
    platform::notify::notice(title(), text, "OK");
}

bool MBREAKABORT(const char* text) { return ask(text, "OK", "Cancel"); }

bool MBREAKTYESNO(const char* text) { return ask(text, "Yes", "No"); }

void TQMSGBOX(const char* format, ...) {
    if (reEntrance || !format)
        return;
    reEntrance = true;
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    MBREAKT(text.c_str());
    reEntrance = false;
}

// Neither reads nor sets reEntrance, so the question is asked even while this thread's TQMSGBOX
// notice is showing.
bool TQMSGBOXOKAY(const char* format, ...) {
    if (!format)
        return false;
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    return MBREAKABORT(text.c_str());
}

bool TQMSGBOXYESNO(const char* format, ...) {
    if (!format)
        return false;
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    return MBREAKTYESNO(text.c_str());
}

std::string TQSystemReason(const char* otherwise) {
    // errno is copied first, because the calls that build the text may change it.
    const int err = errno;
    return err != 0 ? std::strerror(err) : (otherwise ? otherwise : "");
}

bool TQSaveTargetRefused() { return errno == ENOTSUP; }

std::string TQSaveFailureReason(const char* otherwise) {
    // The stored reason counts only while errno still equals the errno noted with it; otherwise it
    // belongs to a different failure.
    if (errno != 0 && errno == savedErrno && !savedReason.empty())
        return savedReason;
    return TQSaveTargetRefused() ? "it is not a regular file" : TQSystemReason(otherwise);
}

void TQNoteSaveFailure(int err, const std::string& reason) {
    savedErrno = err;
    savedReason = err != 0 ? reason : std::string();
}
