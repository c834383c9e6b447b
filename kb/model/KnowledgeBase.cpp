#include "KnowledgeBase.h"

#include "CodePage1251.h"
#include "ContentHash.h"
#include "FileHandle.h"
#include "FirstEntryIndex.h"
#include "KbFileError.h"
#include "ProjectFileCodec.h"
#include "SafeFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>

namespace {

// Small enough to stay in the cache and to need no fresh pages of its own on every load.
constexpr std::size_t kReadPieceBytes = 64 << 10;
constexpr std::size_t kWritePieceBytes = 4 << 20;

// After a failed read the knowledge base holds its old count of empty entries, as after a file that did not open.
void keepEmptyEntries(EntryStore& entries, std::size_t count) noexcept
{
    try {
        entries.clear();
        for (std::size_t i = 0; i < count; ++i)
            entries.emplaceBack();
    } catch (...) {
        entries.clear();
    }
}

// Appends the source entries whose key list is new to target, each made by take from the source entry; a
// repeated key list takes a leading blank off the first target entry with it instead.
template <typename Source, typename Take>
void mergeInto(EntryStore& target, Source& source, Take take, KbMergeStats* stats)
{
    KbMergeStats result;
    // Read once: merging a knowledge base into itself appends nothing, every key list being found.
    const int ownCount = static_cast<int>(target.size());
    const int sourceCount = static_cast<int>(source.size());
    FirstEntryIndex firstWithKeys(target, static_cast<std::size_t>(ownCount) + static_cast<std::size_t>(sourceCount));
    firstWithKeys.ForEachKeyList(target, ownCount, [&](int i, std::size_t hash) {
        const FirstEntryIndex::Probe probe = firstWithKeys.Find(target[static_cast<std::size_t>(i)].m_strKeys, hash);
        if (probe.index < 0)
            firstWithKeys.Place(probe, i);
    });

    firstWithKeys.ForEachKeyList(source, sourceCount, [&](int i, std::size_t hash) {
        auto& incoming = source[static_cast<std::size_t>(i)];
        const FirstEntryIndex::Probe probe = firstWithKeys.Find(incoming.m_strKeys, hash);
        if (probe.index < 0) {
            if (target.size() >= static_cast<std::size_t>(INT_MAX))
                throw std::length_error("too many entries in a knowledge base");
            target.pushBack(take(incoming));
            firstWithKeys.Place(probe, static_cast<int>(target.size()) - 1);
            ++result.appended;
            return;
        }
        std::string& author = target[static_cast<std::size_t>(probe.index)].m_strAuthor;
        if (!author.empty() && author.front() == ' ') {
            author.erase(0, 1);
            ++result.blanksRemoved;
            result.blankTakenFrom.push_back(probe.index);
        }
    });
    if (stats)
        *stats = std::move(result);
}

} // namespace

CKnowledgeBase::CKnowledgeBase()
    : m_nLastSize(kInitialLastSize)
{
}

void CKnowledgeBase::InitDefaults()
{
    const std::string author = CodePage1251::fromUtf8(u8"Тормил Фаско");
    m_header.m_strName = CodePage1251::fromUtf8(u8"Глупец");
    m_header.m_strDescription = CodePage1251::fromUtf8(u8"Пока нечего описывать...");
    m_header.m_strPartnerName = CodePage1251::fromUtf8(u8"Неизвестный");
    m_header.m_strAuthor = author;
    m_header.m_strAuthorMail = "tormil.fasko@example.org";

    KbEntry entry;
    entry.m_strKeys
        = CodePage1251::fromUtf8(u8"|привет|салют|здорово|здраствуйте|здрасте|hello|hi|здарова|прив|ghbdtn|приветы");
    entry.m_strList2 = CodePage1251::fromUtf8(u8"|я|сказал");
    entry.m_strList3 = CodePage1251::fromUtf8(u8"|привет|как|дела|как|дела|а|у|меня|плохо");
    entry.m_strAuthor = author;
    entry.m_strReplies = CodePage1251::fromUtf8(u8"|Здрасте...|Ну здр@вствуй, здравствуй...|Привет тебе, _NAME_!"
                                                u8"|День добрый!|Привет!|С@лют!|Зд@рова, _NAME_!");
    m_entries.clear();
    m_entries.pushBack(std::move(entry));
}

