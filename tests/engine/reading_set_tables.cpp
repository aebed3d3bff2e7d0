// The reading set's tables: a restaurant's price list, an order table with rules, tables
// whose cells wrap, and an invoice.
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/reading_set.h"

namespace sorvanel::reading_test {
namespace {

// A lunch menu on paper: each dish at the left, its price far right on the same
// baseline, some with a line of ingredients beneath in small grey print.
Scene PriceMenu(const std::filesystem::path& dir) {
  Scene s(dir, "price_menu", 760, 640, "#fbf7ef");
  const Font title{"Noto Serif CJK SC", 28, 700}, section{"Noto Serif CJK SC", 19, 700};
  // The menu stacks its sections down the page through the lambda below, and the footer at 610
  // must fall below where the drinks section ends.
  const Font dish{"Noto Sans CJK SC", 17}, note{"Noto Sans CJK SC", 13};
  s.Row(62, title, {{380, "午市套餐 Lunch Menu", Anchor::kMiddle}});
  s.Row(92, note, {{380, "每日 11:00–14:00 供应", Anchor::kMiddle}}, "#7a6a58");
  struct Dish {
    const char* name;
    const char* price;
    // Null keeps the dish to one line; otherwise a grey line of ingredients is drawn 21 pixels
    // below the dish's baseline.
    const char* ingredients;  // or null
  };
  const Dish mains[] = {{"宫保鸡丁 Kung Pao Chicken", "¥38", "鸡腿肉、花生、干辣椒，微辣"},
                        {"鱼香肉丝 Yu-Shiang Pork", "¥32", "猪里脊、木耳、笋丝"},
                        {"麻婆豆腐 Mapo Tofu", "¥26", "嫩豆腐、牛肉末、花椒"},
                        {"清炒时蔬 Seasonal Greens", "¥18", nullptr}};
  const Dish drinks[] = {{"柠檬茶 Iced Lemon Tea", "¥12", nullptr},
                         {"鲜榨橙汁 Fresh Orange Juice", "¥16", nullptr},
                         {"美式咖啡 Americano", "¥15", "可选燕麦奶 +¥3"}};
  double y = 140;
  // Draws one section and moves the shared y past it: 42 after the heading, 36 per dish plus 21
  // when it has ingredients, and 20 after the section. For the mains: 140 + 42 = 182, then three
  // dishes at 57 and one at 36 reach 389, and 20 more gives 409, where the drinks begin.
  auto list = [&](const char* heading, const Dish* dishes, int count) {
    s.Row(y, section, {{60, heading}}, "#8b2e16");
    s.Line(60, y + 10.5, 700, y + 10.5, "#d9c9b0");
    y += 42;
    for (int i = 0; i < count; ++i) {
      // Name and price share one baseline; the price is anchored at its end at 700, so prices of
      // any width line up on the right.
      s.Row(y, dish, {{60, dishes[i].name}, {700, dishes[i].price, Anchor::kEnd}});
      if (dishes[i].ingredients != nullptr) {
        s.Row(y + 21, note, {{60, dishes[i].ingredients}}, "#7a6a58");
        y += 21;
      }
      y += 36;
    }
    y += 20;
  };
  // Each count must match its array's length, since the lambda indexes the array through the
  // pointer up to it.
  list("主菜 Mains", mains, 4);
  list("饮品 Drinks", drinks, 3);
  // The drinks section ends at 600, so the footer's baseline at 610 sits just below it.
  s.Row(610, note, {{380, "所有价格均含税 · Prices include tax", Anchor::kMiddle}}, "#7a6a58");
  return s;
}

// An order table with rules, a shaded header and a total row.
Scene PriceGrid(const std::filesystem::path& dir) {
  Scene s(dir, "price_grid", 860, 380);
  const Font regular{"Noto Sans CJK SC", 15}, bold{"Noto Sans CJK SC", 15, 700};
  s.Row(36, Font{"Noto Sans CJK SC", 20, 700}, {{30, "订单明细 Order details"}});
  // X positions of the vertical rules; 20 and 840 are the table's outer edges, matching the
  // horizontal rules' span.
  const double columns[] = {20, 290, 440, 580, 680, 840};
  // The header's shading is 40 high, the same as each row's pitch, so it fills exactly the first
  // row.
  s.Rect(20, 56, 820, 40, "#eef2f7");
  const char* rows[][5] = {{"商品 Item", "规格", "单价", "数量", "小计"},
                           {"无线鼠标 M330", "黑色", "¥89.00", "2", "¥178.00"},
                           {"机械键盘 K8 Pro", "青轴 / 87键", "¥459.00", "1", "¥459.00"},
                           {"USB-C 扩展坞", "7 合 1", "¥239.00", "1", "¥239.00"},
                           {"显示器支架", "单臂", "¥169.00", "2", "¥338.00"},
                           {"HDMI 2.1 线缆", "2 m", "¥45.50", "3", "¥136.50"},
                           {"合计", "", "", "9", "¥1,350.50"}};
  // Seven rows of 40 from 56: the header, five items and the total; the closing rule at 336.5 is
  // 56 + 7 × 40 + 0.5.
  for (int r = 0; r < 7; ++r) {
    const double top = 56 + 40 * r;
    s.Line(20, top + 0.5, 840, top + 0.5, "#c8ced6");
    std::vector<Cell> cells = {{30, rows[r][0]}};
    // An empty string drops the cell, so the total row draws only its label, its quantity and its
    // subtotal.
    if (*rows[r][1] != '\0') cells.push_back({300, rows[r][1]});
    // Prices, quantities and subtotals are anchored at their ends, so numbers of different widths
    // align on the right.
    if (*rows[r][2] != '\0') cells.push_back({570, rows[r][2], Anchor::kEnd});
    cells.push_back({670, rows[r][3], Anchor::kEnd});
    cells.push_back({830, rows[r][4], Anchor::kEnd});
    // The header row and the total row are bold; every baseline sits 26 below its row's top.
    s.Row(top + 26, r == 0 || r == 6 ? bold : regular, cells);
  }
  s.Line(20, 336.5, 840, 336.5, "#c8ced6");
  for (double x : columns) s.Line(x + 0.5, 56, x + 0.5, 336, "#c8ced6");
  return s;
}

// Tables whose descriptions wrap within their cells; the other cells stand at the top
// of the row, on its first line.
Scene WrappedTable(const std::filesystem::path& dir) {
  Scene s(dir, "wrapped_table", 900, 600);
  const Font regular{"DejaVu Sans", 14}, bold{"DejaVu Sans", 14, 700};
  const Font zh{"WenQuanYi Micro Hei", 15}, zhBold{"WenQuanYi Micro Hei", 15, 700};
  struct Row {
    std::vector<const char*> first;  // the row's first line, cell by cell
    std::vector<const char*> more;   // the wrapped cell's further lines
  };
  // Draws `rows` from `y` and returns the y below the last one; `layout` gives each column's x and
  // anchor, and `wrapped` picks the column whose further lines are drawn.
  auto table = [&s](double y, const Font& font, const Font& head, const std::vector<Cell>& layout,
                    size_t wrapped, const std::vector<Row>& rows) {
    for (size_t r = 0; r < rows.size(); ++r) {
      std::vector<Cell> cells = layout;
      // Each row's `first` must have one entry per layout cell, since it is indexed by the
      // layout's size.
      for (size_t c = 0; c < cells.size(); ++c) cells[c].text = rows[r].first[c];
      s.Row(y + 24, r == 0 ? head : font, cells);
      // A one-line row is 36 high and each further line adds 22; the first further line's baseline
      // is 22 below the row's first, at y + 24 + 22.
      double height = 36;
      for (const char* more : rows[r].more) {
        s.Row(y + 24 + (height - 14), font, {{layout[wrapped].x, more}});
        height += 22;
      }
      // Each row ends with a rule at its bottom, darker under the header row.
      s.Line(10, y + height + 0.5, 890, y + height + 0.5, r == 0 ? "#888888" : "#dddddd");
      y += height;
    }
    return y;
  };
  // The English table wraps its description column, index 1; popularity and size are right-aligned
  // at 700 and 860.
  double y = table(
      10, regular, bold, {{20, ""}, {200, ""}, {700, "", Anchor::kEnd}, {860, "", Anchor::kEnd}}, 1,
      {{{"Package", "Description", "Popularity", "Size"}, {}},
       {{"libcurl4", "easy-to-use client-side URL transfer", "98.21%", "1.1 MB"},
        {"library (OpenSSL flavour)"}},
       {{"tesseract-ocr", "Tesseract command line OCR tool", "3.47%", "1.6 MB"}, {}},
       {{"libleptonica-dev", "image processing library, development", "0.52%", "3.4 MB"},
        {"files and static library"}},
       {{"pango1.0-tools", "utilities for the Pango text layout", "1.08%", "180 kB"},
        {"library (pango-view)"}}});
  // The Chinese heading sits 50 below the first table; the second table starts 14 lower, so its
  // header's baseline lands at y + 88.
  s.Row(y + 50, Font{"WenQuanYi Micro Hei", 18, 700}, {{20, "项目进度"}});
  // Here the explanation column, index 2, wraps; the returned bottom is not needed.
  table(y + 64, zh, zhBold, {{20, ""}, {220, ""}, {330, ""}, {720, ""}}, 2,
        {{{"任务", "负责人", "说明", "截止日期"}, {}},
         {{"需求评审", "王芳", "完成功能清单与验收标准，", "3月15日"}, {"提交产品委员会审议"}},
         {{"接口开发", "李强", "订单与支付接口", "4月2日"}, {}},
         {{"性能测试", "张伟", "压力测试峰值每秒两千次请求，", "4月20日"}, {"输出测试报告"}}});
  return s;
}

// A web page's table, whose cells stand in the middle of their rows: a description that
// wraps over two or three lines has its first line above the row's other cells and its
// last below them, and is read within its row.
Scene CentredTable(const std::filesystem::path& dir) {
  Scene s(dir, "centred_table", 900, 520);
  const Font regular{"Liberation Sans, Noto Sans CJK SC", 15};
  const Font bold{"Liberation Sans, Noto Sans CJK SC", 15, 700};
  struct Row {
    const char* name;
    const char* version;
    std::vector<const char*> description;  // its lines
    const char* size;
  };
  const Row rows[] = {
      {"Package", "Version", {"Description"}, "Installed size"},
      {"libcurl4", "7.88.1-10", {"easy-to-use client-side URL transfer", "library"}, "1,012 kB"},
      {"tesseract-ocr", "5.3.0-2", {"command line OCR tool"}, "1,734 kB"},
      {"fonts-noto-cjk",
       "20220127",
       {"no-tofu font families with large", "Unicode coverage (CJK regular", "and bold)"},
       "88,014 kB"},
      {"中文字体", "2.004-1", {"思源黑体，覆盖简体中文、繁体中文、", "日文和韩文"}, "52,316 kB"},
      {"python3-numpy",
       "1:1.24.2-1",
       {"Fast array facility to the Python 3", "language"},
       "19,621 kB"}};
  // Each row is drawn with Label at differing baselines, and its expected reading is given
  // separately by TruthLine as one line.
  double y = 20;
  for (size_t r = 0; r < std::size(rows); ++r) {
    const Row& row = rows[r];
    // Row height is 22 plus 21 per description line: 43 for one line, 85 for three.
    const double height = 22 + 21.0 * row.description.size();
    // For the header row, y = 20 and height 43 give a baseline at 20 + 21.5 + 5 = 46.5.
    const double middle = y + height / 2 + 5;  // the baseline of a line in the middle
    const Font& font = r == 0 ? bold : regular;
    s.Label(30, middle, font, row.name);
    s.Label(190, middle, font, row.version);
    std::string description;
    for (size_t k = 0; k < row.description.size(); ++k) {
      const double offset = 21.0 * (static_cast<double>(k) - (row.description.size() - 1) / 2.0);
      s.Label(320, middle + offset, font, row.description[k]);
      if (k > 0) description += ' ';
      description += row.description[k];
    }
    s.Label(860, middle, font, row.size, Anchor::kEnd);
    // The truth joins the description's lines with single spaces and parts the cells with two.
    s.TruthLine(std::string(row.name) + "  " + row.version + "  " + description + "  " + row.size);
    y += height;
    s.Line(20, y + 0.5, 880, y + 0.5, r == 0 ? "#888888" : "#dddddd");
  }
  return s;
}

// An invoice page: the seller's address beside the invoice's number and dates, the
// customer, a table of items, totals, payment details.
Scene Invoice(const std::filesystem::path& dir) {
  Scene s(dir, "invoice", 1000, 1000);
  const char* family = "Liberation Sans, Noto Sans CJK SC";
  const Font regular{family, 15}, bold{family, 15, 700}, small{family, 14};
  s.Label(70, 90, Font{family, 22, 700}, "Sorvanel Trading Co., Ltd.");
  s.Label(930, 92, Font{family, 30, 700}, "INVOICE 发票", Anchor::kEnd, "#1c4e80");
  // The name and the title share one truth line although their baselines differ by two pixels.
  s.TruthLine("Sorvanel Trading Co., Ltd.  INVOICE 发票");
  const char* heads[][3] = {
      {"88 Century Avenue, Pudong, Shanghai 200120", "Invoice No.:", "INV-2024-0315"},
      {"Tel: +86 21 5888 1234", "Date:", "15 March 2024"},
      {"VAT No.: 91310115MA1K4XYZ2B", "Due date:", "14 April 2024"}};
  // Three rows 24 apart from 130, each with an address line at the left and a label and value at
  // the right.
  for (int i = 0; i < 3; ++i) {
    s.Row(130 + 24 * i, small,
          {{70, heads[i][0]}, {640, heads[i][1]}, {930, heads[i][2], Anchor::kEnd}}, "#333333");
  }
  s.Row(260, bold, {{70, "Bill to"}});
  s.Row(286, regular, {{70, "Hangzhou Lakeside Software Ltd."}});
  s.Row(310, regular, {{70, "杭州市西湖区文三路 478 号"}});
  s.Row(334, regular, {{70, "Attn: 陈静 (Finance)"}});
  s.Rect(60, 380, 880, 40, "#1c4e80");
  // The header's labels are drawn white on the dark band just drawn beneath them.
  s.Row(406, bold,
        {{70, "Description"},
         {620, "Qty", Anchor::kEnd},
         {780, "Unit price", Anchor::kEnd},
         {930, "Amount", Anchor::kEnd}},
        "#ffffff");
  const char* items[][4] = {
      {"OCR service subscription, annual (Team, 10 seats)", "1", "$990.00", "$990.00"},
      {"Priority support, 12 months 优先支持", "1", "$180.00", "$180.00"},
      {"On-site training, half day", "2", "$40.00", "$80.00"}};
  // Item rows have a pitch of 42 from 420, the band's bottom; each baseline is 27 below the row's
  // top and a rule closes the row.
  for (int i = 0; i < 3; ++i) {
    const double top = 420 + 42 * i;
    s.Row(top + 27, regular,
          {{70, items[i][0]},
           {620, items[i][1], Anchor::kEnd},
           {780, items[i][2], Anchor::kEnd},
           {930, items[i][3], Anchor::kEnd}});
    s.Line(60, top + 42.5, 940, top + 42.5, "#cccccc");
  }
  // The figures agree: 990 + 180 + 80 = 1,250, 13% of that is 162.50, and their sum is the
  // 1,412.50 due below.
  const char* totals[][2] = {{"Subtotal", "$1,250.00"}, {"VAT (13%)", "$162.50"}};
  for (int i = 0; i < 2; ++i) {
    s.Row(600 + 28 * i, regular, {{640, totals[i][0]}, {930, totals[i][1], Anchor::kEnd}});
  }
  // The rule at 642.5 falls between the VAT row's baseline at 628 and the total's at 670.
  s.Line(630, 642.5, 940, 642.5, "#333333");
  s.Row(670, Font{family, 17, 700}, {{640, "Total due"}, {930, "$1,412.50", Anchor::kEnd}});
  s.Row(760, bold, {{70, "Payment"}});
  s.Row(786, regular, {{70, "Bank: Bank of Shanghai, Pudong Branch"}});
  s.Row(810, regular, {{70, "Account: 3166 0300 0123 4567 89"}});
  s.Row(834, regular,
        {{70, "Please quote the invoice number with your payment. 请在付款时注明发票号。"}});
  s.Line(60, 920.5, 940, 920.5, "#cccccc");
  s.Row(950, small, {{500, "Thank you for your business.", Anchor::kMiddle}}, "#777777");
  return s;
}

}  // namespace

std::vector<KindScene> TableScenes(const std::filesystem::path& dir) {
  // Every scene is tagged "table", so the reading test sums their errors and holds them together
  // to the table class's bound of 1 percent.
  return {{"table", PriceMenu(dir)},
          {"table", PriceGrid(dir)},
          {"table", WrappedTable(dir)},
          {"table", CentredTable(dir)},
          {"table", Invoice(dir)}};
}

}  // namespace sorvanel::reading_test
