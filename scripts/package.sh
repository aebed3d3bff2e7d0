#!/usr/bin/env bash
# Builds the Debian package and checks it as a user would meet it:
#   - `dpkg-deb --contents` holds every file the package must hold;
#   - lintian reports no error (what it is told to accept, each with its reason, is in
#     packaging/lintian-overrides); appstreamcli validates the metainfo;
#   - `apt-get install ./sorvanel_*.deb` installs it with its dependencies into a clean
#     Debian 12 root made by debootstrap from Debian's archive (the one this machine's
#     apt sources name); there desktop-file-validate passes the desktop entry,
#     systemd-analyze the user units, and every program finds its libraries;
#   - there, as a user, with no network but loopback, the service is started as its
#     units start it: the listening socket of sorvanel-service.socket is handed to the
#     ExecStart of sorvanel-service.service (LISTEN_FDS) at the first connection, which
#     is the installed sorvanel-ocr's, run without an option on a rendered picture;
#   - `apt-get purge` takes everything away again.
# Prints the package's path, size and contents, lintian's output, the transcript of the
# recognition and the time taken; exits non-zero on the first failed check.
#
#   bash scripts/package.sh [--keep-root] [--from-build DIR]
#
# The package is built in build/package (release, installed under /usr, with Debian's
# hardening flags). --from-build DIR packages a release build already configured with
# -DCMAKE_INSTALL_PREFIX=/usr instead (scripts/check.sh packages its own, so as not to
# build everything a third time). The root goes to DIR/root and is removed at the end
# unless --keep-root. SORVANEL_DEBOOTSTRAP_CACHE names a folder that keeps debootstrap's
# downloads between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

# The offline half, run inside a network namespace of its own (see below): only
# loopback, and the port is ours even when this machine's own service holds it.
if [ "${1:-}" = "--offline-read" ]; then
  shift
  root=$1 listen=$2 prepare=$3 execstart=$4 picture=$5
  ip link set lo up
  as_user=(chroot --userspec=tester:tester "$root"
    env -i HOME=/home/tester USER=tester PATH=/usr/bin:/bin LANG=C.UTF-8)
  # As systemd does for the socket unit: its ExecStartPre, then listen, and at the first
  # connection start the service's ExecStart with the socket as descriptor 3.
  read -r -a command <<<"$prepare"
  "${as_user[@]}" "${command[@]}" || { echo "the socket's ExecStartPre failed"; exit 1; }
  read -r -a command <<<"$execstart"
  "${as_user[@]}" systemd-socket-activate -l "$listen" "${command[@]}" \
    >"$root/tmp/service.log" 2>&1 &
  activator=$!
  for _ in $(seq 1 50); do
    grep -q '^Listening on' "$root/tmp/service.log" 2>/dev/null && break
    sleep 0.1
  done
  echo "\$ sorvanel-ocr $picture"
  status=0
  "${as_user[@]}" sorvanel-ocr "$picture" >"$root/tmp/ocr.out" 2>"$root/tmp/ocr.err" || status=$?
  cat "$root/tmp/ocr.out" "$root/tmp/ocr.err"
  echo "(exit status $status)"
  # systemd's stop: SIGTERM, after which the service answers what is under way and ends.
  kill -TERM "$activator" 2>/dev/null || true
  service_status=0
  wait "$activator" || service_status=$?
  echo "--- the service's log (exit status $service_status after SIGTERM):"
  cat "$root/tmp/service.log"
  [ "$status" -eq 0 ] && [ "$service_status" -eq 0 ]
  exit
fi

fail() {
  echo "package.sh: FAILED: $*" >&2
  exit 1
}
section() { printf '\n== %s\n' "$*"; }

keep_root=0
build=build/package
own_build=1
while [ $# -gt 0 ]; do
  case $1 in
    --keep-root) keep_root=1 ;;
    --from-build)
      build=${2:?--from-build needs a build folder}
      own_build=0
      shift
      ;;
    *) fail "unknown argument $1 (see the head of scripts/package.sh)" ;;
  esac
  shift
done

bash scripts/setup.sh

