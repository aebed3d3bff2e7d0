// The texts that the engine's benchmarks render, shared so that they measure the same
// pictures.
#ifndef SORVANEL_BENCH_BENCH_TEXTS_H_
#define SORVANEL_BENCH_BENCH_TEXTS_H_

#include <cstdio>
#include <string>

namespace sorvanel::bench {

// 30 rows of an order table in Chinese and English: rendered at 13 points with grain,
// the 1 MB screenshot of 30 lines.
inline std::string OrderTable() {
  std::string text;
  for (int i = 0; i < 30; ++i) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%02d 2026-12-%02d 订单编号 SO%d 客户：华东贸易有限公司 Shipped via express, "
                  "total ¥%.2f",
                  i + 1, i % 28 + 1, 784512 + i * 37, 1234.5 + i * 17.25);
    if (i > 0) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace sorvanel::bench

#endif  // SORVANEL_BENCH_BENCH_TEXTS_H_
