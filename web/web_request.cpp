/*
 * Sends one HTTP request through PerformExchange and returns the reply body, empty when no
 * exchange could be made. The header block and request body are built in locals and placed into an
 * HttpExchange. The outcome is recorded with RecordWebFailure, and then the headers, cookies and
 * body are copied into whichever out-parameters the caller supplied.
 */
#include "web/web_request.h"

#include <string>

#include "encoding/text_ops.h"
#include "web/cookies.h"
#include "web/curl_session.h"
#include "web/request_headers.h"
#include "web/web_failure.h"
#include "web/web_settings.h"

namespace sorvanel {

namespace {

// Indexed by the method argument. Index 0, GET, is the only verb sent without a body.
constexpr const char* kVerbs[] = {"GET",     "POST",   "HEAD",  "PUT",
                                  "OPTIONS", "DELETE", "TRACE", "CONNECT"};
// Must equal the number of entries in kVerbs, since it bounds the index check on method.
constexpr int kVerbCount = 8;

// The status code of a header block's status line ("HTTP/1.1 502 Bad Gateway"); 0 when
// it has none.
int StatusCode(const std::string& headerBlock) {
  // Needs three digits right after the first space. For "HTTP/1.1 502 Bad Gateway" the space is at
  // 8 and the digits 5, 0, 2 give 502. "HTTP/1.1 50" yields 0 because 8 + 4 exceeds its size of
  // 11.
  if (headerBlock.rfind("HTTP/", 0) != 0) return 0;
  const size_t space = headerBlock.find(' ');
  if (space == std::string::npos || space + 4 > headerBlock.size()) return 0;
  int code = 0;
  for (size_t i = space + 1; i < space + 4; ++i) {
    if (headerBlock[i] < '0' || headerBlock[i] > '9') return 0;
    code = code * 10 + (headerBlock[i] - '0');
  }
  return code;
}

}  // namespace

ByteSet WebRequest(const Text& url, int method, const Text& bodyText, Text* sendCookies,
                   Text* replyCookies, Text* extraHeaders, Text* replyHeaders, bool noRedirect,
                   ByteSet* bodyBytes, const Text& proxy, bool mergeCookies) {
  // An out-of-range method falls back to GET.
  if (method < 0 || method >= kVerbCount) method = 0;
  const bool cookiesPassed = sendCookies != nullptr;
  const Text noText;
  const ByteSet noBytes;
  const Text& callerLines = extraHeaders != nullptr ? *extraHeaders : noText;
  const Text& cookiesToSend = cookiesPassed ? *sendCookies : noText;

  // Everything is prepared in locals and stored into the caller's variables only once
  // a request has been made, so a request that cannot start changes nothing.
  const Text headerBlock = ComposeRequestHeaders(callerLines, url, method, cookiesToSend);
  ByteSet body = bodyBytes != nullptr ? *bodyBytes : noBytes;
  // bodyBytes take precedence; bodyText is used only when they are absent or empty.
  if (method != 0 && body.empty()) body = ByteSet::FromText(bodyText);

  HttpExchange exchange;
  exchange.url = url;
  exchange.verb = kVerbs[method];
  exchange.sendBody = method != 0;
  exchange.body = exchange.sendBody ? body.view() : std::string_view();
  exchange.headerBlock = headerBlock.str();
  exchange.agent = AgentFromHeaders(callerLines).str();
  exchange.proxy = proxy.str();
  // Without a caller cookie variable, the session's own cookie store handles cookies.
  exchange.cookieStore = !cookiesPassed;
  exchange.followRedirects = !noRedirect;
  std::optional<HttpReply> reply = PerformExchange(exchange, GetWebSettings());
  // A missing reply is recorded as kBadAddress with status 0.
  RecordWebFailure(reply ? reply->failure : WebFailure::kBadAddress,
                   reply ? StatusCode(reply->headerBlock) : 0);
  if (!reply) return ByteSet();

  if (extraHeaders != nullptr) *extraHeaders = headerBlock;
  if (method != 0 && bodyBytes != nullptr) *bodyBytes = std::move(body);
  // Rewrites every spelling of the header name to "Set-Cookie", ignoring case, so that casing is
  // what ExtractReplyCookies and replyHeaders see.
  const Text headers = ReplaceAll(reply->headerBlock, "Set-Cookie", "Set-Cookie", Case::kIgnore);
  Text cookies = ExtractReplyCookies(headers);
  // sendCookies and replyCookies both receive the merged set only when merging was asked for and a
  // cookie variable was passed.
  if (mergeCookies && cookiesPassed) {
    cookies = MergeCookies(*sendCookies, cookies);
    *sendCookies = cookies;
  }
  if (replyCookies != nullptr) *replyCookies = std::move(cookies);
  if (replyHeaders != nullptr) *replyHeaders = headers;
  return ByteSet(std::move(reply->body));
}

}  // namespace sorvanel
