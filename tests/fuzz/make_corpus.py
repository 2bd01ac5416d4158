#!/usr/bin/env python3
# Writes the fuzz target's seed corpus into corpus/: valid, damaged and foreign state files.
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = b'Starshards State File\n'
VERSION = b'2001.12.01e\n'


def world(**top):
    w = dict(game_pending=1, lives=3, level=1, player_alive=1, die_timer=0, score=0, high=0,
             ship=[2560, 1920, 0, 0, 90],
             bullets=[[0, 0, 0, 0, 0] for _ in range(3)],
             rocks=[[0] * 20 for _ in range(15)],
             bits=[[0, 0, 0, 0, 0] for _ in range(25)])
    w.update(top)
    return w


def rock(size, x, y, xm, ym, angle, spin, seed):
    shape = []
    for k in range(6):
        shape += [(seed + k) % 3, 60 * k + (seed * 7 + k * 11) % 40]
    return [1, size, x, y, xm, ym, angle, spin] + shape


def body(w):
    out = bytes([w['game_pending'] & 255, w['lives'] & 255, w['level'] & 255,
                 w['player_alive'] & 255, w['die_timer'] & 255])
    words = [w['score'], w['high']] + w['ship']
    for record in w['bullets'] + w['rocks'] + w['bits']:
        words += record
    return out + b''.join(struct.pack('<i', v) for v in words)


def state(w, first=HEADER, second=VERSION):
    return first + second + body(w)


def seeds():
    fresh = world(game_pending=0, lives=0, level=0, player_alive=0, ship=[0, 0, 0, 0, 0])
    playing = world(level=4, score=3456, high=9990, ship=[1000, 3000, -77, 40, 216])
    playing['rocks'][0] = rock(4, 30, 20, -12, 3, 100, -3, 1)
    playing['rocks'][1] = rock(3, 300, 220, 8, -4, 359, 2, 2)
    playing['rocks'][4] = rock(1, 160, 120, 1, 0, 0, 0, 3)
    playing['rocks'][7] = rock(2, 0, 239, -1, 4, 45, -1, 4)
    playing['bullets'] = [[30, 62, 187, -4, -2], [0, 319, 0, 5, 5], [-1, 10, 10, 0, -5]]
    for j in range(25):
        playing['bits'][j] = [16 - j, (j * 13) % 320, (j * 29) % 240, j % 5 - 2, 2 - j % 4]
    last_fall = world(lives=0, player_alive=0, die_timer=100, score=10000 - 20, high=25000)
    last_fall['rocks'][2] = rock(4, 150, 110, 16, -4, 200, 1, 5)
    last_fall['bullets'][0] = [29, 150, 120, 5, 0]
    fast = world(ship=[5119, 0, 150000, -(1 << 28), 359], score=2000000000, high=-1)
    fast['rocks'][14] = rock(2, 319, 239, 1 << 27, -(1 << 27), 180, -2, 6)
    fast['bullets'][2] = [30, 100, 100, 1 << 27, -(1 << 27)]

    damaged_angle = state(playing)[:47 + 16] + struct.pack('<i', 360) + state(playing)[47 + 20:]
    damaged_size = bytearray(state(playing))
    damaged_size[127 + 4:127 + 8] = struct.pack('<i', 0)
    # A free rock slot whose size the bullet step would overflow on.
    damaged_free_size = bytearray(state(playing))
    damaged_free_size[127 + 80 * 2 + 4:127 + 80 * 2 + 8] = struct.pack('<i', 0x7fffffff)

    return {
        'valid-fresh': state(fresh),
        'valid-playing': state(playing),
        'valid-last-fall': state(last_fall),
        'valid-fast-ship': state(fast),
        'valid-other-first-line': state(playing, first=b'x\n'),
        'damaged-short': state(playing)[:1000],
        'damaged-ship-angle': damaged_angle,
        'damaged-rock-size': bytes(damaged_size),
        'damaged-free-rock-size': bytes(damaged_free_size),
        'foreign-carriage-return': state(playing, second=b'2001.12.01e\r\n'),
        'foreign-older-version': state(playing, second=b'2001.12.01d\n'),
        'foreign-header-only': HEADER,
        'foreign-long-first-line': b'z' * 300 + b'\n' + VERSION + body(playing),
        'foreign-text': b'[settings]\nvolume=50\n',
    }


for name, data in seeds().items():
    with open(os.path.join(HERE, 'corpus', name), 'wb') as f:
        f.write(data)
