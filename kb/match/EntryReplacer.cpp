/*
 * Plans replacements without touching the knowledge base, then writes a plan's changes in either
 * direction. The three public planners all end in planInto, which runs the matcher over one
 * entry's fields and records the texts that differ. planAll may split the entries among threads,
 * each filling a plan of its own, and joins the plans afterwards. Changes name entries by index,
 * so apply needs the entries to stand where they stood at planning.
 */
#include "EntryReplacer.h"

#include "EntryIndexList.h"
#include "EntryScan.h"
#include "KnowledgeBase.h"
#include "TextMatcher.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

// The matcher is held by reference and must outlive this object.
EntryReplacer::EntryReplacer(const TextMatcher& matcher, int field, std::string replacement)
    : m_matcher(matcher)
    , m_nField(field)
    , m_strReplacement(std::move(replacement))
{
}

EntryReplacer::Plan EntryReplacer::planAll(const CKnowledgeBase& kb) const
{
    // Reading a million entries waits on memory more than on the matcher: a few threads each read a share.
    constexpr int kMostThreads = 4;
    const int count = kb.GetCount();
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // With 200000 entries and 8 cores this is min(4, 8, 3) = 3 parts; below 131072 entries it is
    // at most 1, and the calling thread reads them all.
    const int parts = m_matcher.sharedAcrossThreads() ? std::min({ kMostThreads, cores, count / kEntriesPerThread }) : 1;
    if (parts < 2) {
        Plan plan;
        planRange(plan, kb, 0, count);
        return plan;
    }
    // Neighbouring shares meet at the same bound, so no entry is missed or read twice: 200000
    // entries in 3 parts split at 66666 and 133333. The product is taken in long long because it
    // can exceed an int.
    const auto bound = [&](int part) { return static_cast<int>(static_cast<long long>(count) * part / parts); };
    std::vector<Plan> plans(static_cast<std::size_t>(parts));
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(parts));
    const auto planPart = [&](int part) {
        try {
            planRange(plans[static_cast<std::size_t>(part)], kb, bound(part), bound(part + 1));
        } catch (...) {
            // An exception that left a thread's function would end the program, so it is kept in
            // the part's own slot and thrown again after the join.
            errors[static_cast<std::size_t>(part)] = std::current_exception();
        }
    };
    {
        // The jthreads join when this block ends, before errors and plans are read below.
        std::vector<std::jthread> threads;
        int started = 1;
        try {
            threads.reserve(static_cast<std::size_t>(parts - 1));
            for (; started < parts; ++started)
                threads.emplace_back(planPart, started);
        } catch (const std::system_error&) {
            // No thread to be had: this one reads the shares that none took.
        }
        planPart(0);
        for (int part = started; part < parts; ++part)
            planPart(part);
    }
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
    Plan plan = std::move(plans.front());
    std::size_t total = 0;
    for (const Plan& part : plans)
        total += part.changes.size();
    plan.changes.reserve(total);
    // Shares are contiguous and joined in part order, which keeps the changes ascending by entry.
    for (std::size_t part = 1; part < plans.size(); ++part) {
        plan.replacements += plans[part].replacements;
        std::move(plans[part].changes.begin(), plans[part].changes.end(), std::back_inserter(plan.changes));
    }
    return plan;
}

void EntryReplacer::planRange(Plan& plan, const CKnowledgeBase& kb, int first, int end) const
{
    for (int i = first; i < end; ++i)
        planInto(plan, kb.GetEntry(i), i);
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
        // A match replaced by itself, such as "a" by "a", is neither recorded nor counted.
        if (count == 0 || replaced == text)
            continue;
        plan.replacements += count;
        plan.changes.push_back(FieldChange { i, k, text, std::move(replaced) });
    }
}
