#pragma once

// How the C library's heap is set up for programs that hold projects of millions of texts.
class HeapTuning {
public:
    // Makes every freed small block merge with its free neighbours at once. Closing a large project frees
    // millions of texts; left apart in the allocator's fast lists they would cost the next load a consolidation
    // of the whole heap. Call once at start, before any other thread runs.
    static void CoalesceFreedBlocks();
};
