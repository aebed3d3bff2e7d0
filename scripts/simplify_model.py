#!/usr/bin/env python3
"""Rewrites a PP-OCR model (detector, recogniser, classifier) into fewer, larger
operations that compute the same function, so that ONNX Runtime spends its time in
convolutions rather than in elementwise passes over the activations.

The exported PP-LCNetV3 models follow every convolution with a learnable affine
(multiply and add by one scalar), a hard swish written out as four operations
(x * clip(x + 3, 0, 6) / 6) and another scalar affine: seven passes over each tensor,
which cost the runtime more time than the convolutions themselves (measured with its
profiler: about 47 % of the recogniser's time against 35 % in convolutions, and 12 %
more in layout changes around operations that its blocked layout cannot take). Here:

  1. a scalar or per-channel multiply and add after a convolution go into its weights
     and bias;
  2. the written-out hard swish becomes x * HardSigmoid(x) (two operations, each of
     which the runtime's blocked layout takes);
  3. a scalar multiply and add before convolutions without padding go into their
     weights and bias; before a padded convolution (whose zero padding must stay the
     zero of the affine's output) the pair becomes one 1 x 1 depthwise convolution,
     one pass that the runtime's blocked layout takes instead of two that it re-lays
     the tensor for.

Every rewrite is exact up to float rounding (bench/model_timing --compare runs both
models on one input: the recogniser's outputs differ by 2e-6 at most).

    python3 scripts/simplify_model.py IN.onnx OUT.onnx

Runs on Debian's python3-onnx and python3-numpy; deterministic (the same input gives
the same bytes).
"""
import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper


class Graph:
    """The model's graph with its constants as arrays and its edges indexed."""

    def __init__(self, model):
        self.model = model
        self.graph = model.graph
        self.opset = next(o.version for o in model.opset_import if o.domain in ("", "ai.onnx"))
        self.constants = {i.name: numpy_helper.to_array(i) for i in self.graph.initializer}
        nodes = []
        for node in self.graph.node:
            if node.op_type == "Constant" and len(node.attribute) == 1 and node.attribute[0].t:
                self.constants[node.output[0]] = numpy_helper.to_array(node.attribute[0].t)
            else:
                nodes.append(node)
        self.nodes = nodes
        self.counter = 0
        self.reindex()

    def reindex(self):
        self.producer = {}
        self.consumers = {}
        for node in self.nodes:
            for out in node.output:
                self.producer[out] = node
            for name in node.input:
                self.consumers.setdefault(name, []).append(node)
        self.graph_outputs = {o.name for o in self.graph.output}

    def sole_consumer(self, name):
        users = self.consumers.get(name, [])
        if len(users) != 1 or name in self.graph_outputs:
            return None
        return users[0]

    def fresh(self, stem):
        self.counter += 1
        return f"simplify.{stem}.{self.counter}"

    def constant(self, name):
        return self.constants.get(name)

    def add_constant(self, stem, array):
        name = self.fresh(stem)
        self.constants[name] = np.ascontiguousarray(array)
        return name

    def save(self, path):
        used = {name for node in self.nodes for name in node.input}
        del self.graph.initializer[:]
        for name in sorted(used & set(self.constants)):
            self.graph.initializer.append(numpy_helper.from_array(self.constants[name], name))
        del self.graph.node[:]
        self.graph.node.extend(self.nodes)
        # Inputs that named initialisers (old exporters list them) go with them.
        keep = [i for i in self.graph.input if i.name not in self.constants]
        del self.graph.input[:]
        self.graph.input.extend(keep)
        del self.graph.value_info[:]
        onnx.checker.check_model(self.model)
        onnx.save(self.model, path)


def attribute(node, name, default=None):
    for a in node.attribute:
        if a.name == name:
            return helper.get_attribute_value(a)
    return default


def other_input(graph, node, name):
    """The constant operand of a binary node whose other operand is `name`."""
    if len(node.input) != 2:
        return None
    other = node.input[1] if node.input[0] == name else node.input[0]
    if other == name:
        return None
    return graph.constant(other)


def per_channel(value, channels):
    """A constant that broadcasts over N x C x H x W per channel, as a C-vector; None
    otherwise."""
    value = np.asarray(value, dtype=np.float32)
    if value.size == 1:
        return np.full(channels, value.reshape(()), dtype=np.float32)
    squeezed = value.reshape(-1) if value.size == channels else None
    if squeezed is None or value.ndim > 4:
        return None
    shape = (1,) * (4 - value.ndim) + value.shape
    if shape != (1, channels, 1, 1):
        return None
    return squeezed.astype(np.float32)


