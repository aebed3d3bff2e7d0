// The reading set's window screenshots, drawn as GNOME draws them: Cantarell for Latin
// text, Noto Sans CJK SC for Chinese, header bars, sidebars, grouped rows and menus.
#include <string>
#include <vector>

#include "tests/engine/reading_set.h"

namespace sorvanel::reading_test {
namespace {

const char kUiFamily[] = "Cantarell, Noto Sans CJK SC";
const char kChineseUiFamily[] = "Noto Sans CJK SC";

// A file manager: a sidebar of places beside a list of files in three columns. The
// sidebar's rows do not line up with the list's, so it is read first, as a block.
Scene FileList(const std::filesystem::path& dir) {
  Scene s(dir, "file_list", 1000, 470);
  const Font regular{kUiFamily, 15}, bold{kUiFamily, 15, 700};
  s.Rect(0, 0, 1000, 46, "#ebebeb");
  s.Line(0, 46.5, 1000, 46.5, "#d5d0cc");
  s.Path("M 26 16 L 18 23 L 26 30 Z M 54 16 L 62 23 L 54 30 Z", "#555555");
  s.Row(29, bold, {{600, "Documents", Anchor::kMiddle}});
  s.Rect(0, 47, 200, 423, "#f6f5f4");
  s.Line(200.5, 47, 200.5, 470, "#d5d0cc");
  const char* places[] = {"Recent",    "Starred",  "Home",  "Documents",
                          "Downloads", "Pictures", "Trash", "Other Locations"};
  for (int i = 0; i < 8; ++i) {
    const double baseline = 80 + 41 * i + (i == 7 ? 12 : 0);
    if (i == 3) s.Rect(8, baseline - 21, 184, 30, "#dcdad7", "none", 6);
    if (i == 7) s.Line(12, baseline - 30, 188, baseline - 30, "#d5d0cc");
    s.Rect(20, baseline - 13, 16, 14, "#77767b", "none", 2);
    s.Row(baseline, regular, {{48, places[i]}});
  }
  s.Row(76, bold, {{250, "Name"}, {720, "Size", Anchor::kEnd}, {760, "Modified"}}, "#444444");
  s.Line(210, 88.5, 990, 88.5, "#e0dedb");
  struct File {
    const char* name;
    const char* size;
    const char* modified;
    const char* colour;
  };
  const File files[] = {
      {"Projects", "12 items", "Yesterday", "#62a0ea"},
      {"季度报告 2024.docx", "48.2 kB", "14:32", "#3584e4"},
      {"Screenshot from 2024-03-05 10-21-44.png", "1.3 MB", "5 Mar", "#c061cb"},
      {"预算表.xlsx", "22.7 kB", "28 Feb", "#33d17a"},
      {"meeting-notes.md", "3.1 kB", "Today 09:15", "#9a9996"},
      {"发票_2024-031.pdf", "186.0 kB", "2 Feb 2024", "#e01b24"},
      {"backup.tar.gz", "2.4 GB", "12 Jan 2024", "#986a44"},
      {"README.txt", "912 bytes", "3 Dec 2023", "#9a9996"},
      {"照片", "148 items", "24 Nov 2023", "#62a0ea"},
  };
  for (int i = 0; i < 9; ++i) {
    const double baseline = 117 + 37 * i;
    if (i % 2 == 1) s.Rect(201, baseline - 24, 799, 37, "#fafafa");
    s.Rect(216, baseline - 15, 20, 18, files[i].colour, "none", 3);
    s.Row(baseline, regular,
          {{250, files[i].name}, {720, files[i].size, Anchor::kEnd}, {760, files[i].modified}});
  }
  return s;
}

// A file manager of the older kind: a side pane of places beside a detailed list, the
// two rows of the same pitch (the pane's a few pixels lower), parted by the pane's
// grey border. The rows line up nearly as a table's would; the border drawn down the
// gutter, and the list reaching on below the pane's last place, make the pane a block
// of its own, read first.
Scene FilePane(const std::filesystem::path& dir) {
  Scene s(dir, "file_pane", 900, 380);
  const Font regular{kUiFamily, 14};
  s.Rect(0, 0, 900, 30, "#ebebeb");
  s.Row(20, regular, {{10, "File"}, {52, "Edit"}, {96, "View"}, {144, "Go"}, {180, "Help"}});
  s.Rect(0, 40, 900, 30, "#dadada");
  s.Rect(150, 40, 5, 340, "#dadada");
  s.Row(60, regular, {{8, "Places"}});
  const char* places[] = {"Home Folder", "Desktop", "Documents", "Downloads", "Music"};
  for (int i = 0; i < 5; ++i) s.Row(96 + 28 * i, regular, {{30, places[i]}});
  s.Row(60, regular, {{186, "Name"}, {560, "Size"}, {660, "Modified"}});
  struct File {
    const char* name;
    const char* size;
    const char* modified;
  };
  const File files[] = {
      {"Projects", "", "03/13/2024 18:20"},
      {"backup.tar.gz", "2.3 MiB", "01/12/2024 23:40"},
      {"Budget 2024.ods", "22.2 KiB", "02/28/2024 16:05"},
      {"invoice_0317.pdf", "181.7 KiB", "03/14/2024 17:48"},
      {"meeting-notes.md", "3.0 KiB", "03/14/2024 09:15"},
      {"README.txt", "912 bytes", "12/03/2023 11:02"},
      {"report-final-v2.docx", "47.1 KiB", "03/11/2024 14:32"},
      {"setup.sh", "1.4 KiB", "11/24/2023 08:30"},
      {"照片", "", "11/24/2023 20:10"},
  };
  for (int i = 0; i < 9; ++i) {
    const double baseline = 92 + 28 * i;
    if (i % 2 == 1) s.Rect(155, baseline - 19, 745, 28, "#eeeeee");
    std::vector<Cell> cells = {{186, files[i].name}};
    if (*files[i].size != '\0') cells.push_back({620, files[i].size, Anchor::kEnd});
    cells.push_back({660, files[i].modified});
    s.Row(baseline, regular, cells);
  }
  return s;
}

// A file's properties: labels and their values parted by a rule down the sheet, each
// label with its value. The rule must not part the sheet into blocks: every row has a
// cell on both sides.
Scene PropertySheet(const std::filesystem::path& dir) {
  Scene s(dir, "property_sheet", 600, 260);
  const Font regular{kUiFamily, 15}, bold{kUiFamily, 15, 700};
  const char* rows[][2] = {{"Name", "invoice_0317.pdf"},
                           {"Type", "PDF document (application/pdf)"},
                           {"Size", "181.7 KiB (186,060 bytes)"},
                           {"Location", "/home/user/Documents"},
                           {"Modified", "Thursday, 14 March 2024, 17:48"},
                           {"Accessed", "Today, 09:12"}};
  s.Rect(20.5, 20.5, 560, 216, "none", "#cccccc");
  s.Line(150.5, 20.5, 150.5, 236.5, "#cccccc");
  for (int i = 0; i < 6; ++i) {
    const double baseline = 50 + 36 * i;
    s.Row(baseline, i == 0 ? bold : regular, {{136, rows[i][0], Anchor::kEnd}, {166, rows[i][1]}});
  }
  return s;
}

// A settings panel in Chinese: rows of labels and values in rounded groups.
Scene SettingsForm(const std::filesystem::path& dir) {
  Scene s(dir, "settings_form", 760, 600, "#f6f5f4");
  const Font label{kChineseUiFamily, 15}, bold{kChineseUiFamily, 16, 700};
  s.Rect(0, 0, 760, 46, "#ebebeb");
  s.Line(0, 46.5, 760, 46.5, "#d5d0cc");
  s.Row(30, bold, {{380, "关于", Anchor::kMiddle}});
  const std::vector<std::vector<const char*>> groups = {
      {"设备名称", "sorvanel-desktop", "操作系统", "Debian GNU/Linux 12 (bookworm)", "处理器",
       "Intel® Core™ i5-8250U CPU @ 1.60GHz × 2", "内存", "23.4 GiB", "磁盘容量", "512.1 GB"},
      {"自动锁屏", "5 分钟", "屏幕亮度", "70%", "夜灯", "关闭", "时区", "(UTC+08:00) 北京"}};
  double top = 70;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (g == 1) {
      s.Row(top + 22, bold, {{42, "电源与屏幕"}});
      top += 38;
    }
    const size_t rows = groups[g].size() / 2;
    s.Rect(40.5, top + 0.5, 680, 50.0 * rows, "#ffffff", "#d8d4d0", 10);
    for (size_t r = 0; r < rows; ++r) {
      const double baseline = top + 31 + 50 * r;
      if (r > 0) s.Line(41, top + 50 * r + 0.5, 720, top + 50 * r + 0.5, "#e6e3df");
      s.Label(60, baseline, label, groups[g][2 * r], Anchor::kStart, "#222222");
      s.Label(700, baseline, label, groups[g][2 * r + 1], Anchor::kEnd, "#6f6f6f");
      s.TruthLine(std::string(groups[g][2 * r]) + "  " + groups[g][2 * r + 1]);
    }
    top += 50.0 * rows + 24;
  }
  return s;
}

// An editor's menu bar with the Edit menu open: items and their shortcuts, separators,
// and a status bar of cells.
Scene EditMenu(const std::filesystem::path& dir) {
  Scene s(dir, "menu_edit", 720, 520);
  const Font regular{"DejaVu Sans", 14};
  s.Rect(0, 0, 720, 32, "#f0f0f0");
  s.Line(0, 32.5, 720, 32.5, "#d0d0d0");
  s.Rect(58, 3, 50, 27, "#3584e4", "none", 3);
  s.Label(16, 21, regular, "File");
  s.Label(70, 21, regular, "Edit", Anchor::kStart, "#ffffff");
  s.Label(124, 21, regular, "View");
  s.Label(182, 21, regular, "Search");
  s.Label(254, 21, regular, "Tools");
  s.Label(316, 21, regular, "Help");
  s.TruthLine("File  Edit  View  Search  Tools  Help");
  struct Item {
    const char* name;
    const char* shortcut;
  };
  const Item items[] = {{"Undo", "Ctrl+Z"},
                        {"Redo", "Shift+Ctrl+Z"},
                        {nullptr, nullptr},
                        {"Cut", "Ctrl+X"},
                        {"Copy", "Ctrl+C"},
                        {"Paste", "Ctrl+V"},
                        {"Delete", "Del"},
                        {nullptr, nullptr},
                        {"Select All", "Ctrl+A"},
                        {"Find…", "Ctrl+F"},
                        {"Find and Replace…", "Ctrl+H"},
                        {nullptr, nullptr},
                        {"Preferences", "Ctrl+,"}};
  s.Rect(62, 36, 300, 356, "#c0c0c0", "none", 6);  // the shadow
  s.Rect(58, 32, 300, 356, "#ffffff", "#b8b8b8", 6);
  double y = 40;
  for (const Item& item : items) {
    if (item.name == nullptr) {
      s.Line(66, y + 6.5, 350, y + 6.5, "#dddddd");
      y += 13;
      continue;
    }
    s.Label(80, y + 20, regular, item.name);
    s.Label(340, y + 20, regular, item.shortcut, Anchor::kEnd, "#777777");
    s.TruthLine(std::string(item.name) + "  " + item.shortcut);
    y += 30;
  }
  s.Rect(0, 494, 720, 26, "#f0f0f0");
  s.Row(512, Font{"DejaVu Sans", 12},
        {{12, "Plain Text"},
         {300, "Tab Width: 4"},
         {460, "Ln 12, Col 8"},
         {690, "INS", Anchor::kEnd}},
        "#333333");
  return s;
}

// A context menu in Chinese, light text on a dark theme.
Scene ChineseMenu(const std::filesystem::path& dir) {
  Scene s(dir, "menu_zh", 420, 390, "#fafafa");
  const Font regular{kChineseUiFamily, 14};
  s.Rect(30, 20, 330, 350, "#2d2d2d", "#1a1a1a", 8);
  const char* items[][2] = {{"新建窗口", "Ctrl+N"},  {"新建标签页", "Ctrl+T"},
                            {"打开文件…", "Ctrl+O"}, {"另存为…", "Ctrl+Shift+S"},
                            {"打印…", "Ctrl+P"},     {"查找…", "Ctrl+F"},
                            {"全屏", "F11"},         {"开发者工具", "Ctrl+Shift+I"},
                            {"退出", "Ctrl+Q"}};
  for (int i = 0; i < 9; ++i) {
    const double top = 30 + 36 * i + (i >= 6 ? 8 : 0) + (i >= 8 ? 8 : 0);
    if (i == 6 || i == 8) s.Line(40, top - 4.5, 350, top - 4.5, "#4a4a4a");
    if (i == 1) s.Rect(36, top, 318, 32, "#3d5a80", "none", 4);
    s.Label(54, top + 22, regular, items[i][0], Anchor::kStart, "#eeeeee");
    s.Label(340, top + 22, regular, items[i][1], Anchor::kEnd, "#9a9a9a");
    s.TruthLine(std::string(items[i][0]) + "  " + items[i][1]);
  }
  return s;
}

// A preferences dialog: a tab bar of Chinese words apart, then labels and values of
// mixed script, a check box and buttons.
Scene PreferencesDialog(const std::filesystem::path& dir) {
  Scene s(dir, "preferences_dialog", 640, 420);
  const Font regular{kUiFamily, 15}, bold{kUiFamily, 15, 700};
  s.Rect(0, 0, 640, 46, "#ebebeb");
  s.Line(0, 46.5, 640, 46.5, "#d5d0cc");
  s.Row(29, bold, {{320, "首选项", Anchor::kMiddle}});
  s.Row(80, regular,
        {{250, "常规", Anchor::kMiddle},
         {320, "外观", Anchor::kMiddle},
         {398, "快捷键", Anchor::kMiddle}});
  s.Rect(226, 92, 48, 3, "#3584e4");
  s.Line(0, 95.5, 640, 95.5, "#d5d0cc");
  const char* rows[][2] = {{"语言 Language:", "简体中文"},
                           {"主题 Theme:", "跟随系统"},
                           {"字体 Font:", "Noto Sans CJK SC 11"},
                           {"启动时 On startup:", "打开上次的文件"}};
  for (int i = 0; i < 4; ++i) {
    const double baseline = 142 + 48 * i;
    s.Rect(280.5, baseline - 23.5, 300, 34, "#fafafa", "#cdc7c2", 6);
    s.Path("M " + std::to_string(552) + " " + std::to_string(baseline - 10) + " l 12 0 l -6 7 Z",
           "#444444");
    s.Row(baseline, regular, {{262, rows[i][0], Anchor::kEnd}, {294, rows[i][1]}});
  }
  s.Rect(280.5, 323.5, 17, 17, "#3584e4", "none", 3);
  s.Path("M 284 332 l 4 4 l 7 -8 l 1.5 1.5 l -8.5 9.5 l -5.5 -5.5 Z", "#ffffff");
  s.Row(337, regular, {{306, "自动保存 Auto-save every 5 minutes"}});
  s.Rect(400.5, 366.5, 100, 34, "#f6f5f4", "#cdc7c2", 6);
  s.Rect(514.5, 366.5, 100, 34, "#3584e4", "none", 6);
  s.Label(450, 389, regular, "取消", Anchor::kMiddle);
  s.Label(564, 389, bold, "确定", Anchor::kMiddle, "#ffffff");
  s.TruthLine("取消  确定");
  return s;
}

// A terminal's long listing, light on dark in a small monospace font: the permission
// strings and the dashes in the names are ink without ascenders, whose detected boxes
// hug the x-height or are not found at all.
Scene TerminalListing(const std::filesystem::path& dir) {
  Scene s(dir, "terminal_listing", 800, 250, "#1e1e1e");
  const Font mono{"DejaVu Sans Mono", 15};
  const char* lines[] = {"user@host:~/work$ ls -l",
                         "total 3912",
                         "-rw-r--r-- 1 user user 2400000 2024-01-12 23:40 backup.tar.gz",
                         "-rw-r--r-- 1 user user   22716 2024-02-28 16:05 budget-2024.ods",
                         "drwxr-xr-x 2 user user    4096 2024-03-13 18:20 projects",
                         "-rw-r--r-- 1 user user    3120 2024-03-14 09:15 meeting-notes.md",
                         "-rw------- 1 user user     912 2023-12-03 11:02 一、说明.txt",
                         "-rwxr-xr-x 1 user user    1450 2023-11-24 08:30 run.sh",
                         "-rw-r--r-- 1 user user   48213 2024-03-11 14:32 季度报告—终稿.docx",
                         "user@host:~/work$"};
  double baseline = 22;
  for (const char* line : lines) {
    s.Label(8, baseline, mono, line, Anchor::kStart, "#d0d0d0");
    s.TruthLine(line);
    baseline += 19;
  }
  return s;
}

}  // namespace

std::vector<KindScene> UiScenes(const std::filesystem::path& dir) {
  return {{"ui", FileList(dir)},        {"ui", FilePane(dir)},     {"ui", SettingsForm(dir)},
          {"ui", EditMenu(dir)},        {"ui", ChineseMenu(dir)},  {"ui", PreferencesDialog(dir)},
          {"ui", TerminalListing(dir)}, {"ui", PropertySheet(dir)}};
}

}  // namespace sorvanel::reading_test
