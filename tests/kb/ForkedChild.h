#pragma once

#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

// Runs a piece of a test in a forked child: as another user (the test must run as root for that), under a
// file-size limit, and killed if it does not end in time, so that a hang fails the test instead of stalling it.
class ForkedChild {
public:
    struct Options {
        // The user and groups to drop to; none stays who the test is.
        std::optional<uid_t> uid;
        gid_t gid = 0;
        std::vector<gid_t> groups;
        // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored so that the write fails with EFBIG.
        std::optional<rlim_t> fileSizeLimit;
        unsigned seconds = 20;
    };

    // The child's exit status, or 128 + the signal that ended it (SIGALRM: it ran out of time).
    static int run(const std::function<int()>& body, const Options& options);
    static int run(const std::function<int()>& body) { return run(body, Options {}); }

    // The uid and gid of the user "nobody".
    static uid_t nobodyUid();
    static gid_t nobodyGid();
};
