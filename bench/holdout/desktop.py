"""Screenshots of real Debian programs under Xvfb and openbox: a file manager showing a
folder made here (known names, sizes and dates), a terminal with `ls -l`, GTK and Qt
menus with shortcuts, a GTK list dialog and a spreadsheet. Each window's client area is
captured with ImageMagick's import."""

import datetime
import os
import shutil
import subprocess
import time
from pathlib import Path

from common import row, run

DISPLAY = ":71"
NOBODY, NOGROUP = 65534, 65534
# The programs' messages, for when a window does not show.
LOGS = Path("/tmp/holdout/logs")
SCREEN = "1400x900x24"

# The folder shown: name, size in bytes (None: a folder), modification time.
FILES_EN = [("Projects", None, "2024-03-13 18:20"),
            ("backup.tar.gz", 2400000, "2024-01-12 23:40"),
            ("Budget 2024.ods", 22716, "2024-02-28 16:05"),
            ("invoice_0317.pdf", 186042, "2024-03-14 17:48"),
            ("meeting-notes.md", 3120, "2024-03-14 09:15"),
            ("README.txt", 912, "2023-12-03 11:02"),
            ("report-final-v2.docx", 48213, "2024-03-11 14:32"),
            ("Screenshot from 2024-03-05 10-21-44.png", 1312844, "2024-03-05 10:21"),
            ("setup.sh", 1450, "2023-11-24 08:30")]
FILES_ZH = [("照片", None, "2023-11-24 20:10"),
            ("发票_2024-031.pdf", 190464, "2024-02-02 10:05"),
            ("会议纪要 3月.md", 4200, "2024-03-14 09:15"),
            ("季度报告 2024.docx", 49357, "2024-03-11 14:32"),
            ("合同扫描件.png", 2936012, "2024-01-08 16:44"),
            ("预算表.xlsx", 23245, "2024-02-28 16:05"),
            ("备份.tar.gz", 2516582, "2024-01-12 23:40")]
# The descriptions pcmanfm gives these types (shared-mime-info's comments).
DESCRIPTIONS_EN = {".gz": "Tar archive (gzip-compressed)", ".ods": "OpenDocument Spreadsheet",
                   ".pdf": "PDF document", ".md": "Markdown document", ".txt": "plain text document",
                   ".docx": "Microsoft Word Document", ".png": "PNG image", ".sh": "shell script",
                   None: "folder"}


def make_folder(path, files):
    path.mkdir(parents=True, exist_ok=True)
    for name, size, when in files:
        target = path / name
        if size is None:
            target.mkdir(exist_ok=True)
        else:
            target.write_bytes(b"\0" * size)
        stamp = datetime.datetime.strptime(when, "%Y-%m-%d %H:%M").timestamp()
        os.utime(target, (stamp, stamp))


def libfm_size(size):
    """The size as libfm writes it (binary units, one decimal)."""
    if size < 1024:
        return "%d bytes" % size
    for unit in ("KiB", "MiB", "GiB"):
        size /= 1024.0
        if size < 1024:
            return "%.1f %s" % (size, unit)
    return "%.1f TiB" % size


def extension(name):
    return ".gz" if name.endswith(".tar.gz") else (os.path.splitext(name)[1] or None)


