#pragma once

#include "FileIdentity.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

// The copy of a recovery record's base file beside its journal, so that the record no longer depends on a file
// that other programs may change, move or delete. Runs on any thread.
class RecoveryBaseCopy {
public:
    // Copies the file at source to target (a new file, mode 0600): a reflink where the file system offers one,
    // else a copy in the kernel or by reads and writes; then syncs it and hashes it. The copy holds the base only
    // when the file is still the one base describes: the same content hash when base has one, else the same size,
    // modification time, inode and device before and after the copy. The copy's ContentHash; nothing, with target
    // removed, when the file is not the base (changed, gone, no regular file) or stop was requested. An I/O error
    // throws KbFileError, with target removed.
    static std::optional<std::uint64_t> Make(
        const std::string& source, const std::string& target, const FileIdentity& base, std::stop_token stop = {});

    // The ContentHash of the regular file at path, read without ever waiting on a pipe or a device; nothing when
    // it is missing, no regular file or cannot be read.
    static std::optional<std::uint64_t> HashOf(const std::string& path);
};
