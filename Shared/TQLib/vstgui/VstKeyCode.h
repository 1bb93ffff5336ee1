#pragma once
// A key as the native view translates it: character, virtual key, modifier bits.
struct VstKeyCode {
    int character = 0;
    unsigned char virt = 0;
    unsigned char modifier = 0;  // Shift 1, Option 2, Command 4, Control 8
};
