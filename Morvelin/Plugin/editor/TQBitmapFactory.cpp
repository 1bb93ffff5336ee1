/*
 * Loads the whole bitmap table when the reference count leaves zero and frees it when the count
 * returns there. Lookups in between only index the table by id, so id 1003 is slot 3, and callers
 * never own what they get.
 */
#include "Plugin/editor/TQBitmapFactory.h"

#include "Resources/TQBitmapList.h"
#include "vstgui/CBitmap.h"

static_assert(TQBitmapFactory::kCount == kTQBitmapCount && TQBitmapFactory::kFirstId == kTQBitmapFirstId);

namespace {

VSTGUI::CBitmap* g_bitmaps[TQBitmapFactory::kCount] = {};
int g_references = 0;

}  // namespace

void TQBitmapFactory::addRef() {
    if (g_references++ != 0)
        return;
    for (int k = 0; k < kCount; ++k)
        g_bitmaps[k] = new VSTGUI::CBitmap(VSTGUI::CResourceDescription(kTQBitmapFiles[k].name), 0, nullptr);
}

void TQBitmapFactory::remRef() {
    if (g_references <= 0)
        return;
    if (--g_references != 0)
        return;
    // Deletes the bitmaps outright, so views that draw them must be gone before the last release.
    for (VSTGUI::CBitmap*& bitmap : g_bitmaps) {
        delete bitmap;
        bitmap = nullptr;
    }
}

VSTGUI::CBitmap* TQBitmapFactory::getBmp(int id) {
    if (id < kFirstId || id >= kFirstId + kCount)
        return nullptr;
    return g_bitmaps[id - kFirstId];
}

int TQBitmapFactory::references() { return g_references; }

VSTGUI::CBitmap** TQBitmapFactory::table() { return g_bitmaps; }
