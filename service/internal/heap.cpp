#include "service/internal/heap.h"

#include <malloc.h>

namespace sorvanel::service {
namespace {

// Blocks of at least this size get pages of their own, given back when freed. glibc
// would otherwise raise its threshold to the largest block freed so far (up to 32 MB),
// and the runtime's buffers of a few megabytes would then come from the heap, where
// those of a detection tile and a recognition batch fragment it: a tall page's request
// held about 280 MB all through its recognition and peaked at 445-522 MB with two
// workers; with this threshold 296-353 MB, at the same processor time (4 MB against
// 1 MB, which costs some 8 % more in page faults).
constexpr int kOwnPagesBytes = 4 << 20;

}  // namespace

void SetUpHeap() {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, kOwnPagesBytes);
}

void ReturnFreedHeap() { malloc_trim(0); }

}  // namespace sorvanel::service
