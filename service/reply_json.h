// INTERNAL to service/: the JSON texts of the service's replies, written in UTF-8.
//
// The replies are written here rather than through JsonObject because JsonObject holds
// its texts in code page 936: a recognised character that 936 cannot hold would come out
// as '?', and the service's replies are UTF-8 end to end.
//
// Pure functions, safe on any thread. Neutral result: none fails.
#ifndef SORVANEL_SERVICE_REPLY_JSON_H_
#define SORVANEL_SERVICE_REPLY_JSON_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvanel::service {

// Appends `text` (UTF-8) to `out` as a JSON string, quotes included. Quotes,
// backslashes and control characters are escaped; a byte sequence that is not valid
// UTF-8 is written as U+FFFD, so the reply stays valid JSON whatever the engine gives.
void AppendJsonString(std::string_view text, std::string& out);

// Appends `number` in the shortest form that reads back as the same double; a value
// that is not finite is written 0 (JSON has no form for it).
void AppendJsonNumber(double number, std::string& out);

// Appends `number` in decimal.
void AppendJsonInteger(std::int64_t number, std::string& out);

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_REPLY_JSON_H_