bool CKnowledgeBase::Load(const std::string& path, const std::function<void(const KbReadProgress&)>& readAhead)
{
    const std::size_t oldCount = m_entries.size();
    m_entries.clear();
    m_lastFile.reset();
    try {
        // Not blocking, so that a pipe without a writer cannot hang the open; only a regular file is read.
        FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status { };
        if (file.valid() && ::fstat(file.get(), &status) != 0)
            throw KbFileError("stat", path, errno);
        if (!file.valid() || !S_ISREG(status.st_mode)) {
            const int reason = !file.valid() ? errno : S_ISDIR(status.st_mode) ? EISDIR : EOPNOTSUPP;
            keepEmptyEntries(m_entries, oldCount);
            errno = reason;
            return false;
        }
        const int flags = ::fcntl(file.get(), F_GETFL);
        if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            throw KbFileError("open", path, errno);
        // The file is read and parsed piece by piece: one buffer that stays in the cache instead of one as large
        // as the file, which is never needed whole.
        const std::size_t pieceBytes
            = std::clamp<std::size_t>(static_cast<std::size_t>(status.st_size), 4096, kReadPieceBytes);
        const auto buffer = std::make_unique_for_overwrite<char[]>(pieceBytes);
        ProjectFileCodec::Decoder decoder(m_entries);
        // The hash of the bytes as stored tells later whether the file still holds what was read.
        ContentHash hash;
        std::size_t length = 0;
        for (;;) {
            const std::size_t n = file.readSome(buffer.get(), pieceBytes, path);
            if (n == 0)
                break;
            hash.Feed(buffer.get(), n);
            ProjectFileCodec::Shift(buffer.get(), n, ProjectFileCodec::ShiftDirection::Reading);
            decoder.Feed(buffer.get(), n);
            // A piece is small enough that the entries it completed are still in the caches.
            if (readAhead)
                readAhead({ static_cast<int>(m_entries.size()) - 1, decoder.EntriesWithZeroBytes() });
            length += n;
        }
        file.close(path);
        m_nLastSize = static_cast<std::int64_t>(length);
        m_header = decoder.Header();
        // The status from before the read: a write while it was read shows as a change.
        m_lastFile = FileIdentity::FromStatus(path, status);
        m_lastFile->hash = hash.Value();
        m_lastFile->hashed = true;
        return true;
    } catch (...) {
        keepEmptyEntries(m_entries, oldCount);
        throw;
    }
}

bool CKnowledgeBase::Save(
    const std::string& path, SafeFileWriter::Targets targets, const std::function<void(int, const KbEntry&)>& eachEntry)
{
    if (m_entries.empty())
        return false;
    m_lastFile.reset();
    ContentHash hash;
    // The text goes out in pieces built into one buffer, never needed whole in memory.
    const auto produce = [this, &hash, &eachEntry](SafeFileWriter::Output& output) {
        std::string piece;
        piece.reserve(kWritePieceBytes + 4096);
        auto flush = [&] {
            ProjectFileCodec::Shift(piece, ProjectFileCodec::ShiftDirection::Writing);
            hash.Feed(piece);
            output.Write(piece);
            piece.clear();
        };
        ProjectFileCodec::AppendHeader(piece, m_header);
        int index = 0;
        for (const KbEntry& entry : m_entries) {
            ProjectFileCodec::AppendEntry(piece, entry);
            if (eachEntry)
                eachEntry(index, entry);
            ++index;
            if (piece.size() >= kWritePieceBytes)
                flush();
        }
        if (!piece.empty())
            flush();
    };
    struct stat status { };
    const std::optional<std::size_t> written = SafeFileWriter::Write(path, produce, targets, &status);
    if (!written)
        return false;
    m_nLastSize = static_cast<std::int64_t>(*written);
    if (S_ISREG(status.st_mode)) {
        m_lastFile = FileIdentity::FromStatus(path, status);
        m_lastFile->hash = hash.Value();
        m_lastFile->hashed = true;
    }
    return true;
}

KbHeader& CKnowledgeBase::GetHeader()
{
    return m_header;
}

const KbHeader& CKnowledgeBase::GetHeader() const
{
    return m_header;
}

int CKnowledgeBase::GetCount() const
{
    return static_cast<int>(m_entries.size());
}

KbEntry& CKnowledgeBase::GetEntry(int i)
{
    return const_cast<KbEntry&>(std::as_const(*this).GetEntry(i));
}

