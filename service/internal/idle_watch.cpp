/*
 * Counts the requests under way and stamps when the last one ended, under one mutex shared by the
 * Busy guards and TimeLeft.
 */
#include "service/internal/idle_watch.h"

namespace sorvanel::service {

IdleWatch::IdleWatch(std::chrono::seconds limit) : limit_(limit), lastEnd_(Clock::now()) {}

IdleWatch::Busy::Busy(IdleWatch& watch) : watch_(watch) {
  const std::lock_guard lock(watch_.mutex_);
  ++watch_.running_;
}

IdleWatch::Busy::~Busy() {
  const std::lock_guard lock(watch_.mutex_);
  --watch_.running_;
  watch_.lastEnd_ = Clock::now();
}

std::optional<IdleWatch::Clock::duration> IdleWatch::TimeLeft(Clock::time_point now) const {
  if (limit_.count() == 0) return std::nullopt;
  const std::lock_guard lock(mutex_);
  if (running_ > 0) return limit_;
  // With a 300 s limit and the last request 420 s ago, this is -120 s.
  return limit_ - (now - lastEnd_);
}

}  // namespace sorvanel::service
