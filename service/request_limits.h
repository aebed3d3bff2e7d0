// The limits of what a recognition request may carry, named where they are defined,
// and the checks of a picture against them, made before anything is decoded. The
// connection limits are the HTTPS server's own (https/connection_limits.h).
//
// Constants and pure functions; safe on any thread.
#ifndef SORVANEL_SERVICE_REQUEST_LIMITS_H_
#define SORVANEL_SERVICE_REQUEST_LIMITS_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "picture/picture.h"
#include "service/error_replies.h"

namespace sorvanel::service {

// A picture's bytes after Base64 decoding: the remote service's limit, kept so that the
// same pictures work against either.
inline constexpr std::size_t kMaxPictureBytes = 10 * 1024 * 1024;

// Room in a form body for what is not the picture: the field names, "&", and the short
// fields beside "image" (probability, detect_direction, ...), which our clients keep
// under a hundred bytes.
inline constexpr std::size_t kFormOverheadBytes = 4 * 1024;

// The longest form body that carries a picture of `pictureBytes`: its Base64 (four
// characters for every three bytes, the last group padded) with every character escaped
// as "%XX" (the standard form escaping at its worst: "+", "/" and "=" are escaped, and a
// picture of 0xFF bytes is all "/"), plus kFormOverheadBytes.
constexpr std::size_t FormBytesFor(std::size_t pictureBytes) {
  return (pictureBytes + 2) / 3 * 4 * 3 + kFormOverheadBytes;
}

// A request body: whatever the client's escaping, every picture within kMaxPictureBytes
// fits (41 947 144 bytes, 40 MiB and 4 KiB), so that one request cannot hold much more
// memory than the largest picture's form. Each body is also counted against
// kMaxBodyBytesInFlight while its request is under way.
inline constexpr std::size_t kMaxBodyBytes = FormBytesFor(kMaxPictureBytes);
static_assert(kMaxBodyBytes == 41'947'144);

// The bytes of request bodies held at once by the requests under way: four of the
// largest; more arriving at once are answered "busy" (503) before they are read. Real
// bodies are far smaller (a screenshot's form is a few hundred KB), so this only bites
// when many huge pictures arrive together.
inline constexpr std::size_t kMaxBodyBytesInFlight = 4 * kMaxBodyBytes;

// A picture's sides and area, checked on its header before it is decoded. Text is not
// readable on a side of under 15 pixels; 8192 pixels and 40 megapixels (120 MB decoded
// in RGB) keep one picture's memory bounded whatever the file's size on the wire.
inline constexpr int kMinPictureSide = 15;
inline constexpr int kMaxPictureSide = 8192;
inline constexpr long long kMaxPicturePixels = 40'000'000;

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

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_REQUEST_LIMITS_H_
