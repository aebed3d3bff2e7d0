#include "app/access_token_keeper.h"

#include <utility>

#include "client/access_token.h"
#include "client/error_reply.h"
#include "client/text_recognition.h"

namespace sorvanel {

AccessTokenKeeper::AccessTokenKeeper(Text apiKey, Text secretKey)
    : apiKey_(std::move(apiKey)), secretKey_(std::move(secretKey)) {}

void AccessTokenKeeper::Fetch() { Store(FetchAccessToken(apiKey_, secretKey_)); }

Text AccessTokenKeeper::Current() const {
  std::lock_guard lock(mutex_);
  return token_;
}

void AccessTokenKeeper::Store(const Text& token) {
  std::lock_guard lock(mutex_);
  if (!released_) token_ = token;
}

void AccessTokenKeeper::Release() {
  std::lock_guard lock(mutex_);
  token_ = Text();
  released_ = true;
}

Text AccessTokenKeeper::Recognize(const Text& path) {
  if (Current().empty()) Fetch();
  Text reply = RecognizeText(kAccurateRecognition, Current(), path);
  if (!IsErrorReply(reply)) return reply;
  Fetch();
  return RecognizeText(kAccurateRecognition, Current(), path);
}

}  // namespace sorvanel
