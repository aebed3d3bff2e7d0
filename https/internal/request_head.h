// INTERNAL to https/
// What the event loop needs to know of a request's head before a thread reads it:
// whether it is complete, whether it keeps to the limits, and whether a body follows.
// The head is parsed for real by httplib afterwards; this only scans, and scans each
// byte once however the head arrives (a byte at a time included).
//
// A HeadScanner belongs to one connection, on one thread at a time.
#ifndef SORVANEL_HTTPS_INTERNAL_REQUEST_HEAD_H_
#define SORVANEL_HTTPS_INTERNAL_REQUEST_HEAD_H_

#include <cstddef>
#include <string_view>

#include "https/https_server.h"

namespace sorvanel::https::internal {

struct HeadScan {
  bool complete = false;      // the empty line that ends the head has arrived
  std::size_t headBytes = 0;  // with complete: the head's length, its empty line included
  bool declaresBody = false;  // with complete: Content-Length other than 0, or chunked
  // kRequestLineTooLong or kHeadTooLarge when the bytes already break a limit (even
  // before the head is complete); kNone otherwise.
  RequestProblem problem = RequestProblem::kNone;
};

class HeadScanner {
 public:
  // Scans `bytes`, the start of a request (blank lines before it are passed over, as
  // HTTP allows), from where the previous call stopped.
  // REQUIRES: `bytes` begins with what the previous calls since Reset were given.
  HeadScan Scan(std::string_view bytes);

  // For the next request.
  void Reset() { *this = HeadScanner(); }

 private:
  bool inRequestLine_ = true;
  bool declaresBody_ = false;
  std::size_t lineStart_ = 0;  // where the line being scanned starts
  std::size_t searched_ = 0;   // up to where no line end was found
};

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_REQUEST_HEAD_H_
