/*
 * Keeps, per thread, the outcome and HTTP status of the latest web request and turns an outcome
 * into a fixed phrase. RecordWebFailure writes both values together, and LastWebFailure and
 * LastHttpStatus read them back later on the same thread.
 */
#include "web/web_failure.h"

namespace sorvanel {
namespace {

thread_local WebFailure lastFailure = WebFailure::kNone;
thread_local int lastStatus = 0;

}  // namespace

WebFailure LastWebFailure() { return lastFailure; }

int LastHttpStatus() { return lastStatus; }

// Both values are overwritten on every call, so a status from an earlier request never stays
// beside a newer outcome.
void RecordWebFailure(WebFailure failure, int httpStatus) {
  lastFailure = failure;
  lastStatus = httpStatus;
}

const char* WebFailureText(WebFailure failure) {
  switch (failure) {
    case WebFailure::kNone:
      return "no failure";
    case WebFailure::kBadAddress:
      return "the address names no usable host or port";
    case WebFailure::kHostNotFound:
      return "host name not found";
    case WebFailure::kRefused:
      return "connection refused";
    case WebFailure::kConnectTimedOut:
      return "connection timed out";
    case WebFailure::kStalled:
      return "timed out waiting for the reply";
    case WebFailure::kCertificateUntrusted:
      return "certificate not trusted";
    case WebFailure::kCertificateExpired:
      return "certificate expired or not yet valid";
    case WebFailure::kHostNameMismatch:
      return "certificate host name mismatch";
    case WebFailure::kTlsFailed:
      return "TLS handshake failed";
    case WebFailure::kConnectionLost:
      return "connection closed before the reply was complete";
    // kOther breaks out to the generic phrase below, which also covers any value outside the
    // listed cases.
    case WebFailure::kOther:
      break;
  }
  return "transfer failed";
}

}  // namespace sorvanel
