#pragma once
// TQString: holder of one zero-terminated string that deletes the array when it owns it.

class TQString {
public:
    TQString() = default;
    // A new, uninitialised array of size bytes (no array for a negative size).
    explicit TQString(int size);
    // Takes the array: the holder deletes it.
    explicit TQString(char* text);
    TQString(char* text, bool owns);
    virtual ~TQString();

    // One owner per array: copying would delete it twice.
    TQString(const TQString&) = delete;
    TQString& operator=(const TQString&) = delete;

    // Replaces both fields; an array owned before (and not the new one) is deleted.
    void assign(char* text, bool owns);

    char* text = nullptr;
    bool owns = true;
};