class Desktop:
    """An Xvfb display with openbox, and the programs started on it."""

    def __init__(self, home):
        self.home = home
        self.env = dict(os.environ, DISPLAY=DISPLAY, HOME=str(home), XDG_CONFIG_HOME=str(
            home / ".config"), XDG_DATA_HOME=str(home / ".local/share"), NO_AT_BRIDGE="1",
            LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8", GTK_THEME="Adwaita",
            PATH="/usr/local/bin:/usr/bin:/bin")
        self.server = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", SCREEN, "-nolisten",
                                        "tcp"], stderr=subprocess.DEVNULL)
        time.sleep(1.5)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stderr=subprocess.DEVNULL)
        time.sleep(1)

    def start(self, args, lang="en_US.UTF-8", cwd=None):
        # As an ordinary user: programs run by root show a warning bar across their
        # windows.
        env = dict(self.env, LANG=lang, LC_ALL=lang)
        args = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + list(args)
        log = open(LOGS / (Path(args[4]).name + ".log"), "ab")
        return subprocess.Popen(args, env=env, cwd=cwd or self.home, stdout=log, stderr=log)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                              text=True).stdout.split()

    def window(self, name, wait=15):
        """The id of the newest visible window whose title matches `name`."""
        for _ in range(wait * 4):
            found = self.xdotool("search", "--onlyvisible", "--name", name)
            if found:
                return found[-1]
            time.sleep(0.25)
        raise SystemExit("no window named %s" % name)

    def capture(self, window, picture, crop=None):
        run(["import", "-window", window, str(picture)], env=self.env)
        if crop:
            run(["convert", str(picture), "-crop", crop, "+repage", str(picture)])

    def capture_screen(self, picture, crop):
        run(["import", "-window", "root", "-crop", crop, "+repage", str(picture)], env=self.env)

    def stop(self, process):
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()

    def close(self):
        self.stop(self.wm)
        self.stop(self.server)


BOOKMARKS = ["Documents", "Downloads", "Music", "Pictures"]


def file_manager(desk, out, files, lang, name, truth_of):
    folder = desk.home / ("Files" if lang.startswith("en") else "文件")
    make_folder(folder, files)
    conf = desk.home / ".config/pcmanfm/default"
    conf.mkdir(parents=True, exist_ok=True)
    (conf / "pcmanfm.conf").write_text("[ui]\nwin_width=1100\nwin_height=440\nview_mode=list\n"
                                       "show_statusbar=0\nside_pane_mode=places\n")
    app = desk.start(["pcmanfm", str(folder)], lang=lang)
    window = desk.window(folder.name)
    time.sleep(2)
    picture = out.picture("ui", name)
    desk.capture(window, picture)
    desk.stop(app)
    out.truth("ui", name, truth_of(folder))


def file_manager_en(desk, out):
    def truth(folder):
        lines = [row(["File", "Edit", "View", "Bookmarks", "Go", "Tools", "Help"]), str(folder),
                 "Places", "Home Folder"] + BOOKMARKS + [
                 row(["Name", "Description", "Size", "Modified"])]
        for name, size, when in FILES_EN:
            stamp = datetime.datetime.strptime(when, "%Y-%m-%d %H:%M")
            lines.append(row([name, DESCRIPTIONS_EN[None if size is None else extension(name)],
                              "" if size is None else libfm_size(size),
                              stamp.strftime("%m/%d/%Y %H:%M")]))
        return lines
    file_manager(desk, out, FILES_EN, "en_US.UTF-8", "file_manager_en", truth)


def terminal(desk, out, files, lang, name, font):
    folder = desk.home / ("work" if lang.startswith("en") else "资料")
    make_folder(folder, files)
    env = dict(desk.env, LANG=lang, LC_ALL=lang, TZ="UTC")
    listing = subprocess.run(["ls", "-l", "--quoting-style=shell-escape",
                              "--time-style=+%Y-%m-%d %H:%M"], cwd=folder, env=env,
                             capture_output=True, text=True).stdout
    prompt = "user@debian:~/%s$ " % folder.name
    script = desk.home / (name + ".sh")
    script.write_text("printf '%s'; echo 'ls -l'; ls -l --time-style='+%%Y-%%m-%%d %%H:%%M'; "
                      "printf '%s'; sleep 600\n" % (prompt, prompt))
    app = desk.start(["xterm", "-T", name, "-geometry", "100x16", "-fa", font, "-fs", "11",
                      "-bg", "#1e1e1e", "-fg", "#d4d4d4", "-e", "sh", str(script)], lang=lang,
                     cwd=folder)
    window = desk.window(name)
    time.sleep(1.5)
    picture = out.picture("ui", name)
    desk.capture(window, picture)
    desk.stop(app)
    lines = [prompt + "ls -l"] + [" ".join(line.split()) for line in listing.splitlines()]
    out.truth("ui", name, lines + [prompt.strip()])


