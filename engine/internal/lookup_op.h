// INTERNAL to engine/: the runtime operation of our own that the 8-bit recogniser uses
// (scripts/quantize_model.py writes it): sorvanel.Lookup, version 1, takes an 8-bit
// unsigned tensor X and a table of 256 bytes and gives Y of X's shape with
// Y[i] = table[X[i]]. Between two integer convolutions it stands for every elementwise
// function of one value (a hard swish, a scalar multiply and add) together with the
// requantisation from one convolution's output to the next one's input, in one pass
// over bytes.
//
// Thread safety: RegisterOwnOperations may be called from any thread, concurrently;
// LookUp is a pure function.
#ifndef SORVANEL_ENGINE_INTERNAL_LOOKUP_OP_H_
#define SORVANEL_ENGINE_INTERNAL_LOOKUP_OP_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>

struct OrtApi;
struct OrtSessionOptions;

namespace sorvanel::engine {

// The operations' domain in a model file.
inline constexpr char kOwnDomain[] = "sorvanel";

using LookupTable = std::array<std::uint8_t, 256>;

// out[i] = table[in[i]]. With AVX-512 VBMI, 64 bytes at a time.
// REQUIRES: out holds in.size() bytes; it may be in.data() itself.
void LookUp(std::span<const std::uint8_t> in, std::uint8_t* out, const LookupTable& table);

// Makes the operations known to sessions created with `options` (the domain is made
// once per process and lives as long as it). Neutral result: the runtime's message,
// empty on success.
[[nodiscard]] std::string RegisterOwnOperations(const OrtApi& api, OrtSessionOptions* options);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_LOOKUP_OP_H_
