#!/usr/bin/env bash
# The service as `cmake --install` lays it out: installed into a temporary prefix, with
# no option but a free port and a state folder of its own, it finds ONNX Runtime
# through its run path and its models beside itself (not the build's), answers, and
# ends by itself after its idle time.
#
#   installed_service_test.sh BUILD_DIR CMAKE LSAN_SUPPRESSIONS
set -euo pipefail
build=$1 cmake=$2 suppressions=$3

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
service=$prefix/bin/sorvanel-service
[ -f "$prefix/lib/sorvanel/libonnxruntime.so.1" ] || { echo "ONNX Runtime is not installed"; exit 1; }
for model in ch_PP-OCRv4_det_infer.onnx ch_PP-OCRv4_rec_infer.onnx \
  ch_ppocr_mobile_v2.0_cls_infer.onnx ppocr_keys_v1.txt; do
  [ -f "$prefix/share/sorvanel/models/$model" ] || { echo "model $model is not installed"; exit 1; }
done
if ldd "$service" | grep -q 'libonnxruntime.so.1 => not found'; then
  echo "the installed service does not find ONNX Runtime"
  exit 1
fi
status=0
LSAN_OPTIONS="suppressions=$suppressions${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  timeout 120 "$service" --listen 127.0.0.1:0 --state-dir "$prefix/state" --idle-exit 1 \
  >"$prefix/out" 2>"$prefix/err" || status=$?
cat "$prefix/err"
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
grep -q "models loaded from $prefix/share/sorvanel/models\$" "$prefix/err" ||
  { echo "it did not load the installed models"; exit 1; }
grep -q 'listening on https://127.0.0.1:' "$prefix/err" || { echo "it never listened"; exit 1; }
grep -q 'stopping: 1 s without a request' "$prefix/err" || { echo "it did not end when idle"; exit 1; }
