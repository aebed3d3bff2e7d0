"""Printed documents of the hold-out set: manual pages typeset by groff into PDF, and
LibreOffice documents with tables exported to PDF, turned into pictures by pdftoppm at
150 and 300 dots per inch. The truth of a page is the PDF's own text as pdftotext lays
it out (one line per visual row, a table's cells in order), which each of these pages
reads in: single columns, tables whose cells do not wrap."""

import csv
import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

from common import run

# Manual pages: (section, page, PDF page, resolutions).
MANUALS = [("1", "ls", 1, (150, 300)), ("7", "signal", 3, (150,)), ("7", "signal", 4, (300,)),
           ("7", "signal", 5, (150,))]


def pdf_truth(pdf, page):
    text = run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), str(pdf), "-"])
    # groff draws ~ with the font's ASCII tilde, which the PDF's text calls a small tilde.
    text = text.replace("\u02dc", "~")
    lines = []
    for line in text.splitlines():
        # Runs of two spaces and more part cells; one space stays inside a cell.
        cells = [c.strip() for c in re.split(r"\s{2,}", line.strip()) if c.strip()]
        if cells:
            lines.append("  ".join(cells))
    return lines


def to_pictures(out, kind, pdf, page, name, resolutions):
    for dpi in resolutions:
        picture = out.picture(kind, "%s_%d" % (name, dpi))
        stem = picture.with_suffix("")
        run(["pdftoppm", "-r", str(dpi), "-f", str(page), "-l", str(page), "-png",
             "-singlefile", str(pdf), str(stem)])
        out.truth(kind, picture.stem, pdf_truth(pdf, page))


def manuals(out, tmp):
    env = dict(os.environ, MANROFFOPT="-rHY=0", MANWIDTH="")
    for section, name, page, resolutions in MANUALS:
        pdf = tmp / ("%s.%s.pdf" % (name, section))
        with open(pdf, "wb") as f:
            subprocess.run(["man", "-Tpdf", section, name], stdout=f, env=env, check=True)
        to_pictures(out, "page", pdf, page, "man_%s_p%d" % (name, page), resolutions)


REPORT_EN = """<html><head><meta charset="utf-8"></head><body style="font-family:'Liberation Serif'">
<h1>Quarterly Operations Report</h1>
<p>This report summarises the operations of the northern region for the first quarter of
2024. Volumes rose in every warehouse except Leeds, where the move to the new site in
February interrupted picking for nine working days.</p>
<h2>1. Shipments by warehouse</h2>
<table border="1" cellpadding="4" cellspacing="0">
<tr><th>Warehouse</th><th>Orders</th><th>Lines</th><th>On time</th><th>Returns</th></tr>
<tr><td>Manchester</td><td>48,210</td><td>131,904</td><td>97.8%</td><td>1.2%</td></tr>
<tr><td>Leeds</td><td>22,967</td><td>60,115</td><td>91.4%</td><td>1.9%</td></tr>
<tr><td>Newcastle</td><td>17,502</td><td>44,871</td><td>98.6%</td><td>0.8%</td></tr>
<tr><td>Sheffield</td><td>12,088</td><td>29,460</td><td>96.9%</td><td>1.1%</td></tr>
<tr><td>Total</td><td>100,767</td><td>266,350</td><td>96.2%</td><td>1.3%</td></tr>
</table>
<h2>2. Staffing</h2>
<p>Headcount at the end of March was 412, of whom 37 were agency staff. Overtime fell by
a fifth against the previous quarter once the Leeds site was fully staffed.</p>
<h2>3. Outlook</h2>
<p>The second quarter will see the roll-out of hand-held scanners to Sheffield and
Newcastle and the closure of the old Leeds building on 30 April.</p>
</body></html>"""

