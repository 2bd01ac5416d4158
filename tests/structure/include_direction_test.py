#!/usr/bin/env python3
"""The include-direction check on small trees: every backward or sideways arrow is named,
and the arrows the rooms allow pass."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import include_direction  # noqa: E402

# A tree whose includes all run the allowed way.
GOOD_TREE = {
    "src/gfx/screen.h": "#pragma once\n#include <cstdint>\n",
    "src/gfx/line.h": '#include <SDL.h>\n#include "gfx/screen.h"\n',
    "src/sound/sound.h": "#include <SDL_mixer.h>\n",
    "src/game/world.h": '#include <cstdint>\n#include "gfx/screen.h"\n',
    "src/game/loop.cpp": '#include "game/world.h"\n#include "gfx/line.h"\n#include "sound/sound.h"\n',
    "src/title/title.cpp": '#include "game/world.h"\n#include "sound/sound.h"\n',
    "src/shell/main.cpp": '#include "title/title.h"\n#include "game/world.h"\n',
    "tests/game/fixture.h": '#include "game/world.h"\n',
    "tests/shell/run_test.cpp": '#include "fixture.h"\n#include "shell/run.h"\n',
    "tests/support/helpers.h": '#include "shell/run.h"\n',
}

# (name, file, added line, a piece of the message expected, or None when it passes)
CASES = [
    ("gfx includes the game",         "src/gfx/line.h",        '#include "game/world.h"',  'the gfx room includes "game/world.h" of the game room'),
    ("gfx includes sound",            "src/gfx/line.h",        '#include "sound/sound.h"', 'the gfx room includes "sound/sound.h" of the sound room'),
    ("sound includes gfx",            "src/sound/sound.h",     '#include "gfx/screen.h"',  'the sound room includes "gfx/screen.h" of the gfx room'),
    ("game includes the title",       "src/game/loop.cpp",     '#include "title/title.h"', 'the game room includes "title/title.h"'),
    ("title includes the shell",      "src/title/title.cpp",   '#include "shell/run.h"',   'the title room includes "shell/run.h"'),
    ("an include of no room",         "src/game/loop.cpp",     '#include "world.h"',       '"world.h" names no room of src/'),
    ("the world includes SDL",        "src/game/world.h",      "#include <SDL.h>",         "game/world.h must name no SDL header: <SDL.h>"),
    ("the world includes SDL through gfx", "src/gfx/screen.h", "#include <SDL_video.h>",   "(through gfx/screen.h)"),
    ("a game test includes the shell", "tests/game/loop_test.cpp", '#include "shell/run.h"', 'a test of the game room includes "shell/run.h"'),
    ("a gfx test includes a game helper", "tests/gfx/line_test.cpp", '#include "fixture.h"', 'a test of the gfx room includes "fixture.h" of the game room'),
    ("the view includes the game",    "src/view/beam.cpp",     '#include "game/world.h"',  'the view room includes "game/world.h" of the game room'),
    ("the game includes the view",    "src/game/loop.cpp",     '#include "view/beam.h"',   'the game room includes "view/beam.h" of the view room'),
    ("gfx includes the view",         "src/gfx/line.h",        '#include "view/beam.h"',   'the gfx room includes "view/beam.h" of the view room'),
    ("the view includes gfx",         "src/view/beam.cpp",     '#include "gfx/screen.h"',  None),
    ("the title includes the view",   "src/title/title.cpp",   '#include "view/beam.h"',   None),
    ("the shell includes every room", "src/shell/main.cpp",    '#include "sound/sound.h"\n#include "gfx/line.h"', None),
    ("a room includes its own",       "src/gfx/line.h",        '#include "gfx/trig.h"',    None),
    ("system headers anywhere",       "src/gfx/line.h",        "#include <vector>",        None),
    ("shared helpers are not checked", "tests/support/more.h", '#include "shell/run.h"',   None),
    ("the game polls events",         "src/game/loop.cpp",     "void f() { SDL_Event e; SDL_PollEvent(&e); }", "the game room calls SDL_PollEvent, which is the shell's"),
    ("the title flips",               "src/title/title.cpp",   "void f() { SDL_Flip(screen); }",  "the title room calls SDL_Flip"),
    ("gfx reads the clock",           "src/gfx/line.h",        "inline int t() { return SDL_GetTicks(); }", "the gfx room calls SDL_GetTicks"),
    ("the game hides the pointer",    "src/game/loop.cpp",     "void f() { SDL_ShowCursor(0); }", "the game room calls SDL_ShowCursor"),
    ("a call named in a comment",     "src/game/loop.cpp",     "// no SDL_Delay here, the shell paces", None),
    ("the shell drives the platform", "src/shell/main.cpp",    "void f() { SDL_Delay(1); SDL_Flip(screen); }", None),
]


def build(root, extra_file, extra_line):
    files = dict(GOOD_TREE)
    files[extra_file] = files.get(extra_file, "") + extra_line + "\n"
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class IncludeDirection(unittest.TestCase):
    def test_the_good_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            build(root, "src/gfx/trig.h", "#pragma once")
            self.assertEqual(include_direction.check(root), [])

    def test_each_case(self):
        for name, path, line, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                build(root, path, line)
                problems = include_direction.check(root)
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertTrue(problems[0].startswith(path + ":"), problems)
                    self.assertIn(expected, problems[0])

    def test_the_command_fails_and_names_the_file(self):
        with tempfile.TemporaryDirectory() as root:
            build(root, "src/gfx/line.h", '#include "game/world.h"')
            run = subprocess.run([sys.executable, os.path.join(HERE, "include_direction.py"), root],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertIn("src/gfx/line.h:3:", run.stdout)


if __name__ == "__main__":
    unittest.main()
