#include "service/internal/wait_for_stop.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <optional>

namespace sorvanel::service {

int WaitForStop(const sigset_t& signals, const IdleWatch& idle) {
  for (;;) {
    const std::optional<IdleWatch::Clock::duration> left = idle.TimeLeft();
    int signal = 0;
    if (!left) {
      if (sigwait(&signals, &signal) == 0) return signal;
      continue;
    }
    if (*left <= IdleWatch::Clock::duration::zero()) return 0;
    const long long nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(*left).count();
    const timespec wait{static_cast<time_t>(nanoseconds / 1000000000),
                        static_cast<long>(nanoseconds % 1000000000)};
    signal = sigtimedwait(&signals, nullptr, &wait);
    if (signal > 0) return signal;
    // EAGAIN: the time asked for is up, but a request may have come and gone meanwhile,
    // so the watch is asked again; EINTR: another signal's handler ran.
  }
}

}  // namespace sorvanel::service