def file_manager_zh(desk, out):
    # The Chinese descriptions are shared-mime-info's, as pcmanfm shows them.
    def truth(folder):
        return [row(["文件(F)", "编辑(E)", "视图(V)", "书签(B)", "前往(G)", "工具(T)", "帮助(H)"]),
                str(folder), "位置", "主文件夹"] + BOOKMARKS + TRUTH_ZH_LIST
    file_manager(desk, out, FILES_ZH, "zh_CN.UTF-8", "file_manager_zh", truth)


# Written from the picture: pcmanfm's column titles and the types' Chinese comments.
TRUTH_ZH_LIST = [
    row(["名称", "描述", "大小", "修改"]),
    row(["照片", "文件夹", "2023年11月24日 20:10"]),
    row(["备份.tar.gz", "Tar 归档文件（gzip 压缩）", "2.4 MB", "2024年01月12日 23:40"]),
    row(["发票_2024-031.pdf", "PDF 文档", "186.0 KB", "2024年02月02日 10:05"]),
    row(["合同扫描件.png", "PNG 图像", "2.8 MB", "2024年01月08日 16:44"]),
    row(["会议纪要 3月.md", "Markdown 文档", "4.1 KB", "2024年03月14日 09:15"]),
    row(["季度报告 2024.docx", "Word 2007 文档", "48.2 KB", "2024年03月11日 14:32"]),
    row(["预算表.xlsx", "Excel 2007 电子表格", "22.7 KB", "2024年02月28日 16:05"])]


def menu(desk, out, args, title, keys, name, truth, lang="en_US.UTF-8", size=(700, 460)):
    """A program's window with a menu opened by `keys`, captured with its frame."""
    app = desk.start(args, lang=lang)
    window = desk.window(title)
    desk.xdotool("windowsize", window, str(size[0]), str(size[1]))
    desk.xdotool("windowmove", window, "100", "100")
    time.sleep(1.5)
    desk.xdotool("windowactivate", "--sync", window)
    for key in keys:
        desk.xdotool("key", key)
        time.sleep(0.7)
    time.sleep(1)
    picture = out.picture("ui", name)
    desk.capture_screen(picture, "%dx%d+100+80" % (size[0], size[1] + 100))
    desk.stop(app)
    out.truth("ui", name, truth)


MOUSEPAD_FILE = [
    "Untitled 1 - Mousepad", row(["File", "Edit", "Search", "View", "Document", "Help"]),
    row(["New", "Ctrl+N"]), row(["New Window", "Shift+Ctrl+N"]), "New From Template",
    row(["Open...", "Ctrl+O"]), "Open Recent", row(["Save", "Ctrl+S"]),
    row(["Save As...", "Shift+Ctrl+S"]), "Save All", "Reload", row(["Print...", "Ctrl+P"]),
    row(["Detach Tab", "Ctrl+D"]), row(["Close Tab", "Ctrl+W"]),
    row(["Close Window", "Shift+Ctrl+W"]), row(["Quit", "Ctrl+Q"])]
MOUSEPAD_EDIT_ZH = [
    "未命名 1 - Mousepad", row(["文件(F)", "编辑(E)", "搜索(S)", "视图(V)", "文档(D)", "帮助(H)"]),
    row(["撤消(U)", "Ctrl+Z"]), row(["重做(R)", "Ctrl+Y"]), row(["剪切(T)", "Ctrl+X"]),
    row(["复制(C)", "Ctrl+C"]), row(["粘贴(P)", "Ctrl+V"]), "选择性粘贴(S)",
    row(["删除所选内容(D)", "Delete"]), row(["删除行(L)", "Shift+Ctrl+Delete"]),
    row(["全选(A)", "Ctrl+A"]), "转换(R)", "移动(M)", "复制行或选中部分(L)",
    row(["增加缩进(I)", "Ctrl+I"]), row(["减少缩进(I)", "Ctrl+U"]), "首选项..."]


