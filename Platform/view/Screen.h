#pragma once
// The main screen. Headless, the screen has a configurable size (1920 x 1080 at start), or
// there is no main screen at all.
namespace platform::view {

// False, with width and height untouched, when there is no main screen.
bool mainScreenSize(int& width, int& height);
void setMainScreenSize(int width, int height);
void removeMainScreen();

}  // namespace platform::view
