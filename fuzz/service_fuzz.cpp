// Fuzz target for what the local service reads from the network before the engine: the
// form body, the access token, the Base64 picture and the picture's header.
//
// The whole input is also taken as a Base64 text and as a picture file:
//   - Base64Decode: a text that decodes gives bytes of exactly Base64DecodedSize, which
//     encode and decode back to themselves;
//   - ReadPictureHeader and CheckPicture: no fault on any bytes, and a picture that the
//     checks let through has sides and an area within the limits; a small one decodes
//     without fault to no more than its header's size (of a GIF or TIFF, the first frame
//     or page alone is decoded, whatever the later ones state).
// Input fields (separated by zero bytes): a form body, a token, an API key, then form
// fields (name, value, name, value, ...):
//   - FormBody::Parse of the body: no fault; at most kMaxFormFields fields;
//   - a body built from the fields, every byte percent-escaped, parses to the same
//     fields (the first of a name found);
//   - Verify of the token: never valid (it is not signed with our secret), and a token
//     issued for the key verifies as valid, expires at its lifetime, and fails once any
//     one of its characters is changed.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encoding/base64.h"
#include "fuzz/fuzz_input.h"
#include "picture/picture.h"
#include "service/access_tokens.h"
#include "service/form_body.h"
#include "service/request_limits.h"

namespace sorvanel::fuzz {
namespace {

using service::AccessTokens;
using service::TokenVerdict;

constexpr char kSecret[] = "fuzzing secret, 32 bytes long...";

void CheckBase64(std::string_view text) {
  const ByteSet decoded = Base64Decode(text);
  if (decoded.empty()) return;
  FUZZ_CHECK(service::Base64DecodedSize(text) == decoded.size());
  FUZZ_CHECK(Base64Decode(Base64Encode(decoded).view()) == decoded);
}

void CheckPicture(std::string_view bytes) {
  ReadPictureHeader(bytes);
  PictureHeader header;
  if (service::CheckPicture(bytes, &header)) return;
  FUZZ_CHECK(header.width >= service::kMinPictureSide && header.width <= service::kMaxPictureSide);
  FUZZ_CHECK(header.height >= service::kMinPictureSide &&
             header.height <= service::kMaxPictureSide);
  FUZZ_CHECK(static_cast<long long>(header.width) * header.height <= service::kMaxPicturePixels);
  // Decoding only the small ones keeps each input well under the fuzzer's second.
  constexpr long long kMaxDecodedPixels = 1'000'000;
  if (static_cast<long long>(header.width) * header.height > kMaxDecodedPixels) return;
  if (const std::optional<Picture> picture = DecodePicture(bytes)) {
    FUZZ_CHECK(picture->width <= header.width && picture->height <= header.height);
    FUZZ_CHECK(picture->rgb.size() ==
               static_cast<std::size_t>(picture->width) * picture->height * 3);
  }
}

std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

void CheckForm(std::string_view body, FuzzInput& input) {
  if (const auto form = service::FormBody::Parse(body)) {
    FUZZ_CHECK(form->size() <= service::kMaxFormFields);
  }
  std::vector<std::pair<std::string_view, std::string_view>> fields;
  std::string built;
  while (!input.empty() && fields.size() < service::kMaxFormFields) {
    const std::string_view name = input.NextField();
    const std::string_view value = input.NextField();
    if (name.empty()) continue;  // an empty name is an empty piece
    fields.emplace_back(name, value);
    built += Escaped(name) + "=" + Escaped(value) + "&";
  }
  const auto form = service::FormBody::Parse(built);
  FUZZ_CHECK(form.has_value());
  FUZZ_CHECK(form->size() == fields.size());
  for (const auto& [name, value] : fields) {
    const auto found = form->Find(name);
    FUZZ_CHECK(found.has_value());
    // The first field of that name.
    for (const auto& [firstName, firstValue] : fields) {
      if (firstName == name) {
        FUZZ_CHECK(*found == firstValue);
        break;
      }
    }
  }
}

void CheckTokens(std::string_view token, std::string_view apiKey) {
  const AccessTokens tokens(kSecret);
  const auto now = std::chrono::system_clock::now();
  const auto check = tokens.Verify(token, now);
  FUZZ_CHECK(check.verdict == TokenVerdict::kInvalid);
  FUZZ_CHECK(check.apiKey.empty());

  const std::string issued = tokens.Issue(apiKey, now);
  FUZZ_CHECK(!issued.empty());
  const auto valid = tokens.Verify(issued, now);
  // The service issues tokens only for a key that is not empty.
  const bool verifiable = !apiKey.empty() && issued.size() <= service::kMaxTokenLength;
  FUZZ_CHECK(valid.verdict == (verifiable ? TokenVerdict::kValid : TokenVerdict::kInvalid));
  if (valid.verdict != TokenVerdict::kValid) return;
  FUZZ_CHECK(valid.apiKey == apiKey);
  FUZZ_CHECK(tokens.Verify(issued, now + service::kTokenLifetime).verdict ==
             TokenVerdict::kExpired);
  // One character changed, at a place taken from the input.
  std::string changed = issued;
  const std::size_t at =
      (token.empty() ? 0 : static_cast<unsigned char>(token[0])) % changed.size();
  changed[at] = changed[at] == 'a' ? 'b' : 'a';
  FUZZ_CHECK(tokens.Verify(changed, now).verdict == TokenVerdict::kInvalid);
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  CheckBase64(whole);
  CheckPicture(whole);
  FuzzInput input(data, size);
  const std::string_view body = input.NextField();
  const std::string_view token = input.NextField();
  const std::string_view apiKey = input.NextField();
  CheckTokens(token, apiKey);
  CheckForm(body, input);
}

}  // namespace sorvanel::fuzz
