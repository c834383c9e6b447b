/*
 * Compares an open project with another version held in memory and turns the result into a list of
 * lines that can be shown and acted on. A signal of the document leads to refresh, which pairs the
 * entries of both sides, compares the pairs and flattens the differences into lines; a change of
 * one text takes a shorter way through entryTextChanged. Callers name a line by its number, which
 * leads through m_lines to m_differences and from there to an entry on either side. The methods
 * that take over, add or delete change just the document, and the list follows when the document's
 * signals come back.
 */
#include "ProjectComparison.h"

#include "ExchangeFileReader.h"
#include "KbFormat.h"
#include "KbFormats.h"
#include "LocalFileName.h"
#include "OrvelProjectEditorDoc.h"
#include "Resource.h"
#include "TextCodec.h"

#include <algorithm>
#include <utility>

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The label loses its colon and space because it is set inside a sentence here: "X: " becomes "X".
QString headerName(int k)
{
    return text(IDS_HEADER_LABELS[k]).remove(QStringLiteral(": "));
}

QString keysOf(const std::string& keys)
{
    return u'«' + TextCodec::toQString(keys) + u'»';
}

} // namespace

ProjectComparison::ProjectComparison(
    COrvelProjectEditorDoc& document, CKnowledgeBase other, QString otherName, QObject* parent)
    : QObject(parent)
    , m_document(&document)
    , m_other(std::move(other))
    , m_otherName(std::move(otherName))
{
    using Doc = COrvelProjectEditorDoc;
    // This signal names one entry and one field, so the work can stay with that entry. The signals
    // below can renumber entries or touch many, so they lead to a whole new comparison.
    connect(&document, &Doc::entryChanged, this,
        [this](int index, int field, int /*changeEnd*/) { entryTextChanged(index, field); });
    connect(&document, &Doc::entryInserted, this, &ProjectComparison::refresh);
    connect(&document, &Doc::entryRemoved, this, &ProjectComparison::refresh);
    connect(&document, &Doc::headerChanged, this, &ProjectComparison::refresh);
    connect(&document, &Doc::entriesChanged, this, &ProjectComparison::refresh);
    connect(&document, &Doc::entriesInserted, this, &ProjectComparison::refresh);
    connect(&document, &Doc::entriesRemoved, this, &ProjectComparison::refresh);
    connect(&document, &Doc::entriesMoved, this, &ProjectComparison::refresh);
    connect(&document, &Doc::entriesReset, this, &ProjectComparison::refresh);
    connect(&document, &Doc::entriesMerged, this, &ProjectComparison::refresh);
    // The list is ready once the constructor ends; the signals of this first refresh come before a
    // view can connect.
    refresh();
}

std::optional<CKnowledgeBase> ProjectComparison::readVersion(const QString& path, QString& error)
{
    const std::optional<QByteArray> bytes = ExchangeFileReader::readFile(path, error);
    if (!bytes)
        return std::nullopt;
    // The file name decides first. The content is looked at only when the name tells no format,
    // and then only its first 256 bytes.
    const KbFormat* format = KbFormats::byFileName(LocalFileName::encode(path).toStdString());
    const std::string_view head(bytes->constData(), static_cast<std::size_t>(std::min<qsizetype>(bytes->size(), 256)));
    // The first format that recognises the content wins: once format is set, the test fails for
    // those after it.
    for (const KbFormat* each : KbFormats::exchange()) {
        if (!format && each->recognises(head))
            format = each;
    }
    if (!format)
        format = &KbFormats::projectFile();
    // Tested after the fallback above, so that an empty file of an unknown name counts as a
    // project too. An empty file in an exchange format goes on to its reader instead.
    if (bytes->isEmpty() && format == &KbFormats::projectFile()) {
        CKnowledgeBase defaults;
        defaults.InitDefaults();
        return defaults;
    }
    return ExchangeFileReader::fromBytes(*bytes, *format, error);
}

