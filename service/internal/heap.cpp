#include "service/internal/heap.h"

#include <malloc.h>

namespace sorvanel::service {

void UseOneHeapArena() { mallopt(M_ARENA_MAX, 1); }

void ReturnFreedHeap() { malloc_trim(0); }

}  // namespace sorvanel::service
