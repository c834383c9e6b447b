#include "HeapTuning.h"

#include <malloc.h>

void HeapTuning::CoalesceFreedBlocks()
{
    // Fast bins of size 0: no block is kept out of coalescing. The thread caches still serve the hottest sizes.
    ::mallopt(M_MXFAST, 0);
}
