#pragma once
// While alive, the calling thread writes as an ordinary user does: root's rights to ignore file
// modes leave its effective set (capabilities belong to the thread), so a read-only folder stays
// read-only whoever runs the tests.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tqtest {

class FileModesHold {
public:
    FileModesHold() {
        if (syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        active = syscall(SYS_capset, &header, reduced) == 0;
    }
    ~FileModesHold() {
        if (active)
            syscall(SYS_capset, &header, saved);
    }
    FileModesHold(const FileModesHold&) = delete;
    FileModesHold& operator=(const FileModesHold&) = delete;

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool active = false;
};

}  // namespace tqtest
