#include "cli/send_gate.h"

namespace sorvanel::cli {
namespace {

// The limit grows back by one after this many answers per recognition allowed out, so
// that it probes for room every few rounds rather than every round.
constexpr int kCalmAnswersPerStep = 4;

}  // namespace

void SendGate::Enter() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return out_ < limit_; });
  ++out_;
}

void SendGate::Leave(bool busy) {
  {
    std::lock_guard lock(mutex_);
    --out_;
    if (busy) {
      calm_ = 0;
      if (limit_ > 1) --limit_;
    } else if (++calm_ >= kCalmAnswersPerStep * limit_ && limit_ < most_) {
      calm_ = 0;
      ++limit_;
    }
  }
  changed_.notify_all();
}

}  // namespace sorvanel::cli
