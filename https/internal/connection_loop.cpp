/*
 * Runs the event-loop thread: one epoll set watches the listening socket, an eventfd that other
 * threads write to, and every connection still in its handshake or head phase, kept in
 * connections_ by descriptor. Admitted sockets get a TLS session and move through Handshake and
 * ReadHead. Once the HeadScanner reports a complete head or a problem, Hand takes the connection
 * out and passes it to the dispatch callback. Connection threads return kept-alive connections
 * through GiveBack into inbox_ under mutex_, and TakeInbox re-registers them on the loop thread. A
 * sweep every kSweepInterval enforces deadlines, and BeginDrain then Join end the loop once no
 * connection remains.
 */
#include "https/internal/connection_loop.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "https/connection_limits.h"

namespace sorvanel::https::internal {
namespace {

// How often the loop looks for connections past their deadlines: deadlines are kept to
// within this.
constexpr std::chrono::milliseconds kSweepInterval{100};
// How much one read of a head takes at most; a head is at most kMaxRequestHeadBytes.
constexpr std::size_t kHeadReadBytes = 16 * 1024;
// How long accepting pauses when the process is out of descriptors and no waiting
// connection can be closed to free one.
constexpr std::chrono::milliseconds kAcceptPause{100};

}  // namespace

// A maxConnections of 0 is treated as 1.
ConnectionLoop::ConnectionLoop(Listener& listener, const TlsContext& tls, ServerState& state,
                               std::size_t maxConnections, Dispatch dispatch)
    : listener_(listener),
      tls_(tls),
      state_(state),
      maxConnections_(std::max<std::size_t>(maxConnections, 1)),
      dispatch_(std::move(dispatch)) {}

// Draining and joining come before the descriptors close, so the thread never waits on a closed
// one.
ConnectionLoop::~ConnectionLoop() {
  BeginDrain();
  Join();
  if (epoll_ >= 0) ::close(epoll_);
  if (wake_ >= 0) ::close(wake_);
}

bool ConnectionLoop::Start(std::string* error) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event listen{EPOLLIN, {.fd = listener_.fd()}};
  epoll_event wake{EPOLLIN, {.fd = wake_}};
  // On failure no thread runs; the destructor closes whichever descriptor did open.
  if (epoll_ < 0 || wake_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_.fd(), &listen) != 0 ||
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wake) != 0) {
    *error = std::string("cannot set up the event loop: ") + std::strerror(errno);
    return false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

// Called from connection threads. Returning without queueing destroys the connection and closes
// its socket.
void ConnectionLoop::GiveBack(ConnectionPtr connection) {
  std::unique_lock lock(mutex_);
  if (ended_ || drainAsked_) return;  // closed here, as `connection` goes
  inbox_.push_back(std::move(connection));
  lock.unlock();
  const std::uint64_t one = 1;
  // The eventfd adds each write to its counter, so several GiveBacks before the loop wakes cost it
  // one wake.
  [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

// Callable from any thread; only the first call writes. The write is skipped while the eventfd is
// not open.
void ConnectionLoop::BeginDrain() {
  {
    std::lock_guard lock(mutex_);
    if (drainAsked_) return;
    drainAsked_ = true;
  }
  const std::uint64_t one = 1;
  if (wake_ >= 0) [[maybe_unused]]
    const ssize_t written = ::write(wake_, &one, sizeof one);
}

void ConnectionLoop::Join() {
  if (thread_.joinable()) thread_.join();
}

void ConnectionLoop::Run() {
  auto nextSweep = Clock::now() + kSweepInterval;
  epoll_event events[64];
  for (;;) {
    // The timeout makes the sweep run even when nothing happens. A failed wait returns -1, and the
    // for loop does nothing.
    const int ready = ::epoll_wait(epoll_, events, 64, static_cast<int>(kSweepInterval.count()));
    for (int i = 0; i < ready; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wake_) {
        TakeInbox();
      } else if (fd == listener_.fd()) {
        AcceptAll();
      } else if (const auto found = connections_.find(fd); found != connections_.end()) {
        Advance(*found->second);
      }
    }
    if (Clock::now() >= nextSweep) {
      Sweep();
      nextSweep = Clock::now() + kSweepInterval;
    }
    // The loop ends only once every connection has been handed on, dropped or cut off by its drain
    // deadline in Sweep.
    if (draining_ && connections_.empty()) break;
  }
  std::lock_guard lock(mutex_);
  // With ended_ set, later GiveBacks close their connections. Clearing inbox_ closes any left
  // queued.
  ended_ = true;
  inbox_.clear();
}

void ConnectionLoop::TakeInbox() {
  std::uint64_t count = 0;
  // One read resets the eventfd's counter, covering every write so far.
  [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
  std::vector<ConnectionPtr> returned;
  bool drain = false;
  {
    std::lock_guard lock(mutex_);
    returned.swap(inbox_);
    drain = drainAsked_;
  }
  if (drain && !draining_) StartDrain();
  if (draining_) return;  // the returned connections close as `returned` goes
  for (ConnectionPtr& connection : returned) {
    Connection& kept = *connection;
    // The consumed request is cut off; any bytes left are the start of a pipelined next request.
    kept.buffer.erase(0, kept.consumed);
    kept.consumed = 0;
    kept.scanner.Reset();
    kept.problem = RequestProblem::kNone;
    kept.needsBody = false;
    kept.phase = Connection::Phase::kHead;
    kept.waitingSince = Clock::now();
    // An empty buffer means an idle connection waiting for kKeepAliveTimeout. Bytes already held
    // mean a head under way, which gets kHeadTimeout.
    kept.deadline = kept.waitingSince + (kept.buffer.empty() ? kKeepAliveTimeout : kHeadTimeout);
    Register(std::move(connection));
    // The next request may be here already, read or held by TLS: no event would say so.
    Advance(kept);
  }
}

// Connections in their handshake, or that have sent nothing of a request, are dropped. The others
// keep their deadline or the drain deadline, whichever is earlier, so Sweep answers them 408.
// Descriptors are collected first because Drop erases from the map.
void ConnectionLoop::StartDrain() {
  draining_ = true;
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_.fd(), nullptr);
  listener_.Close();
  const auto deadline = state_.DrainDeadline();
  std::vector<int> silent;
  for (auto& [fd, connection] : connections_) {
    if (connection->phase == Connection::Phase::kHandshake || connection->buffer.empty()) {
      silent.push_back(fd);
    } else {
      connection->deadline = std::min(connection->deadline, deadline);
    }
  }
  for (const int fd : silent) Drop(fd);
}

void ConnectionLoop::AcceptAll() {
  // While paused, the listener is also out of epoll; Sweep re-arms it.
  if (draining_ || Clock::now() < acceptPausedUntil_) return;
  for (;;) {
    const int fd = listener_.Accept();
    if (fd >= 0) {
      Admit(fd);
      continue;
    }
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // Out of descriptors: the connection that has waited longest makes room, or
      // accepting pauses (the listening socket would otherwise wake the loop at once).
      if (DropOldest()) continue;
      acceptPausedUntil_ = Clock::now() + kAcceptPause;
      ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_.fd(), nullptr);
    }
    return;
  }
}

