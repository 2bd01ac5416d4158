#!/usr/bin/env python3
"""Checks that the includes of a source tree run one way through its rooms, and that
each platform keeps to its own room.

The rooms of src/, each above the ones it may include:

    replay -> desktop | web -> shell -> title | record -> save -> game -> gfx
                                     -> view (beside the game)      -> sound (beside gfx)
    board (the score board's server, beside the shell) -> record


Rooms of equal rank stand apart: neither of the two platforms includes the other,
nor the game the view, nor the title screen the recordings, nor gfx sound, nor the board the shell. A file in src/ROOM/ may include headers of its
own room and of the rooms below it, and every quoted include must name a room. A test
in tests/ROOM/ may include the same src headers as ROOM, and the test helpers of
tests/ROOM/ and of the rooms below it; the helpers of tests/support/ and the other
folders of tests/ are shared and not checked. game/world.h, and everything it
includes, names no SDL header. No room below the shell calls SDL's event queue,
clock, delay, flip, pointer or window manager.

The platforms: only src/web/ includes Emscripten's headers or sets Emscripten's main
loop; only the programs' rooms, src/desktop/, src/web/, src/replay/ and src/board/, hold an `int main`. The browser build defines
some of SDL's functions again: only in src/web/library_overrides.cpp, each listed at its
top, and each still called somewhere else in src/.

Usage: include_direction.py [ROOT]   (the repository, by default this file's)
Prints one line per offence and exits 1 if there is any.
"""
import os
import re
import sys

# A room may include the rooms of lower rank; rooms of equal rank stand apart.
RANK = {"gfx": 0, "sound": 0, "game": 1, "view": 1, "save": 2, "title": 3, "record": 3, "shell": 4,
        "desktop": 5, "web": 5, "replay": 6, "board": 4}
SHELL_RANK = RANK["shell"]
PLATFORMS = ("desktop", "web")
PROGRAMS = PLATFORMS + ("replay", "board")
# The browser build's own definitions of functions that Emscripten's SDL and C library
# already define, and the list of them at the top of their file: "//   NAME   reason".
OVERRIDES = "src/web/library_overrides.cpp"
OVERRIDE_LISTED = re.compile(r"^//\s{3}(\w+)\s{2,}\S", re.M)
DEFINED = re.compile(r"^[A-Za-z_][\w:<>*& ]*?\b(SDL_\w+|Mix_\w+|listxattr)\s*\([^;{]*\)\s*\{", re.M)
MAIN = re.compile(r"^\s*int\s+main\s*\(", re.M)
EMSCRIPTEN_MAIN_LOOP = re.compile(r"\bemscripten_set_main_loop\b")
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


def uncommented(path):
    with open(path, encoding="utf-8") as f:
        return COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), f.read())


def line_of(text, m):
    return text.count("\n", 0, m.start()) + 1


def check_platforms(root, say):
    """Emscripten and the program's entries only in the platforms' rooms; the browser's
    own definitions of SDL's functions in one file, listed and in use."""
    overrides = os.path.join(root, OVERRIDES)
    for folder in ("src", "tests", "bench", "tools"):
        for path in sources(os.path.join(root, folder)):
            rel = os.path.relpath(path, root)
            room = rel.split(os.sep)[1] if rel.startswith("src" + os.sep) else None
            for angle, target, line in includes(path):
                if angle and target.startswith("emscripten") and room != "web":
                    say(path, line, f"<{target}> is Emscripten's, which only src/web/ includes")
            if room is None:
                continue
            text = uncommented(path)
            for m in MAIN.finditer(text):
                if room not in PROGRAMS:
                    say(path, line_of(text, m), f"the {room} room holds an int main, which only a program's room has")
            for m in EMSCRIPTEN_MAIN_LOOP.finditer(text):
                if room != "web":
                    say(path, line_of(text, m), f"the {room} room sets Emscripten's main loop")
            if path != overrides:
                for m in DEFINED.finditer(text):
                    say(path, line_of(text, m),
                        f"{m.group(1)} is defined again here; only {OVERRIDES} may do that")
    if not os.path.isfile(overrides):
        return
    with open(overrides, encoding="utf-8") as f:
        listed = OVERRIDE_LISTED.findall(f.read().split("#include", 1)[0])
    text = uncommented(overrides)
    defined = {m.group(1): line_of(text, m) for m in DEFINED.finditer(text)}
    for name in listed:
        if name not in defined:
            say(overrides, 1, f"{name} is listed but not defined")
    for name, line in defined.items():
        if name not in listed:
            say(overrides, line, f"{name} is defined but not listed at the top")
    # A definition that nothing calls any more is dead: every one must still be used.
    calls = {name: False for name in defined}
    for path in sources(os.path.join(root, "src")):
        if path == overrides:
            continue
        body = uncommented(path)
        for name in calls:
            if re.search(r"\b" + name + r"\s*\(", body):
                calls[name] = True
    for name, used in calls.items():
        if not used:
            say(overrides, defined[name], f"{name} is defined again but nothing in src/ calls it")


def check(root):
    problems = []
    src = os.path.join(root, "src")
    tests = os.path.join(root, "tests")

    def say(path, line, text):
        problems.append(f"{os.path.relpath(path, root)}:{line}: {text}")

    check_platforms(root, say)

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
        if RANK[room] >= SHELL_RANK:
            continue
        for path in sources(os.path.join(src, room)):
            text = uncommented(path)
            for m in PLATFORM_CALL.finditer(text):
                say(path, line_of(text, m), f"the {room} room calls {m.group(0)}, which is the shell's")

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
