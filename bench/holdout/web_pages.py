"""Web pages of the hold-out set: HTML written here from the same data as its truth,
rendered by headless Chromium at a desktop window's size."""

import html
import tempfile
from pathlib import Path

from common import row, run

BASE_CSS = """
body { margin: 0; padding: 24px 32px; background: #fff; color: #222;
       font: 15px/1.5 "Liberation Sans", Arial, "Noto Sans CJK SC", sans-serif; }
h1 { font-size: 26px; margin: 0 0 12px; } h2 { font-size: 20px; margin: 18px 0 8px; }
table { border-collapse: collapse; } th, td { padding: 7px 14px; text-align: left; }
th { background: #f0f2f5; border-bottom: 2px solid #ccd; }
td { border-bottom: 1px solid #e2e4e8; } .num { text-align: right; }
"""

e = html.escape


def table_html(header, rows, numeric=(), cls=""):
    def cells(tag, values):
        return "".join('<%s%s>%s</%s>' % (tag, ' class="num"' if i in numeric else "", e(v), tag)
                       for i, v in enumerate(values))
    head = "<tr>%s</tr>" % cells("th", header) if header else ""
    body = "".join("<tr>%s</tr>" % cells("td", r) for r in rows)
    return '<table class="%s">%s%s</table>' % (cls, head, body)


def price_table():
    header = ["Plan", "Monthly", "Yearly", "Storage", "Users", "Support"]
    rows = [["Free", "$0", "$0", "2 GB", "1", "Community forum"],
            ["Starter", "$6.99", "$69.90", "100 GB", "3", "Email, 48 h"],
            ["Team", "$14.50", "$145.00", "1 TB", "10", "Email, 24 h"],
            ["Business", "$29.00", "$290.00", "5 TB", "50", "Phone, 8 h"],
            ["Enterprise", "Contact us", "Contact us", "Unlimited", "Unlimited", "Dedicated manager"],
            ["Education", "$2.49", "$24.90", "500 GB", "25", "Email, 72 h"]]
    body = ("<h1>Pricing</h1><p>All prices exclude VAT. Cancel any time.</p>" +
            table_html(header, rows, numeric=(1, 2, 4)) +
            "<p style='color:#666;font-size:13px'>Yearly plans are billed once; "
            "storage can be extended in steps of 100 GB for $1.99 per month.</p>")
    truth = ["Pricing", "All prices exclude VAT. Cancel any time.", row(header)] + \
        [row(r) for r in rows] + \
        ["Yearly plans are billed once; storage can be extended in steps of 100 GB for "
         "$1.99 per month."]
    return "price_table", "table", (1100, 520), body, truth


def product_list():
    items = [["无线蓝牙耳机 Pro 2", "降噪 · 续航 30 小时", "¥ 499.00", "月销 2.3万"],
             ["机械键盘 K8（青轴）", "87 键 · RGB 背光", "¥ 329.00", "月销 8600"],
             ["USB-C 扩展坞 7 合 1", "HDMI 4K · PD 100W", "¥ 168.00", "月销 1.1万"],
             ["27 英寸 4K 显示器", "IPS · 99% sRGB", "¥ 1,899.00", "月销 3200"],
             ["人体工学办公椅", "可调头枕 · 网布", "¥ 759.00", "月销 950"],
             ["便携移动硬盘 2TB", "USB 3.2 · 金属外壳", "¥ 429.00", "月销 5400"]]
    css = ("<style>.item{display:flex;align-items:center;border-bottom:1px solid #eee;"
           "padding:10px 0}.pic{width:56px;height:56px;background:#dde3ea;border-radius:6px;"
           "margin-right:18px}.name{width:300px;font-weight:bold}.variant{width:260px;color:#666}"
           ".price{width:140px;color:#e4393c;font-size:17px}.sold{width:110px;color:#999}"
           "button{background:#e4393c;color:#fff;border:0;border-radius:4px;padding:6px 14px;"
           "font-size:14px;white-space:nowrap}</style>")
    body = css + "<h1>热销商品</h1><p>共 6 件商品 · 按销量排序</p>"
    truth = ["热销商品", "共 6 件商品 · 按销量排序"]
    for name, variant, price, sold in items:
        body += ('<div class="item"><div class="pic"></div><div class="name">%s</div>'
                 '<div class="variant">%s</div><div class="price">%s</div><div class="sold">%s</div>'
                 '<button>加入购物车</button></div>' % (e(name), e(variant), e(price), e(sold)))
        truth.append(row([name, variant, price, sold, "加入购物车"]))
    return "product_list", "table", (1040, 600), body, truth


