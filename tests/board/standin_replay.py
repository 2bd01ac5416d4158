#!/usr/bin/env python3
"""A stand-in for starshards-replay while the real program is not built: the same
commands and lines over a toy text format, so that the board's tests can run."""
import hashlib
import sys

KEYS = {"left", "right", "up", "space", "return", "escape"}


def parse(data):
    if not data.startswith(b"SSREPLAY\n"):
        raise ValueError("no SSREPLAY magic")
    fields, script = {}, []
    for line in data[9:].decode("ascii").splitlines():
        parts = line.split()
        if len(parts) == 2:
            fields[parts[0]] = parts[1]
        elif len(parts) == 3 and parts[1] in ("press", "release") and parts[2] in KEYS:
            script.append((int(parts[0]), parts[1], parts[2]))
        else:
            raise ValueError("a bad line")
    for name in ("seed", "frames", "score", "level", "start", "rules"):
        if name not in fields:
            raise ValueError("no " + name)
    return fields, script


def play(fields, script):
    score = int(fields["seed"]) * 7 % 5000
    for frame, what, key in script:
        if what == "press" and key == "space":
            score += 20 + frame % 7 * 10
    return score, 1 + score // 10000


def identity(fields, script):
    text = repr((fields["seed"], fields["frames"], fields["start"], fields["rules"], script))
    return hashlib.sha256(text.encode()).hexdigest()[:16]


def read(name):
    if name == "-":
        return sys.stdin.buffer.read()
    with open(name, "rb") as f:
        return f.read()


def main(argv):
    command = argv[1]
    if command == "make":
        seed = int(argv[argv.index("--seed") + 1])
        with open(argv[argv.index("--keys") + 1]) as f:
            script = [tuple(int(p) if i == 0 else p for i, p in enumerate(l.split())) for l in f if l.strip()]
        fields = {"seed": str(seed), "frames": str(max([s[0] for s in script], default=0) + 1),
                  "start": "new", "rules": "these"}
        fields["score"], fields["level"] = (str(v) for v in play(fields, script))
        body = "SSREPLAY\n" + "".join(f"{k} {v}\n" for k, v in fields.items())
        body += "".join(f"{a} {b} {c}\n" for a, b, c in script)
        with open(argv[-1], "w") as f:
            f.write(body)
        return 0
    status = 0
    for name in argv[2:]:
        try:
            fields, script = parse(read(name))
        except (ValueError, UnicodeDecodeError) as e:
            print(f"{name}: not a replay: {e}")
            status = 1
            continue
        if command == "info":
            print(f"frames: {fields['frames']}\nscore: {fields['score']}\nlevel: {fields['level']}")
            print("start: a new game" if fields["start"] == "new" else "start: a game under way")
            print("rules: 00ff (these rules)" if fields["rules"] == "these" else "rules: 00aa (other rules)")
            print(f"identity: {identity(fields, script)}")
        elif command == "verify":
            score, level = play(fields, script)
            if (str(score), str(level)) != (fields["score"], fields["level"]):
                print(f"{name}: out of sync at frame {fields['frames']}")
                status = 1
            else:
                print(f"{name}: score {score}, level {level}, {fields['frames']} frames: verified")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
