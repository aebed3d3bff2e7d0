#!/usr/bin/env python3
"""Counts a model's multiply-adds for one input shape: convolutions (grouped ones too),
transposed convolutions, matrix products and Gemm, from the shapes that ONNX's shape
inference gives once the input's open dimensions are fixed. Elementwise work is left
out: it is a few percent of these models' arithmetic.

    python3 scripts/model_macs.py MODEL N,C,H,W

Prints the count and the count per input pixel (H x W), and per unit of width.
Runs on Debian's python3-onnx and python3-numpy.
"""
import sys

import numpy as np
import onnx
from onnx import numpy_helper, shape_inference


def fixed_model(path, shape):
    model = onnx.load(path)
    dims = model.graph.input[0].type.tensor_type.shape.dim
    for dim, value in zip(dims, shape):
        dim.ClearField("dim_param")
        dim.dim_value = value
    return model


def tensor_shapes(model):
    """Shapes of every tensor that inference can fix, by folding the constants first."""
    shapes = {}
    for init in model.graph.initializer:
        shapes[init.name] = list(init.dims)
    for node in model.graph.node:
        if node.op_type == "Constant":
            shapes[node.output[0]] = list(numpy_helper.to_array(node.attribute[0].t).shape)
    inferred = shape_inference.infer_shapes(model, data_prop=True)
    for info in list(inferred.graph.value_info) + list(inferred.graph.input) + list(
            inferred.graph.output):
        dims = info.type.tensor_type.shape.dim
        if all(d.HasField("dim_value") for d in dims):
            shapes[info.name] = [d.dim_value for d in dims]
    return shapes


def count(model, shapes):
    """The multiply-adds, and the names of products whose shapes stayed unknown. The
    recogniser's neck reshapes by computed shapes that inference cannot follow: there a
    product with a constant weight K x N is counted over the rows of the last
    four-dimensional tensor that inference did resolve (its H x W positions, the
    sequence that the neck runs over); products of two computed tensors (attention,
    a few percent) stay uncounted."""
    total = 0
    unknown = []
    sequence = None
    for node in model.graph.node:
        op = node.op_type
        resolved = shapes.get(node.output[0])
        if resolved and len(resolved) == 4:
            sequence = resolved[0] * resolved[2] * resolved[3]
        if op not in ("Conv", "ConvTranspose", "MatMul", "Gemm"):
            continue
        out = shapes.get(node.input[0]) and resolved
        weight = shapes.get(node.input[1])
        if op == "MatMul" and weight and len(weight) == 2 and not out and sequence:
            total += sequence * weight[0] * weight[1]
            continue
        if not out or not weight:
            unknown.append(node.name or node.output[0])
            continue
        if op == "Conv":
            # out N x Cout x H x W, weight Cout x Cin/g x kh x kw
            total += int(np.prod(out)) * int(np.prod(weight[1:]))
        elif op == "ConvTranspose":
            # weight Cin x Cout/g x kh x kw: each input value reaches Cout/g x kh x kw
            inp = shapes.get(node.input[0])
            if inp is None:
                unknown.append(node.name)
                continue
            total += int(np.prod(inp)) * int(np.prod(weight[1:]))
        else:
            # out ... x M x N, with a shared inner dimension K
            a = shapes.get(node.input[0])
            k = a[-1] if a else weight[0]
            total += int(np.prod(out)) * k
    return total, unknown


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    shape = [int(v) for v in sys.argv[2].split(",")]
    model = fixed_model(sys.argv[1], shape)
    total, unknown = count(model, tensor_shapes(model))
    pixels = shape[-1] * shape[-2]
    print(f"macs {total} per_pixel {total / pixels:.0f} per_width {total / shape[-1]:.0f}"
          + (f" unresolved {len(unknown)}" if unknown else ""))


if __name__ == "__main__":
    main()
