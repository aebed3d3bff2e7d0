// The engine's workers: a fixed number of threads taking jobs from one bounded queue.
//
// A request that finds the queue full is not queued: TrySubmit says so at once and
// the service answers "busy", so that a burst is refused quickly instead of waiting
// past the client's time limits while holding its picture in memory. After each job the
// worker hands the heap's freed memory back (internal/heap.h).
//
// Every member is safe on any thread.
#ifndef SORVANEL_SERVICE_WORKER_POOL_H_
#define SORVANEL_SERVICE_WORKER_POOL_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvanel::service {

class WorkerPool {
 public:
  // Starts `workers` threads (at least one) in front of a queue of at most
  // `queueCapacity` waiting jobs (0: a job is taken only when a worker is free).
  WorkerPool(int workers, std::size_t queueCapacity);
  // Shutdown().
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Hands `job` to the workers and returns true; false, without running it, when the
  // queue is full (every worker busy and queueCapacity jobs waiting) or the pool is
  // shut down. The job runs on a worker thread; an exception it throws is swallowed
  // (the job must report failure through its own means).
  [[nodiscard]] bool TrySubmit(std::function<void()> job);

  // Refuses new jobs from now on; the jobs already taken still run, and can ask
  // Taking() to cut their work short. For a prompt drain. Idempotent.
  void StopTaking();
  // Whether the pool takes jobs (StopTaking and Shutdown not yet called).
  bool Taking() const;
  // Whether TrySubmit would take a job now.
  bool HasRoom() const;

  // Refuses new jobs, runs every job already taken and joins the workers. Idempotent.
  void Shutdown();

  // Jobs waiting for a worker, and jobs running, at this moment.
  std::size_t Waiting() const;
  std::size_t Running() const;

 private:
  void Work();
  bool HasRoomLocked() const;  // REQUIRES: mutex_ held

  const std::size_t workerCount_;
  const std::size_t queueCapacity_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t running_ = 0;  // jobs taken by a worker; with jobs_, every job in the pool
  bool taking_ = true;
  bool shutDown_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_WORKER_POOL_H_