def conv_parts(graph, conv):
    weight = graph.constant(conv.input[1])
    if weight is None:
        return None, None
    bias = graph.constant(conv.input[2]) if len(conv.input) > 2 and conv.input[2] else None
    if bias is None:
        bias = np.zeros(weight.shape[0], dtype=np.float32)
    return weight.astype(np.float32), bias.astype(np.float32)


def set_conv_parts(graph, conv, weight, bias):
    conv.input[1] = graph.add_constant("weight", weight)
    if len(conv.input) > 2:
        conv.input[2] = graph.add_constant("bias", bias)
    else:
        conv.input.append(graph.add_constant("bias", bias))


def remove(graph, node, replacement_output):
    """Drops a single-input-chain node, its consumers reading `replacement_output`."""
    graph.nodes.remove(node)
    for user in graph.consumers.get(node.output[0], []):
        for i, name in enumerate(user.input):
            if name == node.output[0]:
                user.input[i] = replacement_output
    for o in graph.graph.output:
        if o.name == node.output[0]:
            # Keep the graph's output name: the producer takes it over.
            graph.producer[replacement_output].output[0] = o.name
            for user in graph.consumers.get(replacement_output, []):
                for i, name in enumerate(user.input):
                    if name == replacement_output:
                        user.input[i] = o.name
    graph.reindex()


def fold_affine_after_conv(graph):
    """Conv -> Mul(c) / Add(c) with per-channel constants: into the Conv."""
    folded = 0
    changed = True
    while changed:
        changed = False
        for conv in list(graph.nodes):
            if conv.op_type != "Conv":
                continue
            user = graph.sole_consumer(conv.output[0])
            if user is None or user.op_type not in ("Mul", "Add"):
                continue
            weight, bias = conv_parts(graph, conv)
            value = other_input(graph, user, conv.output[0])
            if weight is None or value is None:
                continue
            channels = weight.shape[0]
            vector = per_channel(value, channels)
            if vector is None:
                continue
            if user.op_type == "Mul":
                weight = weight * vector.reshape(-1, *([1] * (weight.ndim - 1)))
                bias = bias * vector
            else:
                bias = bias + vector
            set_conv_parts(graph, conv, weight, bias)
            remove(graph, user, conv.output[0])
            folded += 1
            changed = True
    return folded


def is_scalar(value, expected):
    return value is not None and np.asarray(value).size == 1 and abs(
        float(np.asarray(value).reshape(())) - expected) < 1e-6


def clip_bounds(graph, clip):
    if graph.opset < 11 or len(clip.input) == 1:
        return attribute(clip, "min", -3.4e38), attribute(clip, "max", 3.4e38)
    low = graph.constant(clip.input[1]) if len(clip.input) > 1 and clip.input[1] else None
    high = graph.constant(clip.input[2]) if len(clip.input) > 2 and clip.input[2] else None
    if (len(clip.input) > 1 and clip.input[1] and low is None) or (
            len(clip.input) > 2 and clip.input[2] and high is None):
        return None, None
    return (float(low) if low is not None else -3.4e38, float(high) if high is not None else 3.4e38)


def fuse_hard_swish(graph):
    """x * clip(x + 3, 0, 6) / 6  ->  x * HardSigmoid(x; 1/6, 1/2)."""
    fused = 0
    for add in list(graph.nodes):
        if add.op_type != "Add" or add not in graph.nodes:
            continue
        for x in add.input:
            if is_scalar(other_input(graph, add, x), 3.0):
                break
        else:
            continue
        clip = graph.sole_consumer(add.output[0])
        if clip is None or clip.op_type != "Clip" or clip_bounds(graph, clip) != (0.0, 6.0):
            continue
        mul = graph.sole_consumer(clip.output[0])
        if mul is None or mul.op_type != "Mul" or set(mul.input) != {x, clip.output[0]}:
            continue
        div = graph.sole_consumer(mul.output[0])
        if div is None or div.op_type != "Div" or div.input[0] != mul.output[0] or not is_scalar(
                graph.constant(div.input[1]), 6.0):
            continue
        gate = graph.fresh("hard_sigmoid")
        at = graph.nodes.index(add)
        for node in (add, clip, mul, div):
            graph.nodes.remove(node)
        graph.nodes.insert(at, helper.make_node("HardSigmoid", [x], [gate], name=gate,
                                                alpha=1.0 / 6.0, beta=0.5))
        graph.nodes.insert(at + 1, helper.make_node("Mul", [x, gate], [div.output[0]],
                                                    name=graph.fresh("hard_swish")))
        graph.reindex()
        fused += 1
    return fused


