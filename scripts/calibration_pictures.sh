#!/usr/bin/env bash
# Renders the pictures on which the 8-bit models' activation ranges are calibrated:
# Chinese and English prose, a table, code, menu labels and numbers, in the fonts the
# project installs (DejaVu Sans, Serif and Mono; WenQuanYi Micro Hei), small to large,
# dark on light and light on dark, one with grain. pango-view with fixed texts and
# options: the same pictures on every machine with the same packages.
#
#   bash scripts/calibration_pictures.sh OUTDIR
set -euo pipefail
out=${1:?usage: calibration_pictures.sh OUTDIR}
mkdir -p "$out"

text_zh='光学字符识别把图片中的文字转换成可以编辑的文本，常用于扫描文档和屏幕截图。
中华人民共和国国家标准规定了汉字信息交换用的基本图形字符集（GB 2312）。
发票号码：No. 04471923　开票日期：2026年3月18日　金额合计：¥12,480.00
设置  网络  代理服务器  端口 8080　　【确定】【取消】'
text_en='The quick brown fox jumps over the lazy dog; 0123456789.
Payment by bank transfer within 30 days of the invoice date (see §4.2).
Please quote the order number on every letter, e-mail or phone call!
"Quoted text", it said: A-Z a-z [brackets] {braces} <angles> 50% & $3.99'
text_table='Name                    Size      Modified
report_2026-Q1.pdf      1.4 MB    2026-03-02 14:21
screenshot (3).png      812 KB    2026-03-04 09:05
季度报告.docx            96 KB     2026-02-27 18:40
README.md               4.2 KB    yesterday'
text_code='def __init__(self, path: str) -> None:
    >>> items = [x ** 2 for x in range(10) if x % 3]
    std::vector<int> v{1, 2, 3}; if (a || b) return -1;
... printf("%s\n", buffer);  // TODO: check errno'

n=0
render() {  # FONT TEXT [options...]
  local font=$1 text=$2
  shift 2
  n=$((n + 1))
  printf '%s\n' "$text" > "$out/text.txt"
  pango-view -q --font="$font" --margin=10 --output="$out/calibration_$n.png" "$@" \
    "$out/text.txt"
}
render "WenQuanYi Micro Hei 11" "$text_zh"
render "WenQuanYi Micro Hei 20" "$text_zh"
render "DejaVu Sans 9" "$text_en"
render "DejaVu Serif 14" "$text_en"
render "DejaVu Sans 26" "$text_en"
render "DejaVu Sans Mono 10" "$text_table"
render "DejaVu Sans Mono 13" "$text_code"
render "DejaVu Sans 12" "$text_table" --foreground=white --background='#2b2b2b'
render "WenQuanYi Micro Hei 15" "$text_zh" --foreground='#1a4f9c' --background='#f3f0e6'
render "DejaVu Sans 16" "$text_en
$text_zh" --foreground='#d0d0d0' --background='#101820'
render "DejaVu Sans 11" "$text_code
$text_table"
render "WenQuanYi Micro Hei 13" "$text_zh
$text_en"
rm -f "$out/text.txt"
# Grain over a copy, as a photographed or dithered screen has (ImageMagick's noise is
# seeded, so the copy is the same every time).
convert "$out/calibration_12.png" -seed 7 -attenuate 0.25 +noise Gaussian \
  "$out/calibration_13.png"
ls "$out"/calibration_*.png
