#include "ReplayEntryOrder.h"

#include "KnowledgeBase.h"

#include <stdexcept>

ReplayEntryOrder::ReplayEntryOrder(CKnowledgeBase& kb)
    : m_kb(kb)
{
    reset();
}

int ReplayEntryOrder::Count() const
{
    return static_cast<int>(total(m_nRoot));
}

KbEntry& ReplayEntryOrder::At(int position)
{
    std::int64_t rest = position;
    int node = m_nRoot;
    while (node >= 0) {
        const Node& n = m_nodes[static_cast<std::size_t>(node)];
        const std::int64_t before = total(n.left);
        if (rest < before) {
            node = n.left;
        } else if (rest < before + n.length) {
            const auto at = static_cast<std::size_t>(n.start + (rest - before));
            return n.added ? m_added[at] : m_kb.GetEntry(static_cast<int>(at));
        } else {
            rest -= before + n.length;
            node = n.right;
        }
    }
    throw std::out_of_range("entry position beyond the replayed entries");
}

void ReplayEntryOrder::Insert(int position, std::vector<KbEntry> entries)
{
    if (entries.empty())
        return;
    const int start = static_cast<int>(m_added.size());
    const int length = static_cast<int>(entries.size());
    // One run for all of them: a merge of a million entries is one node, not a million.
    m_added.insert(m_added.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    const int node = newNode(true, start, length);
    const auto [before, after] = split(m_nRoot, position);
    m_nRoot = merge(merge(before, node), after);
}

void ReplayEntryOrder::AppendStored(int start)
{
    // They are the project's own from now on, and at its end as in the order, which keeps the project's own
    // entries in their order among themselves, as Finish needs.
    if (start < m_kb.GetCount())
        m_nRoot = merge(m_nRoot, newNode(false, start, m_kb.GetCount() - start));
}

void ReplayEntryOrder::Remove(int position, int count)
{
    if (count <= 0)
        return;
    const auto [before, rest] = split(m_nRoot, position);
    const auto [gone, after] = split(rest, count);
    static_cast<void>(gone);
    m_nRoot = merge(before, after);
}

void ReplayEntryOrder::Move(const EntryBlockMove& move, bool forward)
{
    m_bReordered = true;
    const std::vector<EntryBlockMove::Run>& runs = move.Runs();
    if (forward) {
        // The runs are cut out from the last, so that the earlier ones keep their positions.
        int rest = m_nRoot;
        std::vector<int> blocks(runs.size(), -1);
        std::vector<int> tails(runs.size(), -1);
        for (std::size_t r = runs.size(); r-- > 0;) {
            const auto [head, tail] = split(rest, runs[r].first + runs[r].length);
            const auto [front, block] = split(head, runs[r].first);
            blocks[r] = block;
            tails[r] = tail;
            rest = front;
        }
        int block = -1;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            block = merge(block, blocks[r]);
            rest = merge(rest, tails[r]);
        }
        const auto [before, after] = split(rest, move.Target());
        m_nRoot = merge(merge(before, block), after);
        return;
    }
    const auto [before, others] = split(m_nRoot, move.Target());
    auto [block, after] = split(others, move.Count());
    int rest = merge(before, after);
    // Each run goes back to its place, in ascending order: the earlier ones are in place by then.
    for (const EntryBlockMove::Run& run : runs) {
        const auto [piece, remaining] = split(block, run.length);
        block = remaining;
        const auto [head, tail] = split(rest, run.first);
        rest = merge(merge(head, piece), tail);
    }
    m_nRoot = rest;
}

void ReplayEntryOrder::ReplaceAll(KbHeader header, std::vector<KbEntry> entries)
{
    m_kb.RemoveLastEntries(m_kb.GetCount());
    for (KbEntry& entry : entries)
        m_kb.InsertEntry(m_kb.GetCount(), std::move(entry));
    m_kb.GetHeader() = std::move(header);
    reset();
}

