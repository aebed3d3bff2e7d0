/*
 * Scans a growing request head incrementally. The scanner remembers where the current line starts
 * and how far a line end was searched, so each call resumes instead of rescanning. It checks the
 * request line and the whole head against their limits and notes whether any header line declares
 * a body.
 */
#include "https/internal/request_head.h"

#include <algorithm>
#include <cctype>

#include "https/connection_limits.h"

namespace sorvanel::https::internal {
namespace {

bool StartsWithName(std::string_view line, std::string_view name) {
  // Matches `name`, given in lowercase, followed directly by a colon, comparing the line's side
  // case-insensitively; a space before the colon does not match.
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
  }
  return true;
}

bool LineDeclaresBody(std::string_view line) {
  static constexpr std::string_view kLength = "content-length";
  if (StartsWithName(line, "transfer-encoding")) return true;
  if (!StartsWithName(line, kLength)) return false;
  const std::string_view value = line.substr(kLength.size() + 1);
  // Any character other than 0, space, tab or CR in the value counts as a body: "Content-Length:
  // 00" does not, "Content-Length: 5" does.
  return value.find_first_not_of("0 \t\r") != std::string_view::npos;
}

}  // namespace

HeadScan HeadScanner::Scan(std::string_view bytes) {
  HeadScan scan;
  for (;;) {
    if (inRequestLine_) {
      while (lineStart_ < bytes.size() && (bytes[lineStart_] == '\r' || bytes[lineStart_] == '\n'))
        ++lineStart_;
    }
    const std::size_t end = bytes.find('\n', std::max(searched_, lineStart_));
    if (end == std::string_view::npos) {
      searched_ = bytes.size();
      break;
    }
    const std::string_view line = bytes.substr(lineStart_, end - lineStart_);
    lineStart_ = end + 1;
    if (inRequestLine_) {
      inRequestLine_ = false;
      if (line.size() + 1 > kMaxRequestLineBytes) {  // its "\n" counts
        scan.problem = RequestProblem::kRequestLineTooLong;
        return scan;
      }
    } else if (line.empty() || line == "\r") {
      scan.headBytes = end + 1;
      scan.complete = scan.headBytes <= kMaxRequestHeadBytes;
      scan.declaresBody = declaresBody_;
      if (!scan.complete) scan.problem = RequestProblem::kHeadTooLarge;
      return scan;
    } else {
      declaresBody_ = declaresBody_ || LineDeclaresBody(line);
    }
  }
  // No complete head yet: an unfinished request line or head that already reaches its limit is
  // refused now instead of waiting for more bytes.
  if (inRequestLine_ && bytes.size() - std::min(lineStart_, bytes.size()) >= kMaxRequestLineBytes) {
    scan.problem = RequestProblem::kRequestLineTooLong;
  } else if (bytes.size() >= kMaxRequestHeadBytes) {
    scan.problem = RequestProblem::kHeadTooLarge;
  }
  return scan;
}

}  // namespace sorvanel::https::internal
