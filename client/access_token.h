// The access token that every recognition request carries (command 云_Access_Token).
#ifndef SORVANEL_CLIENT_ACCESS_TOKEN_H_
#define SORVANEL_CLIENT_ACCESS_TOKEN_H_

#include "encoding/text.h"

namespace sorvanel {

// Obtains a token from the service's OAuth endpoint with the client-credentials grant:
// posts "grant_type=client_credentials&client_id=" + apiKey + "&client_secret=" +
// secretKey (the keys inserted unchanged) to "https://" + service host +
// "/oauth/2.0/token?" and returns the text of the reply's "access_token" member, JSON
// escapes resolved. Nothing is cached: each call makes one request.
// Neutral result: the empty text when the exchange fails, the reply is not JSON or has
// no "access_token" (keys refused).
// Blocks for the exchange (bounded by the service configuration's time limits). Safe
// on any thread.
Text FetchAccessToken(const Text& apiKey, const Text& secretKey);

// Whether a token request that brought no token and got a whole reply of `httpStatus`
// (LastHttpStatus) was the service refusing the keys: its refusals are OAuth's error
// replies, 400 or 401, and a reply of 200 without a token counts as one. Any other
// status says nothing of the keys: a balancer's error page (502 when it has no instance
// to use), or an address that is no such service (404).
bool KeysRefusedByStatus(int httpStatus);

}  // namespace sorvanel

#endif  // SORVANEL_CLIENT_ACCESS_TOKEN_H_
