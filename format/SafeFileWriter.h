#pragma once

#include <string>

// Writes the bytes of an exported file the way a project is saved: a new file beside the target, synced, given
// the target's permissions and renamed over it, so a failure leaves the old file whole.
class SafeFileWriter {
public:
    // Replaces the file at path (the end of its chain of symbolic links) by bytes; a device or pipe gets the bytes
    // directly. Throws KbFileError naming the failed step.
    static void write(const std::string& path, const std::string& bytes);
};
