// The request log: one line per answered request on standard error, e.g.
//
//   2025-05-20T10:11:12.345Z client=127.0.0.1 POST /rest/2.0/ocr/v1/general_basic status=200
//   result=ok picture=48213 ms=532
//
// result is "ok", "error=<error_code>" for an error reply (error_replies.h) or
// "refused=<OAuth error>" for a refused token request. The path is written without its
// query, where the access token travels: a line never holds a token, a key or a
// picture. Bytes outside printable ASCII in the method or the path become "?", and a
// path is cut at 200 characters, so a request cannot forge or flood log lines.
#ifndef SORVANEL_SERVER_REQUEST_LOG_H_
#define SORVANEL_SERVER_REQUEST_LOG_H_

#include <chrono>
#include <cstddef>
#include <string>

namespace sorvanel::server {

struct ExchangeRecord {
  std::chrono::system_clock::time_point arrived;  // the request's first byte
  std::string clientAddress;
  std::string method;
  std::string path;  // without the query
  int status = 0;    // HTTP status sent
  std::string result;
  std::size_t pictureBytes = 0;  // decoded picture bytes; 0 for none
  std::chrono::milliseconds duration{0};
};

// The line for `record`, with its final "\n". Pure function, safe on any thread.
std::string FormatLogLine(const ExchangeRecord& record);

// Writes the line to standard error in one write, so that lines of requests answered
// on several threads at once never interleave. Safe on any thread; a failed write is
// ignored (the log must not stop the service).
void WriteLogLine(const ExchangeRecord& record);

}  // namespace sorvanel::server

#endif  // SORVANEL_SERVER_REQUEST_LOG_H_
