"""The convolutional trunk of a PP-OCR model written as 8-bit integer operations in the
runtime's channels-last layout (scripts/quantize_model.py uses it; its text says why).

A float tensor of the trunk is held as a Value: an 8-bit channels-last tensor (its
name, scale and zero point) and the elementwise functions of one value still to apply
to it (hard swish, a scalar multiply and add). Functions pile up until an operation
needs the tensor itself; then one lookup table of 256 bytes applies them all and
quantises the result as that operation wants (memoised: a tensor that several
operations read at the same scale is looked up once).

The operations written: convolutions (a batch normalisation after one folded into it),
squeeze-and-excitation blocks and average pooling. Where the trunk ends, the tensors
that the float remainder reads go back to float and to the channels-first layout.
"""
import numpy as np
from onnx import helper, numpy_helper

RUNTIME_DOMAIN = "com.microsoft"
OWN_DOMAIN = "sorvanel"  # engine/internal/lookup_op.h
HARD_SWISH_FLOOR = -3.0


def attribute(node, name, default=None):
    for a in node.attribute:
        if a.name == name:
            return helper.get_attribute_value(a)
    return default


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


def apply(function, v):
    if function[0] == "hard_swish":
        return v * np.clip(v / 6.0 + 0.5, 0.0, 1.0)
    return function[1] * v + function[2]  # "affine"


class Value:
    def __init__(self, name, scale, zero, functions=()):
        self.name, self.scale, self.zero = name, scale, zero
        self.functions = tuple(functions)

    def then(self, function):
        return Value(self.name, self.scale, self.zero, self.functions + (function,))


