#!/usr/bin/env python3
"""Makes the 8-bit recogniser from the float one (models-simplified's): its backbone in
8-bit integers from end to end, its neck in float, its head's matrix product in 8 bits.

The backbone is a chain of convolutions, each followed by elementwise functions of
one value (a hard swish, a scalar multiply and add). Here every convolution becomes one
integer convolution in the runtime's channels-last layout (com.microsoft.QLinearConv:
8-bit input and output, weights signed 8 bits per output channel, 32-bit bias), and the
functions between two convolutions become one lookup table of 256 bytes (the engine's
own operation sorvanel.Lookup, engine/internal/lookup_op.h): the next convolution's
8-bit input read straight from the last one's 8-bit output, with no pass over the
activations in float and no change of layout between them. The squeeze-and-excitation
blocks average and scale in integers too (QLinearGlobalAveragePool, QLinearMul; their
small gate in float), and the final pooling ends the integer part. Measured with
bench/model_timing at 48 x 320, one thread: 6 ms against 12 for the QDQ form whose
hard swishes ran in float (dequantise, two passes, quantise again), 15 for float.

The neck (a few operations per time step) stays float: in 8 bits it doubled the share
of time steps whose most probable class differs from the float model's (3 % -> 6 %)
for 7 % of the time. The head's matrix product (120 x 6625 per time step) reads its
input and weights in 8 bits and gives float logits (the runtime's
MatMulIntegerToFloat): the scores keep their resolution.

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
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

TARGET_OPSET = 13
RUNTIME_DOMAIN = "com.microsoft"
OWN_DOMAIN = "sorvanel"  # engine/internal/lookup_op.h
HARD_SWISH_FLOOR = -3.0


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


def activation_parameters(low, high):
    """Scale and zero point of unsigned 8 bits over [low, high] (which holds zero)."""
    scale = max(high - low, 1e-8) / 255.0
    zero = int(np.clip(round(-low / scale), 0, 255))
    return float(np.float32(scale)), zero


def weight_parameters(weight, axis, input_scale=None, bias=None):
    """Signed 8-bit weights, symmetric, one scale per slice along `axis`; with a bias,
    its 32-bit integers at the input's scale times each weight scale (a slice of
    (nearly) zero weights gets a wider step, so that its bias still fits)."""
    reduce_axes = tuple(a for a in range(weight.ndim) if a != axis)
    peak = np.abs(weight).max(axis=reduce_axes)
    scale = np.where(peak > 0, peak / 127.0, 1.0).astype(np.float32)
    if bias is not None:
        scale = np.maximum(scale, np.abs(bias) / (input_scale * 2.0**30)).astype(np.float32)
    shape = [1] * weight.ndim
    shape[axis] = -1
    integers = np.clip(np.round(weight / scale.reshape(shape)), -127, 127).astype(np.int8)
    if bias is None:
        return integers, scale, None
    return integers, scale, np.round(bias / (input_scale * scale)).astype(np.int32)


def hard_swish(v):
    return v * np.clip(v / 6.0 + 0.5, 0.0, 1.0)


class Value:
    """An 8-bit channels-last tensor of the integer part (its name, scale and zero
    point) with the elementwise functions still to apply to it."""

    def __init__(self, name, scale, zero, functions=()):
        self.name, self.scale, self.zero = name, scale, zero
        self.functions = list(functions)


class IntegerBackbone:
    """Writes the float graph's backbone, from its input to its final pooling, as
    integer operations (see the module's text)."""

    def __init__(self, nodes, values, ranges):
        self.nodes, self.values, self.ranges = nodes, values, ranges
        self.out_nodes, self.initializers = [], []
        self.consumers = {}
        for node in nodes:
            for name in node.input:
                self.consumers.setdefault(name, []).append(node)

    def const(self, name, array):
        self.initializers.append(numpy_helper.from_array(np.asarray(array), name))
        return name

    def scalars(self, stem, scale, zero):
        return [self.const(f"{stem}.scale", np.float32(scale)),
                self.const(f"{stem}.zero", np.uint8(zero))]

    def calibrated(self, tensor, floor=None):
        if tensor not in self.ranges:
            raise SystemExit(f"quantize: no range for {tensor}")
        low, high = self.ranges[tensor]
        return activation_parameters(low if floor is None else max(low, floor), high)

    def table(self, value, stem, parameters=None):
        """`value` with its functions applied, in an 8-bit tensor of its own: a lookup
        table over the 256 input values, its output quantised with `parameters`, or
        over the range that the functions give."""
        v = (np.arange(256, dtype=np.float64) - value.zero) * value.scale
        for function in value.functions:
            v = function(v)
        if parameters is None:
            parameters = activation_parameters(min(0.0, v.min()), max(0.0, v.max()))
        if not value.functions and parameters == (value.scale, value.zero):
            return value
        scale, zero = parameters
        table = np.clip(np.round(v / scale) + zero, 0, 255).astype(np.uint8)
        self.out_nodes.append(helper.make_node(
            "Lookup", [value.name, self.const(f"{stem}.table", table)], [stem], name=stem,
            domain=OWN_DOMAIN))
        return Value(stem, scale, zero)

    def scalar_affine(self, node):
        """(scale, offset) of a 1 x 1 depthwise convolution that multiplies and adds one
        scalar (simplify_model.py's form of an affine before a padded convolution)."""
        weight = self.values[node.input[1]]
        bias = self.values[node.input[2]] if len(node.input) > 2 else np.zeros(1)
        if (attribute(node, "group", 1) == weight.shape[0] > 1 and weight.shape[2:] == (1, 1)
                and not any(attribute(node, "pads", [0])) and
                all(s == 1 for s in attribute(node, "strides", [1]))
                and np.all(weight == weight.flat[0]) and np.all(bias == bias.flat[0])):
            return float(weight.flat[0]), float(bias.flat[0])
        return None

    def convolution(self, at, value):
        node = self.nodes[at]
        weight = self.values[node.input[1]].astype(np.float32)
        bias = (self.values[node.input[2]].astype(np.float32) if len(node.input) > 2
                else np.zeros(weight.shape[0], np.float32))
        output, used = node.output[0], 1
        follower = self.nodes[at + 1]
        if follower.op_type == "BatchNormalization" and follower.input[0] == output:
            scale, shift, mean, variance = (self.values[n].astype(np.float64)
                                            for n in follower.input[1:5])
            factor = scale / np.sqrt(variance + attribute(follower, "epsilon", 1e-5))
            weight = (weight * factor.reshape(-1, 1, 1, 1)).astype(np.float32)
            bias = ((bias - mean) * factor + shift).astype(np.float32)
            output, used = follower.output[0], 2
            follower = self.nodes[at + 2]
        value = self.table(value, f"{node.input[0]}.lut", self.calibrated(node.input[0]))
        floor = HARD_SWISH_FLOOR if follower.op_type == "HardSigmoid" and \
            follower.input[0] == output else None
        out_scale, out_zero = self.calibrated(output, floor)
        integers, scales, bias_integers = weight_parameters(weight, 0, value.scale, bias)
        stem = f"{output}.int8"
        self.out_nodes.append(helper.make_node(
            "QLinearConv",
            [value.name, *self.scalars(f"{stem}.x", value.scale, value.zero),
             self.const(f"{stem}.w", integers), self.const(f"{stem}.w.scale", scales),
             self.const(f"{stem}.w.zero", np.zeros(len(scales), np.int8)),
             *self.scalars(f"{stem}.y", out_scale, out_zero),
             self.const(f"{stem}.bias", bias_integers)], [stem], name=stem,
            domain=RUNTIME_DOMAIN, channels_last=1, group=attribute(node, "group", 1),
            kernel_shape=attribute(node, "kernel_shape"),
            strides=attribute(node, "strides", [1, 1]), pads=attribute(node, "pads", [0, 0, 0, 0]),
            dilations=attribute(node, "dilations", [1, 1])))
        return Value(stem, out_scale, out_zero), output, used

    def excitation(self, at, value):
        """GlobalAveragePool -> Conv -> Relu -> Conv -> HardSigmoid -> Mul(x, gate)."""
        pool, reduce, relu, expand, gate, mul = self.nodes[at:at + 6]
        kinds = [n.op_type for n in (pool, reduce, relu, expand, gate, mul)]
        if kinds != ["GlobalAveragePool", "Conv", "Relu", "Conv", "HardSigmoid", "Mul"]:
            raise SystemExit(f"quantize: not a squeeze-and-excitation block: {kinds}")
        value = self.table(value, f"{pool.input[0]}.lut")
        stem = f"{mul.output[0]}.int8"
        x = self.scalars(f"{stem}.x", value.scale, value.zero)
        nodes = [helper.make_node("QLinearGlobalAveragePool", [value.name, *x, *x],
                                  [f"{stem}.mean"], domain=RUNTIME_DOMAIN, channels_last=1),
                 helper.make_node("DequantizeLinear", [f"{stem}.mean", *x], [f"{stem}.meanf"])]
        previous = f"{stem}.meanf"
        for k, conv in enumerate((reduce, expand)):
            weight = self.values[conv.input[1]][:, :, 0, 0].T.astype(np.float32)
            nodes += [helper.make_node("MatMul", [previous, self.const(f"{stem}.w{k}", weight)],
                                       [f"{stem}.m{k}"]),
                      helper.make_node("Add", [f"{stem}.m{k}", self.const(
                          f"{stem}.b{k}", self.values[conv.input[2]].astype(np.float32))],
                                       [f"{stem}.a{k}"])]
            previous = f"{stem}.a{k}"
            if k == 0:
                nodes.append(helper.make_node("Relu", [previous], [f"{stem}.relu"]))
                previous = f"{stem}.relu"
        g = self.scalars(f"{stem}.gate", 1.0 / 255.0, 0)
        out_scale, out_zero = self.calibrated(mul.output[0])
        nodes += [helper.make_node("HardSigmoid", [previous], [f"{stem}.gatef"],
                                   alpha=attribute(gate, "alpha"), beta=attribute(gate, "beta")),
                  helper.make_node("QuantizeLinear", [f"{stem}.gatef", *g], [f"{stem}.gateq"]),
                  helper.make_node("QLinearMul", [value.name, *x, f"{stem}.gateq", *g,
                                                  *self.scalars(f"{stem}.y", out_scale, out_zero)],
                                   [stem], domain=RUNTIME_DOMAIN)]
        self.out_nodes.extend(nodes)
        return Value(stem, out_scale, out_zero), mul.output[0], 6

    def pooling(self, node, value):
        """The final average pooling, back to the float graph's layout and name."""
        value = self.table(value, f"{node.input[0]}.lut")
        out_scale, out_zero = self.calibrated(node.output[0])
        stem = f"{node.output[0]}.int8"
        y = self.scalars(f"{stem}.y", out_scale, out_zero)
        self.out_nodes += [
            helper.make_node("QLinearAveragePool", [
                value.name, *self.scalars(f"{stem}.x", value.scale, value.zero), *y], [stem],
                domain=RUNTIME_DOMAIN, channels_last=1, kernel_shape=attribute(node, "kernel_shape"),
                strides=attribute(node, "strides"), pads=attribute(node, "pads", [0, 0, 0, 0]),
                count_include_pad=attribute(node, "count_include_pad", 0)),
            helper.make_node("Transpose", [stem], [f"{stem}.nchw"], perm=[0, 3, 1, 2]),
            helper.make_node("DequantizeLinear", [f"{stem}.nchw", *y], [node.output[0]])]

    def write(self, input_name):
        """The integer operations up to the final pooling; the index of the first float
        operation after it."""
        scale, zero = self.calibrated(input_name)
        x = self.scalars(f"{input_name}.int8", scale, zero)
        self.out_nodes += [
            helper.make_node("QuantizeLinear", [input_name, *x], [f"{input_name}.int8.nchw"]),
            helper.make_node("Transpose", [f"{input_name}.int8.nchw"], [f"{input_name}.int8"],
                             perm=[0, 2, 3, 1])]
        value, current, at = Value(f"{input_name}.int8", scale, zero), input_name, 0
        while at < len(self.nodes):
            node = self.nodes[at]
            op, used = node.op_type, 1
            if op == "Conv" and node.input[0] == current and self.scalar_affine(node):
                a, b = self.scalar_affine(node)
                value.functions.append(lambda v, a=a, b=b: a * v + b)
                current = node.output[0]
            elif op == "Conv" and node.input[0] == current:
                value, current, used = self.convolution(at, value)
            elif op == "HardSigmoid" and node.input[0] == current and \
                    self.nodes[at + 1].op_type == "Mul" and \
                    set(self.nodes[at + 1].input) == {current, node.output[0]}:
                value.functions.append(hard_swish)
                current, used = self.nodes[at + 1].output[0], 2
            elif op in ("Mul", "Add") and current in node.input and len(node.input) == 2 and \
                    np.asarray(self.values.get(node.input[node.input[0] == current],
                                               [0, 0])).size == 1:
                c = float(np.asarray(self.values[node.input[node.input[0] == current]]))
                value.functions.append((lambda v, c=c: v * c) if op == "Mul" else
                                       (lambda v, c=c: v + c))
                current = node.output[0]
            elif op == "GlobalAveragePool" and node.input[0] == current:
                value, current, used = self.excitation(at, value)
            elif op == "AveragePool" and node.input[0] == current:
                self.pooling(node, value)
                return at + 1
            else:
                raise SystemExit(f"quantize: {op} ({node.name}) in the backbone is not handled")
            if len(self.consumers.get(node.output[0], [])) > 2:
                raise SystemExit(f"quantize: {node.output[0]} is read outside the chain")
            at += used
        raise SystemExit("quantize: no final pooling")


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
    backbone = IntegerBackbone(nodes, values, ranges)
    rest = nodes[backbone.write(graph.input[0].name):]
    initializers = backbone.initializers
    quantize_head(graph, rest, values, ranges, initializers)
    ordered = backbone.out_nodes + rest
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
    print(f"{target}: {len(backbone.out_nodes)} integer operations, {len(rest)} float")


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