void ConnectionLoop::Admit(int fd) {
  // state_.open also counts connections held by connection threads. When all of them are there,
  // connections_ is empty, DropOldest fails, and the new socket is closed.
  if (state_.open >= maxConnections_ && !DropOldest()) {
    ::close(fd);  // every connection is being served: this one is refused at once
    return;
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  auto connection = std::make_unique<Connection>(fd, state_);
  connection->ssl = tls_.NewSession(fd);
  // The Connection already owns fd, so returning here closes the socket.
  if (!connection->ssl) return;
  connection->waitingSince = Clock::now();
  connection->deadline = connection->waitingSince + kHandshakeTimeout;
  Connection& admitted = *connection;
  Register(std::move(connection));
  // The client may have sent its first handshake bytes already.
  Advance(admitted);
}

void ConnectionLoop::Register(ConnectionPtr connection) {
  const int fd = connection->fd;
  // Being zero makes the next Watch use EPOLL_CTL_ADD; a connection back from a thread was removed
  // from epoll by Hand.
  connection->watched = 0;
  connections_[fd] = std::move(connection);
}

void ConnectionLoop::Watch(Connection& connection, std::uint32_t events) {
  if (connection.watched == events) return;
  epoll_event event{events, {.fd = connection.fd}};
  const int operation = connection.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
  if (::epoll_ctl(epoll_, operation, connection.fd, &event) != 0) {
    // Drop destroys the connection, so each caller returns right after Watch without touching it.
    Drop(connection.fd);
    return;
  }
  connection.watched = events;
}

void ConnectionLoop::Advance(Connection& connection) {
  if (connection.phase == Connection::Phase::kHandshake && !Handshake(connection)) return;
  ReadHead(connection);
}

// Whether the handshake is done; when not, the connection waits (or is dropped).
bool ConnectionLoop::Handshake(Connection& connection) {
  switch (ContinueHandshake(connection.ssl.get())) {
    case HandshakeStep::kDone:
      connection.phase = Connection::Phase::kHead;
      // The head timeout runs from the end of the handshake.
      connection.deadline = Clock::now() + kHeadTimeout;
      return true;
    case HandshakeStep::kWantRead:
      Watch(connection, EPOLLIN);
      return false;
    case HandshakeStep::kWantWrite:
      Watch(connection, EPOLLOUT);
      return false;
    case HandshakeStep::kFailed:
      break;
  }
  Drop(connection.fd);
  return false;
}

void ConnectionLoop::ReadHead(Connection& connection) {
  for (;;) {
    // The buffer is scanned before any read, because a given-back connection may already hold a
    // whole pipelined head.
    const HeadScan scan = connection.scanner.Scan(connection.buffer);
    if (scan.problem != RequestProblem::kNone || scan.complete) {
      connection.problem = scan.problem;
      connection.needsBody = scan.declaresBody;
      Hand(connection);
      return;
    }
    const std::size_t had = connection.buffer.size();
    // For example, 100 bytes held grows to 16,484; an SSL_read of 300 then shrinks it to 400.
    connection.buffer.resize(had + kHeadReadBytes);
    const int n = SSL_read(connection.ssl.get(), connection.buffer.data() + had, kHeadReadBytes);
    connection.buffer.resize(had + static_cast<std::size_t>(std::max(n, 0)));
    if (n > 0) {
      // A kept-alive connection's head has kHeadTimeout from its first byte.
      if (had == 0 && connection.requests > 0) connection.deadline = Clock::now() + kHeadTimeout;
      continue;
    }
    const int failure = SSL_get_error(connection.ssl.get(), n);
    // Clearing OpenSSL's per-thread error queue keeps it from misleading later SSL_get_error calls
    // on this thread.
    ERR_clear_error();
    if (failure == SSL_ERROR_WANT_READ) return Watch(connection, EPOLLIN);
    if (failure == SSL_ERROR_WANT_WRITE) return Watch(connection, EPOLLOUT);
    Drop(connection.fd);  // closed, reset or broken: nothing to answer
    return;
  }
}

// After dispatch the caller's reference is dangling; callers return at once.
void ConnectionLoop::Hand(Connection& connection) {
  const auto found = connections_.find(connection.fd);
  if (found == connections_.end()) return;
  ConnectionPtr handed = std::move(found->second);
  connections_.erase(found);
  if (handed->watched != 0) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, handed->fd, nullptr);
  handed->watched = 0;
  dispatch_(std::move(handed));
}

