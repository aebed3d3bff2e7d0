#include "client/error_reply.h"

namespace sorvanel {
namespace {

// JsonObject::GetType's code for an object; it gives the same for a root array, which
// then holds no member by name and so is never an error reply.
constexpr int kJsonObjectType = 4;

}  // namespace

std::optional<ErrorReply> ReadErrorReply(const JsonObject& reply) {
  if (reply.GetType() != kJsonObjectType || !reply.PropertyExists("error_code") ||
      reply.PropertyExists("words_result")) {
    return std::nullopt;
  }
  return ErrorReply{reply.GetGeneralProperty("error_code"), reply.GetGeneralProperty("error_msg")};
}

bool IsErrorReply(const Text& reply) {
  JsonObject json;
  return json.Parse(reply) && ReadErrorReply(json).has_value();
}

}  // namespace sorvanel
