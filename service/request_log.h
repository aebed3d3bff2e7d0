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
#ifndef SORVANEL_SERVICE_REQUEST_LOG_H_
#define SORVANEL_SERVICE_REQUEST_LOG_H_

#include <string>

#include "https/exchange_record.h"

namespace sorvanel::service {

// The line for `record`, with its final "\n". Pure function, safe on any thread.
std::string FormatLogLine(const https::ExchangeRecord& record);

// Writes the line to standard error in one write, so that lines of requests answered
// on several threads at once never interleave. Safe on any thread; a failed write is
// ignored (the log must not stop the service).
void WriteLogLine(const https::ExchangeRecord& record);

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_REQUEST_LOG_H_
