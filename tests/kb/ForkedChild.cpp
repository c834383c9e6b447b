/*
 * Forks a child, sets its limits before the body runs, and has the parent wait and fold its end
 * into one number, -1 when the fork or the wait fails.
 */
#include "ForkedChild.h"

#include <csignal>
#include <exception>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

int ForkedChild::run(const std::function<int()>& body, const Options& options)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::alarm(options.seconds);
        if (options.uid) {
            // Groups and gid go first: once setuid has given up root, the process may no longer
            // change them.
            if (::setgroups(options.groups.size(), options.groups.data()) != 0 || ::setgid(options.gid) != 0
                || ::setuid(*options.uid) != 0)
                ::_exit(125);
        }
        if (options.fileSizeLimit) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { *options.fileSizeLimit, *options.fileSizeLimit };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(126);
        }
        int code = 124;
        try {
            code = body();
        } catch (...) {
            code = 123;
        }
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    // A child killed by SIGALRM, 14 on Linux, gives 128 + 14 = 142.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

uid_t ForkedChild::nobodyUid()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : 65534;
}

gid_t ForkedChild::nobodyGid()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry ? entry->pw_gid : 65534;
}
