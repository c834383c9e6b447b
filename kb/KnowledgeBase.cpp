#include "KnowledgeBase.h"

#include "CodePage1251.h"
#include "KbFileError.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Control bytes of the plain text; each stands for the "|" that introduces an item of its text.
constexpr unsigned char kHeaderByte = 0x0B;
constexpr unsigned char kKeysByte = 0x01;
constexpr unsigned char kList2Byte = 0x02;
constexpr unsigned char kList3Byte = 0x03;
constexpr unsigned char kAuthorByte = 0x04;
constexpr unsigned char kRepliesByte = 0x0A;
constexpr char kBar = '|';

constexpr std::size_t kLoadReservedEntries = 2000;
constexpr std::size_t kReadPieceBytes = 1 << 20;
constexpr std::size_t kWritePieceBytes = 4 << 20;
constexpr int kMaxLinkHops = 40;

constexpr bool isControl(unsigned char b)
{
    return b == kHeaderByte || b == kKeysByte || b == kList2Byte || b == kList3Byte || b == kAuthorByte
        || b == kRepliesByte;
}

// For each control byte c, the bytes that end the stretch of text begun by c: every other control byte.
// A repeated c only starts another item of the same text, so the stretch runs on over it.
constexpr std::array<std::array<bool, 256>, 12> kStopTables = [] {
    std::array<std::array<bool, 256>, 12> tables {};
    for (std::size_t c = 0; c < tables.size(); ++c) {
        for (std::size_t b = 0; b < 256; ++b)
            tables[c][b] = isControl(static_cast<unsigned char>(b)) && b != c;
    }
    return tables;
}();

int fieldOfControl(unsigned char control)
{
    switch (control) {
    case kKeysByte:
        return 0;
    case kList2Byte:
        return 1;
    case kList3Byte:
        return 2;
    case kAuthorByte:
        return 3;
    default:
        return 4;
    }
}

// The default texts are kept readable in the source and stored as code page 1251 bytes.
std::string cp1251(std::u8string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t c = lead;
        std::size_t length = 1;
        if (lead >= 0xE0) {
            c = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xC0) {
            c = lead & 0x1F;
            length = 2;
        }
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        const int byte = CodePage1251::fromUnicode(c);
        if (byte < 0)
            throw std::logic_error("default text outside code page 1251");
        out.push_back(static_cast<char>(byte));
        i += length;
    }
    return out;
}

void shiftBytes(char* data, std::size_t size, CKnowledgeBase::ShiftDirection direction)
{
    const unsigned char delta = direction == CKnowledgeBase::ShiftDirection::Reading
        ? CKnowledgeBase::kFileShift
        : static_cast<unsigned char>(256 - CKnowledgeBase::kFileShift);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(static_cast<unsigned char>(data[i]) + delta);
}

constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t kHighBits = 0x8080808080808080;
constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// Bit 7 of each byte of the result is set exactly when that byte of the word is below 0x0C, as all control
// bytes are: adding 0x74 to the low seven bits reaches bit 7 from 0x0C up, and bytes from 0x80 up are excluded.
constexpr std::uint64_t bytesBelowTwelve(std::uint64_t word)
{
    return ~(((word & kLowBits) + 0x7474747474747474) | word) & kHighBits;
}

// Bit 7 of each byte of the result is set exactly when that byte of the word is zero.
constexpr std::uint64_t zeroBytes(std::uint64_t word)
{
    return ~(((word & kLowBits) + kLowBits) | word) & kHighBits;
}

// Copies size bytes, every byte equal to from (never equal to to) becoming to. Eight bytes at a time without a
// branch, reading the source only: the texts are short, and reading back bytes just stored would stall.
void copyReplacing(char* target, const char* source, std::size_t size, char from, char to)
{
    if (size < 8) {
        for (std::size_t i = 0; i < size; ++i)
            target[i] = source[i] == from ? to : source[i];
        return;
    }
    const std::uint64_t fromBytes = kEveryByte * static_cast<unsigned char>(from);
    const std::uint64_t toBytes = kEveryByte * static_cast<unsigned char>(to);
    auto copyWord = [&](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, source + at, sizeof word);
        const std::uint64_t matches = (zeroBytes(word ^ fromBytes) >> 7) * 0xFF;
        word = (word & ~matches) | (toBytes & matches);
        std::memcpy(target + at, &word, sizeof word);
    };
    for (std::size_t at = 0; at + 8 < size; at += 8)
        copyWord(at);
    // The last word may overlap the one before; it writes the same bytes there again.
    copyWord(size - 8);
}

