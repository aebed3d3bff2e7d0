// The window's access token: fetched at start, fetched again whenever it is missing at
// a recognition, and replaced when the service refuses a recognition with it.
//
// A recognition through the keeper runs with the token it holds; when that is empty
// (the start-up fetch failed, for example because the network was down) the token is
// fetched first. When the service answers with an error reply (client/error_reply.h:
// an expired or refused token, for example), a new token is fetched and the same
// recognition is made once more with it; the second reply is the result.
//
// The keeper also remembers how its latest fetch ended, so that a recognition that had
// to go without a token can be told apart: keys refused, or no service to ask. A fetch
// that finds no service to ask calls the unreachable hook, when one is set (the window
// starts the local service there), and is made once more when the hook says the
// service answers now.
//
// Thread safety: every method is safe on any thread; the token is guarded by a mutex,
// which is never held during a request. The window calls it from its worker thread and
// releases it from the GUI thread at the end.
// Neutral result: the empty text (no token, a failed recognition).
#ifndef SORVANEL_APP_ACCESS_TOKEN_KEEPER_H_
#define SORVANEL_APP_ACCESS_TOKEN_KEEPER_H_

#include <functional>
#include <mutex>

#include "encoding/text.h"
#include "web/web_failure.h"

namespace sorvanel {

// How the latest token fetch ended.
enum class TokenFetch {
  kNotYet,       // no fetch has ended yet
  kFetched,      // a token came
  kRefused,      // the service answered without a token: the keys are refused
  kUnreachable,  // the exchange failed
  kNoToken,      // a reply of another status came, not the service's (a gateway's 502)
};

// The reply to a recognition, with what is needed to read it.
struct ServiceAnswer {
  Text reply;                              // as RecognizeText returned it (936)
  WebFailure failure = WebFailure::kNone;  // the failure of the reply's exchange
  bool keysRefused = false;                // it went without a token, the keys being refused
};

class AccessTokenKeeper {
 public:
  AccessTokenKeeper(Text apiKey, Text secretKey);
  AccessTokenKeeper(const AccessTokenKeeper&) = delete;
  AccessTokenKeeper& operator=(const AccessTokenKeeper&) = delete;

  // Called on the fetching thread when a fetch found no service to ask; returns whether
  // one answers now (and the fetch is worth making again).
  using UnreachableHook = std::function<bool()>;
  void SetUnreachableHook(UnreachableHook hook);

  // Fetches a token and keeps it in place of the one held (an empty one when the fetch
  // fails). Blocks for one exchange, or two and the hook's wait.
  void Fetch();

  // The token held (a copy).
  Text Current() const;

  // How the latest fetch ended.
  TokenFetch LastFetch() const;

  // The service's reply to a high-accuracy recognition of the picture at `path` (936,
  // or a descriptor's path), made with a token as described at the top. Blocks for one
  // to four exchanges.
  ServiceAnswer Recognize(const Text& path);

  // Frees the token; from then on nothing is kept, also by a request still under way.
  void Release();

 private:
  // One fetch's token (empty when it failed) and how it ended.
  TokenFetch FetchOnce(Text* token) const;
  // Stores a fetched token and how the fetch ended, unless the keeper was released
  // meanwhile.
  void Store(const Text& token, TokenFetch fetch);

  const Text apiKey_;
  const Text secretKey_;
  mutable std::mutex mutex_;
  Text token_;
  TokenFetch lastFetch_ = TokenFetch::kNotYet;
  bool released_ = false;
  UnreachableHook unreachableHook_;
};

}  // namespace sorvanel

#endif  // SORVANEL_APP_ACCESS_TOKEN_KEEPER_H_
