#include "app/access_token_keeper.h"

#include <utility>

#include "client/access_token.h"
#include "client/error_reply.h"
#include "client/text_recognition.h"

namespace sorvanel {

AccessTokenKeeper::AccessTokenKeeper(Text apiKey, Text secretKey)
    : apiKey_(std::move(apiKey)), secretKey_(std::move(secretKey)) {}

void AccessTokenKeeper::Fetch() {
  const Text token = FetchAccessToken(apiKey_, secretKey_);
  // The failure is that of the fetch's own exchange, made on this thread.
  TokenFetch fetch = TokenFetch::kFetched;
  if (token.empty())
    fetch = LastWebFailure() != WebFailure::kNone ? TokenFetch::kUnreachable : TokenFetch::kRefused;
  Store(token, fetch);
}

Text AccessTokenKeeper::Current() const {
  std::lock_guard lock(mutex_);
  return token_;
}

TokenFetch AccessTokenKeeper::LastFetch() const {
  std::lock_guard lock(mutex_);
  return lastFetch_;
}

void AccessTokenKeeper::Store(const Text& token, TokenFetch fetch) {
  std::lock_guard lock(mutex_);
  if (released_) return;
  token_ = token;
  lastFetch_ = fetch;
}

void AccessTokenKeeper::Release() {
  std::lock_guard lock(mutex_);
  token_ = Text();
  released_ = true;
}

ServiceAnswer AccessTokenKeeper::Recognize(const Text& path) {
  if (Current().empty()) Fetch();
  ServiceAnswer answer;
  answer.reply = RecognizeText(kAccurateRecognition, Current(), path);
  if (IsErrorReply(answer.reply)) {
    Fetch();
    answer.reply = RecognizeText(kAccurateRecognition, Current(), path);
  }
  // Read on this thread right after the recognition's own exchange.
  answer.failure = LastWebFailure();
  answer.keysRefused = Current().empty() && LastFetch() == TokenFetch::kRefused;
  return answer;
}

}  // namespace sorvanel
