// INTERNAL to engine/: a call's work on a second core while the machine has one idle.
//
// The service's workers are the parallelism when several calls are in progress; a call
// alone lends its items (detection tiles, recognition batches) to one helper thread,
// which stops taking them as soon as another call starts.
#ifndef SORVANEL_ENGINE_INTERNAL_TWO_THREADS_H_
#define SORVANEL_ENGINE_INTERNAL_TWO_THREADS_H_

#include <cstddef>
#include <functional>

namespace sorvanel::engine {

// Runs work(0), work(1), ... work(count - 1), each once, taken in that order by the
// calling thread and, while helperWanted() says so (asked before each item the helper
// takes), by one more thread. Returns when all are done; an exception from either
// thread is rethrown here after both have stopped (the items not yet taken are not
// run). REQUIRES: work is safe to run on two items at once. Without a thread to be had,
// the calling thread runs them all.
void RunOnTwoThreads(size_t count, const std::function<void(size_t)>& work,
                     const std::function<bool()>& helperWanted);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_TWO_THREADS_H_
