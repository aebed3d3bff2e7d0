// The engine's own runtime operation, sorvanel.Lookup: the table lookup itself on every
// byte value and on lengths around its 64-byte blocks, and the operation inside a
// session of the runtime on a small model written here (quantise, look up, dequantise),
// with a table of the wrong size refused by the call, not by a crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "engine/internal/lookup_op.h"
#include "engine/internal/onnx_runtime.h"

namespace sorvanel::engine {
namespace {

LookupTable Scrambled() {
  LookupTable table;
  for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return table;
}

TEST(LookupOpTest, LooksUpEveryByteAtEveryLength) {
  const LookupTable table = Scrambled();
  for (const size_t length : {0, 1, 63, 64, 65, 127, 256, 4096 + 13}) {
    SCOPED_TRACE(length);
    std::vector<std::uint8_t> in(length);
    for (size_t i = 0; i < length; ++i) in[i] = static_cast<std::uint8_t>(i * 101 + length);
    std::vector<std::uint8_t> out(length, 0), expected(length);
    for (size_t i = 0; i < length; ++i) expected[i] = table[in[i]];
    LookUp(in, out.data(), table);
    EXPECT_EQ(out, expected);
    LookUp(in, in.data(), table);  // in place
    EXPECT_EQ(in, expected);
  }
}

// Protocol-buffer encoding, enough for a small ONNX model.
std::string Varint(std::uint64_t v) {
  std::string out;
  for (; v >= 0x80; v >>= 7) out += static_cast<char>((v & 0x7f) | 0x80);
  return out + static_cast<char>(v);
}
std::string Field(int number, std::uint64_t value) { return Varint(number << 3) + Varint(value); }
std::string Field(int number, const std::string& bytes) {
  return Varint((number << 3) | 2) + Varint(bytes.size()) + bytes;
}

// A tensor initialiser of raw bytes: ONNX's TensorProto (dims, data_type, name, raw_data).
std::string Initializer(const std::string& name, int type, std::vector<int> dims,
                        const std::string& raw) {
  std::string t;
  for (int d : dims) t += Field(1, static_cast<std::uint64_t>(d));
  return Field(5, t + Field(2, static_cast<std::uint64_t>(type)) + Field(8, name) + Field(9, raw));
}

std::string Node(const std::string& op, const std::string& domain,
                 const std::vector<std::string>& inputs, const std::string& output) {
  std::string n;
  for (const std::string& in : inputs) n += Field(1, in);
  n += Field(2, output) + Field(3, output) + Field(4, op);
  if (!domain.empty()) n += Field(7, domain);
  return Field(1, n);
}

// A float input or output of one dimension of `length`.
std::string FloatVector(int field, const std::string& name, int length) {
  const std::string shape = Field(2, Field(1, Field(1, static_cast<std::uint64_t>(length))));
  return Field(field, Field(1, name) + Field(2, Field(1, Field(1, 1) + shape)));
}

// x (float) -> QuantizeLinear(1, 0) -> Lookup(table) -> DequantizeLinear(1, 0) -> y.
std::string LookupModel(const std::string& table, int length) {
  constexpr int kFloat = 1, kUint8 = 2;
  const std::string one("\x00\x00\x80\x3f", 4), zero(1, '\0');
  std::string graph = Node("QuantizeLinear", "", {"x", "s", "z"}, "q") +
                      Node("Lookup", kOwnDomain, {"q", "t"}, "l") +
                      Node("DequantizeLinear", "", {"l", "s", "z"}, "y") + Field(2, "g") +
                      Initializer("s", kFloat, {}, one) + Initializer("z", kUint8, {}, zero) +
                      Initializer("t", kUint8, {static_cast<int>(table.size())}, table) +
                      FloatVector(11, "x", length) + FloatVector(12, "y", length);
  return Field(1, 8) + Field(8, Field(1, "") + Field(2, 13)) +
         Field(8, Field(1, kOwnDomain) + Field(2, 1)) + Field(7, graph);
}

TEST(LookupOpTest, RunsInASessionAndRefusesAShortTable) {
  const LookupTable table = Scrambled();
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  struct Case {
    const char* name;
    size_t tableSize;
    bool runs;
  };
  const Case cases[] = {{"table_of_256", 256, true}, {"table_of_255", 255, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path =
        dir / ("lookup_op_test_" + std::to_string(::getpid()) + "_" + c.name + ".onnx");
    std::ofstream(path, std::ios::binary)
        << LookupModel(std::string(table.begin(), table.begin() + c.tableSize), 256);
    std::string error;
    const std::unique_ptr<OnnxModel> model = OnnxModel::Load(path.string(), &error);
    std::filesystem::remove(path);
    ASSERT_NE(model, nullptr) << error;
    std::vector<float> x(256);
    std::iota(x.begin(), x.end(), 0.f);
    const std::int64_t shape[] = {256};
    const auto outputs = model->Run(x, shape, &error);
    ASSERT_EQ(outputs.has_value(), c.runs) << error;
    if (!c.runs) {
      EXPECT_NE(error.find("256"), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(outputs->front().values.size(), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(outputs->front().values[i], table[i]) << i;
  }
}

}  // namespace
}  // namespace sorvanel::engine
