// The fields of a form body (application/x-www-form-urlencoded), as the recognition
// requests post them: "image=<URL-encoded Base64>&probability=true".
//
// Pure parsing, no I/O; a FormBody is a plain value (not safe to change from two
// threads at once, and nothing changes it after parsing).
#ifndef SORVANEL_SERVICE_FORM_BODY_H_
#define SORVANEL_SERVICE_FORM_BODY_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvanel::service {

// Most fields a body may have. Our requests send two to four; the bound keeps a body of
// millions of "&" from costing a vector entry each.
inline constexpr std::size_t kMaxFormFields = 64;

class FormBody {
 public:
  // Splits `body` at "&" into fields and each at its first "=" into name and value,
  // then resolves "%XX" escapes (either letter case) in both. A "+" stays a "+": the
  // client escapes Base64's "+" as %2B, but one that forgets to must still be
  // understood, and no field of ours holds a blank. Empty pieces ("a=1&&b=2") are
  // skipped; a piece without "=" is a field with an empty value.
  // Neutral result: std::nullopt when a "%" is not followed by two hexadecimal digits
  // or there are more than kMaxFormFields fields.
  [[nodiscard]] static std::optional<FormBody> Parse(std::string_view body);

  // The decoded value of the first field named `name`; std::nullopt when there is none.
  // The view lives as long as this object.
  std::optional<std::string_view> Find(std::string_view name) const;

  std::size_t size() const { return fields_.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_FORM_BODY_H_
