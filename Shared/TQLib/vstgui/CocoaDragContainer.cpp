/*
 * Hands out the pasteboard's items one at a time as zero-terminated copies. A string on the
 * pasteboard wins over file names. The container owns the one copy it gives out, which lasts until
 * the next call of first or next, or until the container goes.
 */
#include "vstgui/CocoaDragContainer.h"

#include <cstring>

namespace VSTGUI {

CocoaDragContainer::CocoaDragContainer(std::shared_ptr<const platform::view::Pasteboard> board)
    : pasteboard(std::move(board)) {
    if (!pasteboard)
        count = 0;
    else if (pasteboard->string)
        count = 1;
    else
        count = static_cast<long>(pasteboard->fileNames.size());
}

CocoaDragContainer::~CocoaDragContainer() { delete[] item; }

void* CocoaDragContainer::first(long& size, long& type) {
    position = 0;
    return next(size, type);
}

void* CocoaDragContainer::next(long& size, long& type) {
    delete[] item;
    item = nullptr;
    size = 0;
    ++position;
    const std::string* text = nullptr;
    long itemType = -2;
    if (pasteboard && pasteboard->string) {
        if (position == 1) {
            text = &*pasteboard->string;
            itemType = 2;
        }
    } else if (pasteboard && position >= 1 && position <= static_cast<long>(pasteboard->fileNames.size())) {
        text = &pasteboard->fileNames[static_cast<std::size_t>(position - 1)];
        itemType = 0;
    }
    if (!text) {
        type = -2;
        return nullptr;
    }
    // The copy includes the final zero, the reported size does not: "abc" takes 4 bytes and
    // reports 3.
    item = new char[text->size() + 1];
    std::memcpy(item, text->c_str(), text->size() + 1);
    size = static_cast<long>(text->size());
    type = itemType;
    return item;
}

// The index counts from 0, while position in next counts from 1.
long CocoaDragContainer::getType(long index) const {
    if (pasteboard && pasteboard->string)
        return index == 0 ? 2 : -2;
    if (pasteboard && !pasteboard->fileNames.empty())
        return index >= 0 && index < static_cast<long>(pasteboard->fileNames.size()) ? 0 : -1;
    return -1;
}

}  // namespace VSTGUI
