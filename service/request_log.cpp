/*
 * Turns one ExchangeRecord into a single text line and writes it to standard error. FormatLogLine
 * builds the line field by field, passing each field that comes from the client through
 * AppendPrintable, so that control bytes and spaces cannot start a new line or a fake field.
 * WriteLogLine hands the finished line to write(2) and loops over short writes.
 */
#include "service/request_log.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace sorvanel::service {
namespace {

constexpr std::size_t kMaxLoggedPath = 200;

// Copies at most `limit` bytes, turning anything outside 0x21 to 0x7E (space included) into '?',
// and marks a cut with "...": a 250-byte path shows its first 200 bytes, then "...".
void AppendPrintable(std::string_view text, std::size_t limit, std::string& out) {
  const std::size_t shown = text.size() > limit ? limit : text.size();
  for (std::size_t i = 0; i < shown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out.push_back(c > 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  if (shown < text.size()) out += "...";
}

}  // namespace

std::string FormatLogLine(const https::ExchangeRecord& record) {
  using namespace std::chrono;
  const auto sinceEpoch = record.arrived.time_since_epoch();
  const time_t seconds =
      static_cast<time_t>(duration_cast<std::chrono::seconds>(sinceEpoch).count());
  // Milliseconds within the second: 1 234 567 ms since the epoch gives 567.
  const long millis = static_cast<long>(duration_cast<milliseconds>(sinceEpoch).count() % 1000);
  struct tm utc;
  gmtime_r(&seconds, &utc);
  char time[80];
  std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);

  std::string line = time;
  line += " client=";
  AppendPrintable(record.clientAddress, 64, line);
  line += ' ';
  AppendPrintable(record.method, 16, line);
  line += ' ';
  AppendPrintable(record.path, kMaxLoggedPath, line);
  line += " status=" + std::to_string(record.status);
  line += " result=";
  AppendPrintable(record.result.empty() ? std::string_view("-") : record.result, 64, line);
  line += " picture=" + std::to_string(record.pictureBytes);
  line += " ms=" + std::to_string(record.duration.count());
  line += '\n';
  return line;
}

void WriteLogLine(const https::ExchangeRecord& record) {
  const std::string line = FormatLogLine(record);
  // One write(2) of a short line to a pipe or terminal is not split by other writers.
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A zero or failed write ends the attempt, and the rest of the line is dropped rather than
    // retried.
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace sorvanel::service
