/*
 * Implements a byte table look-up two ways, a portable loop and an AVX-512 VBMI path picked once
 * at run time, and wraps it as a custom runtime operation. RegisterOwnOperations builds the
 * operation description and one process-wide domain holding it, then adds that domain to each
 * session's options. The kernels the runtime creates through the description carry the API pointer
 * into Compute. Compute checks the table's size, gets an output of the input's shape and runs the
 * chosen look-up over every byte.
 */
#include "engine/internal/lookup_op.h"

#include <onnxruntime_c_api.h>

#include <cstring>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace sorvanel::engine {
namespace {

// Reference path and the tail of the vector path; each byte is read before its output slot is
// written, so in and out may be the same buffer.
void LookUpPortable(const std::uint8_t* in, std::uint8_t* out, size_t count,
                    const std::uint8_t* table) {
  for (size_t i = 0; i < count; ++i) out[i] = table[in[i]];
}

#if defined(__x86_64__)
// Two byte permutes over two registers each pick from the table's lower and upper 128
// entries by the index's low seven bits; its top bit chooses between them.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void LookUpVbmi(const std::uint8_t* in,
                                                                       std::uint8_t* out,
                                                                       size_t count,
                                                                       const std::uint8_t* table) {
  // The 256-byte table in four 64-byte registers: t0 and t1 cover entries 0 to 127, t2 and t3
  // entries 128 to 255.
  const __m512i t0 = _mm512_loadu_si512(table);
  const __m512i t1 = _mm512_loadu_si512(table + 64);
  const __m512i t2 = _mm512_loadu_si512(table + 128);
  const __m512i t3 = _mm512_loadu_si512(table + 192);
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i index = _mm512_loadu_si512(in + i);
    const __m512i low = _mm512_permutex2var_epi8(t0, index, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, index, t3);
    // An index of 200 (top bit set) takes high, whose permute used its low seven bits, 72, giving
    // table[128 + 72].
    _mm512_storeu_si512(out + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high));
  }
  // Fewer than 64 bytes remain here; they go through the loop.
  LookUpPortable(in + i, out + i, count - i, table);
}
#endif

using LookUpFunction = void (*)(const std::uint8_t*, std::uint8_t*, size_t, const std::uint8_t*);

LookUpFunction ChosenLookUp() {
#if defined(__x86_64__)
  // Decided on the first call and kept: a function-local static is initialised once even under
  // concurrent calls.
  static const LookUpFunction chosen =
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw") ? LookUpVbmi
                                                                                 : LookUpPortable;
  return chosen;
#else
  return LookUpPortable;
#endif
}

// The shape and element count of a tensor value; the runtime's status on failure.
OrtStatusPtr ShapeOf(const OrtApi& api, const OrtValue* value, std::vector<std::int64_t>* shape,
                     size_t* count) {
  OrtTensorTypeAndShapeInfo* info = nullptr;
  if (OrtStatusPtr status = api.GetTensorTypeAndShape(value, &info)) return status;
  size_t rank = 0;
  // Once info exists, every path reaches its release below; a failing step skips the later ones
  // and its status is returned.
  OrtStatusPtr status = api.GetDimensionsCount(info, &rank);
  shape->resize(rank);
  if (status == nullptr) status = api.GetDimensions(info, shape->data(), rank);
  if (status == nullptr) status = api.GetTensorShapeElementCount(info, count);
  api.ReleaseTensorTypeAndShapeInfo(info);
  return status;
}

// Made by CreateKernelV2 and freed by KernelDestroy; carries the API table into Compute.
struct Kernel {
  const OrtApi* api;
};

OrtStatusPtr Compute(void* opKernel, OrtKernelContext* context) {
  const OrtApi& api = *static_cast<Kernel*>(opKernel)->api;
  const OrtValue* input = nullptr;
  const OrtValue* table = nullptr;
  if (OrtStatusPtr status = api.KernelContext_GetInput(context, 0, &input)) return status;
  if (OrtStatusPtr status = api.KernelContext_GetInput(context, 1, &table)) return status;
  std::vector<std::int64_t> shape, tableShape;
  size_t count = 0, tableCount = 0;
  if (OrtStatusPtr status = ShapeOf(api, input, &shape, &count)) return status;
  if (OrtStatusPtr status = ShapeOf(api, table, &tableShape, &tableCount)) return status;
  // Only the element count is checked, so any shape of 256 bytes serves as a table.
  if (tableCount != LookupTable().size())
    return api.CreateStatus(ORT_INVALID_ARGUMENT, "Lookup: the table does not hold 256 bytes");
  OrtValue* output = nullptr;
  if (OrtStatusPtr status =
          api.KernelContext_GetOutput(context, 0, shape.data(), shape.size(), &output)) {
    return status;
  }
  // The runtime hands inputs out as writable; they are only read.
  void* in = nullptr;
  void* entries = nullptr;
  void* out = nullptr;
  if (OrtStatusPtr status = api.GetTensorMutableData(const_cast<OrtValue*>(input), &in))
    return status;
  if (OrtStatusPtr status = api.GetTensorMutableData(const_cast<OrtValue*>(table), &entries))
    return status;
  if (OrtStatusPtr status = api.GetTensorMutableData(output, &out)) return status;
  // With no elements the data pointers are not passed to the look-up.
  if (count > 0) {
    ChosenLookUp()(static_cast<const std::uint8_t*>(in), static_cast<std::uint8_t*>(out), count,
                   static_cast<const std::uint8_t*>(entries));
  }
  return nullptr;
}

