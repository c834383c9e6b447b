#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct stat;

// Writes a file so that the old content survives any failure. The new content goes to a file in the target's
// folder that has no name until it is complete (a hidden temporary name where the file system cannot do that),
// is synced, given the old file's owner, group and mode, and renamed over the target; the folder is synced.
// A symbolic link is followed and stays a link. A target that a rename would split from its other names or
// hand to another owner (a hard link, another user's file, a folder that takes no new file) is written in place
// instead, after a synced backup of its old content in the user's cache folder.
class SafeFileWriter {
public:
    // Receives the new content in pieces, in order.
    class Output {
    public:
        virtual ~Output() = default;
        // Writes the piece; a failure throws KbFileError.
        virtual void Write(std::string_view piece) = 0;
    };
    using Producer = std::function<void(Output&)>;

    // What a write may go to: regular files only, or also devices and pipes, which get the bytes directly.
    enum class Targets { RegularFiles, AlsoDevicesAndPipes };

    // Writes what produce gives to path and returns the number of bytes written. Returns nothing, without
    // touching anything and with errno telling why, when the path cannot be opened for writing (a missing
    // folder, an unwritable file, a folder, an empty path or one ending in "/", a link chain that cannot be
    // followed, a device or pipe that targets does not admit). A folder that takes no new file throws KbFileError
    // naming the folder. A later failure throws KbFileError (or what produce throws) and leaves the old file as it
    // was, or, after a write in place, KbBackupKeptError naming the backup of the old content. writtenStatus, when
    // given, receives the status of the file written, taken from its descriptor once every byte is synced: what
    // the path names afterwards, unless another program has been at it since.
    static std::optional<std::size_t> Write(const std::string& path, const Producer& produce,
        Targets targets = Targets::RegularFiles, struct stat* writtenStatus = nullptr);
    // The same for content at hand.
    static std::optional<std::size_t> WriteBytes(
        const std::string& path, std::string_view bytes, Targets targets = Targets::RegularFiles);

    // The folder that holds the backups of writes in place: $XDG_CACHE_HOME, else $HOME/.cache, then
    // "orvel-backups"; empty when neither variable names an absolute folder.
    static std::string BackupFolder();
};
