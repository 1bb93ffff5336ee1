#pragma once
// Runs a piece of a test in a child process that may not outlive a bound: a call that would hang
// (an open that waits for ever, say) ends the child at the alarm and shows as a failed check, never
// as a test that hangs until its time limit. The child ends with _exit(fn()).
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace tqtest {

struct ChildEnd {
    bool exited = false;  // false: ended by a signal (SIGALRM: the bound ran out)
    int code = -1;        // fn's result when exited
    int signal = 0;
};

inline ChildEnd runInChild(unsigned boundSeconds, const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(boundSeconds);
        ::_exit(fn());
    }
    ChildEnd end;
    int status = 0;
    pid_t waited = -1;
    while (pid > 0 && (waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    if (waited != pid)
        return end;
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

// The state letter of a process or thread as /proc tells it at statPath (/proc/PID/stat or
// /proc/self/task/TID/stat): 'R' running, 'S' asleep in a wait, 'D' in the disk, 'Z' ended; 0 when
// there is none. A writer seen asleep once its first bytes went out waits on its reader.
inline char processState(const std::string& statPath) {
    std::ifstream in(statPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name = text.rfind(')');  // the program's name may hold spaces and parentheses
    return name != std::string::npos && name + 2 < text.size() ? text[name + 2] : 0;
}

}  // namespace tqtest
