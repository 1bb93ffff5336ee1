/*
 * Deletes a held array only when it is owned, and lets assign receive the array already held
 * without freeing it.
 */
#include "foundation/TQString.h"

TQString::TQString(int size) : text(size >= 0 ? new char[size] : nullptr), owns(true) {}

TQString::TQString(char* t) : text(t), owns(true) {}

TQString::TQString(char* t, bool o) : text(t), owns(o) {}

TQString::~TQString() {
    if (text && owns)
        delete[] text;
    text = nullptr;
}

void TQString::assign(char* t, bool o) {
    if (text && owns && text != t)
        delete[] text;
    text = t;
    owns = o;
}
