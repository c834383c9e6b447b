#include "EntryReplacer.h"

#include "EntryIndexList.h"
#include "EntryScan.h"
#include "KnowledgeBase.h"
#include "TextMatcher.h"

EntryReplacer::EntryReplacer(const TextMatcher& matcher, int field, std::string replacement)
    : m_matcher(matcher)
    , m_nField(field)
    , m_strReplacement(std::move(replacement))
{
}

EntryReplacer::Plan EntryReplacer::planAll(const CKnowledgeBase& kb) const
{
    Plan plan;
    for (int i = 0; i < kb.GetCount(); ++i)
        planInto(plan, kb.GetEntry(i), i);
    return plan;
}

EntryReplacer::Plan EntryReplacer::planWithin(const CKnowledgeBase& kb, const EntryIndexList& entries) const
{
    Plan plan;
    for (int i : entries.indexes()) {
        if (i >= 0 && i < kb.GetCount())
            planInto(plan, kb.GetEntry(i), i);
    }
    return plan;
}

EntryReplacer::Plan EntryReplacer::planEntry(const CKnowledgeBase& kb, int i) const
{
    Plan plan;
    planInto(plan, kb.GetEntry(i), i);
    return plan;
}

void EntryReplacer::apply(CKnowledgeBase& kb, const std::vector<FieldChange>& changes, bool forward)
{
    for (const FieldChange& change : changes)
        kb.GetEntry(change.entry).GetField(change.field) = forward ? change.newText : change.oldText;
}

void EntryReplacer::planInto(Plan& plan, const KbEntry& entry, int i) const
{
    const int first = m_nField == EntryScan::kAllFields ? 0 : m_nField;
    const int last = m_nField == EntryScan::kAllFields ? 4 : m_nField;
    for (int k = first; k <= last; ++k) {
        const std::string& text = entry.GetField(k);
        std::string replaced;
        const std::size_t count = m_matcher.replaceAll(text, m_strReplacement, replaced);
        if (count == 0 || replaced == text)
            continue;
        plan.replacements += count;
        plan.changes.push_back(FieldChange { i, k, text, std::move(replaced) });
    }
}
