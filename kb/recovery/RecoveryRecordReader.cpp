/*
 * Maps a record's journal into memory and judges, once, in the constructor, whether the project it
 * began from can still be had. The header and the replay plan are read from the mapping first,
 * since the checks of the copy and of the project's file need their hash. restore() relies on
 * those verdicts: it picks a starting project and replays the same mapped bytes onto it. The
 * mapping therefore lives until the destructor, while the journal's descriptor is closed when the
 * constructor ends.
 */
#include "RecoveryRecordReader.h"

#include "FileHandle.h"
#include "RecoveryBaseCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

RecoveryRecordReader::RecoveryRecordReader(std::string recordBase)
    : m_strBase(std::move(recordBase))
{
    const std::string path = m_strBase + ".journal";
    // Not blocking and not following a link: a pipe or a device in the journal's place must not hang the start.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat status { };
    if (!file.valid() || ::fstat(file.get(), &status) != 0) {
        // With O_NOFOLLOW, open fails with ELOOP when the journal's name is a symbolic link; a
        // missing journal (ENOENT) ends as Unreadable.
        m_state = errno == ELOOP ? State::NotAFile : State::Unreadable;
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        m_state = State::NotAFile;
        return;
    }
    m_nMapped = static_cast<std::size_t>(status.st_size);
    // mmap rejects a length of zero, so an empty journal stays unmapped and is passed on as an
    // empty view.
    if (m_nMapped > 0) {
        // Mapped, not read: a record of gigabytes takes address space, not a copy in memory.
        void* mapped = ::mmap(nullptr, m_nMapped, PROT_READ, MAP_PRIVATE, file.get(), 0);
        if (mapped == MAP_FAILED) {
            m_nMapped = 0;
            m_state = errno == ENOMEM ? State::TooLarge : State::Unreadable;
            return;
        }
        m_pMapped = static_cast<const char*>(mapped);
    }
    const std::string_view bytes(m_pMapped ? m_pMapped : "", m_nMapped);
    const std::optional<JournalHeader> header = JournalReplay::ReadHeader(bytes);
    if (!header)
        return;
    m_state = State::Readable;
    m_header = *header;
    m_plan = JournalReplay::Inspect(bytes);

    // Zero stands for no hash. The header's hash goes first: with 0 there and 7 in the plan, 7 is
    // used; with neither, the copy is not looked at.
    const std::uint64_t baseHash = m_header.base.hash != 0 ? m_header.base.hash : m_plan.baseCopyHash.value_or(0);
    if (baseHash != 0) {
        const std::optional<std::uint64_t> copy = RecoveryBaseCopy::HashOf(m_strBase + ".base");
        m_bCopyIsBase = copy && *copy == baseHash;
    }
    if (m_header.hasFile) {
        if (baseHash != 0) {
            const std::optional<std::uint64_t> now = RecoveryBaseCopy::HashOf(m_header.base.path);
            m_fileState = !now ? FileState::Gone : *now == baseHash ? FileState::Base : FileState::Changed;
        } else {
            // A record whose base was never hashed knows the file by its status alone.
            struct stat file { };
            const bool regular = ::stat(m_header.base.path.c_str(), &file) == 0 && S_ISREG(file.st_mode);
            const std::optional<FileIdentity> now = regular ? FileIdentity::Stat(m_header.base.path) : std::nullopt;
            m_fileState = !now                   ? FileState::Gone
                : now->SameStatus(m_header.base) ? FileState::Base
                                                 : FileState::Changed;
        }
    }
    // One of these is enough: a project file that is Changed does not matter when the copy still
    // matches, but without a copy it blocks a record that lacks the whole project.
    m_bCanRestore = m_plan.wholeProject || !m_header.hasFile || m_bCopyIsBase || m_fileState == FileState::Base;
}

RecoveryRecordReader::~RecoveryRecordReader()
{
    if (m_pMapped)
        ::munmap(const_cast<char*>(m_pMapped), m_nMapped);
}

int RecoveryRecordReader::changeCount() const
{
    if (m_state != State::Readable)
        return 0;
    return JournalReplay::CountChanges(std::string_view(m_pMapped, m_nMapped));
}

std::optional<RecoveryRecordReader::Restored> RecoveryRecordReader::restore() const
{
    if (m_state != State::Readable || !m_bCanRestore)
        return std::nullopt;
    Restored restored;
    if (m_plan.wholeProject) {
        // The record replaces the project whole before its first change: nothing is read for its base.
    } else if (!m_header.hasFile) {
        restored.project.InitDefaults();
    } else {
        // The copy is preferred even when the project's own file matches too.
        std::optional<CKnowledgeBase> base = loadBase(m_bCopyIsBase ? m_strBase + ".base" : m_header.base.path);
        if (!base)
            return std::nullopt;
        restored.project = std::move(*base);
    }
    restored.replay = JournalReplay::Replay(std::string_view(m_pMapped ? m_pMapped : "", m_nMapped), restored.project);
    return restored;
}

std::optional<CKnowledgeBase> RecoveryRecordReader::loadBase(const std::string& path)
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // A failed load makes restore() return nothing although canRestore() is true, so callers must
    // check both.
    if (status.st_size > 0 && !kb.Load(path))
        return std::nullopt;
    return kb;
}