// Appends source with every from turned into to.
void appendReplacing(std::string& target, const char* source, std::size_t size, char from, char to)
{
    const std::size_t start = target.size();
    target.resize(start + size);
    copyReplacing(target.data() + start, source, size, from, to);
}

// Appends text with every "|" turned into the control byte of its kind.
void appendReplacingBars(std::string& out, const std::string& text, unsigned char control)
{
    appendReplacing(out, text.data(), text.size(), kBar, static_cast<char>(control));
}

// The first byte from p on that ends the stretch begun by control, looked for eight bytes at a time. Within a
// word only bytes below 0x0C other than control itself can end it, so most words are passed without a branch
// going either way.
const unsigned char* findStop(const unsigned char* p, const unsigned char* end, unsigned char control)
{
    const std::array<bool, 256>& stops = kStopTables[control];
    const std::uint64_t repeated = kEveryByte * control;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        std::uint64_t candidates = bytesBelowTwelve(word) & ~zeroBytes(word ^ repeated);
        // 0x00 and 0x05 to 0x09 are ordinary bytes below 0x0C: rare, and passed over here.
        for (; candidates != 0; candidates &= candidates - 1) {
            const unsigned char* candidate = p + (std::countr_zero(candidates) >> 3);
            if (stops[*candidate])
                return candidate;
        }
        p += 8;
    }
    while (p < end && !stops[*p])
        ++p;
    return p;
}

// Appends a stretch of items in one piece: each control byte in it becomes the "|" it stands for.
void appendItems(std::string& target, const unsigned char* begin, const unsigned char* end, unsigned char control)
{
    appendReplacing(target, reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin),
        static_cast<char>(control), kBar);
}

// The author keeps no "|": neither the ones standing for 0x04 nor its own.
void appendAuthor(std::string& target, const unsigned char* begin, const unsigned char* end)
{
    const std::size_t start = target.size();
    target.append(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    const auto kept = std::remove_if(target.begin() + static_cast<std::ptrdiff_t>(start), target.end(),
        [](char c) { return c == static_cast<char>(kAuthorByte) || c == kBar; });
    target.erase(kept, target.end());
}

// The entry being gathered is the last one of the storage, so its texts never have to move into place.
void startEntry(std::vector<KbEntry>& entries)
{
    if (entries.size() >= static_cast<std::size_t>(INT_MAX))
        throw std::length_error("too many entries in a knowledge base");
    entries.emplace_back();
}

// The reader, fed the plain text in pieces of any size: every byte sequence gives a header text and at least
// one entry, the entry being gathered always the last of the storage.
class PlainTextParser {
public:
    explicit PlainTextParser(std::vector<KbEntry>& entries)
        : m_entries(entries)
    {
        startEntry(m_entries);
    }

    void feed(const char* data, std::size_t size)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        const unsigned char* const end = p + size;
        if (m_control < 0) {
            // Bytes before the first control byte belong to no text; stretch 0 ends at every control byte.
            p = findStop(p, end, 0);
        } else {
            // The stretch of the previous piece goes on.
            const unsigned char* stretchEnd = findStop(p, end, static_cast<unsigned char>(m_control));
            append(p, stretchEnd);
            p = stretchEnd;
        }
        while (p < end) {
            const unsigned char control = *p;
            // Only a key list that follows a reply list starts a new entry; otherwise the fields keep gathering.
            if (control == kKeysByte && m_readingReplies)
                startEntry(m_entries);
            m_readingReplies = control == kRepliesByte;
            m_control = control;
            const unsigned char* stretchEnd = findStop(p + 1, end, control);
            append(p, stretchEnd);
            p = stretchEnd;
        }
    }

    const std::string& headerText() const { return m_headerText; }

private:
    void append(const unsigned char* begin, const unsigned char* end)
    {
        if (begin == end)
            return;
        const auto control = static_cast<unsigned char>(m_control);
        if (control == kHeaderByte)
            appendItems(m_headerText, begin, end, control);
        else if (control == kAuthorByte)
            appendAuthor(m_entries.back().m_strAuthor, begin, end);
        else
            appendItems(m_entries.back().GetField(fieldOfControl(control)), begin, end, control);
    }

    std::vector<KbEntry>& m_entries;
    std::string m_headerText;
    int m_control = -1; // of the stretch being read; -1 before the first control byte
    bool m_readingReplies = false;
};