def scalar_affine_chain(graph, start):
    """From a Mul or Add node by a scalar constant: the chain of such nodes that follows,
    its scale and offset (y = scale * x + offset), and the chain's last node."""
    scale, offset, chain = 1.0, 0.0, []
    node = start
    source = None
    while node is not None and node.op_type in ("Mul", "Add"):
        operand = node.input[0] if source is None else source
        if source is None:
            # The first node's non-constant input.
            names = [n for n in node.input if graph.constant(n) is None]
            if len(names) != 1:
                break
            operand = names[0]
        value = other_input(graph, node, operand)
        if value is None or np.asarray(value).size != 1:
            break
        value = float(np.asarray(value).reshape(()))
        if node.op_type == "Mul":
            scale, offset = scale * value, offset * value
        else:
            offset += value
        chain.append(node)
        source = node.output[0]
        nxt = graph.consumers.get(source, [])
        node = nxt[0] if len(nxt) == 1 and source not in graph.graph_outputs else None
    return chain, scale, offset


def affine_chains_before_convs(graph):
    """Each chain of scalar Mul/Add nodes (from its start) whose every consumer is a
    Conv with constant weights reading it as its input: (source tensor, chain, scale,
    offset, consumers). The graph may change between the items."""
    for first in list(graph.nodes):
        if first not in graph.nodes or first.op_type not in ("Mul", "Add"):
            continue
        source = [n for n in first.input if graph.constant(n) is None]
        if len(source) != 1:
            continue
        # Only the start of a chain: its input does not come from another scalar affine.
        producer = graph.producer.get(source[0])
        if producer is not None and scalar_affine_chain(graph, producer)[0]:
            continue
        chain, scale, offset = scalar_affine_chain(graph, first)
        if not chain or scale == 0.0 or chain[-1].output[0] in graph.graph_outputs:
            continue
        users = graph.consumers.get(chain[-1].output[0], [])
        if users and all(u.op_type == "Conv" and u.input[0] == chain[-1].output[0]
                         and graph.constant(u.input[1]) is not None for u in users):
            yield source[0], chain, scale, offset, users


def fold_affine_before_conv(graph):
    """Scalar Mul/Add chains whose every consumer is an unpadded Conv: into those Convs."""
    folded = 0
    for source, chain, scale, offset, users in affine_chains_before_convs(graph):
        # Zero padding would see the affine's zero, not the input's: those stay
        # (affine_as_depthwise_conv).
        if any(any(attribute(u, "pads", [0])) or attribute(u, "auto_pad", "NOTSET") not in (
                b"NOTSET", "NOTSET", b"VALID", "VALID") for u in users):
            continue
        for conv in users:
            weight, bias = conv_parts(graph, conv)
            # Summed in double precision: the same float bias whatever order the
            # summation takes on this machine's vector units.
            sums = weight.astype(np.float64).reshape(weight.shape[0], -1).sum(axis=1)
            bias = (bias.astype(np.float64) + offset * sums).astype(np.float32)
            set_conv_parts(graph, conv, weight * scale, bias)
            conv.input[0] = source
        for node in chain:
            graph.nodes.remove(node)
        graph.reindex()
        folded += 1
    return folded


def affine_as_depthwise_conv(graph):
    """The scalar Mul/Add chains left before convolutions (those with padding) as one
    1 x 1 depthwise convolution: one pass instead of two, and one that the runtime's
    blocked layout takes, so that the tensor is not re-laid before and after it."""
    replaced = 0
    for source, chain, scale, offset, users in affine_chains_before_convs(graph):
        user = users[0]
        channels = int(attribute(user, "group", 1)) * graph.constant(user.input[1]).shape[1]
        name = graph.fresh("affine")
        conv = helper.make_node("Conv", [
            source,
            graph.add_constant("weight", np.full((channels, 1, 1, 1), scale, np.float32)),
            graph.add_constant("bias", np.full(channels, offset, np.float32))
        ], [chain[-1].output[0]], name=name, group=channels, kernel_shape=[1, 1])
        at = graph.nodes.index(chain[0])
        for node in chain:
            graph.nodes.remove(node)
        graph.nodes.insert(at, conv)
        graph.reindex()
        replaced += 1
    return replaced


def main():
    args = sys.argv[1:]
    if len(args) != 2:
        sys.exit(__doc__)
    model = onnx.load(args[0])
    graph = Graph(model)
    after = fold_affine_after_conv(graph)
    swish = fuse_hard_swish(graph)
    before = fold_affine_before_conv(graph)
    after += fold_affine_after_conv(graph)
    kept = affine_as_depthwise_conv(graph)
    graph.save(args[1])
    print(f"{args[1]}: {after} multiplies or adds into the convolutions before them, "
          f"{before} affines into the convolutions after them, {kept} affines as depthwise "
          f"convolutions, {swish} hard swishes; {len(graph.nodes)} operations")


if __name__ == "__main__":
    main()