def invoice():
    left = ["Northwind Traders Ltd.", "18 Harbour Street", "Bristol BS1 4QA",
            "VAT No. GB 284 5512 09"]
    right = [("Invoice No.", "INV-2024-0317"), ("Date", "14 March 2024"),
             ("Due", "13 April 2024"), ("Order", "PO-88213")]
    css = ("<style>.top{display:flex;justify-content:space-between}.meta td{border:0;"
           "padding:2px 0 2px 24px}.bill{margin:22px 0}.tot td{border:0;padding:3px 14px}"
           "</style>")
    body = css + "<h1>INVOICE</h1><div class='top'><div>%s</div><table class='meta'>%s</table>" \
        "</div>" % ("<br>".join(e(x) for x in left),
                    "".join("<tr><td>%s</td><td><b>%s</b></td></tr>" % (e(a), e(b))
                            for a, b in right))
    bill = ["Bill to:", "Meridian Software GmbH", "Attn. Accounts Payable",
            "Hauptstraße 12, 10115 Berlin"]
    body += "<div class='bill'>%s</div>" % "<br>".join(e(x) for x in bill)
    header = ["#", "Description", "Qty", "Unit price", "Amount"]
    lines = [["1", "Laptop stand, aluminium", "4", "€39.90", "€159.60"],
             ["2", "USB-C docking station, 12 ports", "2", "€189.00", "€378.00"],
             ["3", "Wireless keyboard (DE layout)", "6", "€54.50", "€327.00"],
             ["4", "On-site installation, per hour", "3.5", "€80.00", "€280.00"],
             ["5", "Shipping & handling", "1", "€25.00", "€25.00"]]
    body += table_html(header, lines, numeric=(2, 3, 4))
    totals = [("Subtotal", "€1,169.60"), ("VAT 19%", "€222.22"), ("Total due", "€1,391.82")]
    body += "<table class='tot' style='margin-left:auto'>%s</table>" % "".join(
        "<tr><td>%s</td><td class='num'><b>%s</b></td></tr>" % (e(a), e(b)) for a, b in totals)
    body += ("<p style='font-size:13px;color:#555'>Payment by bank transfer to IBAN "
             "GB29 NWBK 6016 1331 9268 19, quoting the invoice number.</p>")
    truth = ["INVOICE"]
    for i in range(4):
        truth.append(row([left[i], right[i][0], right[i][1]]))
    truth += bill + [row(header)] + [row(x) for x in lines] + [row(t) for t in totals]
    truth.append("Payment by bank transfer to IBAN GB29 NWBK 6016 1331 9268 19, quoting the "
                 "invoice number.")
    return "invoice", "table", (1000, 900), body, truth


ARTICLE_EN = [
    "The harbour at dawn is a quieter place than most visitors expect. Before the ferries "
    "start their engines, the only sounds are gulls, the slap of water against the stone "
    "quay and the occasional radio from a fishing boat coming in with the night's catch.",
    "Local historians trace the first wooden jetty to the late seventeenth century, when "
    "the town traded wool and salt with ports along the coast. Records kept by the customs "
    "house list more than forty vessels registered here in 1791, most of them small sloops "
    "crewed by three or four men.",
    "Today the fleet is smaller but busier than ever. Twelve boats land crab, lobster and "
    "mackerel, and a cooperative founded in 1987 sells most of it directly to restaurants "
    "within a few hours of landing. Prices are chalked on a board outside the auction "
    "shed every morning at six.",
    "Tourism arrived with the railway in 1864 and never quite left. The old station is "
    "now a museum, and the line itself a footpath that follows the estuary for eleven "
    "kilometres. On summer weekends it can be busier than the high street.",
    "Plans for a new marina have divided the town for a decade. Supporters point to jobs "
    "and visitors; opponents fear for the mudflats where thousands of wading birds spend "
    "the winter. A public consultation closes at the end of the month.",
]


def two_column_article():
    css = ("<style>.cols{column-count:2;column-gap:40px;text-align:justify;"
           "font:16px/1.55 'Liberation Serif',Georgia,serif}.cols p{margin:0 0 12px}"
           ".by{color:#666;font-size:14px}</style>")
    body = css + ("<h1>Morning on the Quay</h1><p class='by'>By Helen Marsh · 6 min read</p>"
                  "<div class='cols'>%s</div>" % "".join("<p>%s</p>" % e(p) for p in ARTICLE_EN))
    truth = ["Morning on the Quay", "By Helen Marsh · 6 min read"] + ARTICLE_EN
    return "two_column_article", "page", (1000, 760), body, truth


