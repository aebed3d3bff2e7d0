// INTERNAL to service/
// How the service's main thread waits for the end: a stop signal, or, for a service
// started on demand, the idle limit reached.
//
// Thread safety: call on the main thread, with `signals` blocked in every thread (so
// that only this wait takes them).
#ifndef SORVANEL_SERVICE_INTERNAL_WAIT_FOR_STOP_H_
#define SORVANEL_SERVICE_INTERNAL_WAIT_FOR_STOP_H_

#include <signal.h>

#include "service/internal/idle_watch.h"

namespace sorvanel::service {

// Waits for one of `signals`, or until `idle` says its limit has been reached (never
// when it has none). Returns the signal taken, or 0 when the service went idle.
// REQUIRES: `signals` is blocked in every thread of the process.
int WaitForStop(const sigset_t& signals, const IdleWatch& idle);

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_INTERNAL_WAIT_FOR_STOP_H_