void ReplayEntryOrder::Finish()
{
    // The project's own entries keep their order among themselves, so those that move towards the front can move
    // in a forward pass and those that move towards the end in a backward one, each into a place already
    // vacated; the added ones fill the gaps.
    std::vector<int> runs;
    collect(m_nRoot, runs);
    const int own = m_kb.GetCount();
    const int count = Count();
    const auto runAt = [&](std::size_t i) -> const Node& { return m_nodes[static_cast<std::size_t>(runs[i])]; };
    if (runs.size() == 1 && !runAt(0).added && count == own)
        return;
    if (m_bReordered) {
        // A move put the project's own entries out of their order: the entries are taken out in the new order
        // and put back, texts moved, not copied.
        std::vector<KbEntry> ordered;
        ordered.reserve(static_cast<std::size_t>(count));
        for (std::size_t run = 0; run < runs.size(); ++run) {
            const Node& r = runAt(run);
            for (int j = 0; j < r.length; ++j)
                ordered.push_back(
                    std::move(r.added ? m_added[static_cast<std::size_t>(r.start + j)] : m_kb.GetEntry(r.start + j)));
        }
        m_kb.RemoveLastEntries(own);
        for (KbEntry& entry : ordered)
            m_kb.InsertEntry(m_kb.GetCount(), std::move(entry));
        reset();
        return;
    }
    for (int i = own; i < count; ++i)
        m_kb.InsertEntry(m_kb.GetCount(), KbEntry {});
    std::vector<int> target(runs.size());
    for (std::size_t run = 0, position = 0; run < runs.size();
         position += static_cast<std::size_t>(runAt(run++).length))
        target[run] = static_cast<int>(position);
    for (std::size_t run = 0; run < runs.size(); ++run) {
        const Node& r = runAt(run);
        if (!r.added && target[run] < r.start) {
            for (int j = 0; j < r.length; ++j)
                m_kb.GetEntry(target[run] + j) = std::move(m_kb.GetEntry(r.start + j));
        }
    }
    for (std::size_t run = runs.size(); run-- > 0;) {
        const Node& r = runAt(run);
        if (!r.added && target[run] > r.start) {
            for (int j = r.length; j-- > 0;)
                m_kb.GetEntry(target[run] + j) = std::move(m_kb.GetEntry(r.start + j));
        }
    }
    for (std::size_t run = 0; run < runs.size(); ++run) {
        const Node& r = runAt(run);
        if (r.added) {
            for (int j = 0; j < r.length; ++j)
                m_kb.GetEntry(target[run] + j) = std::move(m_added[static_cast<std::size_t>(r.start + j)]);
        }
    }
    if (own > count)
        m_kb.RemoveLastEntries(own - count);
    reset();
}

void ReplayEntryOrder::reset()
{
    m_nodes.clear();
    m_added.clear();
    m_bReordered = false;
    m_nRoot = m_kb.GetCount() > 0 ? newNode(false, 0, m_kb.GetCount()) : -1;
}

int ReplayEntryOrder::newNode(bool added, int start, int length)
{
    // xorshift: priorities need only look random to keep the tree balanced.
    m_nSeed ^= m_nSeed << 13;
    m_nSeed ^= m_nSeed >> 17;
    m_nSeed ^= m_nSeed << 5;
    Node node;
    node.priority = m_nSeed;
    node.added = added;
    node.start = start;
    node.length = length;
    node.total = length;
    m_nodes.push_back(node);
    return static_cast<int>(m_nodes.size()) - 1;
}

void ReplayEntryOrder::update(int node)
{
    Node& n = m_nodes[static_cast<std::size_t>(node)];
    n.total = total(n.left) + n.length + total(n.right);
}

std::pair<int, int> ReplayEntryOrder::split(int tree, std::int64_t count)
{
    if (tree < 0)
        return { -1, -1 };
    const auto at = static_cast<std::size_t>(tree);
    const std::int64_t before = total(m_nodes[at].left);
    const int length = m_nodes[at].length;
    if (count <= before) {
        const auto [left, right] = split(m_nodes[at].left, count);
        m_nodes[at].left = right;
        update(tree);
        return { left, tree };
    }
    if (count >= before + length) {
        const auto [left, right] = split(m_nodes[at].right, count - before - length);
        m_nodes[at].right = left;
        update(tree);
        return { tree, right };
    }
    // The cut falls inside this run: its tail becomes a node of its own, above this node's right subtree and with
    // this node's priority, so the tree stays ordered by priority.
    const int offset = static_cast<int>(count - before);
    const int tail = newNode(m_nodes[at].added, m_nodes[at].start + offset, length - offset);
    m_nodes[static_cast<std::size_t>(tail)].priority = m_nodes[at].priority;
    m_nodes[static_cast<std::size_t>(tail)].right = m_nodes[at].right;
    m_nodes[at].right = -1;
    m_nodes[at].length = offset;
    update(tail);
    update(tree);
    return { tree, tail };
}

int ReplayEntryOrder::merge(int left, int right)
{
    if (left < 0)
        return right;
    if (right < 0)
        return left;
    if (m_nodes[static_cast<std::size_t>(left)].priority >= m_nodes[static_cast<std::size_t>(right)].priority) {
        const int merged = merge(m_nodes[static_cast<std::size_t>(left)].right, right);
        m_nodes[static_cast<std::size_t>(left)].right = merged;
        update(left);
        return left;
    }
    const int merged = merge(left, m_nodes[static_cast<std::size_t>(right)].left);
    m_nodes[static_cast<std::size_t>(right)].left = merged;
    update(right);
    return right;
}

void ReplayEntryOrder::collect(int tree, std::vector<int>& runs) const
{
    // Iterative: a tree of many runs must not run out of stack.
    std::vector<int> path;
    int node = tree;
    while (node >= 0 || !path.empty()) {
        while (node >= 0) {
            path.push_back(node);
            node = m_nodes[static_cast<std::size_t>(node)].left;
        }
        node = path.back();
        path.pop_back();
        if (m_nodes[static_cast<std::size_t>(node)].length > 0)
            runs.push_back(node);
        node = m_nodes[static_cast<std::size_t>(node)].right;
    }
}
