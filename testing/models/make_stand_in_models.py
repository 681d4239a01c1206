#!/usr/bin/python3
"""Writes small stand-in encoders and a tokenizer for photo search tests.

  make_stand_in_models.py OUT_DIR            the test set (below)
  make_stand_in_models.py --heavy OUT_FILE   a picture encoder of about 11
                                             million weights for benchmarks

The test set:
  vision.onnx     float32 [1,3,256,256] -> [1,512]: the mean of each colour
                  plane times a fixed direction (red e0, green e1, blue e2)
  text.onnx       int64 [1,77] -> [1,512]: the sum of the rows of a table
                  keyed by id mod 1024; the words red, green and blue give
                  e0, e1 and e2, every other id a zero row
  tokenizer.json  the tokenizer file's real form, whose merges make each of
                  the words red, green, blue, a, photo, of one symbol
  vision_256.onnx the vision encoder with a 256-value output
  garbage.onnx    bytes that are no model
  no_model.json   a tokenizer file without "model"
Run with Debian's /usr/bin/python3 (python3-onnx, python3-numpy).
"""
import json
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = [helper.make_opsetid("", 13)]
DIM = 512
TABLE_ROWS = 1024
WORDS = ["red", "green", "blue", "a", "photo", "of"]
DIRECTIONS = {"red": 0, "green": 1, "blue": 2}


def byte_chars():
    keep = list(range(33, 127)) + list(range(161, 173)) + list(range(174, 256))
    table, extra = {}, 0
    for b in range(256):
        if b in keep:
            table[b] = chr(b)
        else:
            table[b] = chr(256 + extra)
            extra += 1
    return table


def bpe(symbols, ranks):
    while len(symbols) > 1:
        pairs = [(ranks.get(symbols[i] + " " + symbols[i + 1]), i) for i in range(len(symbols) - 1)]
        pairs = [p for p in pairs if p[0] is not None]
        if not pairs:
            break
        _, at = min(pairs)
        left, right = symbols[at], symbols[at + 1]
        merged, i = [], 0
        while i < len(symbols):
            if i + 1 < len(symbols) and symbols[i] == left and symbols[i + 1] == right:
                merged.append(left + right)
                i += 2
            else:
                merged.append(symbols[i])
                i += 1
        symbols = merged
    return symbols


def tokenizer():
    chars = byte_chars()
    vocab = {}
    for b in range(256):
        vocab[chars[b]] = len(vocab)
    for b in range(256):
        vocab[chars[b] + "</w>"] = len(vocab)
    merges, ranks = [], {}
    for word in WORDS:
        while True:
            symbols = bpe(list(word[:-1]) + [word[-1] + "</w>"], ranks)
            if len(symbols) == 1:
                break
            pair = symbols[0] + " " + symbols[1]
            ranks[pair] = len(merges)
            # Both forms of an entry occur in real files.
            merges.append(pair if len(merges) % 2 == 0 else [symbols[0], symbols[1]])
            vocab.setdefault(symbols[0] + symbols[1], len(vocab))
    assert len(vocab) < TABLE_ROWS
    return {"version": "1.0", "model": {"type": "BPE", "vocab": vocab, "merges": merges}}


def save(graph, path):
    model = helper.make_model(graph, opset_imports=OPSET, producer_name="stand-in")
    model.ir_version = 7
    onnx.checker.check_model(model)
    onnx.save(model, path)


def vision(path, dim):
    weights = np.zeros((3, dim), dtype=np.float32)
    for channel in range(3):
        weights[channel, channel] = 1.0
    bias = np.zeros((1, dim), dtype=np.float32)
    bias[0, 3] = 0.02
    nodes = [
        helper.make_node("ReduceMean", ["image"], ["means"], axes=[2, 3], keepdims=0),
        helper.make_node("MatMul", ["means", "weights"], ["mixed"]),
        helper.make_node("Add", ["mixed", "bias"], ["embedding"]),
    ]
    graph = helper.make_graph(
        nodes, "stand_in_vision",
        [helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, 256, 256])],
        [helper.make_tensor_value_info("embedding", TensorProto.FLOAT, [1, dim])],
        [numpy_helper.from_array(weights, "weights"), numpy_helper.from_array(bias, "bias")])
    save(graph, path)


def text(path, vocab):
    table = np.zeros((TABLE_ROWS, DIM), dtype=np.float32)
    for word, direction in DIRECTIONS.items():
        table[vocab[word + "</w>"] % TABLE_ROWS, direction] = 1.0
    nodes = [
        helper.make_node("Mod", ["ids", "rows"], ["folded"]),
        helper.make_node("Gather", ["table", "folded"], ["picked"], axis=0),
        helper.make_node("ReduceSum", ["picked", "axis"], ["embedding"], keepdims=0),
    ]
    graph = helper.make_graph(
        nodes, "stand_in_text",
        [helper.make_tensor_value_info("ids", TensorProto.INT64, [1, 77])],
        [helper.make_tensor_value_info("embedding", TensorProto.FLOAT, [1, DIM])],
        [numpy_helper.from_array(table, "table"),
         numpy_helper.from_array(np.array(TABLE_ROWS, dtype=np.int64), "rows"),
         numpy_helper.from_array(np.array([1], dtype=np.int64), "axis")])
    save(graph, path)


# A picture encoder with ROWS x INNER x OUTER multiply-adds: the input read
# as ROWS rows of INNER values times an INNER x OUTER matrix of random
# weights, the rows averaged and the first 512 columns kept.
ROWS, INNER, OUTER = 96, 2048, 5376


def heavy(path):
    weights = np.random.default_rng(7).standard_normal((INNER, OUTER), dtype=np.float32) * 0.02
    nodes = [
        helper.make_node("Reshape", ["image", "rows_shape"], ["rows"]),
        helper.make_node("MatMul", ["rows", "weights"], ["mixed"]),
        helper.make_node("ReduceMean", ["mixed"], ["mean"], axes=[0], keepdims=1),
        helper.make_node("Slice", ["mean", "starts", "ends", "axes"], ["embedding"]),
    ]
    graph = helper.make_graph(
        nodes, "stand_in_heavy_vision",
        [helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, 256, 256])],
        [helper.make_tensor_value_info("embedding", TensorProto.FLOAT, [1, DIM])],
        [numpy_helper.from_array(weights, "weights"),
         numpy_helper.from_array(np.array([ROWS, INNER], dtype=np.int64), "rows_shape"),
         numpy_helper.from_array(np.array([0], dtype=np.int64), "starts"),
         numpy_helper.from_array(np.array([DIM], dtype=np.int64), "ends"),
         numpy_helper.from_array(np.array([1], dtype=np.int64), "axes")])
    save(graph, path)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--heavy":
        heavy(sys.argv[2])
        return
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    spec = tokenizer()
    with open(os.path.join(out, "tokenizer.json"), "w", encoding="utf-8") as f:
        json.dump(spec, f, ensure_ascii=False)
    with open(os.path.join(out, "no_model.json"), "w", encoding="utf-8") as f:
        json.dump({"version": "1.0", "vocab": spec["model"]["vocab"]}, f, ensure_ascii=False)
    with open(os.path.join(out, "garbage.onnx"), "wb") as f:
        f.write(np.random.default_rng(3).integers(0, 256, 4096, dtype=np.uint8).tobytes())
    vision(os.path.join(out, "vision.onnx"), DIM)
    vision(os.path.join(out, "vision_256.onnx"), 256)
    text(os.path.join(out, "text.onnx"), spec["model"]["vocab"])


if __name__ == "__main__":
    main()
