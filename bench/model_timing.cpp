// Times one model of the engine on ONNX Runtime with chosen session settings: the
// processor and wall time of a call on an input of a given shape, after warm-up calls,
// and the process's peak memory. The runtime layer's settings are the service's unless
// named:
//
//   model_timing MODEL N,C,H,W [--runs N] [--threads N] [--spin 0|1] [--arena 0|1]
//                [--shrink 0|1] [--pattern 0|1] [--opt 0|1|2|99] [--macs M]
//                [--profile PREFIX] [--alternate N,C,H,W] [--compare MODEL2]
//                [--optimised OUT.onnx]
//
// --macs gives the model's multiply-adds for that shape (scripts/model_macs.py counts
// them), to print the achieved rate. --compare runs a second model on the same input
// and prints how far its first output lies from the first model's (a rewritten or
// quantised model against its float original). --optimised writes the model as the
// runtime runs it (its fusions and layout changes), to see where its time goes.
// --alternate runs every other call on a second shape, as the engine's calls of
// changing widths do. The input is a fixed pseudo-random pattern in [-1, 1]: the
// models do the same arithmetic for any values.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/internal/onnx_runtime.h"

namespace {

using sorvanel::engine::OnnxModel;
using sorvanel::engine::RuntimeSettings;

std::vector<std::int64_t> ParseShape(const char* text) {
  std::vector<std::int64_t> shape;
  for (const char* p = text; *p != '\0';) {
    char* end = nullptr;
    shape.push_back(std::strtoll(p, &end, 10));
    p = *end == ',' ? end + 1 : end;
    if (end == p && *end != '\0') break;
  }
  return shape;
}

std::vector<float> Pattern(const std::vector<std::int64_t>& shape) {
  std::int64_t count = 1;
  for (std::int64_t d : shape) count *= d;
  std::vector<float> data(static_cast<size_t>(count));
  std::uint32_t state = 12345;
  for (float& v : data) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.f;
  }
  return data;
}

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// The largest difference between the two models' first outputs, and the largest value.
int Compare(const OnnxModel& model, const std::string& otherPath, const std::vector<float>& input,
            const std::vector<std::int64_t>& shape) {
  std::string error;
  std::unique_ptr<OnnxModel> other = OnnxModel::Load(otherPath, &error);
  auto a = other ? model.Run(input, shape, &error) : std::nullopt;
  auto b = a ? other->Run(input, shape, &error) : std::nullopt;
  if (!b || a->front().values.size() != b->front().values.size()) {
    std::fprintf(stderr, "%s\n", error.empty() ? "the outputs differ in size" : error.c_str());
    return 1;
  }
  double largest = 0, difference = 0;
  for (size_t i = 0; i < a->front().values.size(); ++i) {
    largest = std::max(largest, std::abs(static_cast<double>(a->front().values[i])));
    difference = std::max(
        difference, std::abs(static_cast<double>(a->front().values[i]) - b->front().values[i]));
  }
  std::printf("max_abs_difference %.6g max_abs_value %.6g\n", difference, largest);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MODEL N,C,H,W [options] (see the source's head)\n", argv[0]);
    return 2;
  }
  RuntimeSettings settings;
  int runs = 10;
  double macs = 0;
  std::vector<std::int64_t> alternate;
  std::string compare;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--runs")
      runs = std::atoi(value);
    else if (name == "--threads")
      settings.intraOpThreads = std::atoi(value);
    else if (name == "--spin")
      settings.spinning = std::atoi(value) != 0;
    else if (name == "--arena")
      settings.memoryArena = std::atoi(value) != 0;
    else if (name == "--shrink")
      settings.shrinkArena = std::atoi(value) != 0;
    else if (name == "--pattern")
      settings.memoryPattern = std::atoi(value) != 0;
    else if (name == "--opt")
      settings.optimisationLevel = std::atoi(value);
    else if (name == "--macs")
      macs = std::atof(value);
    else if (name == "--profile")
      settings.profilePrefix = value;
    else if (name == "--optimised")
      settings.optimisedModelPath = value;
    else if (name == "--alternate")
      alternate = ParseShape(value);
    else if (name == "--compare")
      compare = value;
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::string error;
  const double loadStart = Seconds(CLOCK_MONOTONIC);
  std::unique_ptr<OnnxModel> model = OnnxModel::Load(argv[1], settings, &error);
  if (!model) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const double loadSeconds = Seconds(CLOCK_MONOTONIC) - loadStart;
  const std::vector<std::int64_t> shape = ParseShape(argv[2]);
  const std::vector<float> input = Pattern(shape);
  const std::vector<float> other = alternate.empty() ? std::vector<float>() : Pattern(alternate);
  auto run = [&](bool second) {
    const bool alt = second && !alternate.empty();
    if (!model->Run(alt ? other : input, alt ? alternate : shape, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
  };
  if (!compare.empty()) return Compare(*model, compare, input, shape);
  run(false);  // warm-up: the first call plans and allocates
  if (!alternate.empty()) run(true);
  std::vector<double> cpu, wall;
  for (int i = 0; i < runs; ++i) {
    const double c0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), w0 = Seconds(CLOCK_MONOTONIC);
    run(false);
    cpu.push_back(Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0);
    wall.push_back(Seconds(CLOCK_MONOTONIC) - w0);
    if (!alternate.empty()) run(true);
  }
  std::sort(cpu.begin(), cpu.end());
  std::sort(wall.begin(), wall.end());
  const double cpuMs = cpu[cpu.size() / 2] * 1e3, wallMs = wall[wall.size() / 2] * 1e3;
  std::printf("cpu_ms %.2f wall_ms %.2f min_cpu_ms %.2f load_ms %.0f peak_MiB %.0f", cpuMs, wallMs,
              cpu.front() * 1e3, loadSeconds * 1e3, PeakResidentKiB() / 1024.0);
  if (macs > 0) std::printf(" GMAC/s_cpu %.1f", macs / (cpuMs * 1e-3) / 1e9);
  std::printf("\n");
  return 0;
}
