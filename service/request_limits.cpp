#include "service/request_limits.h"

namespace sorvanel::service {

std::size_t Base64DecodedSize(std::string_view base64) {
  // Blanks and line breaks may pad a Base64 text; count only what can carry data, and
  // allow the final group's padding.
  std::size_t dataCharacters = 0;
  for (const char c : base64) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '=') ++dataCharacters;
  }
  const std::size_t rest = dataCharacters % 4;  // 2 or 3 characters carry 1 or 2 bytes
  return dataCharacters / 4 * 3 + (rest == 0 ? 0 : rest - 1);
}

std::optional<ServiceError> CheckPicture(std::string_view bytes, PictureHeader* header) {
  if (bytes.empty()) return ServiceError::kNoPicture;
  if (bytes.size() > kMaxPictureBytes) return ServiceError::kPictureSize;
  const std::optional<PictureHeader> read = ReadPictureHeader(bytes);
  if (!read) return ServiceError::kNotAPicture;
  if (read->width < kMinPictureSide || read->height < kMinPictureSide ||
      read->width > kMaxPictureSide || read->height > kMaxPictureSide ||
      static_cast<long long>(read->width) * read->height > kMaxPicturePixels) {
    return ServiceError::kPictureSize;
  }
  if (header != nullptr) *header = *read;
  return std::nullopt;
}

}  // namespace sorvanel::service
