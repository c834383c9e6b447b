#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The five header texts of a project, in file order.
struct KbHeader {
    std::string m_strName;
    std::string m_strDescription;
    std::string m_strPartnerName;
    std::string m_strAuthor;
    std::string m_strAuthorMail;

    // Text k (0 to 4) in the order above.
    std::string& GetField(int k);
    const std::string& GetField(int k) const;
};

// One entry: four word lists and the author, in file order; the index is the editor's field number.
struct KbEntry {
    std::string m_strKeys;
    std::string m_strList2;
    std::string m_strList3;
    std::string m_strAuthor;
    std::string m_strReplies;

    // Text k (0 to 4) in the order above.
    std::string& GetField(int k);
    const std::string& GetField(int k) const;

    friend bool operator==(const KbEntry&, const KbEntry&) = default;
};

// What one merge did, for callers that report it.
struct KbMergeStats {
    int appended = 0;
    int blanksRemoved = 0;
};

// One project in memory: header, ordered entries, and the project file reader and writer.
class CKnowledgeBase {
public:
    enum class ShiftDirection { Reading, Writing };

    // Every byte of every project file is shifted by this constant. Saved files depend on it: never change it.
    static constexpr unsigned char kFileShift = 0x37;
    static constexpr std::int64_t kInitialLastSize = 262144;

    CKnowledgeBase();

    // Makes this the knowledge base of a new project: default header and one default entry.
    void InitDefaults();

    // Replaces header and entries by the file's content; false when the file cannot be opened.
    // A read error after the open throws KbFileError; exhausted memory throws std::bad_alloc.
    bool Load(const std::string& path);
    // Writes the project file; false without touching it when there are no entries or the target cannot be
    // opened for writing. The old file survives any later failure, which throws KbFileError.
    bool Save(const std::string& path);

    KbHeader& GetHeader();
    const KbHeader& GetHeader() const;
    int GetCount() const;
    // Entry i, 0 <= i < GetCount(); the reference lasts until the next AddEntry, RemoveEntry or Load.
    KbEntry& GetEntry(int i);
    const KbEntry& GetEntry(int i) const;
    // Appends a copy at the logical end.
    void AddEntry(const KbEntry& entry);
    // Removes entry i; later entries move down one.
    void RemoveEntry(int i);
    // Appends the source entries whose key list is new here; a repeated key list instead takes one leading
    // blank off the author of the first entry here with that key list.
    void MergeEntries(const CKnowledgeBase& source, KbMergeStats* stats = nullptr);

    // Length of the project text as last read or written.
    std::int64_t GetLastSize() const;

    // The plain text that Save shifts and writes, and the parse that Load runs on the unshifted bytes.
    std::string EncodePlainText() const;
    void DecodePlainText(const std::string& plain);

    // File format steps, public for the tools and tests that exercise them.
    static void ShiftText(std::string& text, ShiftDirection direction);
    static std::string JoinHeader(const KbHeader& header);
    static KbHeader SplitHeader(const std::string& headerText);
    static std::string TakeHeaderItem(std::string& working);

private:
    std::int64_t m_nLastSize;
    KbHeader m_header;
    int m_nCount;
    std::vector<KbEntry> m_entries;
};