REPORT_ZH = """<html><head><meta charset="utf-8"></head><body style="font-family:'Noto Serif CJK SC'">
<h1 style="text-align:center">2024年第一季度销售情况报告</h1>
<p>本季度公司实现销售收入 3,285 万元，同比增长 12.6%。其中华东区增长最快，华北区受春节假期影响略有下降。
现将各区域情况汇报如下。</p>
<h2>一、各区域销售额</h2>
<table border="1" cellpadding="4" cellspacing="0">
<tr><th>区域</th><th>销售额（万元）</th><th>同比</th><th>完成率</th><th>负责人</th></tr>
<tr><td>华东区</td><td>1,246</td><td>+21.3%</td><td>104%</td><td>周明</td></tr>
<tr><td>华南区</td><td>892</td><td>+9.8%</td><td>97%</td><td>黄晓燕</td></tr>
<tr><td>华北区</td><td>671</td><td>-3.2%</td><td>88%</td><td>赵磊</td></tr>
<tr><td>西南区</td><td>476</td><td>+15.1%</td><td>101%</td><td>李娜</td></tr>
<tr><td>合计</td><td>3,285</td><td>+12.6%</td><td>99%</td><td></td></tr>
</table>
<h2>二、下季度工作重点</h2>
<p>1. 加快华北区渠道调整，力争二季度完成率达到 95% 以上。</p>
<p>2. 在华东区试点线上直销，预计投入预算 80 万元。</p>
<p style="text-align:right">销售管理部</p>
<p style="text-align:right">2024年4月8日</p>
</body></html>"""

SHEET = [["Invoice", "Customer", "Issued", "Due", "Net", "VAT", "Gross", "Status"],
         ["INV-0311", "Acme Tools Ltd", "2024-03-01", "2024-03-31", "1,250.00", "250.00",
          "1,500.00", "Paid"],
         ["INV-0312", "Brightline Media", "2024-03-04", "2024-04-03", "3,480.50", "696.10",
          "4,176.60", "Paid"],
         ["INV-0313", "Carver & Sons", "2024-03-07", "2024-04-06", "640.00", "128.00",
          "768.00", "Overdue"],
         ["INV-0314", "Delta Freight", "2024-03-11", "2024-04-10", "12,905.00", "2,581.00",
          "15,486.00", "Open"],
         ["INV-0315", "Evergreen Cafe", "2024-03-12", "2024-04-11", "212.40", "42.48",
          "254.88", "Open"],
         ["INV-0316", "北京星河科技", "2024-03-13", "2024-04-12", "8,800.00", "1,760.00",
          "10,560.00", "Open"],
         ["INV-0317", "Fulton Print Co", "2024-03-14", "2024-04-13", "975.25", "195.05",
          "1,170.30", "Draft"]]


def office(out, tmp):
    profile = "-env:UserInstallation=file://%s/lo-profile" % tmp
    for name, source in (("report_en", REPORT_EN), ("report_zh", REPORT_ZH)):
        html = tmp / (name + ".html")
        html.write_text(source, encoding="utf-8")
        run(["soffice", profile, "--headless", "--convert-to", "odt:writer8",
             "--infilter=HTML (StarWriter)", "--outdir", str(tmp), str(html)])
        run(["soffice", profile, "--headless", "--convert-to", "pdf", "--outdir", str(tmp),
             str(tmp / (name + ".odt"))])
        to_pictures(out, "page", tmp / (name + ".pdf"), 1, "office_" + name, (150, 300))
    sheet = tmp / "invoices.csv"
    with open(sheet, "w", newline="", encoding="utf-8") as f:
        csv.writer(f).writerows(SHEET)
    # Imported as text, so that the figures print as written.
    run(["soffice", profile, "--headless", "--infilter=CSV:44,34,76,1,1/2/2/2/3/2/4/2/5/2/6/2/7/2/8/2",
         "--convert-to", "pdf", "--outdir", str(tmp), str(sheet)])
    to_pictures(out, "table", tmp / "invoices.pdf", 1, "office_sheet", (150,))


def render(out):
    tmp = Path(tempfile.mkdtemp(prefix="holdout_docs_"))
    try:
        manuals(out, tmp)
        office(out, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
