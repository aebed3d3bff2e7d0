// INTERNAL to https/
// The answer to a request whose head the event loop refused before httplib could read
// it (a request line or head over its limit, a head that did not arrive in time): the
// handler words the refusal as for any request, this writes it with
// "Connection: close" and tells the logger, with the client's address and as much of
// the request line as arrived.
//
// Runs on a connection thread, for the connection it serves.
#ifndef SORVANEL_HTTPS_INTERNAL_PROBLEM_REPLY_H_
#define SORVANEL_HTTPS_INTERNAL_PROBLEM_REPLY_H_

#include <string>

#include "https/https_server.h"
#include "https/internal/connection.h"

namespace sorvanel::https::internal {

// REQUIRES: connection.problem is not kNone.
void AnswerProblem(Connection& connection, const HttpsHandler& handler,
                   const ExchangeLogger& logger);

// `reply` as the bytes of an HTTP/1.1 reply that closes the connection.
std::string ClosingReplyBytes(const HttpsReply& reply);

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_PROBLEM_REPLY_H_