// Large files would make the entry storage double many times, moving every entry and touching twice its memory;
// the density of entries in the part read so far gives one reservation for the whole file instead. It is capped
// at an entry per 8 bytes of file, and room that a misleading start asked for is given back after the read.
void reserveForWholeFile(std::vector<KbEntry>& entries, std::size_t bytesRead, std::size_t fileSize)
{
    const double entriesPerByte = static_cast<double>(entries.size()) / static_cast<double>(bytesRead);
    const auto estimate = static_cast<std::size_t>(entriesPerByte * static_cast<double>(fileSize) * 1.1) + 64;
    const std::size_t room = std::min({ estimate, fileSize / 8, static_cast<std::size_t>(INT_MAX) });
    if (room > entries.capacity())
        entries.reserve(room);
}

// After a failed read the knowledge base holds its old count of empty entries, as after a file that did not open.
void keepEmptyEntries(std::vector<KbEntry>& entries, int& count) noexcept
{
    try {
        entries.clear();
        entries.resize(static_cast<std::size_t>(count));
    } catch (...) {
        entries.clear();
        count = 0;
    }
}

// Owns one file descriptor; close() reports the error that the destructor has to drop.
class FileHandle {
public:
    explicit FileHandle(int fd)
        : m_fd(fd)
    {
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void close(const std::string& path)
    {
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0 && errno != EINTR)
            throw KbFileError("close", path, errno);
    }

private:
    int m_fd;
};

std::size_t readSome(int fd, char* buffer, std::size_t size, const std::string& path)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw KbFileError("read", path, errno);
    }
}

void writeAll(int fd, const std::string& bytes, const std::string& path)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw KbFileError("write", path, errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> readLink(const std::string& path)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The file that a save replaces: the path itself, or the end of its chain of symbolic links.
struct SaveTarget {
    std::string path;
    bool exists = false;
    struct stat status { };
};

// Empty when the chain cannot be followed (a loop, an unreadable link, a folder that cannot be searched).
std::optional<SaveTarget> resolveSaveTarget(const std::string& path)
{
    SaveTarget target;
    target.path = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        if (::lstat(target.path.c_str(), &target.status) != 0) {
            if (errno != ENOENT)
                return std::nullopt;
            target.exists = false;
            return target;
        }
        if (!S_ISLNK(target.status.st_mode)) {
            target.exists = true;
            return target;
        }
        const std::optional<std::string> link = readLink(target.path);
        if (!link || link->empty())
            return std::nullopt;
        if ((*link)[0] == '/') {
            target.path = *link;
        } else {
            // A relative link is relative to the folder that holds the link.
            const std::string folder = folderOf(target.path);
            target.path = (folder.back() == '/' ? folder : folder + "/") + *link;
        }
    }
    return std::nullopt;
}

// The process umask, read without changing it (umask() itself would set it).
mode_t currentUmask()
{
    FileHandle status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    if (!status.valid())
        return 022;
    char buffer[4096];
    std::size_t used = 0;
    for (;;) {
        const ssize_t n = ::read(status.get(), buffer + used, sizeof buffer - 1 - used);
        if (n <= 0)
            break;
        used += static_cast<std::size_t>(n);
        if (used == sizeof buffer - 1)
            break;
    }
    buffer[used] = '\0';
    const char* line = std::strstr(buffer, "Umask:");
    if (!line)
        return 022;
    return static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
}