void ConnectionLoop::Drop(int fd) {
  const auto found = connections_.find(fd);
  if (found == connections_.end()) return;
  // Removed from epoll while the descriptor is still open; the erase then runs the destructor,
  // which closes it.
  if (found->second->watched != 0) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  connections_.erase(found);  // closes it
}

// A linear scan for the earliest waitingSince. It returns false only when the loop holds no
// connection.
bool ConnectionLoop::DropOldest() {
  const auto oldest = std::min_element(
      connections_.begin(), connections_.end(),
      [](const auto& a, const auto& b) { return a.second->waitingSince < b.second->waitingSince; });
  if (oldest == connections_.end()) return false;
  Drop(oldest->first);
  return true;
}

void ConnectionLoop::Sweep() {
  const auto now = Clock::now();
  // Re-arms the listener once the pause has passed, unless the loop is draining and has closed it.
  if (acceptPausedUntil_ != Clock::time_point() && now >= acceptPausedUntil_ && !draining_) {
    acceptPausedUntil_ = Clock::time_point();
    epoll_event listen{EPOLLIN, {.fd = listener_.fd()}};
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_.fd(), &listen);
  }
  std::vector<int> late;
  for (const auto& [fd, connection] : connections_) {
    if (now >= connection->deadline) late.push_back(fd);
  }
  for (const int fd : late) {
    Connection& connection = *connections_.at(fd);
    // A head partly received is handed on and answered 408; a handshake or an idle connection is
    // simply closed.
    if (connection.phase == Connection::Phase::kHead && !connection.buffer.empty()) {
      connection.problem = RequestProblem::kHeadTimedOut;  // answered 408
      Hand(connection);
    } else {
      Drop(fd);
    }
  }
}

}  // namespace sorvanel::https::internal
