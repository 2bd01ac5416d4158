#!/usr/bin/env python3
"""Checks that the includes of a source tree run one way through its rooms.

The rooms of src/, each above the ones it may include:

    shell -> title -> game -> gfx
                           -> sound (beside gfx: neither includes the other)
          -> view -> gfx        (beside the game: the showing of a finished frame)

A file in src/ROOM/ may include headers of its own room and of the rooms below
it, and every quoted include must name a room. A test in tests/ROOM/ may include
the same src headers as ROOM, and the test helpers of tests/ROOM/ and of the rooms
below it; the helpers of tests/support/ and the other folders of tests/ are shared
and not checked. game/world.h, and everything it includes, names no SDL header. And the
platform is the shell's: no room below it calls SDL's event queue, clock, delay, flip,
pointer or window manager.

Usage: include_direction.py [ROOT]   (the repository, by default this file's)
Prints one line per offending include and exits 1 if there is any.
"""
import os
import re
import sys

# A room may include the rooms of lower rank; rooms of equal rank stand apart.
RANK = {"gfx": 0, "sound": 0, "game": 1, "view": 1, "title": 2, "shell": 3}
SDL_FREE = ["game/world.h"]
PLATFORM_CALL = re.compile(
    r"\bSDL_(PollEvent|PumpEvents|WaitEvent|PeepEvents|PushEvent|GetTicks|Delay|Flip|UpdateRects?"
    r"|ShowCursor|WM_\w+)\b")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
SOURCE_SUFFIXES = (".h", ".cpp")


def includes(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return [(m.group(1) == "<", m.group(2), text.count("\n", 0, m.start()) + 1)
            for m in INCLUDE.finditer(text)]


def sources(folder):
    for dirpath, _, names in os.walk(folder):
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(dirpath, name)


def may_include(room, other):
    return other == room or RANK[other] < RANK[room]


def room_of_src_include(target):
    head = target.split("/", 1)[0]
    return head if "/" in target and head in RANK else None


def check(root):
    problems = []
    src = os.path.join(root, "src")
    tests = os.path.join(root, "tests")

    def say(path, line, text):
        problems.append(f"{os.path.relpath(path, root)}:{line}: {text}")

    for room in RANK:
        for path in sources(os.path.join(src, room)):
            for angle, target, line in includes(path):
                if angle:
                    continue
                other = room_of_src_include(target)
                if other is None:
                    say(path, line, f'"{target}" names no room of src/')
                elif not may_include(room, other):
                    say(path, line, f'the {room} room includes "{target}" of the {other} room')

    for room in RANK:
        if room == "shell":
            continue
        for path in sources(os.path.join(src, room)):
            with open(path, encoding="utf-8") as f:
                text = COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), f.read())
            for m in PLATFORM_CALL.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                say(path, line, f"the {room} room calls {m.group(0)}, which is the shell's")

    # Where each test helper lives, for the includes that name a helper by its file name.
    helper_room = {}
    for room in RANK:
        for path in sources(os.path.join(tests, room)):
            if path.endswith(".h"):
                helper_room[os.path.basename(path)] = room
    for room in RANK:
        for path in sources(os.path.join(tests, room)):
            for angle, target, line in includes(path):
                if angle:
                    continue
                other = room_of_src_include(target) or helper_room.get(target)
                if other is not None and not may_include(room, other):
                    say(path, line, f'a test of the {room} room includes "{target}" of the {other} room')

    for header in SDL_FREE:
        seen = set()
        pending = [header]
        while pending:
            current = pending.pop()
            if current in seen or not os.path.isfile(os.path.join(src, current)):
                continue
            seen.add(current)
            for angle, target, line in includes(os.path.join(src, current)):
                if angle and os.path.basename(target).startswith("SDL"):
                    via = "" if current == header else f" (through {current})"
                    say(os.path.join(src, current), line,
                        f"{header} must name no SDL header{via}: <{target}>")
                elif not angle:
                    pending.append(target)
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    problems = check(os.path.abspath(root))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