def context_menu_qt(desk, out):
    """Qt's pixel zoomer, frozen over an empty part of the screen, with its context menu:
    items with their shortcut keys."""
    app = desk.start(["/usr/lib/qt6/bin/pixeltool"])
    window = desk.window("PixelTool")
    desk.xdotool("windowsize", window, "640", "640")
    desk.xdotool("windowmove", window, "100", "100")
    desk.xdotool("mousemove", "1300", "850")
    time.sleep(1)
    desk.xdotool("key", "--window", window, "space")  # frozen on the empty screen
    time.sleep(0.5)
    desk.xdotool("mousemove", "140", "140", "click", "3")
    time.sleep(1.5)
    picture = out.picture("ui", "menu_qt_context")
    desk.capture_screen(picture, "560x600+110+125")
    desk.stop(app)
    out.truth("ui", "menu_qt_context", [
        "Qt Pixel Zooming Tool", row(["White grid", "W"]), row(["Black grid", "B"]),
        row(["No grid", "N"]), row(["Increase grid size", "PgUp"]),
        row(["Decrease grid size", "PgDown"]), "No subpixels", "RGB subpixels", "BGR subpixels",
        "VRGB subpixels", "VBGR subpixels", row(["Zoom in", "+"]), row(["Zoom out", "-"]),
        row(["Frozen", "Space"]), row(["Continuous update", "A"]), "Save as image...",
        row(["Copy to clipboard", "Ctrl+C"]), row(["Copy color value to clipboard", "C"]),
        "About Qt", "About Qt Pixeltool"])


PRINTERS = [("HP LaserJet Pro M404dn", "空闲", "三层打印室", "192.168.1.41"),
            ("Canon iR-ADV C3520", "正在打印 (3 个作业)", "五层会议中心", "192.168.1.52"),
            ("Brother HL-L2350DW", "缺纸", "前台", "192.168.1.60"),
            ("EPSON L3158", "离线", "财务部", "—"),
            ("打印到文件 (PDF)", "空闲", "本机", "—")]


def list_dialog_zh(desk, out):
    """A GTK list dialog (zenity) in Chinese: a table of printers."""
    args = ["zenity", "--list", "--title=选择打印机", "--text=请选择要使用的打印机：",
            "--width=760", "--height=380", "--column=名称", "--column=状态", "--column=位置",
            "--column=地址"]
    for printer in PRINTERS:
        args += list(printer)
    app = desk.start(args, lang="zh_CN.UTF-8")
    window = desk.window("选择打印机")
    time.sleep(1.5)
    picture = out.picture("ui", "list_dialog_zh")
    desk.capture(window, picture)
    desk.stop(app)
    out.truth("ui", "list_dialog_zh", ["请选择要使用的打印机：", row(["名称", "状态", "位置", "地址"])] +
              [row(p) for p in PRINTERS] + [row(["取消", "确定"])])


def render(out):
    # A fixed home: its path shows in the pictures.
    home = Path("/tmp/holdout/home")
    shutil.rmtree(home, ignore_errors=True)
    home.mkdir(parents=True)
    os.chown(home, NOBODY, NOGROUP)
    LOGS.mkdir(parents=True, exist_ok=True)
    bookmarks = "".join("file://%s/%s\n" % (home, b) for b in BOOKMARKS)
    for b in BOOKMARKS:
        (home / b).mkdir()
    for sub in (".cache", ".config", ".local/share"):
        (home / sub).mkdir(parents=True, exist_ok=True)
    for path in (home / ".config/gtk-3.0/bookmarks", home / ".gtk-bookmarks"):
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(bookmarks)
    for path in home.rglob("*"):
        os.chown(path, NOBODY, NOGROUP)
    desk = Desktop(home)
    try:
        for scene in SCENES:
            scene(desk, out)
    finally:
        desk.close()
        shutil.rmtree(home, ignore_errors=True)


SCENES = [
    file_manager_en, file_manager_zh,
    lambda d, o: terminal(d, o, FILES_EN, "en_US.UTF-8", "terminal_ls_en", "DejaVu Sans Mono"),
    lambda d, o: terminal(d, o, FILES_ZH, "zh_CN.UTF-8", "terminal_ls_zh",
                          "DejaVu Sans Mono,Noto Sans Mono CJK SC"),
    lambda d, o: menu(d, o, ["mousepad"], "Mousepad", ["alt+f"], "menu_mousepad_en",
                      MOUSEPAD_FILE),
    lambda d, o: menu(d, o, ["mousepad"], "Mousepad", ["alt+e"], "menu_mousepad_zh",
                      MOUSEPAD_EDIT_ZH, lang="zh_CN.UTF-8"),
    context_menu_qt, list_dialog_zh]
