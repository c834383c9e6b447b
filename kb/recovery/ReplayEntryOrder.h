#pragma once

#include "EntryBlockMove.h"
#include "KbEntry.h"
#include "KbHeader.h"

#include <cstdint>
#include <utility>
#include <vector>

class CKnowledgeBase;

// The entries' order while a recovery record is replayed, kept as runs of the project's own entries and of
// entries that the record brought in, in a balanced tree (a treap ordered by position): reaching, inserting or
// removing an entry costs O(log runs), however many runs a merge or many insertions made. The project is rebuilt
// in that order once, by Finish, so texts are never moved more than once.
class ReplayEntryOrder {
public:
    explicit ReplayEntryOrder(CKnowledgeBase& kb);

    int Count() const;
    // The entry at position, 0 <= position < Count().
    KbEntry& At(int position);
    // entries come in at position, 0 <= position <= Count(), in their order.
    void Insert(int position, std::vector<KbEntry> entries);
    // The project's entries from start to its end, just appended to it, come at the end of the order: a merge
    // read straight into the project, with no copy to move afterwards.
    void AppendStored(int start);
    // count entries at position go, position + count <= Count().
    void Remove(int position, int count);
    // Entries move as a block, or the block goes back (move fits Count()).
    void Move(const EntryBlockMove& move, bool forward);
    // The whole project is replaced: the order starts again from it.
    void ReplaceAll(KbHeader header, std::vector<KbEntry> entries);
    // Puts the entries into the project in their replayed order.
    void Finish();

private:
    struct Node {
        int left = -1;
        int right = -1;
        std::uint32_t priority = 0;
        bool added = false; // entries of m_added, or else of the project
        int start = 0;
        int length = 0;
        std::int64_t total = 0; // entries in this subtree
    };

    void reset();
    int newNode(bool added, int start, int length);
    std::int64_t total(int node) const { return node < 0 ? 0 : m_nodes[static_cast<std::size_t>(node)].total; }
    void update(int node);
    // The first `count` entries of tree and the rest; a run across the cut is cut in two.
    std::pair<int, int> split(int tree, std::int64_t count);
    int merge(int left, int right);
    // The runs in order.
    void collect(int tree, std::vector<int>& runs) const;

    CKnowledgeBase& m_kb;
    std::vector<Node> m_nodes;
    std::vector<KbEntry> m_added;
    int m_nRoot = -1;
    std::uint32_t m_nSeed = 0x9E3779B9u;
    // A move took the project's own entries out of their order among themselves.
    bool m_bReordered = false;
};
