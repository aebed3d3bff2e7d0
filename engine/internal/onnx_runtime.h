// INTERNAL to engine/: the one layer over ONNX Runtime's C API.
//
// An OnnxModel is one inference session over a model file: float tensors in, float
// tensors out, each with its shape. Every model shares one runtime environment that
// lives as long as the last model. Sessions run on their caller's thread alone (one
// intra-op thread, no spinning) with a memory arena that shrinks after each call, so that many
// callers share one session and memory does not grow with the callers.
//
// Neutral results: nullptr / std::nullopt with the runtime's message in *error.
// Every session knows the engine's own operations (lookup_op.h). No other file but
// lookup_op.cpp, which implements them, includes onnxruntime_c_api.h.
#ifndef SORVANEL_ENGINE_INTERNAL_ONNX_RUNTIME_H_
#define SORVANEL_ENGINE_INTERNAL_ONNX_RUNTIME_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sorvanel::engine {

// A dense float tensor that the runtime produced, row-major. `values` points into the
// runtime's buffer, which `owner` keeps alive: the recogniser's outputs run to tens of
// megabytes and are read once, so they are not copied.
struct FloatTensor {
  std::vector<std::int64_t> shape;
  std::span<const float> values;
  std::shared_ptr<const void> owner;
};

// How a session runs. The defaults are the service's: each call on its caller's thread
// alone, no spinning, the memory arena on and shrunk after each call, no memory
// pattern, every graph optimisation. Other values exist for the measuring tools.
// Measured with bench/model_timing, one thread, processor time: every optimisation
// saves 15-20 % against none or the basic ones (the recogniser at 48 x 320: 21 against
// 27 ms); the arena, its shrinking and the memory pattern move the time by under 10 %
// either way, and the pattern costs 60 MB more peak memory when widths change.
struct RuntimeSettings {
  int intraOpThreads = 1;      // 0: the runtime's choice (one per core)
  bool spinning = false;       // idle pool threads spin instead of sleeping
  bool memoryArena = true;     // the CPU arena keeps freed buffers for the next call
  bool shrinkArena = true;     // ...and gives them back at the end of each call
  bool memoryPattern = false;  // plans buffers for the last input shape
  int optimisationLevel = 99;  // 0 none, 1 basic, 2 extended, 99 all
  // When set, the runtime writes the time of every node of every call to a JSON file
  // whose name begins with this, when the session ends.
  std::string profilePrefix;
  // When set, the runtime writes the model as it runs it, after its optimisations (fused
  // and re-laid operations), to this file.
  std::string optimisedModelPath;
};

// A model's input or output as the model file declares it; an open dimension is -1.
struct TensorSpec {
  std::string name;
  std::vector<std::int64_t> shape;
};

class OnnxModel {
 public:
  // Opens a session over the model file at `path` with the service's settings, or with
  // `settings`. Neutral result: nullptr with a message naming `path` in *error.
  [[nodiscard]] static std::unique_ptr<OnnxModel> Load(const std::string& path, std::string* error);
  [[nodiscard]] static std::unique_ptr<OnnxModel> Load(const std::string& path,
                                                       const RuntimeSettings& settings,
                                                       std::string* error);
  ~OnnxModel();
  OnnxModel(const OnnxModel&) = delete;
  OnnxModel& operator=(const OnnxModel&) = delete;

  const std::vector<TensorSpec>& Inputs() const { return inputs_; }
  const std::vector<TensorSpec>& Outputs() const { return outputs_; }

  // Runs the model on one float input (the model's first input) of the given shape,
  // whose data the call only reads, and returns every output. REQUIRES: data holds
  // the product of shape's dimensions. Safe on any thread, concurrently.
  // Neutral result: std::nullopt with the runtime's message in *error (error may be
  // null).
  [[nodiscard]] std::optional<std::vector<FloatTensor>> Run(std::span<const float> data,
                                                            std::span<const std::int64_t> shape,
                                                            std::string* error) const;

 private:
  struct Session;
  explicit OnnxModel(std::unique_ptr<Session> session);
  std::unique_ptr<Session> session_;
  bool shrinkArena_ = true;
  std::vector<TensorSpec> inputs_;
  std::vector<TensorSpec> outputs_;
};

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_ONNX_RUNTIME_H_