// Creates a new file from the pattern's XXXXXX, readable and writable by its owner only.
int createTemporary(std::string& pattern, const std::string& targetPath)
{
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw KbFileError("create a temporary file for", targetPath, errno);
    return fd;
}

// A temporary file next to the target; removed again unless it was renamed over the target.
class TemporaryFile {
public:
    TemporaryFile(const std::string& folder, const std::string& targetName, const std::string& targetPath)
        // Keep the name within the file system's limit however long the target's name is.
        : m_path((folder.back() == '/' ? folder : folder + "/") + "." + targetName.substr(0, 200) + ".XXXXXX")
        , m_fd(createTemporary(m_path, targetPath))
    {
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!m_bKept)
            ::unlink(m_path.c_str());
    }

    FileHandle& handle() { return m_fd; }
    const std::string& path() const { return m_path; }
    void keep() { m_bKept = true; }

private:
    std::string m_path;
    FileHandle m_fd;
    bool m_bKept = false;
};

void syncFolder(const std::string& folder, const std::string& targetPath)
{
    FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        throw KbFileError("sync the folder of", targetPath, errno);
    // Some file systems cannot sync a folder; the rename itself has happened.
    if (::fsync(dir.get()) != 0 && errno != EINVAL)
        throw KbFileError("sync the folder of", targetPath, errno);
    dir.close(folder);
}

// Appends the plain text of one entry: its lists with their control bytes, the author after 0x04 when it has one.
void appendEntry(std::string& out, const KbEntry& entry)
{
    appendReplacingBars(out, entry.m_strKeys, kKeysByte);
    appendReplacingBars(out, entry.m_strList2, kList2Byte);
    appendReplacingBars(out, entry.m_strList3, kList3Byte);
    if (!entry.m_strAuthor.empty()) {
        out.push_back(static_cast<char>(kAuthorByte));
        out.append(entry.m_strAuthor);
    }
    appendReplacingBars(out, entry.m_strReplies, kRepliesByte);
}

// Writes the project text piece by piece, each shifted in place first. On a regular file the write-back of
// each piece starts at once, so the disk works while the next piece is built and the closing sync waits less.
class PieceWriter {
public:
    PieceWriter(int fd, const std::string& path, bool startWriteBack)
        : m_fd(fd)
        , m_path(path)
        , m_bStartWriteBack(startWriteBack)
    {
    }

    void write(std::string& piece)
    {
        shiftBytes(piece.data(), piece.size(), CKnowledgeBase::ShiftDirection::Writing);
        writeAll(m_fd, piece, m_path);
        if (m_bStartWriteBack
            && ::sync_file_range(
                   m_fd, static_cast<off_t>(m_nWritten), static_cast<off_t>(piece.size()), SYNC_FILE_RANGE_WRITE)
                != 0
            && errno != EINVAL && errno != ENOSYS)
            throw KbFileError("sync", m_path, errno);
        m_nWritten += piece.size();
        piece.clear();
    }

    std::size_t written() const { return m_nWritten; }

private:
    int m_fd;
    const std::string& m_path;
    bool m_bStartWriteBack;
    std::size_t m_nWritten = 0;
};

// The first entry of each key list, found in constant time: open addressing over a power-of-two table of
// entry indexes, each slot also holding 32 bits of its key list's hash, so that a probe rarely compares texts.
// Slots name entries by index, so the entries may move while it is in use.
class FirstEntryIndex {
public:
    struct Probe {
        int index; // of the first entry with the key list, or -1
        std::size_t slot; // where the key list goes when it is not there
        std::uint32_t tag;
    };

    FirstEntryIndex(const std::vector<KbEntry>& entries, std::size_t capacity)
        : m_entries(entries)
        , m_slots(std::bit_ceil(std::max<std::size_t>(16, capacity * 2)))
        , m_mask(m_slots.size() - 1)
    {
    }

