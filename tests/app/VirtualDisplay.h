#pragma once

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// A virtual X server for one test run, and optionally a window manager on it; both end with the object.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay()
    {
        for (pid_t pid : { m_wmPid, m_pid }) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts Xvfb, which picks a free display itself and writes its number; the display name, or "" on failure.
    std::string start(const char* screen = "1280x800x24")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return {};
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd wait { fds[0], POLLIN, 0 };
        while (m_pid > 0 && poll(&wait, 1, 30000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        m_name = number.empty() ? std::string() : ":" + number;
        return m_name;
    }

    // Starts the window manager program on the display and waits until it manages the screen (it announces
    // itself on the root window); false when it did not come up.
    bool startWindowManager(const char* program)
    {
        if (m_name.empty())
            return false;
        m_wmPid = fork();
        if (m_wmPid == 0) {
            setenv("DISPLAY", m_name.c_str(), 1);
            execlp(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string check
            = "DISPLAY=" + m_name + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null" + " | grep -q 'window id'";
        for (int i = 0; i < 150; ++i) {
            if (std::system(check.c_str()) == 0)
                return true;
            if (waitpid(m_wmPid, nullptr, WNOHANG) == m_wmPid) {
                m_wmPid = -1;
                return false;
            }
            usleep(100000);
        }
        return false;
    }

private:
    pid_t m_pid = -1;
    pid_t m_wmPid = -1;
    std::string m_name;
};
