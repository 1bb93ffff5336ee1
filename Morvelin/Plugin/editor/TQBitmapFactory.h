#pragma once
// The editor's shared set of 184 bitmaps, ids 1000 to 1183, one per image file of the bundle
// (Resources/TQBitmapList.h). Every open editor holds one reference; the first reference loads
// the whole set, the last one frees it. Main thread only.
namespace VSTGUI {
class CBitmap;
}

class TQBitmapFactory {
public:
    static constexpr int kFirstId = 1000;
    static constexpr int kCount = 184;

    TQBitmapFactory() = delete;

    // The first reference creates the 184 bitmaps in id order, each loaded at once by file name.
    static void addRef();
    // The last reference deletes every bitmap and clears the table. A release without a
    // reference does nothing.
    static void remRef();
    // The bitmap of id 1000..1183; null for other ids and while the set is not loaded.
    static VSTGUI::CBitmap* getBmp(int id);
    // Number of references held.
    static int references();
    // The table itself (kCount slots), as the frame's bitmap set.
    static VSTGUI::CBitmap** table();
};