    static std::size_t hash(std::string_view keys) { return std::hash<std::string_view>()(keys); }

    // Hints for a find of this hash soon, each a step further: its home slot, the entry that slot names, and
    // that entry's key text and author, which a merge compares and shortens.
    void prefetchSlot(std::size_t hash) const { __builtin_prefetch(&m_slots[hash & m_mask]); }
    void prefetchEntry(std::size_t hash) const
    {
        if (const KbEntry* entry = entryAtHome(hash)) {
            __builtin_prefetch(&entry->m_strKeys);
            __builtin_prefetch(&entry->m_strAuthor);
        }
    }
    void prefetchTexts(std::size_t hash) const
    {
        if (const KbEntry* entry = entryAtHome(hash)) {
            __builtin_prefetch(entry->m_strKeys.data());
            __builtin_prefetch(entry->m_strAuthor.data(), 1);
        }
    }

    Probe find(std::string_view keys, std::size_t hash) const
    {
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
            const std::uint64_t value = m_slots[slot];
            if (value == 0)
                return { -1, slot, tag };
            const int index = static_cast<int>(value & 0xFFFFFFFF) - 1;
            if (static_cast<std::uint32_t>(value >> 32) == tag
                && m_entries[static_cast<std::size_t>(index)].m_strKeys == keys)
                return { index, slot, tag };
        }
    }

    // Records entry index under the key list that find did not find.
    void place(const Probe& probe, int index)
    {
        m_slots[probe.slot] = (static_cast<std::uint64_t>(probe.tag) << 32) | static_cast<std::uint32_t>(index + 1);
    }

private:
    const KbEntry* entryAtHome(std::size_t hash) const
    {
        const std::uint64_t value = m_slots[hash & m_mask];
        return value == 0 ? nullptr : &m_entries[static_cast<std::size_t>(value & 0xFFFFFFFF) - 1];
    }

    const std::vector<KbEntry>& m_entries;
    std::vector<std::uint64_t> m_slots; // tag << 32 | (index + 1); 0 is a free slot
    std::size_t m_mask;
};

// Runs work(i, hash of the key list of entries[i]) for i from 0 to count - 1 in order. The table and the texts
// are far larger than the caches, so each step is prepared ahead: the key text is fetched, later hashed and its
// slot fetched, later the entry that the slot names and then that entry's texts; by the time work runs, its
// reads are in the cache.
template <typename Work>
void forEachKeyList(const std::vector<KbEntry>& entries, int count, const FirstEntryIndex& index, Work work)
{
    constexpr int kTextAhead = 32;
    constexpr int kSlotAhead = 24;
    constexpr int kEntryAhead = 12;
    constexpr int kTextsAhead = 4;
    constexpr int kRing = 32;
    std::size_t hashes[kRing];
    auto keysOf = [&](int i) -> const std::string& { return entries[static_cast<std::size_t>(i)].m_strKeys; };
    auto hashAhead = [&](int i) {
        hashes[i % kRing] = FirstEntryIndex::hash(keysOf(i));
        index.prefetchSlot(hashes[i % kRing]);
    };
    for (int i = 0; i < std::min(count, kSlotAhead); ++i)
        hashAhead(i);
    for (int i = 0; i < count; ++i) {
        if (i + kTextAhead < count)
            __builtin_prefetch(keysOf(i + kTextAhead).data());
        if (i + kSlotAhead < count)
            hashAhead(i + kSlotAhead);
        if (i + kEntryAhead < count)
            index.prefetchEntry(hashes[(i + kEntryAhead) % kRing]);
        if (i + kTextsAhead < count)
            index.prefetchTexts(hashes[(i + kTextsAhead) % kRing]);
        work(i, hashes[i % kRing]);
    }
}

} // namespace

std::string& KbHeader::GetField(int k)
{
    return const_cast<std::string&>(std::as_const(*this).GetField(k));
}

