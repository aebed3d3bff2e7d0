// INTERNAL to service/
// When a service started on demand has gone long enough without a request to end
// itself: the time since the last request ended, while none is under way.
//
// Thread safety: Busy guards are made and dropped on the request threads, several at
// once; TimeLeft may be called from any thread.
#ifndef SORVANEL_SERVICE_INTERNAL_IDLE_WATCH_H_
#define SORVANEL_SERVICE_INTERNAL_IDLE_WATCH_H_

#include <chrono>
#include <mutex>
#include <optional>

namespace sorvanel::service {

class IdleWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // `limit`: the idle time after which the service ends; zero for never. The idle time
  // counts from construction.
  explicit IdleWatch(std::chrono::seconds limit);

  // A request under way, from its start until the guard goes.
  class Busy {
   public:
    explicit Busy(IdleWatch& watch);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    IdleWatch& watch_;
  };

  // How long until the limit is reached, measured at `now`: zero or less once it has
  // been, the whole limit while a request is under way. Neutral result: std::nullopt
  // when the limit is zero (the service never ends by itself).
  std::optional<Clock::duration> TimeLeft(Clock::time_point now = Clock::now()) const;

 private:
  const std::chrono::seconds limit_;
  mutable std::mutex mutex_;
  int running_ = 0;
  Clock::time_point lastEnd_;
};

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_INTERNAL_IDLE_WATCH_H_
