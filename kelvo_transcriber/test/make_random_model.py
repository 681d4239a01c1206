#!/usr/bin/python3
"""Writes a whisper model with random weights in the ggml file format.

    make_random_model.py OUT [--state N --heads N --layers N]

The default is a small model (state 64, 2 heads, 1 layer: about 8 MB) for
the tests; --base writes one of the base model's dimensions (state 512,
8 heads, 6 layers) for the benchmark. Weights are f16 (ftype 1), the same
seed always gives the same file, and the vocabulary is multilingual (51865
tokens) so a forced language works. Its text means nothing.
"""
import argparse
import struct

import numpy as np

MAGIC = 0x67676D6C
N_VOCAB = 51865
N_TEXT_TOKENS = 50257  # the ordinary tokens; the loader adds the special ones
N_AUDIO_CTX = 1500
N_TEXT_CTX = 448
N_MELS = 80
N_FFT = 201


def tensor(out, name, shape, data_type, rng, fill=None):
    """shape in ggml order (fastest dimension first); type 0 f32, 1 f16."""
    count = int(np.prod(shape))
    if fill is None:
        values = rng.standard_normal(count, dtype=np.float32) * 0.02
    else:
        values = np.full(count, fill, dtype=np.float32)
    encoded = name.encode()
    out.write(struct.pack("<iii", len(shape), len(encoded), data_type))
    out.write(struct.pack("<" + "i" * len(shape), *shape))
    out.write(encoded)
    out.write(values.astype(np.float16 if data_type == 1 else np.float32).tobytes())


def block(out, prefix, state, rng, cross):
    def norm(name):
        tensor(out, f"{prefix}.{name}.weight", [state], 0, rng, 1.0)
        tensor(out, f"{prefix}.{name}.bias", [state], 0, rng, 0.0)

    def attention(name):
        tensor(out, f"{prefix}.{name}.query.weight", [state, state], 1, rng)
        tensor(out, f"{prefix}.{name}.query.bias", [state], 0, rng)
        tensor(out, f"{prefix}.{name}.key.weight", [state, state], 1, rng)
        tensor(out, f"{prefix}.{name}.value.weight", [state, state], 1, rng)
        tensor(out, f"{prefix}.{name}.value.bias", [state], 0, rng)
        tensor(out, f"{prefix}.{name}.out.weight", [state, state], 1, rng)
        tensor(out, f"{prefix}.{name}.out.bias", [state], 0, rng)

    norm("attn_ln")
    attention("attn")
    if cross:
        norm("cross_attn_ln")
        attention("cross_attn")
    norm("mlp_ln")
    tensor(out, f"{prefix}.mlp.0.weight", [state, 4 * state], 1, rng)
    tensor(out, f"{prefix}.mlp.0.bias", [4 * state], 0, rng)
    tensor(out, f"{prefix}.mlp.2.weight", [4 * state, state], 1, rng)
    tensor(out, f"{prefix}.mlp.2.bias", [state], 0, rng)


def token(i):
    if i == 220:
        return b" "  # the loader needs the blank token
    if i < 256:
        return bytes([i]) if 33 <= i < 127 else b"<%d>" % i
    letters = "etaoinshrdlucmfwypvbgkq"
    word = ""
    n = i
    while n:
        word += letters[n % len(letters)]
        n //= len(letters)
    return (" " + word).encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--base", action="store_true")
    parser.add_argument("--seed", type=int, default=27)
    args = parser.parse_args()
    state, heads, layers = (512, 8, 6) if args.base else (64, 2, 1)
    rng = np.random.default_rng(args.seed)
    with open(args.out + ".part", "wb") as out:
        out.write(struct.pack("<I", MAGIC))
        out.write(struct.pack("<11i", N_VOCAB, N_AUDIO_CTX, state, heads, layers, N_TEXT_CTX, state, heads,
                              layers, N_MELS, 1))
        out.write(struct.pack("<ii", N_MELS, N_FFT))
        out.write((np.abs(rng.standard_normal(N_MELS * N_FFT, dtype=np.float32)) * 0.01).tobytes())
        out.write(struct.pack("<i", N_TEXT_TOKENS))
        for i in range(N_TEXT_TOKENS):
            text = token(i)
            out.write(struct.pack("<I", len(text)))
            out.write(text)
        tensor(out, "encoder.positional_embedding", [state, N_AUDIO_CTX], 0, rng)
        tensor(out, "encoder.conv1.weight", [3, N_MELS, state], 1, rng)
        tensor(out, "encoder.conv1.bias", [1, state], 0, rng)
        tensor(out, "encoder.conv2.weight", [3, state, state], 1, rng)
        tensor(out, "encoder.conv2.bias", [1, state], 0, rng)
        for i in range(layers):
            block(out, f"encoder.blocks.{i}", state, rng, cross=False)
        tensor(out, "encoder.ln_post.weight", [state], 0, rng, 1.0)
        tensor(out, "encoder.ln_post.bias", [state], 0, rng, 0.0)
        tensor(out, "decoder.positional_embedding", [state, N_TEXT_CTX], 0, rng)
        tensor(out, "decoder.token_embedding.weight", [state, N_VOCAB], 1, rng)
        for i in range(layers):
            block(out, f"decoder.blocks.{i}", state, rng, cross=True)
        tensor(out, "decoder.ln.weight", [state], 0, rng, 1.0)
        tensor(out, "decoder.ln.bias", [state], 0, rng, 0.0)
    import os
    os.replace(args.out + ".part", args.out)


if __name__ == "__main__":
    main()
