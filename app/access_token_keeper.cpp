#include "app/access_token_keeper.h"

#include <utility>

#include "client/access_token.h"
#include "client/error_reply.h"
#include "client/text_recognition.h"

namespace sorvanel {

AccessTokenKeeper::AccessTokenKeeper(Text apiKey, Text secretKey)
    : apiKey_(std::move(apiKey)), secretKey_(std::move(secretKey)) {}

void AccessTokenKeeper::SetUnreachableHook(UnreachableHook hook) {
  std::lock_guard lock(mutex_);
  unreachableHook_ = std::move(hook);
}

TokenFetch AccessTokenKeeper::FetchOnce(Text* token) const {
  *token = FetchAccessToken(apiKey_, secretKey_);
  if (!token->empty()) return TokenFetch::kFetched;
  // The failure and status are those of the fetch's own exchange, made on this thread.
  if (LastWebFailure() != WebFailure::kNone) return TokenFetch::kUnreachable;
  return KeysRefusedByStatus(LastHttpStatus()) ? TokenFetch::kRefused : TokenFetch::kNoToken;
}

void AccessTokenKeeper::Fetch() {
  Text token;
  TokenFetch fetch = FetchOnce(&token);
  if (fetch == TokenFetch::kUnreachable) {
    UnreachableHook hook;
    {
      std::lock_guard lock(mutex_);
      hook = unreachableHook_;
    }
    // The hook waits, without the mutex, for as long as a service takes to start.
    if (hook && hook()) fetch = FetchOnce(&token);
  }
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
