/*
 * Splits count work items between the calling thread and, while helperWanted() agrees, one helper
 * thread, both claiming indices from one shared atomic counter; the helper is joined before any
 * return or rethrow.
 */
#include "engine/internal/two_threads.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace sorvanel::engine {

void RunOnTwoThreads(size_t count, const std::function<void(size_t)>& work,
                     const std::function<bool()>& helperWanted) {
  std::atomic<size_t> taken{0};
  auto runItems = [&](bool helper) {
    while (!helper || helperWanted()) {
      // fetch_add hands each index to exactly one thread; once it reaches count, both loops end.
      const size_t k = taken.fetch_add(1);
      if (k >= count) return;
      work(k);
    }
  };
  std::exception_ptr helperFailure;
  std::thread helper;
  if (count > 1 && helperWanted()) {
    try {
      helper = std::thread([&] {
        try {
          runItems(true);
        } catch (...) {
          helperFailure = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: this one runs them all.
    }
  }
  try {
    runItems(false);
  } catch (...) {
    taken = count;  // the helper stops after its current item
    if (helper.joinable()) helper.join();
    throw;
  }
  if (helper.joinable()) helper.join();
  // Reached only when the caller's own items raised nothing, so the caller's exception wins over
  // the helper's.
  if (helperFailure) std::rethrow_exception(helperFailure);
}

}  // namespace sorvanel::engine
