#include "Platform/view/Screen.h"

#include <mutex>

namespace platform::view {

namespace {
std::mutex g_lock;
bool g_present = true;
int g_width = 1920;
int g_height = 1080;
}  // namespace

bool mainScreenSize(int& width, int& height) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_present)
        return false;
    width = g_width;
    height = g_height;
    return true;
}

void setMainScreenSize(int width, int height) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_present = true;
    g_width = width;
    g_height = height;
}

void removeMainScreen() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_present = false;
}

}  // namespace platform::view
