#!/usr/bin/env python3
# Writes the recording fuzz target's seed corpus into recording_corpus/: recordings that
# starshards-replay makes from the scripts of tests/replay, and damaged copies of them.
# usage: make_recording_corpus.py PROGRAM   (a built starshards-replay)
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, '..', 'replay')
HEADER = 40
PART_START = 1988


def made(program, seed, script):
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, 'made.replay')
        subprocess.run([program, 'make', '--seed', str(seed), '--keys', os.path.join(SCRIPTS, script), out],
                       check=True)
        with open(out, 'rb') as f:
            return f.read()


def u32(data, at):
    return struct.unpack_from('<I', data, at)[0]


def with_u32(data, at, value):
    return data[:at] + struct.pack('<I', value) + data[at + 4:]


def first_part(data):
    """Where the first part's input length, input and check count lie."""
    length_at = HEADER + PART_START
    input_at = length_at + 4
    checks_at = input_at + u32(data, length_at)
    return length_at, input_at, checks_at


def twice(data):
    """The first part twice over: the second does not go on from where the first ended."""
    _, _, checks_at = first_part(data)
    part_end = checks_at + 4 + 8 * u32(data, checks_at) + 16
    part = data[HEADER:part_end]
    end = data[part_end:]
    frames = u32(part, 0)
    return with_u32(data[:HEADER], 36, 2) + part + part + with_u32(end, 0, 2 * frames)


def seeds(program):
    left = made(program, 3, 'leave.keys')
    crash = made(program, 8, 'crash.keys')
    length_at, input_at, checks_at = first_part(left)
    return {
        'valid-left': left,
        'valid-crash': crash,
        'valid-crash-other-seed': made(program, 4294967295, 'crash.keys'),
        'valid-twice': twice(left),
        'damaged-half': left[:len(left) // 2],
        'damaged-end-cut': left[:-5],
        'damaged-odd-input': with_u32(left, length_at, u32(left, length_at) - 1),
        'damaged-long-input': with_u32(left, length_at, 0xFFFFFFFF),
        'damaged-checks': with_u32(left, checks_at, 0xFFFFFFFF),
        'damaged-code': left[:input_at + 1] + b'\x2f' + left[input_at + 2:],
        'damaged-parts': with_u32(left, 36, 0xFFFFFFFF),
        'foreign-magic': b'SSREPLAX' + left[8:],
        'foreign-format': left[:8] + b'\x02\x00' + left[10:],
    }


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make_recording_corpus.py PROGRAM')
    corpus = os.path.join(HERE, 'recording_corpus')
    os.makedirs(corpus, exist_ok=True)
    for name, data in seeds(sys.argv[1]).items():
        with open(os.path.join(corpus, name), 'wb') as f:
            f.write(data)


main()
