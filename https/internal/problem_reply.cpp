/*
 * Answers a connection whose head was refused before full parsing. It recovers what it can of the
 * request line from the buffered bytes and lets the handler build the reply. The reply is framed
 * with Connection: close, written over TLS, and reported to the logger. A handler that throws
 * still yields a 500 reply, so the client gets an answer and the exchange is logged.
 */
#include "https/internal/problem_reply.h"

#include <chrono>
#include <string_view>

#include "https/internal/tls_stream.h"

namespace sorvanel::https::internal {
namespace {

// Of a request line cut anywhere, only this much is kept for the log (which cuts it
// shorter still).
constexpr std::size_t kKeptPathBytes = 1024;

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
  }
  // Statuses the switch does not name still get a reason phrase, since the status line needs one.
  return "Error";
}

// The method and path of the request line at the start of `head`, as far as they came.
void ReadRequestLine(std::string_view head, HttpsRequest& request) {
  while (!head.empty() && (head.front() == '\r' || head.front() == '\n')) head.remove_prefix(1);
  // Without a space even the method is incomplete, so method and path stay empty. The method is
  // cut at 16 bytes and the path at kKeptPathBytes, then before any query, space or line end: "GET
  // /a?b HTTP/1.1" gives "GET" and "/a".
  const std::size_t space = head.find(' ');
  if (space == std::string_view::npos) return;
  request.method = std::string(head.substr(0, std::min<std::size_t>(space, 16)));
  std::string_view target = head.substr(space + 1, kKeptPathBytes);
  target = target.substr(0, target.find_first_of("? \r\n"));
  request.path = std::string(target);
}

}  // namespace

std::string ClosingReplyBytes(const HttpsReply& reply) {
  std::string bytes = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                      "\r\nContent-Type: " + reply.contentType +
                      "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                      "\r\nConnection: close\r\n";
  for (const auto& [name, value] : reply.headers) bytes += name + ": " + value + "\r\n";
  bytes += "\r\n";
  bytes += reply.body;
  return bytes;
}

void AnswerProblem(Connection& connection, const HttpsHandler& handler,
                   const ExchangeLogger& logger) {
  const auto arrived = std::chrono::system_clock::now();
  const auto started = Clock::now();
  HttpsRequest request;
  ReadRequestLine(connection.buffer, request);
  request.clientAddress = connection.peer;
  request.problem = connection.problem;
  ExchangeRecord record;
  record.arrived = arrived;
  record.clientAddress = request.clientAddress;
  record.method = request.method;
  record.path = request.path;
  HttpsReply reply;
  try {
    reply = handler(std::move(request));
  } catch (...) {
    reply = HttpsReply{500, "application/json; charset=utf-8", "{}", {}, "exception", 0};
  }
  const std::string bytes = ClosingReplyBytes(reply);
  TlsStream stream(connection);
  // Write may take only part of the bytes; the loop resumes at `sent` and gives up at the first
  // failure or time limit, still logging afterwards.
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = stream.Write(bytes.data() + sent, bytes.size() - sent);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  if (!logger) return;
  record.status = reply.status;
  record.result = reply.result;
  record.pictureBytes = reply.pictureBytes;
  // Timed from before the handler ran, so the duration covers both the handler and the write.
  record.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  logger(record);
}

}  // namespace sorvanel::https::internal
