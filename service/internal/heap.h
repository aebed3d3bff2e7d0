// INTERNAL to service/: how the service's heap gives back what a recognition freed.
//
// A recognition of a tall page allocates and frees some 300 MB on its worker's thread
// and the engine's helper thread. glibc keeps freed memory in per-thread arenas and at
// the top of its heaps, so a service with two workers held 500-570 MB between requests
// for 1080 x 4000 pages and its peak grew to 776 MB after eight of them, one at a time.
// With one arena for all threads and the freed memory handed back after each request
// it holds about 100 MB between them and peaked at 391-463 MB; with large blocks on pages
// of their own as well, 296-353 MB, also with two such pages at once.
//
// Thread safety: SetUpHeap before any thread starts; ReturnFreedHeap on any thread.
#ifndef SORVANEL_SERVICE_INTERNAL_HEAP_H_
#define SORVANEL_SERVICE_INTERNAL_HEAP_H_

namespace sorvanel::service {

// One malloc arena for every thread of the process, and blocks of some megabytes on pages
// of their own. The engine's allocations are few and large (pictures, tensors), so
// threads seldom wait for each other on the arena.
// REQUIRES: no thread other than the caller's has started.
void SetUpHeap();

// Hands the heap's free memory back to the system (after a request).
void ReturnFreedHeap();

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_INTERNAL_HEAP_H_
