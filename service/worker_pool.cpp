#include "service/worker_pool.h"

#include <algorithm>

#include "service/internal/heap.h"

namespace sorvanel::service {

WorkerPool::WorkerPool(int workers, std::size_t queueCapacity)
    : workerCount_(static_cast<std::size_t>(std::max(workers, 1))), queueCapacity_(queueCapacity) {
  threads_.reserve(workerCount_);
  for (std::size_t i = 0; i < workerCount_; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() { Shutdown(); }

bool WorkerPool::TrySubmit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (!HasRoomLocked()) return false;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::Shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    taking_ = false;
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads) thread.join();
}

void WorkerPool::StopTaking() {
  std::lock_guard lock(mutex_);
  taking_ = false;
}

bool WorkerPool::Taking() const {
  std::lock_guard lock(mutex_);
  return taking_;
}

bool WorkerPool::HasRoom() const {
  std::lock_guard lock(mutex_);
  return HasRoomLocked();
}

// Every job taken is running or waiting; at most one a worker may run.
bool WorkerPool::HasRoomLocked() const {
  return taking_ && running_ + jobs_.size() < workerCount_ + queueCapacity_;
}

std::size_t WorkerPool::Waiting() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

std::size_t WorkerPool::Running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void WorkerPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return shutDown_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // shut down with nothing left to run
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
    lock.unlock();
    try {
      job();
    } catch (...) {
      // The job reports its own failure; the worker stays.
    }
    job = nullptr;  // whatever the job holds is released outside the lock
    ReturnFreedHeap();
    lock.lock();
    --running_;
  }
}

}  // namespace sorvanel::service
