// The limits that every request is held to, named where they are defined, and the
// checks of a picture against them. The HTTPS layer applies the connection limits; the
// service applies the picture limits before anything is decoded.
//
// Constants and pure functions; safe on any thread.
#ifndef SORVANEL_SERVER_REQUEST_LIMITS_H_
#define SORVANEL_SERVER_REQUEST_LIMITS_H_

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "server/error_replies.h"
#include "server/picture.h"

namespace sorvanel::server {

// A request body: the largest picture (kMaxPictureBytes) in Base64 is 14 MB, and the
// client's escaping of "+" as "%2B" adds some more; 16 MB leaves room for that and no
// more, so that one request cannot hold much more memory than the picture it carries.
inline constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

// A request line and its headers together. Our client sends well under 1 KB; the bound
// keeps a line without an end from growing without limit.
inline constexpr std::size_t kMaxRequestHeadBytes = 64 * 1024;

// A picture's bytes after Base64 decoding: the remote service's limit, kept so that the
// same pictures work against either.
inline constexpr std::size_t kMaxPictureBytes = 10 * 1024 * 1024;

// A picture's sides and area, checked on its header before it is decoded. Text is not
// readable on a side of under 15 pixels; 8192 pixels and 40 megapixels (120 MB decoded
// in RGB) keep one picture's memory bounded whatever the file's size on the wire.
inline constexpr int kMinPictureSide = 15;
inline constexpr int kMaxPictureSide = 8192;
inline constexpr long long kMaxPicturePixels = 40'000'000;

// How long a connection may go without any progress in either direction (a client
// that stalls), and how long one request may take to arrive in full, head and body (a
// client that trickles a byte at a time so as never to stall). A 16 MB body needs a
// little over 2 Mbit/s to arrive in time.
inline constexpr std::chrono::seconds kStallTimeout{10};
inline constexpr std::chrono::seconds kRequestArrivalTimeout{60};
// The TLS handshake, which a client that connects and sends nothing would otherwise
// hold open.
inline constexpr std::chrono::seconds kHandshakeTimeout{10};
// How long an idle kept-alive connection is kept, and how many requests it may carry
// before it is closed, so that one client cannot hold a connection thread forever.
inline constexpr std::chrono::seconds kKeepAliveTimeout{5};
inline constexpr std::size_t kKeepAliveMaxRequests = 100;

// How many bytes the Base64 text decodes to, were it valid, counted without decoding
// it: a picture over kMaxPictureBytes is refused before its decoded copy is made.
std::size_t Base64DecodedSize(std::string_view base64);

// The refusal that the picture's bytes earn before decoding: kNoPicture for no bytes,
// kPictureSize for over kMaxPictureBytes, kNotAPicture when ReadPictureHeader cannot
// read them, kPictureSize when the header's sides or area are out of bounds.
// std::nullopt when the picture may be decoded; `header`, when not null, then receives
// its header.
[[nodiscard]] std::optional<ServiceError> CheckPicture(std::string_view bytes,
                                                       PictureHeader* header = nullptr);

}  // namespace sorvanel::server

#endif  // SORVANEL_SERVER_REQUEST_LIMITS_H_