const KbEntry& CKnowledgeBase::GetEntry(int i) const
{
    CheckIndex(i);
    return m_entries[static_cast<std::size_t>(i)];
}

void CKnowledgeBase::AddEntry(const KbEntry& entry)
{
    if (m_entries.size() >= static_cast<std::size_t>(INT_MAX))
        throw std::length_error("too many entries in a knowledge base");
    m_entries.pushBack(entry);
}

void CKnowledgeBase::InsertEntry(int i, KbEntry entry)
{
    if (i != GetCount())
        CheckIndex(i);
    if (m_entries.size() >= static_cast<std::size_t>(INT_MAX))
        throw std::length_error("too many entries in a knowledge base");
    m_entries.insert(static_cast<std::size_t>(i), std::move(entry));
}

void CKnowledgeBase::RemoveEntry(int i)
{
    CheckIndex(i);
    m_entries.erase(static_cast<std::size_t>(i));
}

void CKnowledgeBase::InsertEntries(int i, std::vector<KbEntry> entries)
{
    if (i != GetCount())
        CheckIndex(i);
    if (entries.size() > static_cast<std::size_t>(INT_MAX) - m_entries.size())
        throw std::length_error("too many entries in a knowledge base");
    m_entries.insertBlock(static_cast<std::size_t>(i), std::move(entries));
}

void CKnowledgeBase::RemoveEntries(int i, int n)
{
    if (i < 0 || n < 0 || n > GetCount() - i)
        throw std::out_of_range("cannot remove " + std::to_string(n) + " entries at " + std::to_string(i) + " of "
            + std::to_string(GetCount()));
    m_entries.eraseBlock(static_cast<std::size_t>(i), static_cast<std::size_t>(n));
}

void CKnowledgeBase::MoveEntries(const EntryBlockMove& move, bool forward)
{
    if (!move.Fits(GetCount()))
        throw std::out_of_range(
            "a move of " + std::to_string(move.Count()) + " entries does not fit " + std::to_string(GetCount()));
    m_entries.move(move, forward);
}

void CKnowledgeBase::RemoveLastEntries(int n)
{
    if (n < 0 || n > GetCount())
        throw std::out_of_range(
            "cannot remove " + std::to_string(n) + " of " + std::to_string(GetCount()) + " entries");
    m_entries.popBack(static_cast<std::size_t>(n));
}

void CKnowledgeBase::MergeEntries(const CKnowledgeBase& source, KbMergeStats* stats)
{
    mergeInto(
        m_entries, source.m_entries, [](const KbEntry& entry) { return entry; }, stats);
}

void CKnowledgeBase::MergeEntries(CKnowledgeBase&& source, KbMergeStats* stats)
{
    if (&source == this) {
        MergeEntries(std::as_const(source), stats);
        return;
    }
    mergeInto(
        m_entries, source.m_entries, [](KbEntry& entry) { return std::move(entry); }, stats);
}

std::int64_t CKnowledgeBase::GetLastSize() const
{
    return m_nLastSize;
}

const std::optional<FileIdentity>& CKnowledgeBase::GetLastFile() const
{
    return m_lastFile;
}

std::string CKnowledgeBase::EncodePlainText() const
{
    // Counting the exact length first lets the text be built in one allocation, however the size changed.
    std::string out;
    out.reserve(ProjectFileCodec::PlainSize(m_header, m_entries));
    ProjectFileCodec::AppendHeader(out, m_header);
    for (const KbEntry& entry : m_entries)
        ProjectFileCodec::AppendEntry(out, entry);
    return out;
}

void CKnowledgeBase::DecodePlainText(const std::string& plain)
{
    // The text is at hand, so the storage grows with it rather than reserving a file's worth in advance.
    const std::size_t oldCount = m_entries.size();
    m_entries.clear();
    m_lastFile.reset();
    try {
        ProjectFileCodec::Decoder decoder(m_entries);
        decoder.Feed(plain.data(), plain.size());
        m_header = decoder.Header();
    } catch (...) {
        keepEmptyEntries(m_entries, oldCount);
        throw;
    }
}

void CKnowledgeBase::CheckIndex(int i) const
{
    if (i < 0 || i >= GetCount())
        throw std::out_of_range("entry index " + std::to_string(i) + " of " + std::to_string(GetCount()));
}
