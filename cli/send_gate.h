// How many recognitions a run of sorvanel-ocr has out at once. It starts at --jobs;
// each "busy" answer lowers it by one (down to one), and four times as many answers in
// a row that are not busy as it allows raise it by one again (up to --jobs). So a run with more
// jobs than the service takes at once settles at what the service takes, instead of having its
// retries lose, again and again, the race for a free worker to the jobs that send
// their next picture the moment one is read.
//
// Thread safety: every member is safe on any thread; the jobs share one gate.
// Neutral result: none fails.
#ifndef SORVANEL_CLI_SEND_GATE_H_
#define SORVANEL_CLI_SEND_GATE_H_

#include <condition_variable>
#include <mutex>

namespace sorvanel::cli {

class SendGate {
 public:
  // REQUIRES: jobs >= 1.
  explicit SendGate(int jobs) : most_(jobs), limit_(jobs) {}

  // Waits until fewer recognitions than the limit are out, then counts one more.
  void Enter();
  // Counts one fewer out; `busy`: the service answered busy.
  void Leave(bool busy);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const int most_;
  int limit_;
  int out_ = 0;
  int calm_ = 0;  // answers in a row that were not busy
};

}  // namespace sorvanel::cli

#endif  // SORVANEL_CLI_SEND_GATE_H_
