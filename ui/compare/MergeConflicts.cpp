/*
 * Keeps the conflicts of a merge in step with the document while it is edited, and carries out the
 * choice between the two sides. Each conflict has a mark with the entry's present index (-1 when
 * there is none) and whether a choice was made; the document's signals move the marks, and changed
 * is emitted after that so that listeners read current indexes. Whether a conflict is resolved is
 * worked out from its mark and the document's text. choose() makes its edits and the new marks one
 * undo step, and swapMarks() exchanges marks so that the same call also takes them back.
 */
#include "MergeConflicts.h"

#include "EntryBlockMove.h"
#include "KbEntryMatching.h"
#include "OrvelProjectEditorDoc.h"
#include "Resource.h"
#include "TextCodec.h"

#include <QUndoStack>

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The items of a list text: what stands between its "|" (and before the first, when the text does not begin with
// one).
std::vector<std::string_view> itemsOf(std::string_view list)
{
    // The items are views into list, so its characters must outlive them. "|a||b" gives a and b:
    // the empty stretches before the first bar and between the double bars are skipped.
    std::vector<std::string_view> items;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t bar = list.find('|', start);
        const std::size_t end = bar == std::string_view::npos ? list.size() : bar;
        // An empty item is no item to bring over.
        if (end > start)
            items.push_back(list.substr(start, end - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return items;
}

} // namespace

MergeConflicts::MergeConflicts(COrvelProjectEditorDoc& document, std::vector<KbMergeConflict> conflicts,
    CKnowledgeBase base, CKnowledgeBase theirs)
    : QObject(&document)
    , m_document(document)
    , m_conflicts(std::move(conflicts))
    , m_base(std::move(base))
    , m_theirs(std::move(theirs))
{
    // The mark for conflict c stands at position c, which swapMarks() relies on. The entry starts
    // where the merge put it, or at -1 for a header field or an entry missing from the result.
    for (int c = 0; c < count(); ++c)
        m_marks.push_back({ c, conflict(c).header ? -1 : conflict(c).mergedIndex, false });
    using Doc = COrvelProjectEditorDoc;
    connect(&document, &Doc::entryChanged, this, &MergeConflicts::changed);
    connect(&document, &Doc::entriesChanged, this, &MergeConflicts::changed);
    connect(&document, &Doc::headerChanged, this, &MergeConflicts::changed);
    connect(&document, &Doc::entryInserted, this, [this](int index) { shift(index, 1); });
    connect(&document, &Doc::entriesInserted, this, &MergeConflicts::shift);
    connect(&document, &Doc::entryRemoved, this, [this](int index) { drop(index, 1); });
    connect(&document, &Doc::entriesRemoved, this, &MergeConflicts::drop);
    connect(&document, &Doc::entriesMoved, this, &MergeConflicts::move);
    connect(&document, &Doc::entriesReset, this, &MergeConflicts::clampToCount);
    // A merge's block is at the end: only its undo takes entries, and those are the last ones.
    connect(&document, &Doc::entriesMerged, this, &MergeConflicts::clampToCount);
}

bool MergeConflicts::oursRemoved(int c) const
{
    // A header field cannot be removed, so its indexes are not consulted.
    return !conflict(c).header && conflict(c).oursIndex < 0;
}

bool MergeConflicts::theirsRemoved(int c) const
{
    return !conflict(c).header && conflict(c).theirsIndex < 0;
}

bool MergeConflicts::isRemoval(int c) const
{
    return oursRemoved(c) || theirsRemoved(c);
}

bool MergeConflicts::isList(int c) const
{
    // The author is the one plain text of an entry; the header's are all plain.
    return !conflict(c).header && conflict(c).field != 3;
}

std::string MergeConflicts::currentText(int c) const
{
    const CKnowledgeBase& kb = m_document.GetKnowledgeBase();
    if (conflict(c).header)
        return kb.GetHeader().GetField(conflict(c).field);
    const int entry = entryOf(c);
    // An entry that is gone gives an empty text, the same as an empty field, so callers that need
    // the difference check entryOf() first.
    return entry >= 0 && entry < kb.GetCount() ? kb.GetEntry(entry).GetField(conflict(c).field) : std::string();
}

bool MergeConflicts::isResolved(int c) const
{
    const Mark& mark = m_marks[static_cast<std::size_t>(c)];
    // The flag is needed for a choice of ours: it may change no text, so nothing else would show
    // that it was made.
    if (mark.chosen)
        return true;
    // The entry came or went since the merge: whoever did it decided.
    if (!conflict(c).header && (mark.entry >= 0) != (conflict(c).mergedIndex >= 0))
        return true;
    // The entry was absent after the merge and still is; only a choice settles that.
    if (!conflict(c).header && mark.entry < 0)
        return false;
    // Any text other than ours counts as a decision. Typing ours back makes the conflict open
    // again, unless a choice was made.
    return currentText(c) != conflict(c).ours;
}

int MergeConflicts::unresolvedCount() const
{
    int n = 0;
    for (int c = 0; c < count(); ++c)
        n += isResolved(c) ? 0 : 1;
    return n;
}

QString MergeConflicts::lineText(int c) const
{
    const KbMergeConflict& k = conflict(c);
    QString line;
    if (k.header) {
        line = text(IDS_CONFLICT_LINE_HEADER).arg(text(IDS_HEADER_LABELS[k.field]).remove(QStringLiteral(": ")));
    } else if (const int entry = entryOf(c); entry >= 0) {
        const std::string& keys = m_document.GetKnowledgeBase().GetEntry(entry).m_strKeys;
        // The number and keys are the document's present ones. Keys and field name go in with a
        // single arg() call, so a "%1" within the keys is not taken for a placeholder.
        line = text(IDS_CONFLICT_LINE_ENTRY)
                   .arg(entry)
                   .arg(u'«' + TextCodec::toQString(keys) + u'»', text(IDS_FIELD_NAMES[k.field]));
    } else {
        // With no entry in the project to read, the keys recorded with the conflict name it.
        line = text(IDS_CONFLICT_LINE_GONE)
                   .arg(u'«' + TextCodec::toQString(k.keys) + u'»', text(IDS_FIELD_NAMES[k.field]));
    }
    if (oursRemoved(c))
        line += text(IDS_CONFLICT_REMOVED_BY_US);
    else if (theirsRemoved(c))
        line += text(IDS_CONFLICT_REMOVED_BY_THEM);
    if (isResolved(c))
        line += text(IDS_CONFLICT_RESOLVED);
    return line;
}

bool MergeConflicts::canChoose(int c, Choice choice) const
{
    if (c < 0 || c >= count())
        return false;
    const KbMergeConflict& k = conflict(c);
    // Header texts are plain, not lists, so the two cannot be joined.
    if (k.header)
        return choice != Choice::Both;
    const int entry = entryOf(c);
    if (!isRemoval(c))
        return entry >= 0 && (choice != Choice::Both || isList(c));
    // An entry one side removed is kept or dropped as a whole, from where the merge left it.
    if ((entry >= 0) != (k.mergedIndex >= 0) || choice == Choice::Both)
        return false;
    // A project keeps at least one entry.
    return choice == Choice::Ours || entry < 0 || m_document.GetKnowledgeBase().GetCount() > 1;
}

std::vector<int> MergeConflicts::group(int c) const
{
    // A removal concerns the whole entry, so its conflicts in other fields, found by the same base
    // entry, are settled together. Other conflicts stand alone.
    if (!isRemoval(c))
        return { c };
    std::vector<int> members;
    for (int other = 0; other < count(); ++other) {
        if (!conflict(other).header && conflict(other).baseIndex == conflict(c).baseIndex)
            members.push_back(other);
    }
    return members;
}

void MergeConflicts::choose(int c, Choice choice)
{
    if (!canChoose(c, choice))
        return;
    const KbMergeConflict k = conflict(c);
    const int entry = entryOf(c);
    std::vector<Mark> marks;
    // The marks as they shall be after the choice; the branches below adjust the entry where it
    // comes or goes.
    for (const int member : group(c))
        marks.push_back({ member, entryOf(member), true });
    // The typing so far stays a change of its own.
    m_document.EndTyping();
    QUndoStack& history = m_document.GetUndoStack();
    // From here to endMacro() everything joins one undo step, so no branch may return early.
    history.beginMacro(text(IDS_UNDO_RESOLVE_CONFLICT));
    if (k.header) {
        KbHeader header = m_document.GetKnowledgeBase().GetHeader();
        header.GetField(k.field) = choice == Choice::Ours ? k.ours : k.theirs;
        if (header.GetField(k.field) != currentText(c))
            m_document.SetHeader(header);
        // The marks are set even when the text already matched, as the choice itself has to be
        // recorded.
        m_document.MarkConflicts(std::move(marks));
    } else if (!isRemoval(c)) {
        std::string wanted = choice == Choice::Ours ? k.ours
            : choice == Choice::Theirs              ? k.theirs
                                                    : bothLists(k.ours, k.theirs);
        const std::string now = currentText(c);
        if (wanted != now)
            m_document.ReplaceTexts({ { entry, k.field, now, std::move(wanted) } }, IDS_UNDO_RESOLVE_CONFLICT);
        m_document.MarkConflicts(std::move(marks));
    } else if (choice == Choice::Ours) {
        // Ours as the merge left it: the texts typed since go back to ours.
        std::vector<EntryReplacer::FieldChange> changes;
        // The list of changes stays empty when the entry is not in the project or its texts are
        // already ours.
        if (entry >= 0) {
            for (const Mark& mark : marks) {
                const std::string now = currentText(mark.conflict);
                if (now != conflict(mark.conflict).ours)
                    changes.push_back({ entry, conflict(mark.conflict).field, now, conflict(mark.conflict).ours });
            }
            std::sort(changes.begin(), changes.end(),
                [](const EntryReplacer::FieldChange& a, const EntryReplacer::FieldChange& b) {
                    return a.field < b.field;
                });
        }
        m_document.ReplaceTexts(std::move(changes), IDS_UNDO_RESOLVE_CONFLICT);
        m_document.MarkConflicts(std::move(marks));
    } else if (entry >= 0) {
        // Theirs removed it. The marks go first, so that the entry's index is theirs to give back on undo.
        for (Mark& mark : marks)
            mark.entry = -1;
        m_document.MarkConflicts(std::move(marks));
        m_document.RemoveEntries({ entry });
    } else {
        // Ours removed it: theirs comes back where the merge puts an entry, after the base entry before it.
        const KbEntryMatching matching = KbEntryMatching::match(m_base, m_document.GetKnowledgeBase());
        int at = 0;
        for (int before = k.baseIndex - 1; before >= 0; --before) {
            if (const int j = matching.newOfOld[static_cast<std::size_t>(before)]; j >= 0) {
                at = j + 1;
                break;
            }
        }
        m_document.InsertEntries(at, { m_theirs.GetEntry(k.theirsIndex) }, IDS_UNDO_RESOLVE_CONFLICT);
        // The marks follow the insertion: shift() would push marks already set to at on to at + 1.
        for (Mark& mark : marks)
            mark.entry = at;
        m_document.MarkConflicts(std::move(marks));
    }
    history.endMacro();
}

std::string MergeConflicts::bothLists(const std::string& ours, const std::string& theirs)
{
    // Ours stays as it is and theirs adds only what is new, by exact comparison: "|a|b" and
    // "|b|c|c" give "|a|b|c". The views point into ours and theirs, so growing out does not
    // disturb them.
    std::string out = ours;
    const std::vector<std::string_view> have = itemsOf(ours);
    std::vector<std::string_view> added;
    for (const std::string_view item : itemsOf(theirs)) {
        if (std::find(have.begin(), have.end(), item) != have.end()
            || std::find(added.begin(), added.end(), item) != added.end())
            continue;
        added.push_back(item);
        out += '|';
        out += item;
    }
    return out;
}

void MergeConflicts::swapMarks(std::vector<Mark>& held)
{
    // Afterwards held contains the former marks, so passing it in again restores them.
    for (Mark& mark : held)
        std::swap(m_marks[static_cast<std::size_t>(mark.conflict)], mark);
    emit changed();
}

void MergeConflicts::shift(int first, int n)
{
    // With first 3 and n 2, a mark at 3 goes to 5 and one at 2 stays. Marks at -1 lie below any
    // index and are not touched.
    for (Mark& mark : m_marks) {
        if (mark.entry >= first)
            mark.entry += n;
    }
    emit changed();
}

void MergeConflicts::drop(int first, int n)
{
    // With first 3 and n 2, a mark at 6 goes to 4, one at 4 becomes -1 and one at 2 stays. The
    // entries behind the block are tested first, as they also satisfy the second condition.
    for (Mark& mark : m_marks) {
        if (mark.entry >= first + n)
            mark.entry -= n;
        else if (mark.entry >= first)
            mark.entry = -1;
    }
    emit changed();
}

void MergeConflicts::move(const EntryBlockMove& blockMove, bool forward)
{
    for (Mark& mark : m_marks) {
        // -1 is no position, so it is not mapped.
        if (mark.entry >= 0)
            mark.entry = blockMove.Map(mark.entry, forward);
    }
    emit changed();
}

void MergeConflicts::clampToCount()
{
    // Marks below the count keep their index; with 10 entries a mark at 9 stays and one at 12
    // becomes -1.
    const int n = m_document.GetKnowledgeBase().GetCount();
    for (Mark& mark : m_marks) {
        if (mark.entry >= n)
            mark.entry = -1;
    }
    emit changed();
}