QString ProjectComparison::lineText(int line) const
{
    const KbDifference* d = differenceOf(line);
    if (!d)
        return {};
    const int field = m_lines[static_cast<std::size_t>(line)].field;
    using Kind = KbDifference::Kind;
    switch (d->kind) {
    case Kind::Header:
        return text(IDS_DIFF_LINE_HEADER).arg(headerName(field));
    case Kind::Removed:
        // The keys go in last: arg fills the lowest place marker left, so a "%2" typed in the keys
        // would be taken for a place if the number came after them.
        return text(IDS_DIFF_LINE_ONLY_THERE).arg(d->oldIndex).arg(keysOf(m_other.GetEntry(d->oldIndex).m_strKeys));
    case Kind::Added:
        return text(IDS_DIFF_LINE_ONLY_HERE)
            .arg(d->newIndex)
            .arg(keysOf(m_document->GetKnowledgeBase().GetEntry(d->newIndex).m_strKeys));
    case Kind::Changed:
        break;
    }
    const QString entry = text(IDS_DIFF_LINE_ENTRY)
                              .arg(d->newIndex)
                              .arg(keysOf(m_document->GetKnowledgeBase().GetEntry(d->newIndex).m_strKeys));
    // In a changed entry, rebuildLines gives -1 only when no text differs, so what is left to tell
    // is the move. The tail is filled in before it is joined, which keeps arg away from the user's
    // keys.
    if (field < 0)
        return entry + text(IDS_DIFF_LINE_MOVED).arg(d->oldIndex);
    QString out = entry + text(IDS_DIFF_LINE_CHANGED).arg(text(IDS_FIELD_NAMES[field]));
    // The first line of a moved entry tells the move too.
    if (d->moved && field == d->fields.front())
        out += text(IDS_DIFF_LINE_ALSO_MOVED).arg(d->oldIndex);
    return out;
}

QString ProjectComparison::summary() const
{
    if (m_differences.empty())
        return text(IDS_DIFF_NONE);
    // The first three places are indexed by the value of Kind, so the kinds other than Changed
    // must be 0, 1 and 2 in the order the summary names them. Changed is split by hand: 3 for
    // changed texts, 4 for a mere move. Differences are counted, not lines: an entry with three
    // changed texts adds one here and three lines to the list.
    int counts[5] = {};
    for (const KbDifference& d : m_differences) {
        if (d.kind == KbDifference::Kind::Changed)
            ++counts[d.fields.empty() ? 4 : 3];
        else
            ++counts[static_cast<int>(d.kind)];
    }
    return text(IDS_DIFF_SUMMARY)
        .arg(m_differences.size())
        .arg(counts[0])
        .arg(counts[1])
        .arg(counts[2])
        .arg(counts[3])
        .arg(counts[4]);
}

int ProjectComparison::projectEntry(int line) const
{
    const KbDifference* d = differenceOf(line);
    return d ? d->newIndex : -1;
}

// The result -1 stands both for a whole entry and for a line that does not exist; differenceOf
// tells the two apart.
int ProjectComparison::lineField(int line) const
{
    return line >= 0 && line < static_cast<int>(m_lines.size()) ? m_lines[static_cast<std::size_t>(line)].field : -1;
}

std::string ProjectComparison::projectText(int line) const
{
    const KbDifference* d = differenceOf(line);
    const int field = lineField(line);
    if (!d || !m_document)
        return {};
    const CKnowledgeBase& kb = m_document->GetKnowledgeBase();
    if (d->kind == KbDifference::Kind::Header)
        return kb.GetHeader().GetField(field);
    if (d->newIndex < 0)
        return {};
    // A line for a whole entry shows the key list, field 0.
    return kb.GetEntry(d->newIndex).GetField(field < 0 ? 0 : field);
}

std::string ProjectComparison::otherText(int line) const
{
    const KbDifference* d = differenceOf(line);
    const int field = lineField(line);
    if (!d)
        return {};
    if (d->kind == KbDifference::Kind::Header)
        return m_other.GetHeader().GetField(field);
    if (d->oldIndex < 0)
        return {};
    // An entry only the other version has shows its reply list: its key list is in the line already.
    const int shown = field >= 0 ? field : d->kind == KbDifference::Kind::Removed ? 4 : 0;
    return m_other.GetEntry(d->oldIndex).GetField(shown);
}