class IntegerGraph:
    """Writes the operations of a float graph's trunk (`nodes`, in graph order, with
    the constants `values` and the calibrated `ranges`) as integer ones."""

    def __init__(self, nodes, values, ranges):
        self.nodes, self.values, self.ranges = nodes, values, ranges
        self.out_nodes, self.initializers = [], []
        self.tensors = {}  # float name -> Value
        self.tables = {}  # (name, functions, scale, zero) -> Value
        self.handled = set()  # ids of nodes written as part of another's pattern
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

    def derived(self, value):
        """The parameters over the range that value's functions give its 256 inputs."""
        v = (np.arange(256, dtype=np.float64) - value.zero) * value.scale
        for function in value.functions:
            v = apply(function, v)
        return activation_parameters(min(0.0, v.min()), max(0.0, v.max()))

    def own_parameters(self, tensor):
        """Calibrated where the tensor was calibrated, else over the range it can take."""
        if tensor in self.ranges:
            return self.calibrated(tensor)
        return self.derived(self.tensors[tensor])

    def table(self, value, parameters):
        """`value` with its functions applied, quantised with `parameters`: one lookup
        table over its 256 values, or the value itself when there is nothing to do."""
        if not value.functions and parameters == (value.scale, value.zero):
            return value
        key = (value.name, value.functions) + tuple(parameters)
        if key in self.tables:
            return self.tables[key]
        v = (np.arange(256, dtype=np.float64) - value.zero) * value.scale
        for function in value.functions:
            v = apply(function, v)
        scale, zero = parameters
        table = np.clip(np.round(v / scale) + zero, 0, 255).astype(np.uint8)
        stem = f"{value.name}.lut{len(self.tables)}"
        self.out_nodes.append(helper.make_node(
            "Lookup", [value.name, self.const(f"{stem}.table", table)], [stem], name=stem,
            domain=OWN_DOMAIN))
        self.tables[key] = Value(stem, scale, zero)
        return self.tables[key]

    def operand(self, tensor, parameters=None):
        """The tensor as an 8-bit tensor without pending functions."""
        value = self.tensors[tensor]
        return self.table(value, parameters or self.own_parameters(tensor))

    def only_consumer(self, tensor):
        users = self.consumers.get(tensor, [])
        return users[0] if len(users) == 1 else None

    def is_hard_swish(self, node):
        """A HardSigmoid (1/6, 1/2) whose output the Mul of its own input reads."""
        user = self.only_consumer(node.output[0])
        return (node.op_type == "HardSigmoid" and abs(attribute(node, "alpha", 0.2) - 1 / 6) < 1e-6
                and user is not None and user.op_type == "Mul"
                and set(user.input) == {node.input[0], node.output[0]})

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

    def scalar_operand(self, node):
        """The scalar constant of a Mul or Add of a trunk tensor by one, else None."""
        constants = [name for name in node.input if name in self.values]
        if len(node.input) != 2 or len(constants) != 1:
            return None
        constant = np.asarray(self.values[constants[0]])
        return float(constant.reshape(())) if constant.size == 1 else None

    def convolution(self, node):
        weight = self.values[node.input[1]].astype(np.float32)
        bias = (self.values[node.input[2]].astype(np.float32) if len(node.input) > 2
                else np.zeros(weight.shape[0], np.float32))
        output = node.output[0]
        follower = self.only_consumer(output)
        if follower is not None and follower.op_type == "BatchNormalization":
            scale, shift, mean, variance = (self.values[n].astype(np.float64)
                                            for n in follower.input[1:5])
            factor = scale / np.sqrt(variance + attribute(follower, "epsilon", 1e-5))
            weight = (weight * factor.reshape(-1, 1, 1, 1)).astype(np.float32)
            bias = ((bias - mean) * factor + shift).astype(np.float32)
            self.handled.add(id(follower))
            output = follower.output[0]
        # Below -3 a hard swish is zero: the output's step is finer for the range that
        # matters.
        users = self.consumers.get(output, [])
        swish = [u for u in users if self.is_hard_swish(u)]
        floor = None
        if len(users) == 2 and len(swish) == 1 and self.only_consumer(swish[0].output[0]) in users:
            floor = HARD_SWISH_FLOOR
        x = self.operand(node.input[0], self.calibrated(node.input[0]))
        out_scale, out_zero = self.calibrated(output, floor)
        integers, scales, bias_integers = weight_parameters(weight, 0, x.scale, bias)
        stem = f"{output}.int8"
        self.out_nodes.append(helper.make_node(
            "QLinearConv",
            [x.name, *self.scalars(f"{stem}.x", x.scale, x.zero),
             self.const(f"{stem}.w", integers), self.const(f"{stem}.w.scale", scales),
             self.const(f"{stem}.w.zero", np.zeros(len(scales), np.int8)),
             *self.scalars(f"{stem}.y", out_scale, out_zero),
             self.const(f"{stem}.bias", bias_integers)], [stem], name=stem,
            domain=RUNTIME_DOMAIN, channels_last=1, group=attribute(node, "group", 1),
            kernel_shape=attribute(node, "kernel_shape"),
            strides=attribute(node, "strides", [1, 1]), pads=attribute(node, "pads", [0, 0, 0, 0]),
            dilations=attribute(node, "dilations", [1, 1])))
        self.tensors[output] = Value(stem, out_scale, out_zero)

    def excitation(self, pool):
        """GlobalAveragePool -> Conv -> Relu -> Conv -> HardSigmoid -> Mul(x, gate)."""
        reduce = self.only_consumer(pool.output[0])
        relu = reduce and self.only_consumer(reduce.output[0])
        expand = relu and self.only_consumer(relu.output[0])
        gate = expand and self.only_consumer(expand.output[0])
        mul = gate and self.only_consumer(gate.output[0])
        chain = [reduce, relu, expand, gate, mul]
        kinds = [n.op_type if n is not None else None for n in chain]
        if kinds != ["Conv", "Relu", "Conv", "HardSigmoid", "Mul"] or \
                set(mul.input) != {pool.input[0], gate.output[0]}:
            raise SystemExit(f"quantize: not a squeeze-and-excitation block: {kinds}")
        output = mul.output[0]
        x = self.operand(pool.input[0])
        stem = f"{output}.int8"
        xs = self.scalars(f"{stem}.x", x.scale, x.zero)
        nodes = [helper.make_node("QLinearGlobalAveragePool", [x.name, *xs, *xs],
                                  [f"{stem}.mean"], domain=RUNTIME_DOMAIN, channels_last=1),
                 helper.make_node("DequantizeLinear", [f"{stem}.mean", *xs], [f"{stem}.meanf"])]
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
        nodes.append(helper.make_node("HardSigmoid", [previous], [f"{stem}.gatef"],
                                      alpha=attribute(gate, "alpha"), beta=attribute(gate, "beta")))
        g = self.scalars(f"{stem}.gate", 1.0 / 255.0, 0)
        out_scale, out_zero = self.calibrated(output)
        nodes += [helper.make_node("QuantizeLinear", [f"{stem}.gatef", *g], [f"{stem}.gateq"]),
                  helper.make_node("QLinearMul", [x.name, *xs, f"{stem}.gateq", *g,
                                                  *self.scalars(f"{stem}.y", out_scale, out_zero)],
                                   [stem], domain=RUNTIME_DOMAIN)]
        self.out_nodes.extend(nodes)
        self.handled.update(id(n) for n in chain)
        self.tensors[output] = Value(stem, out_scale, out_zero)

    def pooling(self, node):
        x = self.operand(node.input[0])
        out_scale, out_zero = self.calibrated(node.output[0])
        stem = f"{node.output[0]}.int8"
        self.out_nodes.append(helper.make_node(
            "QLinearAveragePool", [x.name, *self.scalars(f"{stem}.x", x.scale, x.zero),
                                   *self.scalars(f"{stem}.y", out_scale, out_zero)], [stem],
            domain=RUNTIME_DOMAIN, channels_last=1, kernel_shape=attribute(node, "kernel_shape"),
            strides=attribute(node, "strides"), pads=attribute(node, "pads", [0, 0, 0, 0]),
            count_include_pad=attribute(node, "count_include_pad", 0)))
        self.tensors[node.output[0]] = Value(stem, out_scale, out_zero)

    def write(self, input_name, end):
        """The integer operations of nodes[:end], from the model's input; then the
        tensors that nodes[end:] read, back in float, channels first."""
        scale, zero = self.calibrated(input_name)
        x = self.scalars(f"{input_name}.int8", scale, zero)
        self.out_nodes += [
            helper.make_node("QuantizeLinear", [input_name, *x], [f"{input_name}.int8.nchw"]),
            helper.make_node("Transpose", [f"{input_name}.int8.nchw"], [f"{input_name}.int8"],
                             perm=[0, 2, 3, 1])]
        self.tensors[input_name] = Value(f"{input_name}.int8", scale, zero)
        for node in self.nodes[:end]:
            if id(node) in self.handled:
                continue
            op, inputs = node.op_type, node.input
            if op == "Conv" and self.scalar_affine(node):
                self.tensors[node.output[0]] = self.tensors[inputs[0]].then(
                    ("affine",) + self.scalar_affine(node))
            elif op == "Conv":
                self.convolution(node)
            elif op == "HardSigmoid" and self.is_hard_swish(node):
                mul = self.only_consumer(node.output[0])
                self.tensors[mul.output[0]] = self.tensors[inputs[0]].then(("hard_swish",))
                self.handled.add(id(mul))
            elif op in ("Mul", "Add") and self.scalar_operand(node) is not None:
                c = self.scalar_operand(node)
                source = inputs[0] if inputs[0] in self.tensors else inputs[1]
                self.tensors[node.output[0]] = self.tensors[source].then(
                    ("affine", c, 0.0) if op == "Mul" else ("affine", 1.0, c))
            elif op == "GlobalAveragePool":
                self.excitation(node)
            elif op == "AveragePool":
                self.pooling(node)
            else:
                raise SystemExit(f"quantize: {op} ({node.name}) in the trunk is not handled")
        read = sorted({name for node in self.nodes[end:] for name in node.input
                       if name in self.tensors})
        for name in read:
            parameters = self.own_parameters(name)
            value = self.operand(name, parameters)
            stem = f"{name}.float"
            self.out_nodes += [
                helper.make_node("Transpose", [value.name], [f"{stem}.nchw"], perm=[0, 3, 1, 2]),
                helper.make_node("DequantizeLinear", [f"{stem}.nchw",
                                                      *self.scalars(stem, *parameters)], [name])]
