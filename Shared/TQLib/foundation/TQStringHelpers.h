#pragma once
// String and path helpers on zero-terminated strings and std::string. Everything works on bytes;
// letters are ASCII letters. Paths use "/"; the helpers that take a path apart also accept the
// backslash. Nothing here touches the file system.
//
// Helpers that write into a caller's buffer take its capacity in bytes (terminator included) and
// never write past it; for char arrays the capacity is taken from the array type.
#include <cstddef>
#include <string>
#include <vector>

// ---- Case and character classes ----

// Upper-cases "a" to "z" in place.
void tq_ToUpper(char* text);
// A copy with every byte through toupper.
std::string tq_ToUpper(const std::string& text);

// Case conversions into one of two buffers of 512 bytes of the calling thread: tq_toupper and
// tq_tolower share the first, tq_toupper2 has the second. The result stays valid until the next
// call on the same thread that writes the same buffer. Texts longer than 511 characters are cut.
char* tq_toupper(const char* text);
char* tq_toupper2(const char* text);
char* tq_tolower(const char* text);

// Upper-cases the first letter of the text and the first letter after every white space.
void capitalize(std::string& text);

// "0"-"9", "A"-"Z", "a"-"z" and bytes 192 to 255.
bool TQisalnum(unsigned char c);
bool alphanum_isdigit(char c);

// ---- Text tests ----

// The prefix is strictly shorter than the text and begins it (case-sensitive).
bool compareBegin(const char* text, const char* prefix);
// The part is strictly shorter than the text and occurs in it.
bool containsStr(const char* text, const char* part);

// ---- Path separators and folders ----

// Appends "/" to a non-empty path that does not end in one; true when appended. False, and
// nothing changes, for a null or empty path or when the buffer has no room.
bool catseperatorifnotthere(char* path, size_t capacity);
template <size_t N>
bool catseperatorifnotthere(char (&path)[N]) {
    return catseperatorifnotthere(path, N);
}
// Removes one trailing "/"; true when removed. Null or empty path: false.
bool killseperatorifhere(char* path);
// Ends the path at its last separator ("/" or backslash) at index 1 or later.
void oneDirUp(char* path);
// Ends the path just after its last separator at index 1 or later; empty without one.
void getpathfromfilepath(char* path);
// The text between the last two separators; the whole path with fewer than two.
std::string getFolderName(const std::string& path);

// ---- File names ----

std::string getFileNameWithExtension(const std::string& path);
std::string getFileNameWithoutExtension(const std::string& path);
// In place: the last element up to the first "." after its first character.
void getfilename(char* path);

// ---- Extensions (byte for byte, case-sensitive) ----

// From the last "." of the whole path, the "." included; empty without one.
std::string getFileExtension(const std::string& path);
// In place: the extension with its "." (at most 15 characters); unchanged without a ".". Returns 0.
int getextension(char* path);
// The name ends in ext (no "." needed); an empty ext matches any name at least as long.
bool compareextension(const char* name, const char* ext);
// Appends "." and ext unless the path already ends in ext; true when appended. False, and nothing
// changes, for an empty ext or when the buffer has no room.
bool catextensionifnotthere(char* path, size_t capacity, const char* ext);
template <size_t N>
bool catextensionifnotthere(char (&path)[N], const char* ext) {
    return catextensionifnotthere(path, N, ext);
}
// The last element has an extension (ext null), or one that ends in ext.
bool hasExtension(const char* path, const char* ext = nullptr);
// Removes every extension of the last element and appends ext (with a "." unless ext has one).
// Returns the path; when the result would not fit, the path stays unchanged and the result is
// null.
char* stripAndRepairExtension(char* path, size_t capacity, const std::string& ext);
template <size_t N>
char* stripAndRepairExtension(char (&path)[N], const std::string& ext) {
    return stripAndRepairExtension(path, N, ext);
}

// ---- Copies, notes, tags ----

// Copies src into dst, at most size bytes with the terminator; true when all of it fitted.
// Null dst or size 0: false, nothing written. Null src: false, dst empty.
bool TQStrCpy(char* dst, const char* src, unsigned long size);

// Note name and octave of value × 127 (clamped to notes 0..127), e.g. "C -2", "G 8", "C# 3".
// Needs at most 13 bytes; a shorter buffer gets a cut text.
void valtonote(int value, char* dst, size_t capacity);
template <size_t N>
void valtonote(int value, char (&dst)[N]) {
    valtonote(value, dst, N);
}

// Position of the first "<tag>" in the text, or std::string::npos.
size_t findTag(std::string tag, const std::string& text);
// The text between the first "<tag>" and the next "<"; empty when there is none.
std::string getTagContent(std::string tag, const std::string& text);

// ---- Replacing, splitting, vowels ----

// Replaces every occurrence of from at or after start by to, without overlap and without
// searching inserted text. True when anything was replaced.
bool replaceAll(std::string& text, const std::string& from, const std::string& to, size_t start = 0);
// The pieces between separators, empty pieces included.
std::vector<std::string> TQ_split(const char* text, char separator);
// The text without the vowels AEIOUaeiou, followed by "0".
std::string removeVocals(const char* text);
