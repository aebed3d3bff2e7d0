/*
 * Resolves the host the service listens on and sorts its addresses into loopback or not. That
 * answer picks the key pairs the service accepts.
 */
#include "service/internal/key_policy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

namespace sorvanel::service {
namespace {

bool IsLoopbackAddress(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    // Reads the first octet in host byte order: 127.x.y.z is loopback for any x, y and z.
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

}  // namespace

std::optional<bool> IsLoopbackHost(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), "0", &hints, &found) != 0 || found == nullptr)
    return std::nullopt;
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    if (!IsLoopbackAddress(address->ai_addr)) return false;
  }
  return true;
}

std::optional<AcceptedKeys> ChooseAcceptedKeys(const ServiceOptions& options, std::string* error) {
  AcceptedKeys keys;
  if (!options.keysFile.empty()) {
    if (!keys.AddFile(options.keysFile, error)) return std::nullopt;
    return keys;
  }
  // An address that does not resolve fails the start when the server binds it, with
  // that reason.
  if (IsLoopbackHost(options.host) == false) {
    *error = "refusing to listen on " + options.host +
             " without --keys-file: other machines could reach it, and the demo key pair "
             "that every copy of the source holds would let them in";
    return std::nullopt;
  }
  keys.AddDemoPair();
  return keys;
}

}  // namespace sorvanel::service