def code_blocks():
    css = ("<style>pre{background:#f6f8fa;border:1px solid #e1e4e8;border-radius:6px;"
           "padding:12px 16px;font:14px/1.45 'DejaVu Sans Mono',monospace}"
           "code{font-family:'DejaVu Sans Mono',monospace;background:#f0f0f0;padding:1px 4px}"
           "</style>")
    python = [">>> class Point:",
              "...     def __init__(self, x, y):",
              "...         self.x, self.y = x, y",
              "...     def __repr__(self):",
              "...         return f\"Point({self.x}, {self.y})\"",
              "...",
              ">>> p = Point(3, -4)",
              ">>> p",
              "Point(3, -4)",
              ">>> abs(p.x) + abs(p.y) >= 7 and p.__class__.__name__",
              "'Point'"]
    cpp = ["#include <vector>",
           "",
           "std::vector<int> evens(const std::vector<int>& xs) {",
           "  std::vector<int> out;",
           "  for (int x : xs) {",
           "    if (x % 2 == 0 || x < 0) out.push_back(x);",
           "  }",
           "  return out;  // NRVO, no copy",
           "}"]
    body = css + ("<h2>Special methods</h2><p>Define <code>__init__</code> and "
                  "<code>__repr__</code> to make objects print nicely:</p><pre>%s</pre>"
                  "<h2>The same idea in C++</h2><p>A <code>std::vector</code> returned by "
                  "value is moved, not copied:</p><pre>%s</pre>" %
                  (e("\n".join(python)), e("\n".join(cpp))))
    truth = (["Special methods", "Define __init__ and __repr__ to make objects print nicely:"] +
             python + ["The same idea in C++",
                       "A std::vector returned by value is moved, not copied:"] +
             [x for x in cpp if x])
    return "code_blocks", "code", (900, 900), body, truth


def zh_notice():
    paras = ["为进一步做好办公区域安全管理工作，保障员工人身和财产安全，经研究决定，自 2024 年 4 月 1 日起"
             "启用新的门禁系统。现将有关事项通知如下：",
             "一、全体员工须于 3 月 25 日前到行政部领取新工卡，旧工卡将于 4 月 1 日零时停用。",
             "二、访客须在前台登记并由接待人陪同进入办公区，离开时交还临时卡。",
             "三、如遇工卡遗失，请立即拨打行政部电话 010-8765 4321 办理挂失，补卡费用为 20 元。"]
    table = [["楼层", "开放时间", "负责人", "分机"],
             ["一层大厅", "07:30–22:00", "王丽", "8001"],
             ["三层研发区", "08:00–23:00", "陈建国", "8302"],
             ["五层会议中心", "08:30–20:00", "刘芳", "8505"]]
    css = ("<style>body{font:16px/1.8 'Noto Sans CJK SC',sans-serif}p{text-indent:2em;"
           "margin:6px 0}h1{text-align:center}.sign{text-align:right}</style>")
    body = css + "<h1>关于启用新门禁系统的通知</h1>" + "".join("<p>%s</p>" % e(p) for p in paras)
    body += table_html(table[0], table[1:])
    body += "<p class='sign'>行政部</p><p class='sign'>2024 年 3 月 15 日</p>"
    truth = ["关于启用新门禁系统的通知"] + paras + [row(r) for r in table] + ["行政部",
                                                                        "2024 年 3 月 15 日"]
    return "zh_notice", "page", (900, 760), body, truth


def settings_page():
    nav = ["概览", "账户与安全", "通知", "隐私", "账单", "开发者设置"]
    fields = [("用户名", "zhang.wei"), ("显示名称", "张伟"), ("电子邮箱", "zhang.wei@example.com"),
              ("手机号码", "+86 138 0013 8000"), ("语言 Language", "简体中文"),
              ("时区", "(UTC+08:00) 北京，重庆，香港"), ("两步验证", "已开启")]
    css = ("<style>.wrap{display:flex}.nav{width:180px;border-right:1px solid #e5e5e5}"
           ".nav div{padding:9px 12px}.nav .on{background:#e8f0fe;color:#1a56db;font-weight:bold}"
           ".form{padding-left:36px}.f{display:flex;padding:11px 0;border-bottom:1px solid #f0f0f0}"
           ".f .l{width:170px;color:#555}.btn{margin-top:18px}button{padding:7px 18px;"
           "margin-right:12px;font-size:14px}</style>")
    # The navigation's rows do not line up with the form's: it is read as a block first.
    body = css + "<div class='wrap'><div class='nav'>%s</div><div class='form'><h2 " \
        "style='margin-top:4px'>账户与安全</h2>%s<div class='btn'><button>保存更改</button>" \
        "<button>取消</button></div></div></div>" % (
            "".join("<div%s>%s</div>" % (" class='on'" if n == "账户与安全" else "", e(n))
                    for n in nav),
            "".join("<div class='f'><div class='l'>%s</div><div>%s</div></div>" % (e(a), e(b))
                    for a, b in fields))
    truth = nav + ["账户与安全"] + [row(f) for f in fields] + [row(["保存更改", "取消"])]
    return "settings_page", "ui", (900, 560), body, truth