bool ProjectComparison::canTake(int line) const
{
    const KbDifference* d = differenceOf(line);
    if (!d || !m_document)
        return false;
    // A line that only tells a move has no text to take, and an entry only this project has no
    // counterpart to take it from.
    return d->kind == KbDifference::Kind::Header || d->kind == KbDifference::Kind::Removed
        || (d->kind == KbDifference::Kind::Changed && lineField(line) >= 0);
}

void ProjectComparison::take(int line)
{
    if (!canTake(line))
        return;
    // A copy, since the change made below comes back as a signal and rebuilds m_differences before
    // the call returns; a pointer into it would not last.
    const KbDifference d = *differenceOf(line);
    const int field = lineField(line);
    if (d.kind == KbDifference::Kind::Removed)
        return addEntry(line);
    if (d.kind == KbDifference::Kind::Header) {
        // SetHeader writes every header text, so the present header is copied and one text
        // replaced; the others are written back as they are.
        KbHeader header = m_document->GetKnowledgeBase().GetHeader();
        header.GetField(field) = m_other.GetHeader().GetField(field);
        m_document->SetHeader(header);
        return;
    }
    const CKnowledgeBase& kb = m_document->GetKnowledgeBase();
    // ReplaceTexts tells of its entries together through entriesChanged, so even this single text
    // ends in a full refresh and not in entryTextChanged.
    m_document->ReplaceTexts({ { d.newIndex, field, kb.GetEntry(d.newIndex).GetField(field),
                                 m_other.GetEntry(d.oldIndex).GetField(field) } },
        IDS_UNDO_TAKE_OVER);
}

bool ProjectComparison::canTakeEntry(int line) const
{
    const KbDifference* d = differenceOf(line);
    return d && m_document && d->kind == KbDifference::Kind::Changed && !d->fields.empty();
}

void ProjectComparison::takeEntry(int line)
{
    if (!canTakeEntry(line))
        return;
    const KbDifference d = *differenceOf(line);
    const KbEntry& mine = m_document->GetKnowledgeBase().GetEntry(d.newIndex);
    const KbEntry& theirs = m_other.GetEntry(d.oldIndex);
    std::vector<EntryReplacer::FieldChange> changes;
    // All the texts are gathered first and handed over in one call, so a single undo brings the
    // whole entry back.
    for (const int k : d.fields)
        changes.push_back({ d.newIndex, k, mine.GetField(k), theirs.GetField(k) });
    m_document->ReplaceTexts(std::move(changes), IDS_UNDO_TAKE_OVER);
}

bool ProjectComparison::canAddEntry(int line) const
{
    const KbDifference* d = differenceOf(line);
    return d && m_document && d->kind == KbDifference::Kind::Removed;
}

void ProjectComparison::addEntry(int line)
{
    if (!canAddEntry(line))
        return;
    const int i = differenceOf(line)->oldIndex;
    // After this project's partner of the nearest entry before it there that this project has too.
    int at = 0;
    // If the other version holds A, B, C and the project only A at 0, adding C skips B, which has
    // no partner, finds A and inserts at 1. Adding B later also gives 1, which puts it before C,
    // so the order there is kept. With no partner before it, the entry goes to the front.
    for (int before = i - 1; before >= 0; --before) {
        if (const int j = m_matching.newOfOld[static_cast<std::size_t>(before)]; j >= 0) {
            at = j + 1;
            break;
        }
    }
    m_document->InsertEntries(at, { m_other.GetEntry(i) }, IDS_UNDO_ADD_FROM_OTHER);
}

bool ProjectComparison::canDeleteEntry(int line) const
{
    const KbDifference* d = differenceOf(line);
    // A project keeps at least one entry.
    return d && m_document && d->kind == KbDifference::Kind::Added && m_document->GetKnowledgeBase().GetCount() > 1;
}

