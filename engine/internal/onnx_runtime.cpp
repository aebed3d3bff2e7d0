#include "engine/internal/onnx_runtime.h"

#include <onnxruntime_c_api.h>

#include "engine/internal/lookup_op.h"

#include <mutex>
#include <utility>

namespace sorvanel::engine {
namespace {

const OrtApi& Api() {
  static const OrtApi* api = OrtGetApiBase()->GetApi(ORT_API_VERSION);
  return *api;
}

// The runtime's status as a message; releases the status. Empty for success.
std::string TakeMessage(OrtStatus* status) {
  if (status == nullptr) return {};
  std::string message = Api().GetErrorMessage(status);
  Api().ReleaseStatus(status);
  return message.empty() ? std::string("unknown runtime error") : message;
}

struct EnvDeleter {
  void operator()(OrtEnv* env) const { Api().ReleaseEnv(env); }
};
struct OptionsDeleter {
  void operator()(OrtSessionOptions* options) const { Api().ReleaseSessionOptions(options); }
};
struct SessionDeleter {
  void operator()(OrtSession* session) const { Api().ReleaseSession(session); }
};
struct ValueDeleter {
  void operator()(OrtValue* value) const { Api().ReleaseValue(value); }
};
struct TypeInfoDeleter {
  void operator()(OrtTypeInfo* info) const { Api().ReleaseTypeInfo(info); }
};
struct ShapeInfoDeleter {
  void operator()(OrtTensorTypeAndShapeInfo* info) const {
    Api().ReleaseTensorTypeAndShapeInfo(info);
  }
};
struct MemoryInfoDeleter {
  void operator()(OrtMemoryInfo* info) const { Api().ReleaseMemoryInfo(info); }
};
struct RunOptionsDeleter {
  void operator()(OrtRunOptions* options) const { Api().ReleaseRunOptions(options); }
};
using ValuePtr = std::unique_ptr<OrtValue, ValueDeleter>;

// At the end of each call the CPU arena gives back the memory that no call in progress
// holds, so that a large picture's buffers do not stay with the process.
constexpr std::pair<const char*, const char*> kShrinkArena{"memory.enable_memory_arena_shrinkage",
                                                           "cpu:0"};

// The environment is created once and never again: the runtime keeps process-wide
// state (its logging manager) that is not meant to be torn down and built anew. The
// static reference ends at exit; each session holds its own, so the environment
// outlives every session whatever the order of destruction.
std::shared_ptr<OrtEnv> SharedEnv(std::string* error) {
  static std::mutex mutex;
  static std::shared_ptr<OrtEnv> env;
  std::lock_guard lock(mutex);
  if (!env) {
    OrtEnv* raw = nullptr;
    // The runtime's log goes to standard error: warnings for every model load
    // (initialisers the optimiser removes), errors for every failed call. The errors
    // reach the caller through the statuses, so only a fatal one is printed.
    std::string message = TakeMessage(Api().CreateEnv(ORT_LOGGING_LEVEL_FATAL, "sorvanel", &raw));
    if (!message.empty()) {
      *error = message;
      return nullptr;
    }
    env.reset(raw, EnvDeleter());
  }
  return env;
}

// The declared shape of a type info (a tensor's), -1 for open dimensions.
std::vector<std::int64_t> ShapeOf(const OrtTypeInfo* typeInfo) {
  const OrtTensorTypeAndShapeInfo* tensorInfo = nullptr;
  if (Api().CastTypeInfoToTensorInfo(typeInfo, &tensorInfo) != nullptr || tensorInfo == nullptr) {
    return {};
  }
  size_t count = 0;
  if (!TakeMessage(Api().GetDimensionsCount(tensorInfo, &count)).empty()) return {};
  std::vector<std::int64_t> shape(count);
  if (!TakeMessage(Api().GetDimensions(tensorInfo, shape.data(), count)).empty()) return {};
  return shape;
}

// The session options that `settings` asks for; the runtime's message on failure.
std::string ApplySettings(OrtSessionOptions* options, const RuntimeSettings& settings) {
  const OrtApi& api = Api();
  // By default each call runs on its caller's thread: the service's workers are the
  // parallelism, and a runtime pool per session would multiply threads by workers.
  std::string message = TakeMessage(api.SetIntraOpNumThreads(options, settings.intraOpThreads));
  if (message.empty()) message = TakeMessage(api.SetInterOpNumThreads(options, 1));
  if (message.empty()) message = TakeMessage(api.SetSessionExecutionMode(options, ORT_SEQUENTIAL));
  // The memory arena stays on, and each call shrinks it when it ends (kShrinkArena):
  // without the arena every intermediate buffer of a call is mapped and unmapped anew,
  // which costs the recogniser nearly twice the time on a long line (measured: 320 ms
  // against 170 ms of processor time for a 1440-pixel line), while shrinking returns
  // the memory after each call just as well. The memory pattern plans for one input
  // shape and is wasted on pictures of every size.
  if (message.empty() && !settings.memoryArena)
    message = TakeMessage(api.DisableCpuMemArena(options));
  if (message.empty() && !settings.memoryPattern)
    message = TakeMessage(api.DisableMemPattern(options));
  if (message.empty()) {
    const GraphOptimizationLevel level = settings.optimisationLevel >= 99  ? ORT_ENABLE_ALL
                                         : settings.optimisationLevel >= 2 ? ORT_ENABLE_EXTENDED
                                         : settings.optimisationLevel >= 1 ? ORT_ENABLE_BASIC
                                                                           : ORT_DISABLE_ALL;
    message = TakeMessage(api.SetSessionGraphOptimizationLevel(options, level));
  }
  // A spinning worker burns a core while it waits; with one thread there is nothing to
  // wait for, and the service's other workers want the cores.
  const char* spin = settings.spinning ? "1" : "0";
  if (message.empty()) {
    message =
        TakeMessage(api.AddSessionConfigEntry(options, "session.intra_op.allow_spinning", spin));
  }
  if (message.empty()) {
    message =
        TakeMessage(api.AddSessionConfigEntry(options, "session.inter_op.allow_spinning", spin));
  }
  if (message.empty()) message = RegisterOwnOperations(api, options);
  if (message.empty() && !settings.profilePrefix.empty())
    message = TakeMessage(api.EnableProfiling(options, settings.profilePrefix.c_str()));
  if (message.empty() && !settings.optimisedModelPath.empty()) {
    message =
        TakeMessage(api.SetOptimizedModelFilePath(options, settings.optimisedModelPath.c_str()));
  }
  return message;
}

// Names and declared shapes of the session's inputs (isOutput false) or outputs,
// appended to *specs. The runtime's message when one cannot be read; empty otherwise.
std::string DescribeTensors(OrtSession* session, OrtAllocator* allocator, bool isOutput,
                            std::vector<TensorSpec>* specs) {
  const OrtApi& api = Api();
  size_t count = 0;
  std::string m = TakeMessage(isOutput ? api.SessionGetOutputCount(session, &count)
                                       : api.SessionGetInputCount(session, &count));
  for (size_t i = 0; m.empty() && i < count; ++i) {
    char* name = nullptr;
    m = TakeMessage(isOutput ? api.SessionGetOutputName(session, i, allocator, &name)
                             : api.SessionGetInputName(session, i, allocator, &name));
    if (!m.empty()) break;
    TensorSpec spec;
    spec.name = name;
    TakeMessage(api.AllocatorFree(allocator, name));
    OrtTypeInfo* rawInfo = nullptr;
    m = TakeMessage(isOutput ? api.SessionGetOutputTypeInfo(session, i, &rawInfo)
                             : api.SessionGetInputTypeInfo(session, i, &rawInfo));
    if (!m.empty()) break;
    std::unique_ptr<OrtTypeInfo, TypeInfoDeleter> info(rawInfo);
    spec.shape = ShapeOf(info.get());
    specs->push_back(std::move(spec));
  }
  return m;
}

// The output `value` as a FloatTensor that keeps it alive. The runtime's message when
// it is no float tensor or cannot be read; empty otherwise.
std::string TakeFloatTensor(ValuePtr value, FloatTensor* tensor) {
  const OrtApi& api = Api();
  OrtTensorTypeAndShapeInfo* rawInfo = nullptr;
  std::string message = TakeMessage(api.GetTensorTypeAndShape(value.get(), &rawInfo));
  if (!message.empty()) return message;
  std::unique_ptr<OrtTensorTypeAndShapeInfo, ShapeInfoDeleter> info(rawInfo);
  ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  size_t count = 0, rank = 0;
  message = TakeMessage(api.GetTensorElementType(info.get(), &type));
  if (message.empty() && type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
    message = "an output is not float";
  if (message.empty()) message = TakeMessage(api.GetTensorShapeElementCount(info.get(), &count));
  if (message.empty()) message = TakeMessage(api.GetDimensionsCount(info.get(), &rank));
  tensor->shape.resize(rank);
  if (message.empty())
    message = TakeMessage(api.GetDimensions(info.get(), tensor->shape.data(), rank));
  void* raw = nullptr;
  if (message.empty()) message = TakeMessage(api.GetTensorMutableData(value.get(), &raw));
  if (!message.empty()) return message;
  tensor->values = std::span<const float>(static_cast<const float*>(raw), count);
  tensor->owner = std::shared_ptr<const void>(value.release(), [](const void* v) {
    Api().ReleaseValue(static_cast<OrtValue*>(const_cast<void*>(v)));
  });
  return {};
}

}  // namespace

struct OnnxModel::Session {
  std::shared_ptr<OrtEnv> env;
  std::unique_ptr<OrtSession, SessionDeleter> session;
  std::unique_ptr<OrtMemoryInfo, MemoryInfoDeleter> cpuMemory;
  std::vector<const char*> inputNames;   // point into inputs_
  std::vector<const char*> outputNames;  // point into outputs_
};

OnnxModel::OnnxModel(std::unique_ptr<Session> session) : session_(std::move(session)) {}
OnnxModel::~OnnxModel() = default;

std::unique_ptr<OnnxModel> OnnxModel::Load(const std::string& path, std::string* error) {
  return Load(path, RuntimeSettings(), error);
}

std::unique_ptr<OnnxModel> OnnxModel::Load(const std::string& path, const RuntimeSettings& settings,
                                           std::string* error) {
  std::string scratch;
  if (error == nullptr) error = &scratch;
  auto fail = [&](const std::string& message) {
    *error = path + ": " + message;
    return nullptr;
  };
  auto session = std::make_unique<Session>();
  session->env = SharedEnv(error);
  if (!session->env) return fail(*error);

  OrtSessionOptions* rawOptions = nullptr;
  std::string message = TakeMessage(Api().CreateSessionOptions(&rawOptions));
  if (!message.empty()) return fail(message);
  std::unique_ptr<OrtSessionOptions, OptionsDeleter> options(rawOptions);
  const OrtApi& api = Api();
  message = ApplySettings(options.get(), settings);
  if (!message.empty()) return fail(message);

  OrtSession* rawSession = nullptr;
  message =
      TakeMessage(api.CreateSession(session->env.get(), path.c_str(), options.get(), &rawSession));
  if (!message.empty()) return fail(message);
  session->session.reset(rawSession);

  OrtMemoryInfo* rawMemory = nullptr;
  message = TakeMessage(api.CreateCpuMemoryInfo(OrtDeviceAllocator, OrtMemTypeDefault, &rawMemory));
  if (!message.empty()) return fail(message);
  session->cpuMemory.reset(rawMemory);

  OrtAllocator* allocator = nullptr;
  message = TakeMessage(api.GetAllocatorWithDefaultOptions(&allocator));
  if (!message.empty()) return fail(message);

  std::vector<TensorSpec> inputs, outputs;
  message = DescribeTensors(session->session.get(), allocator, false, &inputs);
  if (message.empty()) message = DescribeTensors(session->session.get(), allocator, true, &outputs);
  if (!message.empty()) return fail(message);
  if (inputs.empty() || outputs.empty()) return fail("the model has no input or no output");

  std::unique_ptr<OnnxModel> model(new OnnxModel(std::move(session)));
  model->inputs_ = std::move(inputs);
  model->outputs_ = std::move(outputs);
  model->shrinkArena_ = settings.memoryArena && settings.shrinkArena;
  for (const TensorSpec& spec : model->inputs_)
    model->session_->inputNames.push_back(spec.name.c_str());
  for (const TensorSpec& spec : model->outputs_)
    model->session_->outputNames.push_back(spec.name.c_str());
  return model;
}

std::optional<std::vector<FloatTensor>> OnnxModel::Run(std::span<const float> data,
                                                       std::span<const std::int64_t> shape,
                                                       std::string* error) const {
  std::string scratch;
  if (error == nullptr) error = &scratch;
  const OrtApi& api = Api();
  OrtValue* rawInput = nullptr;
  // The runtime takes the buffer as writable but only reads an input.
  std::string message = TakeMessage(api.CreateTensorWithDataAsOrtValue(
      session_->cpuMemory.get(), const_cast<float*>(data.data()), data.size_bytes(), shape.data(),
      shape.size(), ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &rawInput));
  if (!message.empty()) {
    *error = message;
    return std::nullopt;
  }
  ValuePtr input(rawInput);

  OrtRunOptions* rawRunOptions = nullptr;
  message = TakeMessage(api.CreateRunOptions(&rawRunOptions));
  std::unique_ptr<OrtRunOptions, RunOptionsDeleter> runOptions(rawRunOptions);
  if (message.empty() && shrinkArena_) {
    message = TakeMessage(
        api.AddRunConfigEntry(runOptions.get(), kShrinkArena.first, kShrinkArena.second));
  }
  if (!message.empty()) {
    *error = message;
    return std::nullopt;
  }

  const size_t outputCount = session_->outputNames.size();
  std::vector<OrtValue*> rawOutputs(outputCount, nullptr);
  const OrtValue* inputs[] = {input.get()};
  message =
      TakeMessage(api.Run(session_->session.get(), runOptions.get(), session_->inputNames.data(),
                          inputs, 1, session_->outputNames.data(), outputCount, rawOutputs.data()));
  std::vector<ValuePtr> outputs;
  for (OrtValue* value : rawOutputs) outputs.emplace_back(value);
  if (!message.empty()) {
    *error = message;
    return std::nullopt;
  }

  std::vector<FloatTensor> results;
  for (ValuePtr& value : outputs) {
    FloatTensor tensor;
    message = TakeFloatTensor(std::move(value), &tensor);
    if (!message.empty()) break;
    results.push_back(std::move(tensor));
  }
  if (!message.empty()) {
    *error = message;
    return std::nullopt;
  }
  return results;
}

}  // namespace sorvanel::engine
