#!/usr/bin/env bash
# Makes the hold-out set: real programs under Xvfb, web pages in headless Chromium,
# manual pages and LibreOffice documents through PDF, each picture with its truth, into
# OUT/<class>/<name>.png and <name>.truth.txt; then, given a release build, reads them.
#
#   bash bench/holdout/make_holdout.sh OUT [PART...]     # parts: web desktop documents
#   ./build/release/bench/reading_bench --pictures OUT [--reuse]
#
# Run by hand, as root on Debian 12: it installs the programs it photographs (a
# gigabyte, LibreOffice the most) and generates the en_US and zh_CN locales. Not part
# of the tests or CI.
set -euo pipefail
if [[ $# -lt 1 ]]; then
  echo "usage: $0 OUT [web|desktop|documents]..." >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
packages=(chromium poppler-utils pcmanfm xterm mousepad zenity x11-apps xvfb openbox xdotool
          imagemagick libreoffice-calc libreoffice-writer libreoffice-gtk3 groff man-db manpages
          locales qt6-base-dev-tools fonts-noto-core fonts-noto-cjk fonts-dejavu-core
          fonts-liberation2 tesseract-ocr tesseract-ocr-chi-sim tesseract-ocr-eng)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
if ! locale -a | grep -q '^zh_CN.utf8$' || ! locale -a | grep -q '^en_US.utf8$'; then
  sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/; s/^# *\(en_US.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  locale-gen
fi
# The clock of the folder shown and of ls is UTC, as its dates are written.
TZ=UTC exec /usr/bin/python3 "$here/make_holdout.py" "$@"