OrtCustomOp MakeLookupOp() {
  OrtCustomOp op;
  // Zeroing leaves every member not assigned below null or zero.
  std::memset(&op, 0, sizeof op);
  op.version = ORT_API_VERSION;
  // Captureless lambdas convert to the plain function pointers the C struct holds.
  op.GetName = [](const OrtCustomOp*) { return "Lookup"; };
  op.GetExecutionProviderType = [](const OrtCustomOp*) { return "CPUExecutionProvider"; };
  op.GetInputType = [](const OrtCustomOp*, size_t) { return ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8; };
  op.GetInputTypeCount = [](const OrtCustomOp*) -> size_t { return 2; };
  op.GetOutputType = [](const OrtCustomOp*, size_t) { return ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8; };
  op.GetOutputTypeCount = [](const OrtCustomOp*) -> size_t { return 1; };
  op.GetInputCharacteristic = [](const OrtCustomOp*, size_t) { return INPUT_OUTPUT_REQUIRED; };
  op.GetOutputCharacteristic = [](const OrtCustomOp*, size_t) { return INPUT_OUTPUT_REQUIRED; };
  op.GetInputMemoryType = [](const OrtCustomOp*, size_t) { return OrtMemTypeDefault; };
  op.GetVariadicInputMinArity = [](const OrtCustomOp*) { return 1; };
  op.GetVariadicInputHomogeneity = [](const OrtCustomOp*) { return 1; };
  op.GetVariadicOutputMinArity = [](const OrtCustomOp*) { return 1; };
  op.GetVariadicOutputHomogeneity = [](const OrtCustomOp*) { return 1; };
  op.CreateKernelV2 = [](const OrtCustomOp*, const OrtApi* api, const OrtKernelInfo*,
                         void** kernel) -> OrtStatusPtr {
    *kernel = new Kernel{api};
    return nullptr;
  };
  op.KernelComputeV2 = Compute;
  op.KernelDestroy = [](void* kernel) { delete static_cast<Kernel*>(kernel); };
  // Start and end version 1: the operation serves only version 1 of the domain.
  op.GetStartVersion = [](const OrtCustomOp*) { return 1; };
  op.GetEndVersion = [](const OrtCustomOp*) { return 1; };
  return op;
}

std::string TakeMessage(const OrtApi& api, OrtStatus* status) {
  if (status == nullptr) return {};
  std::string message = api.GetErrorMessage(status);
  api.ReleaseStatus(status);
  // A failure always yields a non-empty message, so callers can treat empty as success.
  return message.empty() ? std::string("unknown runtime error") : message;
}

}  // namespace

void LookUp(std::span<const std::uint8_t> in, std::uint8_t* out, const LookupTable& table) {
  ChosenLookUp()(in.data(), out, in.size(), table.data());
}

std::string RegisterOwnOperations(const OrtApi& api, OrtSessionOptions* options) {
  // The runtime keeps pointers to the operation and its domain for as long as any
  // session made with them lives: both live as long as the process.
  static const OrtCustomOp lookup = MakeLookupOp();
  // Serialises the one-time creation so concurrent first calls make a single domain.
  static std::mutex mutex;
  static OrtCustomOpDomain* domain = nullptr;
  {
    std::lock_guard lock(mutex);
    if (domain == nullptr) {
      OrtCustomOpDomain* created = nullptr;
      std::string message = TakeMessage(api, api.CreateCustomOpDomain(kOwnDomain, &created));
      if (message.empty()) message = TakeMessage(api, api.CustomOpDomain_Add(created, &lookup));
      // On failure the half-built domain is released and domain stays null, so a later call tries
      // again.
      if (!message.empty()) {
        if (created != nullptr) api.ReleaseCustomOpDomain(created);
        return message;
      }
      domain = created;
    }
  }
  return TakeMessage(api, api.AddCustomOpDomain(options, domain));
}

}  // namespace sorvanel::engine
