// What the HTTPS server tells its logger about each request it answered: who asked,
// what, and how it went. The server fills it in; how it is written is the logger's.
//
// A plain value; safe to copy between threads.
#ifndef SORVANEL_HTTPS_EXCHANGE_RECORD_H_
#define SORVANEL_HTTPS_EXCHANGE_RECORD_H_

#include <chrono>
#include <cstddef>
#include <string>

namespace sorvanel::https {

struct ExchangeRecord {
  std::chrono::system_clock::time_point arrived;  // the request's first byte
  std::string clientAddress;
  std::string method;
  std::string path;              // without the query
  int status = 0;                // HTTP status sent
  std::string result;            // the handler's word for the outcome (HttpsReply::result)
  std::size_t pictureBytes = 0;  // the handler's HttpsReply::pictureBytes; 0 for none
  std::chrono::milliseconds duration{0};
};

}  // namespace sorvanel::https

#endif  // SORVANEL_HTTPS_EXCHANGE_RECORD_H_