section "Building the package in $build"
if [ "$own_build" -eq 1 ]; then
  # Debian's hardening flags, without its -g -O2: the release build type sets the
  # optimisation, and the package ships stripped programs.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  export DEB_CFLAGS_MAINT_STRIP="-g -O2" DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
  cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  deps=()
  [ -n "${SORVANEL_DEPS_DIR:-}" ] && deps=(-DSORVANEL_DEPS_DIR="$SORVANEL_DEPS_DIR")
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DSORVANEL_BUILD_TESTS=OFF -DSORVANEL_BUILD_BENCHMARKS=OFF -DSORVANEL_WERROR=ON \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "${deps[@]}" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/sorvanel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/sorvanel_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "cpack made no package"
echo "$deb: $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
dpkg-deb --field "$deb"

section "dpkg-deb --contents"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"
app_id=org.sorvanel.Sorvanel
expected=(
  usr/bin/sorvanel usr/bin/sorvanel-ocr usr/bin/sorvanel-service
  usr/lib/sorvanel/libonnxruntime.so.1
  usr/share/sorvanel/models/ch_PP-OCRv4_det_infer.onnx
  usr/share/sorvanel/models/ch_PP-OCRv4_rec_infer.onnx
  usr/share/sorvanel/models/ch_PP-OCRv4_rec_infer_float.onnx
  usr/share/sorvanel/models/ch_ppocr_mobile_v2.0_cls_infer.onnx
  usr/share/sorvanel/models/ppocr_keys_v1.txt
  usr/share/man/man1/sorvanel.1.gz usr/share/man/man1/sorvanel-ocr.1.gz
  usr/share/man/man1/sorvanel-service.1.gz
  "usr/share/applications/$app_id.desktop"
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  "usr/share/metainfo/$app_id.metainfo.xml"
  usr/lib/systemd/user/sorvanel-service.socket usr/lib/systemd/user/sorvanel-service.service
  usr/share/doc/sorvanel/copyright usr/share/doc/sorvanel/changelog.Debian.gz
  usr/share/doc/sorvanel/onnxruntime/LICENSE
  usr/share/doc/sorvanel/onnxruntime/ThirdPartyNotices.txt.gz
)
missing=0
for file in "${expected[@]}"; do
  if ! grep -q " \./$file\$" <<<"$contents"; then
    echo "missing from the package: /$file" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] || fail "files are missing from the package"
echo "all ${#expected[@]} expected files are in the package"

section "lintian"
lintian_status=0
lintian --fail-on error --display-info "$deb" >"$build/lintian.txt" 2>&1 || lintian_status=$?
# Its one complaint about root is about running it, not about the package.
grep -v 'running with root privileges' "$build/lintian.txt" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"
echo "lintian: no error"

extract=$build/extract
rm -rf "$extract"
dpkg-deb -x "$deb" "$extract"
section "appstreamcli validate"
appstreamcli validate --no-net "$extract/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metainfo does not validate"
[ "$(readelf -d "$extract/usr/bin/sorvanel-service" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')" = \
  '$ORIGIN/../lib/sorvanel' ] || fail "sorvanel-service does not find ONNX Runtime through its run path"

