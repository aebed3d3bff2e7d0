/*
 * Splits a form body into decoded name-value pairs kept in arrival order. Find looks a name up
 * with a linear scan that returns the first match.
 */
#include "service/form_body.h"

#include "encoding/hex_digit.h"

namespace sorvanel::service {
namespace {

// `piece` with its escapes resolved; std::nullopt for a broken escape.
std::optional<std::string> Unescape(std::string_view piece) {
  std::string out;
  out.reserve(piece.size());
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] != '%') {
      out.push_back(piece[i]);
      continue;
    }
    // i + 2 must still be an index: in "ab%4" the "%" is at i = 2, and i + 2 = 4 equals the size,
    // so the escape is cut short.
    if (i + 2 >= piece.size()) return std::nullopt;  // fewer than two characters after it
    const int high = HexDigitValue(piece[i + 1]);
    const int low = HexDigitValue(piece[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<FormBody> FormBody::Parse(std::string_view body) {
  FormBody form;
  while (!body.empty()) {
    const std::size_t end = body.find('&');
    const std::string_view piece = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    if (piece.empty()) continue;
    // Checked before adding, so the 65th non-empty piece fails the whole parse; skipped empty
    // pieces do not count toward the bound.
    if (form.fields_.size() == kMaxFormFields) return std::nullopt;
    const std::size_t equals = piece.find('=');
    std::optional<std::string> name = Unescape(piece.substr(0, equals));
    std::optional<std::string> value =
        Unescape(equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1));
    if (!name || !value) return std::nullopt;
    form.fields_.emplace_back(std::move(*name), std::move(*value));
  }
  return form;
}

std::optional<std::string_view> FormBody::Find(std::string_view name) const {
  for (const auto& [fieldName, value] : fields_) {
    if (fieldName == name) return std::string_view(value);
  }
  return std::nullopt;
}

}  // namespace sorvanel::service