void ProjectComparison::deleteEntry(int line)
{
    if (canDeleteEntry(line))
        m_document->RemoveEntries({ differenceOf(line)->newIndex }, IDS_UNDO_ENTRY_DELETE);
}

void ProjectComparison::refresh()
{
    // The pointer becomes null when the document is destroyed; the list then stays as it was.
    if (!m_document)
        return;
    // Sent while the old lines and differences are still whole. The matching must be made before
    // the comparison, which works from it, and the lines come last because they hold indexes into
    // the differences.
    emit aboutToRefresh();
    const CKnowledgeBase& kb = m_document->GetKnowledgeBase();
    m_matching = KbEntryMatching::match(m_other, kb);
    m_differences = KbDiff::compare(m_other, kb, m_matching);
    rebuildLines();
    emit refreshed();
}

void ProjectComparison::entryTextChanged(int j, int field)
{
    const auto count = static_cast<int>(m_matching.oldOfNew.size());
    // A new key list may pair the entries differently, so field 0 needs the matching made again.
    // The stored matching also serves only while it covers exactly the entries the project has;
    // otherwise j could point at the wrong pair.
    if (field == 0 || !m_document || j < 0 || j >= count || count != m_document->GetKnowledgeBase().GetCount())
        return refresh();
    const int i = m_matching.oldOfNew[static_cast<std::size_t>(j)];
    // An entry only this project has stays one whatever its other texts say.
    if (i < 0)
        return;
    emit aboutToRefresh();
    std::optional<KbDifference> now = KbDiff::compareEntries(
        m_other, m_document->GetKnowledgeBase(), i, j, m_matching.moved[static_cast<std::size_t>(i)]);
    // Added and changed entries come last, in this project's order.
    const auto firstOfNew = std::find_if(m_differences.begin(), m_differences.end(),
        [](const KbDifference& d) { return d.kind == KbDifference::Kind::Added || d.kind == KbDifference::Kind::Changed; });
    // The search needs this tail sorted by newIndex. With 2, 5 and 9 there, j = 5 finds its own
    // difference, while j = 6 stops at 9, which is where a new one for 6 belongs.
    const auto at = std::lower_bound(
        firstOfNew, m_differences.end(), j, [](const KbDifference& d, int index) { return d.newIndex < index; });
    const bool listed = at != m_differences.end() && at->newIndex == j;
    // A listed difference is replaced, or erased when the texts have become equal; one not listed
    // is inserted if there is something to tell. An entry that was equal and still is changes
    // nothing.
    if (listed && now)
        *at = std::move(*now);
    else if (listed)
        m_differences.erase(at);
    else if (now)
        m_differences.insert(at, std::move(*now));
    // Inserting or erasing shifts the indexes of the differences behind it, so the lines are all
    // made again.
    rebuildLines();
    emit refreshed();
}

void ProjectComparison::rebuildLines()
{
    m_lines.clear();
    // A mere move followed by an entry changed in fields 1 and 3 gives the lines {0, -1}, {1, 1}
    // and {1, 3}. A header difference gives one line, for its first field, so each must stand for
    // one header text.
    for (int n = 0; n < static_cast<int>(m_differences.size()); ++n) {
        const KbDifference& d = m_differences[static_cast<std::size_t>(n)];
        if (d.kind == KbDifference::Kind::Header) {
            m_lines.push_back({ n, d.fields.front() });
        } else if (d.kind != KbDifference::Kind::Changed || d.fields.empty()) {
            m_lines.push_back({ n, -1 });
        } else {
            for (const int k : d.fields)
                m_lines.push_back({ n, k });
        }
    }
}

// Null for a line out of range, so the public methods can be asked about any number. The pointer
// lasts until the differences are next rebuilt.
const KbDifference* ProjectComparison::differenceOf(int line) const
{
    if (line < 0 || line >= static_cast<int>(m_lines.size()))
        return nullptr;
    return &m_differences[static_cast<std::size_t>(m_lines[static_cast<std::size_t>(line)].difference)];
}
