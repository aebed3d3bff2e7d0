"""Shared helpers of the hold-out set's makers: where pictures and truths go, how
commands run, and the truth's conventions (one line per visual row, a row's cells
joined by two spaces)."""

import os
import subprocess
import sys
from pathlib import Path


class Output:
    """The hold-out folder: <root>/<class>/<name>.png beside <name>.truth.txt."""

    def __init__(self, root):
        self.root = Path(root)

    def picture(self, kind, name):
        folder = self.root / kind
        folder.mkdir(parents=True, exist_ok=True)
        return folder / (name + ".png")

    def truth(self, kind, name, lines):
        folder = self.root / kind
        folder.mkdir(parents=True, exist_ok=True)
        text = "\n".join(row(line) if isinstance(line, (list, tuple)) else line for line in lines)
        (folder / (name + ".truth.txt")).write_text(text + "\n", encoding="utf-8")


def row(cells):
    """A visual row of cells as one truth line."""
    return "  ".join(c for c in cells if c != "")


def run(args, **kwargs):
    """Runs a command, stops the maker with its output when it fails."""
    result = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.stderr.write("failed: %s\n%s%s" % (" ".join(map(str, args)), result.stdout, result.stderr))
        raise SystemExit(1)
    return result.stdout


def here():
    return Path(os.path.dirname(os.path.abspath(__file__)))