def wrapped_table():
    header = ["Package", "Version", "Description", "Installed size"]
    rows = [["libcurl4", "7.88.1-10", "easy-to-use client-side URL transfer library", "1,012 kB"],
            ["openssl", "3.0.11-1", "Secure Sockets Layer toolkit - cryptographic utility",
             "2,303 kB"],
            ["tesseract-ocr", "5.3.0-2", "command line OCR tool", "1,734 kB"],
            ["fonts-noto-cjk", "20220127", "no-tofu font families with large Unicode coverage "
             "(CJK regular and bold)", "88,014 kB"],
            ["python3-numpy", "1:1.24.2-1", "Fast array facility to the Python 3 language",
             "19,621 kB"]]
    css = "<style>td:nth-child(3){width:260px}</style>"
    body = css + "<h2>Packages to be installed</h2>" + table_html(header, rows, numeric=(3,))
    # Cells stand in the middle of their rows (HTML's default); a wrapped cell's lines
    # read as one cell, in its row's place.
    truth = ["Packages to be installed", row(header)] + [row(r) for r in rows]
    return "wrapped_table", "table", (900, 560), body, truth


def zh_price_list():
    sections = [("咖啡 Coffee", [("美式咖啡 Americano", "中杯 ¥18", "大杯 ¥22"),
                                 ("拿铁 Latte", "中杯 ¥24", "大杯 ¥28"),
                                 ("卡布奇诺 Cappuccino", "中杯 ¥24", "大杯 ¥28"),
                                 ("摩卡 Mocha", "中杯 ¥27", "大杯 ¥31")]),
                ("茶饮 Tea", [("茉莉花茶 Jasmine Tea", "中杯 ¥16", "大杯 ¥19"),
                              ("抹茶拿铁 Matcha Latte", "中杯 ¥26", "大杯 ¥30")])]
    css = ("<style>body{background:#2b2118;color:#f3e9dc;font:18px/1.6 'Noto Sans CJK SC'}"
           ".r{display:flex;padding:6px 0;border-bottom:1px dashed #6b5a48}.r .n{width:420px}"
           ".r .p{width:150px;text-align:right}h2{color:#e0a96d}</style>")
    body = css + "<h1>今日饮品 Drinks Menu</h1>"
    truth = ["今日饮品 Drinks Menu"]
    for title, items in sections:
        body += "<h2>%s</h2>" % e(title)
        truth.append(title)
        for n, a, b in items:
            body += "<div class='r'><div class='n'>%s</div><div class='p'>%s</div>" \
                "<div class='p'>%s</div></div>" % (e(n), e(a), e(b))
            truth.append(row([n, a, b]))
    body += "<p style='font-size:14px;color:#bba'>燕麦奶 / 豆奶 +¥4 · 外带请告知店员</p>"
    truth.append("燕麦奶 / 豆奶 +¥4 · 外带请告知店员")
    return "zh_price_list", "table", (800, 620), body, truth


