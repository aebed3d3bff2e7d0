#!/usr/bin/env python3
"""Makes an 8-bit model from a float one, in the QDQ form that ONNX Runtime runs with
integer kernels: every convolution (and matrix product by a constant) reads its input
through QuantizeLinear -> DequantizeLinear (unsigned 8 bits, asymmetric, one scale per
tensor, from calibrated ranges), its weights through DequantizeLinear (signed 8 bits,
symmetric, one scale per output channel) and its bias as 32 bits at the product of
the two scales; its output passes QuantizeLinear -> DequantizeLinear too, so that the
runtime fuses each group into one integer operation.

Two steps, with the calibration between them in C++ (bench/activation_ranges runs the
float model through the runtime on pictures of our own):

    python3 scripts/quantize_model.py instrument FLOAT.onnx PROBE.onnx
        writes a copy of the model whose outputs include every tensor to be quantised
    bench/activation_ranges rec|det|cls PROBE.onnx RANGES.txt PICTURES...
        records each such tensor's range on each picture
    python3 scripts/quantize_model.py summarize RANGES.txt SUMMARY.txt
        one line per tensor (the ranges that quantize uses), small enough to keep
    python3 scripts/quantize_model.py quantize FLOAT.onnx RANGES.txt|SUMMARY.txt INT8.onnx

A tensor's range is the mean over the pictures of the range that holds all but
1/10 000 of its values at each end: a single outlier pixel does not widen the step of
every other value. The model's opset is raised to 13 (per-channel scales need it);
the few operations whose form changed on the way (Slice, Squeeze, Clip, Pad) are
rewritten. Runs on Debian's python3-onnx and python3-numpy; deterministic.
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

TARGET_OPSET = 13


def constants_of(graph):
    values = {i.name: numpy_helper.to_array(i) for i in graph.initializer}
    for node in graph.node:
        if node.op_type == "Constant" and len(node.attribute) == 1 and node.attribute[0].t:
            values[node.output[0]] = numpy_helper.to_array(node.attribute[0].t)
    return values


def attribute(node, name, default=None):
    for a in node.attribute:
        if a.name == name:
            return helper.get_attribute_value(a)
    return default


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
    """The tensors whose ranges are needed: inputs and outputs of every convolution and
    of every matrix product by a constant, in graph order."""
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


def activation_parameters(low, high):
    scale = max(high - low, 1e-8) / 255.0
    zero = int(np.clip(round(-low / scale), 0, 255))
    return np.float32(scale), np.uint8(zero)


def quantize(source, ranges_path, target):
    model = onnx.load(source)
    raise_opset(model)
    graph = model.graph
    values = constants_of(graph)
    ranges = read_ranges(ranges_path)
    nodes = [n for n in graph.node if not (n.op_type == "Constant" and n.output[0] in values)]
    added = []

    def const(name, array):
        added.append(numpy_helper.from_array(np.asarray(array), name))
        return name

    # Activations: one Q -> DQ pair per tensor, read by all its consumers.
    consumers = {}
    for node in nodes:
        for i, name in enumerate(node.input):
            consumers.setdefault(name, []).append((node, i))
    graph_outputs = {o.name for o in graph.output}
    act_scale = {}
    pairs = []
    for name in quantised_tensors(graph, values):
        if name not in ranges:
            raise SystemExit(f"quantize: no range for {name}")
        scale, zero = activation_parameters(*ranges[name])
        act_scale[name] = float(scale)
        s = const(f"{name}.act_scale", scale)
        z = const(f"{name}.act_zero", zero)
        q, dq = f"{name}.quantized", f"{name}.dequantized"
        for node, i in consumers.get(name, []):
            node.input[i] = dq
        pairs.append((name, [helper.make_node("QuantizeLinear", [name, s, z], [q], name=q),
                             helper.make_node("DequantizeLinear", [q, s, z], [dq], name=dq)]))
        if name in graph_outputs:
            raise SystemExit(f"quantize: {name} is an output of the model")

    # Weights: per output channel, symmetric; biases at the product of the scales.
    for node in nodes:
        is_conv = node.op_type == "Conv" and node.input[1] in values
        is_matmul = node.op_type == "MatMul" and node.input[1] in values and values[
            node.input[1]].ndim == 2
        if not (is_conv or is_matmul):
            continue
        weight = values[node.input[1]].astype(np.float32)
        axis = 0 if is_conv else 1
        reduce_axes = tuple(a for a in range(weight.ndim) if a != axis)
        peak = np.abs(weight).max(axis=reduce_axes)
        w_scale = np.where(peak > 0, peak / 127.0, 1.0).astype(np.float32)
        shape = [1] * weight.ndim
        shape[axis] = -1
        w_int = np.clip(np.round(weight / w_scale.reshape(shape)), -127, 127).astype(np.int8)
        wname = node.input[1]
        node.input[1] = f"{wname}.dequantized.{node.name or node.output[0]}"
        pairs.append((None, [helper.make_node(
            "DequantizeLinear",
            [const(f"{node.input[1]}.int8", w_int), const(f"{node.input[1]}.scale", w_scale),
             const(f"{node.input[1]}.zero", np.zeros(w_scale.shape, np.int8))],
            [node.input[1]], name=node.input[1], axis=axis)], node))
        if is_conv and len(node.input) > 2 and node.input[2] in values:
            bias = values[node.input[2]].astype(np.float32)
            in_scale = act_scale[node.input[0].removesuffix(".dequantized")]
            # A channel of (nearly) zero weights would give a bias step too fine for 32
            # bits: its weight step is widened until the bias fits.
            w_scale = np.maximum(w_scale, np.abs(bias) / (in_scale * 2.0**30)).astype(np.float32)
            w_int = np.clip(np.round(weight / w_scale.reshape(shape)), -127, 127).astype(np.int8)
            values_name = node.input[1]
            for entry in added:
                if entry.name == f"{values_name}.int8":
                    entry.CopyFrom(numpy_helper.from_array(w_int, entry.name))
                elif entry.name == f"{values_name}.scale":
                    entry.CopyFrom(numpy_helper.from_array(w_scale, entry.name))
            b_scale = (in_scale * w_scale).astype(np.float32)
            b_int = np.round(bias / b_scale).astype(np.int32)
            bname = f"{node.input[2]}.dequantized.{node.name or node.output[0]}"
            pairs.append((None, [helper.make_node(
                "DequantizeLinear",
                [const(f"{bname}.int32", b_int), const(f"{bname}.scale", b_scale),
                 const(f"{bname}.zero", np.zeros(b_scale.shape, np.int32))],
                [bname], name=bname, axis=0)], node))
            node.input[2] = bname

    # Place each new node: activation pairs after their tensor's producer (or first,
    # for the model's input), weight and bias dequantisation before their consumer.
    produced_at = {}
    ordered = []
    before = {}
    after = {}
    for entry in pairs:
        if entry[0] is None:
            before.setdefault(id(entry[2]), []).extend(entry[1])
        else:
            after.setdefault(entry[0], []).extend(entry[1])
    inputs = {i.name for i in graph.input}
    for name in inputs:
        ordered.extend(after.pop(name, []))
    for node in nodes:
        ordered.extend(before.get(id(node), []))
        ordered.append(node)
        for out in node.output:
            ordered.extend(after.pop(out, []))
    if after:
        raise SystemExit(f"quantize: no producer for {sorted(after)[:3]}")
    del produced_at
    used = {name for node in ordered for name in node.input}
    initializers = [numpy_helper.from_array(values[n], n) for n in sorted(used & set(values))]
    del graph.node[:]
    graph.node.extend(ordered)
    del graph.initializer[:]
    graph.initializer.extend(initializers + added)
    keep = [i for i in graph.input if i.name not in values]
    del graph.input[:]
    graph.input.extend(keep)
    del graph.value_info[:]
    onnx.checker.check_model(model)
    onnx.save(model, target)
    print(f"{target}: {len(ranges)} activation ranges")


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
