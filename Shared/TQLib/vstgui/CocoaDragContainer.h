#pragma once
// The items of a drag over the native view: the pasteboard's string (one item of type 2) or
// its file names (type 0), each handed out as a UTF-8 copy owned by the container.
#include <memory>
#include <string>

#include "Platform/view/Event.h"
#include "vstgui/CDragContainer.h"

namespace VSTGUI {

class CocoaDragContainer : public CDragContainer {
public:
    explicit CocoaDragContainer(std::shared_ptr<const platform::view::Pasteboard> pasteboard);
    ~CocoaDragContainer() override;

    void* first(long& size, long& type) override;
    void* next(long& size, long& type) override;
    long getType(long index) const override;
    long getCount() const override { return count; }

private:
    std::shared_ptr<const platform::view::Pasteboard> pasteboard;
    long count;
    long position = 0;
    char* item = nullptr;
};

}  // namespace VSTGUI