TALL_SECTIONS = [
    ("Installation", [
        "The toolkit runs on any Linux distribution with a C++20 compiler and CMake 3.22 or "
        "later. Packages for Debian and Ubuntu are published with every release; on other "
        "systems build from source as described below.",
        "To build from a release archive, unpack it, create a build directory and run the "
        "configure step with the options you need. The defaults build the library, the "
        "command line tools and the test suite, but not the documentation."]),
    ("Configuration", [
        "Settings are read from three places in order: the system file in /etc, the user's "
        "file in ~/.config, and finally the environment. A later source overrides an earlier "
        "one key by key, so a user file need only list what it changes.",
        "Every key has a default that suits a single workstation. Servers that handle many "
        "clients at once will want to raise the worker count and the queue length, and to "
        "lower the idle timeout so that abandoned connections are closed sooner."]),
    ("Options", None),
    ("Logging", [
        "Log lines are written to standard error unless a log file is named. Each line holds "
        "a timestamp in UTC, the level, the component and the message; lines at debug level "
        "also name the source file and line.",
        "Rotate logs with the system's logrotate: the program reopens its log file when it "
        "receives SIGHUP, so no copy-and-truncate step is needed and no line is lost."]),
    ("Troubleshooting", [
        "If the service does not start, run it in the foreground with --verbose and read the "
        "first error it prints; most problems are a port already in use or a certificate "
        "file that the service user cannot read.",
        "Connections that hang during the handshake usually mean that a proxy or firewall "
        "between client and server intercepts TLS. Try connecting from the server itself "
        "first to rule out the network.",
        "Memory use grows with the number of workers and the size of the largest request. "
        "Limit both in the configuration if the machine is shared with other services."]),
    ("Upgrading", [
        "Minor releases are compatible with each other: replace the binaries and restart. "
        "Major releases may change the configuration format; the release notes list every "
        "renamed key, and the tool config-migrate rewrites an old file in place after "
        "saving a backup copy next to it.",
        "Before upgrading a production system, run the new version against a copy of the "
        "configuration with --check, which reads and validates it and exits without "
        "starting the service."]),
]
TALL_OPTIONS = [["Key", "Default", "Meaning"],
                ["workers", "2", "number of request workers"],
                ["queue", "16", "requests waiting for a worker"],
                ["idle_timeout", "30 s", "close idle connections after this"],
                ["max_body", "16 MB", "largest request body accepted"],
                ["log_level", "info", "one of debug, info, warn, error"],
                ["tls_min", "1.2", "oldest TLS version accepted"]]


def tall_capture():
    css = ("<style>body{font:13px/1.5 'Liberation Sans',Arial,sans-serif;padding:20px 60px}"
           "h1{font-size:24px}h2{font-size:17px;border-bottom:1px solid #ddd;padding-bottom:4px;"
           "margin-top:26px}p{margin:6px 0 10px}</style>")
    body = css + "<h1>Administrator's Guide</h1><p>Version 4.2 · Last updated 2 May 2024</p>"
    truth = ["Administrator's Guide", "Version 4.2 · Last updated 2 May 2024"]
    # Three rounds of the sections and two more fill the 4000 pixels.
    for round_ in range(4):
        for title, paras in TALL_SECTIONS if round_ < 3 else TALL_SECTIONS[:2]:
            heading = title if round_ == 0 else "%s (part %d)" % (title, round_ + 1)
            body += "<h2>%s</h2>" % e(heading)
            truth.append(heading)
            if paras is None:
                body += table_html(TALL_OPTIONS[0], TALL_OPTIONS[1:])
                truth += [row(r) for r in TALL_OPTIONS]
                continue
            for p in paras:
                body += "<p>%s</p>" % e(p)
                truth.append(p)
    return "tall_capture", "page", (1080, 4000), body, truth


LONG_LINE = ("2024-03-14 09:41:07.218 WARN [worker-3] request 7f3a9c timed out after 30000 ms "
             "while waiting for upstream 10.0.4.17:8443 (attempt 3 of 3, retry budget exhausted, "
             "client=203.0.113.54)")


def long_line():
    css = ("<style>body{padding:12px 16px;font:14px 'DejaVu Sans Mono',monospace;"
           "white-space:nowrap}</style>")
    return "long_line", "page", (len(LONG_LINE) * 9 + 40, 44), css + e(LONG_LINE), [LONG_LINE]


PAGES = [price_table, product_list, invoice, two_column_article, code_blocks, zh_notice,
         settings_page, wrapped_table, zh_price_list, tall_capture, long_line]


def render(out):
    with tempfile.TemporaryDirectory() as tmp:
        for make in PAGES:
            name, kind, (width, height), body, truth = make()
            page = Path(tmp) / (name + ".html")
            page.write_text("<!doctype html><html><head><meta charset='utf-8'><style>%s</style>"
                            "</head><body>%s</body></html>" % (BASE_CSS, body), encoding="utf-8")
            picture = out.picture(kind, name)
            run(["chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
                 "--hide-scrollbars", "--force-device-scale-factor=1",
                 "--user-data-dir=" + str(Path(tmp) / "profile"),
                 "--window-size=%d,%d" % (width, height), "--screenshot=" + str(picture),
                 page.as_uri()])
            out.truth(kind, name, truth)