const std::string& KbHeader::GetField(int k) const
{
    switch (k) {
    case 0:
        return m_strName;
    case 1:
        return m_strDescription;
    case 2:
        return m_strPartnerName;
    case 3:
        return m_strAuthor;
    case 4:
        return m_strAuthorMail;
    default:
        throw std::out_of_range("header field index " + std::to_string(k));
    }
}

std::string& KbEntry::GetField(int k)
{
    return const_cast<std::string&>(std::as_const(*this).GetField(k));
}

const std::string& KbEntry::GetField(int k) const
{
    switch (k) {
    case 0:
        return m_strKeys;
    case 1:
        return m_strList2;
    case 2:
        return m_strList3;
    case 3:
        return m_strAuthor;
    case 4:
        return m_strReplies;
    default:
        throw std::out_of_range("entry field index " + std::to_string(k));
    }
}

CKnowledgeBase::CKnowledgeBase()
    : m_nLastSize(kInitialLastSize)
    , m_nCount(0)
{
}

void CKnowledgeBase::InitDefaults()
{
    const std::string author = cp1251(u8"Тормил Фаско");
    m_header.m_strName = cp1251(u8"Глупец");
    m_header.m_strDescription = cp1251(u8"Пока нечего описывать...");
    m_header.m_strPartnerName = cp1251(u8"Неизвестный");
    m_header.m_strAuthor = author;
    m_header.m_strAuthorMail = "tormil.fasko@example.org";

    KbEntry entry;
    entry.m_strKeys = cp1251(u8"|привет|салют|здорово|здраствуйте|здрасте|hello|hi|здарова|прив|ghbdtn|приветы");
    entry.m_strList2 = cp1251(u8"|я|сказал");
    entry.m_strList3 = cp1251(u8"|привет|как|дела|как|дела|а|у|меня|плохо");
    entry.m_strAuthor = author;
    entry.m_strReplies = cp1251(u8"|Здрасте...|Ну здр@вствуй, здравствуй...|Привет тебе, _NAME_!|День добрый!"
                                u8"|Привет!|С@лют!|Зд@рова, _NAME_!");
    m_entries.clear();
    m_entries.push_back(std::move(entry));
    m_nCount = 1;
}

bool CKnowledgeBase::Load(const std::string& path)
{
    m_entries = std::vector<KbEntry>();
    m_entries.reserve(kLoadReservedEntries);
    try {
        FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat status { };
        if (file.valid() && ::fstat(file.get(), &status) != 0)
            throw KbFileError("stat", path, errno);
        // A folder opens on Linux but is no file to read.
        if (!file.valid() || S_ISDIR(status.st_mode)) {
            m_entries.resize(static_cast<std::size_t>(m_nCount));
            return false;
        }
        // The file is read and parsed piece by piece: one buffer that stays in the cache instead of one as large
        // as the file, which is never needed whole.
        const std::size_t fileSize = S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) : 0;
        const std::size_t pieceBytes
            = S_ISREG(status.st_mode) ? std::clamp<std::size_t>(fileSize, 4096, kReadPieceBytes) : kReadPieceBytes;
        const auto buffer = std::make_unique_for_overwrite<char[]>(pieceBytes);
        PlainTextParser parser(m_entries);
        std::size_t length = 0;
        for (;;) {
            const std::size_t n = readSome(file.get(), buffer.get(), pieceBytes, path);
            if (n == 0)
                break;
            shiftBytes(buffer.get(), n, ShiftDirection::Reading);
            parser.feed(buffer.get(), n);
            if (length < kReadPieceBytes && length + n >= kReadPieceBytes && fileSize > length + n)
                reserveForWholeFile(m_entries, length + n, fileSize);
            length += n;
        }
        file.close(path);
        // An estimate far too high (a file whose first piece is unlike the rest) gives its room back.
        if (m_entries.capacity() > 2 * m_entries.size() + kLoadReservedEntries) {
            std::vector<KbEntry> fitted;
            fitted.reserve(std::max(m_entries.size(), kLoadReservedEntries));
            std::move(m_entries.begin(), m_entries.end(), std::back_inserter(fitted));
            m_entries = std::move(fitted);
        }
        m_nLastSize = static_cast<std::int64_t>(length);
        m_header = SplitHeader(parser.headerText());
        m_nCount = static_cast<int>(m_entries.size());
        return true;
    } catch (...) {
        keepEmptyEntries(m_entries, m_nCount);
        throw;
    }
}

