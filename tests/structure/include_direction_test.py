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
    "src/title/title.cpp": ('#include "game/world.h"\n#include "sound/sound.h"\n'
                            "void clear() { SDL_FillRect(screen, nullptr, 0); }\n"),
    "src/view/scale.cpp": '#include "view/scale.h"\n#include "gfx/screen.h"\n',
    "src/save/state.cpp": '#include "game/world.h"\n',
    "src/shell/run.cpp": '#include "title/title.h"\n#include "game/world.h"\n#include "save/state.h"\n',
    "src/desktop/main.cpp": '#include "shell/run.h"\nint main(int, char**) { return 0; }\n',
    "src/desktop/display.cpp": '#include "desktop/display.h"\n#include "view/scale.h"\n',
    "src/web/main.cpp": ('#include <emscripten.h>\n#include "shell/run.h"\n#include "web/web.h"\n'
                         'int main(int, char**) { emscripten_set_main_loop(f, 0, 0); return 0; }\n'),
    "src/web/library_overrides.cpp": ('// The functions defined again:\n//\n//   SDL_MapRGB  one pixel format\n'
                                  '#include <SDL.h>\n'
                                  'Uint32 SDL_MapRGB(const SDL_PixelFormat*, Uint8 r, Uint8 g, Uint8 b)\n{\n'
                                  '    return r;\n}\n'),
    "src/gfx/line.cpp": "void line() { pixel(SDL_MapRGB(screen->format, 1, 2, 3)); }\n",
    "tests/game/fixture.h": '#include "game/world.h"\n',
    "tests/desktop/run_test.cpp": '#include "fixture.h"\n#include "shell/run.h"\n#include "desktop/display.h"\n',
    "tests/support/helpers.h": '#include "shell/run.h"\n',
}

# (name, file, added line, a piece of the message expected, or None when it passes)
CASES = [
    ("gfx includes the game",         "src/gfx/line.h",        '#include "game/world.h"',  'the gfx room includes "game/world.h" of the game room'),
    ("gfx includes sound",            "src/gfx/line.h",        '#include "sound/sound.h"', 'the gfx room includes "sound/sound.h" of the sound room'),
    ("sound includes gfx",            "src/sound/sound.h",     '#include "gfx/screen.h"',  'the sound room includes "gfx/screen.h" of the gfx room'),
    ("game includes the title",       "src/game/loop.cpp",     '#include "title/title.h"', 'the game room includes "title/title.h"'),
    ("title includes the shell",      "src/title/title.cpp",   '#include "shell/run.h"',   'the title room includes "shell/run.h"'),
    ("the shell includes the desktop", "src/shell/run.cpp",    '#include "desktop/display.h"', 'the shell room includes "desktop/display.h" of the desktop room'),
    ("the game includes the browser's", "src/game/loop.cpp",   '#include "web/web.h"',     'the game room includes "web/web.h" of the web room'),
    ("the browser includes the desktop's", "src/web/main.cpp", '#include "desktop/display.h"', 'the web room includes "desktop/display.h" of the desktop room'),
    ("the game includes the view",    "src/game/loop.cpp",     '#include "view/scale.h"',  'the game room includes "view/scale.h" of the view room'),
    ("the view includes the shell",   "src/view/scale.cpp",    '#include "shell/run.h"',   'the view room includes "shell/run.h"'),
    ("the save includes the title",   "src/save/state.cpp",    '#include "title/title.h"', 'the save room includes "title/title.h"'),
    ("the game includes the save",    "src/game/loop.cpp",     '#include "save/state.h"',  'the game room includes "save/state.h"'),
    ("a shell test includes the desktop", "tests/shell/run_test.cpp", '#include "desktop/display.h"', 'a test of the shell room includes "desktop/display.h" of the desktop room'),
    ("Emscripten in the shell",       "src/shell/run.cpp",     "#include <emscripten.h>",  "<emscripten.h> is Emscripten's, which only src/web/ includes"),
    ("Emscripten's html5 in a test",  "tests/game/loop_test.cpp", "#include <emscripten/html5.h>", "<emscripten/html5.h> is Emscripten's"),
    ("Emscripten in the desktop",     "src/desktop/display.cpp", "#include <emscripten.h>", "only src/web/ includes"),
    ("a main in the shell",           "src/shell/run.cpp",     "int main(int argc, char** argv) { return 0; }", "the shell room holds an int main"),
    ("a main loop in the shell",      "src/shell/run.cpp",     "void f() { emscripten_set_main_loop(g, 0, 0); }", "the shell room sets Emscripten's main loop"),
    ("SDL defined again in the game", "src/game/loop.cpp",     "int SDL_FillRect(SDL_Surface*, SDL_Rect*, Uint32)\n{\n    return 0;\n}", "SDL_FillRect is defined again here; only src/web/library_overrides.cpp may do that"),
    ("SDL_mixer defined again in web", "src/web/main.cpp",     "int Mix_PlayMusic(Mix_Music*, int)\n{\n    return 0;\n}", "Mix_PlayMusic is defined again here"),
    ("an override not listed",        "src/web/library_overrides.cpp", "int SDL_FillRect(SDL_Surface*, SDL_Rect*, Uint32)\n{\n    return 0;\n}", "SDL_FillRect is defined but not listed at the top"),
    ("an override only named in a comment", "src/gfx/line.cpp", "// SDL_MapRGB(format, 0, 0, 0) was here", None),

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

    def test_an_override_that_nothing_calls_any_more(self):
        with tempfile.TemporaryDirectory() as root:
            build(root, "src/gfx/trig.h", "#pragma once")
            with open(os.path.join(root, "src/gfx/line.cpp"), "w", encoding="utf-8") as f:
                f.write("// SDL_MapRGB(format, 0, 0, 0) is no longer called\nvoid line() {}\n")
            self.assertEqual(include_direction.check(root),
                             ["src/web/library_overrides.cpp:5: SDL_MapRGB is defined again but nothing in src/ calls it"])

    def test_an_override_listed_but_gone(self):
        with tempfile.TemporaryDirectory() as root:
            build(root, "src/web/library_overrides.cpp", "")
            path = os.path.join(root, "src/web/library_overrides.cpp")
            with open(path, encoding="utf-8") as f:
                text = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace("//   SDL_MapRGB  one pixel format\n",
                                     "//   SDL_MapRGB  one pixel format\n//   SDL_Flip  the canvas\n"))
            self.assertEqual(include_direction.check(root),
                             ["src/web/library_overrides.cpp:1: SDL_Flip is listed but not defined"])

    def test_the_command_fails_and_names_the_file(self):
        with tempfile.TemporaryDirectory() as root:
            build(root, "src/gfx/line.h", '#include "game/world.h"')
            run = subprocess.run([sys.executable, os.path.join(HERE, "include_direction.py"), root],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertIn("src/gfx/line.h:3:", run.stdout)


if __name__ == "__main__":
    unittest.main()
