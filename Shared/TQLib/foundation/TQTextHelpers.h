#pragma once
// Helpers for texts that are shown or stored: line breaks, escaping, lines of multi-line labels,
// identifiers, bracketed numbers, search-and-replace, a truncating copy and the wall-clock time.
//
// A line break is either a line feed (10) or the two characters backslash and "n".
// Helpers that write into a caller's buffer take its capacity in bytes (terminator included), never
// write past it and return false when the result had to be cut (never inside an inserted pair).
// For char arrays the capacity is taken from the array type.
#include <cstddef>
#include <cstdint>
#include <string>

// Wall-clock time of day in milliseconds (from the current clock of the run-loop layer).
int64_t getCurrentMilliSecond();

// Puts a carriage return (13) in front of every line feed.
bool insertChar13(const char* src, char* dst, size_t capacity);
// Drops every carriage return.
bool eraseChar13(const char* src, char* dst, size_t capacity);
// Replaces every line feed by backslash and "n".
bool changeChar10ToBreak(const char* src, char* dst, size_t capacity);
// Puts a backslash in front of every double quote.
bool changeChar34Add92(const char* src, char* dst, size_t capacity);
// Blank, "(", ")", ",", "-" and ";" become "_", capitals become small letters; returns dst. Uses
// the calling thread's case buffer (as tq_tolower does), so at most 511 characters survive.
char* changeCharToJava(const char* src, char* dst, size_t capacity);

template <size_t N>
bool insertChar13(const char* src, char (&dst)[N]) {
    return insertChar13(src, dst, N);
}
template <size_t N>
bool eraseChar13(const char* src, char (&dst)[N]) {
    return eraseChar13(src, dst, N);
}
template <size_t N>
bool changeChar10ToBreak(const char* src, char (&dst)[N]) {
    return changeChar10ToBreak(src, dst, N);
}
template <size_t N>
bool changeChar34Add92(const char* src, char (&dst)[N]) {
    return changeChar34Add92(src, dst, N);
}
template <size_t N>
char* changeCharToJava(const char* src, char (&dst)[N]) {
    return changeCharToJava(src, dst, N);
}

// Number of lines: 1 + the number of breaks.
unsigned int getnumLineBreaks(const char* text);

// Copies line index (from 0) without its break into dst; false with dst empty when the text has
// no such line. A line longer than the buffer is cut.
bool getLine(unsigned int index, char* dst, size_t capacity, const char* text);
template <size_t N>
bool getLine(unsigned int index, char (&dst)[N], const char* text) {
    return getLine(index, dst, N, text);
}

// Replaces everything from the first "[" to the end by "[value]". No "[": unchanged. False, and
// nothing changes, when the result does not fit.
bool exchangebracketcontent(char* text, size_t capacity, int value);
template <size_t N>
bool exchangebracketcontent(char (&text)[N], int value) {
    return exchangebracketcontent(text, N, value);
}

// Replaces occurrences of from by to, resuming the search at the last inserted character (behind
// it where that would find the inserted text again). False when from is empty or absent.
bool stringexchange(std::string& text, std::string from, std::string to);

// Copies at most size - 1 characters and terminates. Size 0 writes nothing. Returns dst.
char* limitedStrCpy(char* dst, const char* src, unsigned int size);