bool CKnowledgeBase::Save(const std::string& path)
{
    if (m_nCount == 0 || path.empty() || path.back() == '/')
        return false;
    const std::optional<SaveTarget> target = resolveSaveTarget(path);
    if (!target || (target->exists && S_ISDIR(target->status.st_mode)))
        return false;
    const bool replaceable = !target->exists || S_ISREG(target->status.st_mode);
    const std::string folder = folderOf(target->path);
    if (replaceable && target->exists && ::faccessat(AT_FDCWD, target->path.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    if (replaceable && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;

    // The text goes out in pieces built into one buffer, never needed whole in memory.
    std::string piece;
    piece.reserve(kWritePieceBytes + 4096);
    auto writeText = [&](PieceWriter& writer) {
        appendReplacingBars(piece, JoinHeader(m_header), kHeaderByte);
        for (int i = 0; i < m_nCount; ++i) {
            appendEntry(piece, m_entries[static_cast<std::size_t>(i)]);
            if (piece.size() >= kWritePieceBytes)
                writer.write(piece);
        }
        if (!piece.empty())
            writer.write(piece);
    };

    if (!replaceable) {
        // Devices and pipes cannot be replaced by a rename; they get the bytes directly.
        FileHandle file(::open(target->path.c_str(), O_WRONLY | O_CLOEXEC));
        if (!file.valid())
            return false;
        PieceWriter writer(file.get(), target->path, false);
        writeText(writer);
        file.close(target->path);
        m_nLastSize = static_cast<std::int64_t>(writer.written());
        return true;
    }

    // From here on the target can be written; a failure throws and leaves the old file as it was.
    TemporaryFile temporary(folder, nameOf(target->path), target->path);
    PieceWriter writer(temporary.handle().get(), target->path, true);
    writeText(writer);
    if (::fsync(temporary.handle().get()) != 0)
        throw KbFileError("sync", target->path, errno);
    const mode_t mode = target->exists ? (target->status.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(temporary.handle().get(), mode) != 0)
        throw KbFileError("set the permissions of", target->path, errno);
    temporary.handle().close(target->path);
    if (::rename(temporary.path().c_str(), target->path.c_str()) != 0)
        throw KbFileError("rename", target->path, errno);
    temporary.keep();
    syncFolder(folder, target->path);
    m_nLastSize = static_cast<std::int64_t>(writer.written());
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
    return m_nCount;
}

KbEntry& CKnowledgeBase::GetEntry(int i)
{
    return const_cast<KbEntry&>(std::as_const(*this).GetEntry(i));
}

const KbEntry& CKnowledgeBase::GetEntry(int i) const
{
    if (i < 0 || i >= m_nCount)
        throw std::out_of_range("entry index " + std::to_string(i) + " of " + std::to_string(m_nCount));
    return m_entries[static_cast<std::size_t>(i)];
}

void CKnowledgeBase::AddEntry(const KbEntry& entry)
{
    if (m_nCount == INT_MAX)
        throw std::length_error("too many entries in a knowledge base");
    m_entries.push_back(entry);
    ++m_nCount;
}

void CKnowledgeBase::RemoveEntry(int i)
{
    if (i < 0 || i >= m_nCount)
        throw std::out_of_range("entry index " + std::to_string(i) + " of " + std::to_string(m_nCount));
    m_entries.erase(m_entries.begin() + i);
    --m_nCount;
}

void CKnowledgeBase::MergeEntries(const CKnowledgeBase& source, KbMergeStats* stats)
{
    KbMergeStats result;
    // Read once: merging a knowledge base into itself appends nothing, every key list being found.
    const int sourceCount = source.m_nCount;
    FirstEntryIndex firstWithKeys(
        m_entries, static_cast<std::size_t>(m_nCount) + static_cast<std::size_t>(sourceCount));
    forEachKeyList(m_entries, m_nCount, firstWithKeys, [&](int i, std::size_t hash) {
        const FirstEntryIndex::Probe probe = firstWithKeys.find(m_entries[static_cast<std::size_t>(i)].m_strKeys, hash);
        if (probe.index < 0)
            firstWithKeys.place(probe, i);
    });

    forEachKeyList(source.m_entries, sourceCount, firstWithKeys, [&](int i, std::size_t hash) {
        const KbEntry& incoming = source.m_entries[static_cast<std::size_t>(i)];
        const FirstEntryIndex::Probe probe = firstWithKeys.find(incoming.m_strKeys, hash);
        if (probe.index < 0) {
            AddEntry(incoming);
            firstWithKeys.place(probe, m_nCount - 1);
            ++result.appended;
            return;
        }
        std::string& author = m_entries[static_cast<std::size_t>(probe.index)].m_strAuthor;
        if (!author.empty() && author.front() == ' ') {
            author.erase(0, 1);
            ++result.blanksRemoved;
        }
    });
    if (stats)
        *stats = result;
}

std::int64_t CKnowledgeBase::GetLastSize() const
{
    return m_nLastSize;
}

std::string CKnowledgeBase::EncodePlainText() const
{
    // Counting the exact length first lets the text be built in one allocation, however the size changed.
    std::size_t length = 5;
    for (int k = 0; k < 5; ++k)
        length += m_header.GetField(k).size();
    for (int i = 0; i < m_nCount; ++i) {
        const KbEntry& entry = m_entries[static_cast<std::size_t>(i)];
        length
            += entry.m_strKeys.size() + entry.m_strList2.size() + entry.m_strList3.size() + entry.m_strReplies.size();
        if (!entry.m_strAuthor.empty())
            length += 1 + entry.m_strAuthor.size();
    }
    std::string out;
    out.reserve(length);
    appendReplacingBars(out, JoinHeader(m_header), kHeaderByte);
    for (int i = 0; i < m_nCount; ++i)
        appendEntry(out, m_entries[static_cast<std::size_t>(i)]);
    return out;
}

void CKnowledgeBase::DecodePlainText(const std::string& plain)
{
    // The text is at hand, so the storage grows with it rather than reserving a file's worth in advance.
    m_entries = std::vector<KbEntry>();
    try {
        PlainTextParser parser(m_entries);
        parser.feed(plain.data(), plain.size());
        m_header = SplitHeader(parser.headerText());
        m_nCount = static_cast<int>(m_entries.size());
    } catch (...) {
        keepEmptyEntries(m_entries, m_nCount);
        throw;
    }
}

void CKnowledgeBase::ShiftText(std::string& text, ShiftDirection direction)
{
    shiftBytes(text.data(), text.size(), direction);
}

std::string CKnowledgeBase::JoinHeader(const KbHeader& header)
{
    std::string joined;
    joined.reserve(5 + header.m_strName.size() + header.m_strDescription.size() + header.m_strPartnerName.size()
        + header.m_strAuthor.size() + header.m_strAuthorMail.size());
    for (int k = 0; k < 5; ++k) {
        joined.push_back(kBar);
        joined.append(header.GetField(k));
    }
    return joined;
}

KbHeader CKnowledgeBase::SplitHeader(const std::string& headerText)
{
    std::string working = headerText;
    KbHeader header;
    for (int k = 0; k < 5; ++k)
        header.GetField(k) = TakeHeaderItem(working);
    return header;
}

std::string CKnowledgeBase::TakeHeaderItem(std::string& working)
{
    // The first byte stands for the "|" of the first item, whatever it is.
    const std::size_t bar = working.find(kBar, 1);
    if (bar == std::string::npos)
        return working.size() <= 1 ? std::string() : working.substr(1);
    std::string item = working.substr(1, bar - 1);
    std::string rotated;
    rotated.reserve(working.size());
    rotated.append(working, bar, std::string::npos);
    rotated.append(working, 0, bar);
    working = std::move(rotated);
    return item;
}
