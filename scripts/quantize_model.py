#!/usr/bin/env python3
"""Makes the 8-bit recogniser from the float one (models-simplified's): its
convolutional trunk in 8-bit integers from end to end (scripts/integer_graph.py), its
neck in float, its head's matrix product in 8 bits.

The trunk is a chain of convolutions, each followed by elementwise functions of one
value (a hard swish, a scalar multiply and add), with squeeze-and-excitation blocks and
a final pooling. Every convolution becomes one integer convolution in the runtime's
channels-last layout (com.microsoft.QLinearConv: 8-bit input and output, weights signed
8 bits per output channel, 32-bit bias), and the functions between two convolutions
become one lookup table of 256 bytes (the engine's own operation sorvanel.Lookup,
engine/internal/lookup_op.h): the next convolution's 8-bit input is read straight from
the last one's 8-bit output, with no pass over the activations in float and no change
of layout between them. Measured with bench/model_timing at 48 x 320, one thread,
processor time: 5.7 ms against 12 for the QDQ form whose hard swishes ran in float
(dequantise, two passes, quantise again) and 15 for float.

The neck (a few operations per time step) stays float: in 8 bits it doubled the share
of time steps whose most probable class differs from the float model's (3 % -> 6 %)
for 7 % of the time. The head's matrix product (120 x 6625 per time step) reads its
input and weights in 8 bits and gives float logits (the runtime's
MatMulIntegerToFloat): the scores keep their resolution.

The detector stays float. Written the same way it ran a 416 x 1280 tile in 54 ms
against 134 (its backbone alone in integers: 111), but its boxes then came apart or
together where the float detector's do not, one way or another with each calibration:
Chinese words four spaces apart in one box, a line of thin strokes (三二三) cut in
pieces, two touching heading lines in one box.

Activations are unsigned 8 bits, one scale per tensor, from calibrated ranges. The
output of a convolution that a hard swish follows is quantised from -3 up only: the
hard swish is zero below, so the step is finer at no cost. Two steps, with the
calibration between them in C++ (bench/activation_ranges runs the float model through
the runtime on pictures of our own):

    python3 scripts/quantize_model.py instrument FLOAT.onnx PROBE.onnx
        writes a copy of the model whose outputs include every tensor to be calibrated
    bench/activation_ranges rec PROBE.onnx MODELS_DIR RANGES.txt PICTURES...
        records each such tensor's range on each picture
    python3 scripts/quantize_model.py summarize RANGES.txt SUMMARY.txt
        one line per tensor (the ranges that quantize uses), small enough to keep
    python3 scripts/quantize_model.py quantize FLOAT.onnx RANGES.txt|SUMMARY.txt INT8.onnx

A tensor's range is the mean over the pictures of the range that holds all but
1/10 000 of its values at each end: a single outlier pixel does not widen the step of
every other value. The model's opset is raised to 13 (per-channel scales need it);
the few operations whose form changed on the way (Slice, Squeeze, Clip, Pad) are
rewritten. Runs on Debian's python3-onnx and python3-numpy; deterministic.

The model is for processors with VNNI. Without it the runtime adds two products of an
8-bit activation and an 8-bit weight into 16 bits with saturation (VPMADDUBSW), which
these weights overflow: under an emulated Haswell this model read "Music" as "MusiC"
and "report.docx" as "report.doox". Weights within +-64 cannot overflow, but cost
characters everywhere ("Bravo" read as "Brav0"), so on such processors the engine
loads the float recogniser that derive_models.sh puts beside this one.
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from integer_graph import (OWN_DOMAIN, RUNTIME_DOMAIN, IntegerGraph,  # noqa: E402
                           activation_parameters, attribute, weight_parameters)

TARGET_OPSET = 13


def constants_of(graph):
    values = {i.name: numpy_helper.to_array(i) for i in graph.initializer}
    for node in graph.node:
        if node.op_type == "Constant" and len(node.attribute) == 1 and node.attribute[0].t:
            values[node.output[0]] = numpy_helper.to_array(node.attribute[0].t)
    return values


def drop_attributes(node, names):
    keep = [a for a in node.attribute if a.name not in names]
    del node.attribute[:]
    node.attribute.extend(keep)


def raise_opset(model):
    """Rewrites the operations whose inputs changed up to opset 13, then declares 13."""
    opset = next(o for o in model.opset_import if o.domain in ("", "ai.onnx"))
    if opset.version >= TARGET_OPSET:
        return
    graph = model.graph
    extra = []

    def const(stem, array):
        name = f"quantize.{stem}.{len(extra)}"
        extra.append(numpy_helper.from_array(np.asarray(array), name))
        return name

    for node in graph.node:
        if node.op_type == "Slice" and opset.version < 10:
            starts, ends = attribute(node, "starts"), attribute(node, "ends")
            axes = attribute(node, "axes", list(range(len(starts))))
            drop_attributes(node, ("starts", "ends", "axes"))
            node.input.extend([const("starts", np.array(starts, np.int64)),
                               const("ends", np.array(ends, np.int64)),
                               const("axes", np.array(axes, np.int64))])
        elif node.op_type in ("Squeeze", "Unsqueeze") and attribute(node, "axes") is not None:
            axes = attribute(node, "axes")
            drop_attributes(node, ("axes",))
            node.input.append(const("axes", np.array(axes, np.int64)))
        elif node.op_type == "Clip" and opset.version < 11:
            low, high = attribute(node, "min", -3.4e38), attribute(node, "max", 3.4e38)
            drop_attributes(node, ("min", "max"))
            node.input.extend([const("min", np.array(low, np.float32)),
                               const("max", np.array(high, np.float32))])
        elif node.op_type == "Pad" and opset.version < 11:
            pads, value = attribute(node, "pads"), attribute(node, "value", 0.0)
            drop_attributes(node, ("pads", "value"))
            node.input.extend([const("pads", np.array(pads, np.int64)),
                               const("fill", np.array(value, np.float32))])
        elif node.op_type == "Softmax" and opset.version < 13:
            # Before 13 the axis and every later one were flattened into one; the same
            # when the axis is the last, which is how the PP-OCR models use it.
            pass
        elif node.op_type in ("Upsample", "Resize") and opset.version < 11:
            raise SystemExit(f"raise_opset: {node.op_type} is not handled")
    graph.initializer.extend(extra)
    opset.version = TARGET_OPSET
    if model.ir_version < 7:
        model.ir_version = 7


def quantised_tensors(graph, values):
    """The tensors whose ranges are calibrated: inputs and outputs of every convolution
    and of every matrix product by a constant, in graph order."""
    names = []
    for node in graph.node:
        if node.op_type == "Conv" and node.input[1] in values:
            names += [node.input[0], node.output[0]]
        elif node.op_type == "MatMul" and node.input[1] in values and values[
                node.input[1]].ndim == 2:
            names += [node.input[0], node.output[0]]
    seen = set()
    return [n for n in names if not (n in seen or seen.add(n))]


def instrument(source, target):
    model = onnx.load(source)
    graph = model.graph
    names = quantised_tensors(graph, constants_of(graph))
    present = {o.name for o in graph.output}
    for name in names:
        if name not in present:
            graph.output.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, None))
    onnx.save(model, target)
    print(f"{target}: {len(names)} tensors to calibrate")


def read_ranges(path):
    """name -> (low, high): the mean over pictures of each picture's 1/10 000 and
    9 999/10 000 quantiles, widened to hold zero."""
    sums = {}
    with open(path) as f:
        for line in f:
            name, low, high = line.split()[:3]
            entry = sums.setdefault(name, [0.0, 0.0, 0])
            entry[0] += float(low)
            entry[1] += float(high)
            entry[2] += 1
    return {n: (min(0.0, s[0] / s[2]), max(0.0, s[1] / s[2])) for n, s in sums.items()}


def quantize_head(graph, nodes, values, ranges, initializers):
    """The last matrix product by a constant (the classes' logits): its input and
    weights through 8 bits, its output float."""
    head = [n for n in nodes if n.op_type == "MatMul" and n.input[1] in values and
            values[n.input[1]].ndim == 2][-1]
    scale, zero = activation_parameters(*ranges[head.input[0]])
    integers, scales, _ = weight_parameters(values[head.input[1]].astype(np.float32), 1)
    stem = f"{head.output[0]}.int8"

    def const(name, array):
        initializers.append(numpy_helper.from_array(np.asarray(array), name))
        return name

    x = [const(f"{stem}.x.scale", np.float32(scale)), const(f"{stem}.x.zero", np.uint8(zero))]
    added = [helper.make_node("QuantizeLinear", [head.input[0], *x], [f"{stem}.xq"]),
             helper.make_node("DequantizeLinear", [f"{stem}.xq", *x], [f"{stem}.xf"]),
             helper.make_node("DequantizeLinear", [
                 const(f"{stem}.w", integers), const(f"{stem}.w.scale", scales),
                 const(f"{stem}.w.zero", np.zeros(len(scales), np.int8))], [f"{stem}.wf"], axis=1)]
    head.input[0], head.input[1] = f"{stem}.xf", f"{stem}.wf"
    at = nodes.index(head)
    nodes[at:at] = added


def quantize(source, ranges_path, target):
    model = onnx.load(source)
    raise_opset(model)
    graph = model.graph
    values = constants_of(graph)
    ranges = read_ranges(ranges_path)
    nodes = [n for n in graph.node if not (n.op_type == "Constant" and n.output[0] in values)]
    # The trunk ends with the final pooling.
    end = next((i + 1 for i, n in enumerate(nodes) if n.op_type == "AveragePool"), None)
    if end is None:
        raise SystemExit("quantize: no final pooling")
    trunk = IntegerGraph(nodes, values, ranges)
    trunk.write(graph.input[0].name, end)
    rest = nodes[end:]
    initializers = trunk.initializers
    quantize_head(graph, rest, values, ranges, initializers)
    ordered = trunk.out_nodes + rest
    used = {name for node in ordered for name in node.input}
    initializers += [numpy_helper.from_array(values[n], n) for n in sorted(used & set(values))]
    del graph.node[:]
    graph.node.extend(ordered)
    del graph.initializer[:]
    graph.initializer.extend(initializers)
    keep = [i for i in graph.input if i.name not in values]
    del graph.input[:]
    graph.input.extend(keep)
    del graph.value_info[:]
    model.opset_import.extend([helper.make_opsetid(RUNTIME_DOMAIN, 1),
                               helper.make_opsetid(OWN_DOMAIN, 1)])
    onnx.checker.check_model(model)
    onnx.save(model, target)
    print(f"{target}: {len(trunk.out_nodes)} integer operations, {len(rest)} float")


def summarize(source, target):
    ranges = read_ranges(source)
    with open(target, "w") as f:
        for name in sorted(ranges):
            f.write(f"{name} {ranges[name][0]:.9g} {ranges[name][1]:.9g}\n")
    print(f"{target}: {len(ranges)} ranges")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "instrument":
        instrument(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "summarize":
        summarize(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 5 and sys.argv[1] == "quantize":
        quantize(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