section "A clean Debian 12 root"
root=$PWD/$build/root
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$root/proc" 2>/dev/null || true
  [ "$keep_root" -eq 1 ] || rm -rf "$root"
}
trap cleanup EXIT
umount "$root/proc" 2>/dev/null || true
rm -rf "$root"
# The mirror this machine takes Debian from, so that the root comes from the same
# archive (its one-line or deb822 sources).
mirror=$(
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' || true
)
if [ -z "$mirror" ]; then
  mirror=$(awk '
    /^URIs:/ { uri = $2 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm" && found == "") found = uri }
    /^$/ { uri = "" }
    END { print found }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
fi
[ -n "$mirror" ] || fail "no bookworm mirror in this machine's apt sources"
cache=()
if [ -n "${SORVANEL_DEBOOTSTRAP_CACHE:-}" ]; then
  mkdir -p "$SORVANEL_DEBOOTSTRAP_CACHE"
  cache=(--cache-dir="$(realpath "$SORVANEL_DEBOOTSTRAP_CACHE")")
fi
debootstrap --variant=minbase "${cache[@]}" bookworm "$root" "$mirror" >"$build/debootstrap.log" 2>&1 ||
  fail "debootstrap failed; its log: $build/debootstrap.log"
echo "debootstrap --variant=minbase bookworm: $(du -sh --exclude=proc "$root" | cut -f1)"
# The same suites as this machine (updates and security), from its Debian sources only.
rm -f "$root/etc/apt/sources.list"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/debian.sources; do
  [ -f "$file" ] && cp "$file" "$root$file"
done
[ -f "$root/etc/apt/sources.list" ] || [ -f "$root/etc/apt/sources.list.d/debian.sources" ] ||
  echo "deb $mirror bookworm main" >"$root/etc/apt/sources.list"
mount -t proc proc "$root/proc"
mounted=1

section "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
# Without recommendations: what the package depends on must be enough. systemd and
# desktop-file-utils bring the checkers of the units and of the desktop entry.
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
in_root sh -c "apt-get update -qq && cd /tmp && DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends ./$(basename "$deb") systemd desktop-file-utils" \
  >"$build/install.log" 2>&1 || { tail -20 "$build/install.log"; fail "apt-get install failed"; }
grep -E '^(Setting up sorvanel|Unpacking sorvanel)' "$build/install.log"
echo "$(grep -c '^Setting up' "$build/install.log") packages set up (log: $build/install.log)"

section "Checks in the root"
for program in sorvanel sorvanel-ocr sorvanel-service; do
  if in_root ldd "/usr/bin/$program" | grep 'not found'; then
    fail "$program lacks a library"
  fi
done
echo "every program finds its libraries"
in_root desktop-file-validate "/usr/share/applications/$app_id.desktop" ||
  fail "desktop-file-validate refuses the desktop entry"
echo "desktop-file-validate: the desktop entry passes"
units=/usr/lib/systemd/user
in_root systemd-analyze verify --man=no "$units/sorvanel-service.socket" \
  "$units/sorvanel-service.service" || fail "systemd-analyze refuses the units"
echo "systemd-analyze verify: the units pass"
[ -L "$root/etc/systemd/user/sockets.target.wants/sorvanel-service.socket" ] ||
  fail "the package did not enable the socket for users"
echo "the socket is enabled for every user (/etc/systemd/user/sockets.target.wants)"

section "sorvanel-ocr against the installed service, started as its units start it"
in_root useradd --create-home tester
picture=/home/tester/picture.png
expected_text=$'Sorvanel reads this line\n识别这一行文字'
pango-view --no-display --font="WenQuanYi Micro Hei 24" --margin=20 --text="$expected_text" \
  -o "$root$picture" >/dev/null 2>&1 || fail "pango-view could not render the picture"
chmod 644 "$root$picture"
execstart=$(sed -n 's/^ExecStart=//p' "$root$units/sorvanel-service.service")
listen=$(sed -n 's/^ListenStream=//p' "$root$units/sorvanel-service.socket")
prepare=$(sed -n 's/^ExecStartPre=//p' "$root$units/sorvanel-service.socket")
echo "socket: $listen, ExecStartPre: $prepare; service: ExecStart: $execstart"
transcript=0
unshare --net bash "$0" --offline-read "$root" "$listen" "$prepare" "$execstart" "$picture" ||
  transcript=$?
[ "$transcript" -eq 0 ] || fail "the installed sorvanel-ocr did not read the picture"
[ "$(cat "$root/tmp/ocr.out")" = "$expected_text" ] ||
  fail "the installed sorvanel-ocr read other text than the picture holds"
grep -q 'listening on .*the socket from systemd' "$root/tmp/service.log" ||
  fail "the service did not take its listening socket from the activator"
grep -q 'models loaded from /usr/share/sorvanel/models$' "$root/tmp/service.log" ||
  fail "the service did not load the installed models"

section "apt-get purge sorvanel"
in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -q sorvanel' \
  >"$build/purge.log" 2>&1 || fail "apt-get purge failed (log: $build/purge.log)"
left=$(find "$root/usr" "$root/etc" -name '*sorvanel*' 2>/dev/null || true)
[ -z "$left" ] || fail "purge left: $left"
echo "nothing named sorvanel is left under /usr or /etc"

section "Done in $((SECONDS - started)) s: $deb ($(stat -c %s "$deb") bytes)"
