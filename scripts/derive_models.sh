#!/usr/bin/env bash
# Derives from the fetched float models (DEPS/models) the ones that the engine loads,
# with the project's own tools on Debian's python3-onnx, and checks each against its
# pinned checksum (scripts/derived_models.sha256):
#
#   DEPS/models-simplified  the three models rewritten into fewer operations that
#                           compute the same function (scripts/simplify_model.py)
#   DEPS/models-int8        the same, with the recogniser in 8 bits
#                           (scripts/quantize_model.py with the activation ranges of
#                           scripts/rec_int8_ranges.txt), and beside it the float
#                           recogniser for processors without VNNI; the service's
#                           default
#
# The float originals stay in DEPS/models. Does nothing when the derived files are there
# and match. The ranges were calibrated on scripts/calibration_pictures.sh's pictures:
#   python3 scripts/quantize_model.py instrument REC.onnx PROBE.onnx
#   build/release/bench/activation_ranges rec PROBE.onnx DEPS/models RAW.txt PICTURES...
#   python3 scripts/quantize_model.py summarize RAW.txt scripts/rec_int8_ranges.txt
#
#   bash scripts/derive_models.sh DEPS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deps=$(cd "${1:?usage: derive_models.sh DEPS}" && pwd)
pins="$here/derived_models.sha256"
# Debian's interpreter, which has python3-onnx, whatever else comes first on PATH.
python=/usr/bin/python3

if (cd "$deps" && sha256sum --quiet --strict -c "$pins") >/dev/null 2>&1; then
  exit 0
fi

models=(ch_PP-OCRv4_det_infer ch_PP-OCRv4_rec_infer ch_ppocr_mobile_v2.0_cls_infer)
work="$deps/derive.tmp"
rm -rf "$work" && mkdir -p "$work/models-simplified" "$work/models-int8"
for m in "${models[@]}"; do
  "$python" "$here/simplify_model.py" "$deps/models/$m.onnx" \
    "$work/models-simplified/$m.onnx" >/dev/null
done
"$python" "$here/quantize_model.py" quantize "$work/models-simplified/ch_PP-OCRv4_rec_infer.onnx" \
  "$here/rec_int8_ranges.txt" "$work/models-int8/ch_PP-OCRv4_rec_infer.onnx" >/dev/null
cp "$work/models-simplified/ch_PP-OCRv4_rec_infer.onnx" \
  "$work/models-int8/ch_PP-OCRv4_rec_infer_float.onnx"
for dir in models-simplified models-int8; do
  cp "$deps/models/ppocr_keys_v1.txt" "$work/$dir/"
done
for m in ch_PP-OCRv4_det_infer ch_ppocr_mobile_v2.0_cls_infer; do
  cp "$work/models-simplified/$m.onnx" "$work/models-int8/"
done
rm -rf "$deps/models-simplified" "$deps/models-int8"
mv "$work/models-simplified" "$work/models-int8" "$deps/"
rm -rf "$work"
if ! (cd "$deps" && sha256sum --quiet --strict -c "$pins"); then
  echo "derive_models.sh: the derived models differ from their pinned checksums" \
    "(scripts/derived_models.sha256); python3-onnx or python3-numpy not Debian 12's?" >&2
  exit 1
fi
