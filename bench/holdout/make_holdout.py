"""Makes the hold-out set: python3 make_holdout.py OUT [PART...] (parts: web, desktop, documents)."""

import sys

import desktop
import documents
import web_pages
from common import Output

PARTS = {"web": web_pages.render, "desktop": desktop.render,
         "documents": documents.render}

if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: make_holdout.py OUT [PART...]")
    out = Output(sys.argv[1])
    for part in sys.argv[2:] or PARTS:
        PARTS[part](out)
