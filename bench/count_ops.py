#!/usr/bin/python3
"""Instructions and single-precision operations per frame from a callgrind profile
made with --dump-instr=yes, and the estimate of the frame's cost on the handheld.

usage: count_ops.py PROFILE FRAMES

Every executed instruction of the profile is looked up in the disassembly of its
object (objdump -d); the scalar floating-point ones are counted by kind. Callgrind
gives the addresses of shared objects relative to where they were loaded, and those
of the frame runner, linked at fixed addresses, as they are: objdump's either way.
"""
import collections
import re
import subprocess
import sys

# Scalar float work that the handheld's compiler turns into libgcc soft-float calls,
# by x86 mnemonic. Moves between registers and memory are plain integer work there.
FLOAT_KINDS = {
    "addss": "add/sub", "subss": "add/sub",
    "mulss": "mul",
    "divss": "div",
    "cvtsi2ss": "int<->float", "cvtsi2ssl": "int<->float",
    "cvttss2si": "int<->float", "cvtss2si": "int<->float",
}
# Anything else that computes with floats or doubles would need a cost of its own:
# it is reported, and it stops the estimate.
OTHER_FLOAT = re.compile(r"^v?(add|sub|mul|div|sqrt|min|max|u?comi|cmp\w*|cvt\w*)(ss|sd|ps|pd)\w*$|^v?cvt")

# Cycles on the handheld's MIPS32 core (JZ4740-class, in-order, 336 MHz), taking the
# pessimistic end of the usual figures for libgcc's soft-float routines on such a
# core: add/sub 60-80, mul 60-100, div 150-300, conversions 30-50.
SOFT_FLOAT_CYCLES = {"add/sub": 80, "mul": 100, "div": 300, "int<->float": 50}
# MIPS instructions per x86 instruction (no memory operands, no complex addressing
# on MIPS), and cycles per MIPS instruction on an in-order single-issue core with
# cache and memory stalls; both on the pessimistic side.
MIPS_PER_X86 = 1.5
MIPS_CPI = 1.5
BUDGET_CYCLES = 336_000_000 * 20 // 1000


def executed(profile):
    """Executed count per (object, address) and the total of all instructions."""
    counts = collections.Counter()
    names = {}
    obj = None
    addr = 0
    skip_cost = False
    with open(profile) as f:
        for line in f:
            if line.startswith(("ob=", "cob=")):
                m = re.match(r"c?ob=\((\d+)\)(?: (.*))?", line.rstrip("\n"))
                if m.group(2) is not None:
                    names[m.group(1)] = m.group(2)
                if line.startswith("ob="):
                    obj = names[m.group(1)]
                continue
            if line.startswith("calls="):
                # The next cost line is the call's inclusive cost, not this function's own.
                skip_cost = True
                continue
            if not line or line[0] not in "0123456789+-*":
                continue
            fields = line.split()
            pos = fields[0]
            if pos.startswith("0x"):
                addr = int(pos, 16)
            elif pos[0] in "+-":
                addr += int(pos, 16) if pos[1:].startswith("0x") else int(pos)
            cost = int(fields[2]) if len(fields) > 2 else 0
            if skip_cost:
                skip_cost = False
                continue
            counts[(obj, addr)] += cost
    return counts


def mnemonics(obj, addresses):
    """The mnemonic at each of the given addresses of an object."""
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", obj],
                         capture_output=True, text=True, check=True).stdout
    wanted = set(addresses)
    found = {}
    for line in out.splitlines():
        m = re.match(r"^\s*([0-9a-f]+):\s+(?:(?:rep|repz|repnz|lock|bnd|notrack|data16|cs|ds)\s+)*(\S+)", line)
        if m:
            a = int(m.group(1), 16)
            if a in wanted:
                found[a] = m.group(2)
    return found


def main():
    profile, frames = sys.argv[1], int(sys.argv[2])
    counts = executed(profile)
    total = sum(counts.values())
    by_obj = collections.defaultdict(dict)
    for (obj, addr), n in counts.items():
        if n:
            by_obj[obj][addr] = n
    kinds = collections.Counter()
    other = collections.Counter()
    unknown = 0
    for obj, addrs in by_obj.items():
        found = mnemonics(obj, addrs)
        for addr, n in addrs.items():
            op = found.get(addr)
            if op is None:
                unknown += n
            elif op in FLOAT_KINDS:
                kinds[FLOAT_KINDS[op]] += n
            elif OTHER_FLOAT.match(op):
                other[op] += n
    floats = sum(kinds.values())
    per = lambda n: n / frames
    print(f"frames                         {frames}")
    print(f"x86 instructions per frame     {per(total):,.0f}")
    for kind in SOFT_FLOAT_CYCLES:
        print(f"  float {kind:<12} per frame  {per(kinds[kind]):,.0f}")
    print(f"  float operations per frame   {per(floats):,.0f}")
    if unknown:
        print(f"instructions not found in a disassembly: {unknown}", file=sys.stderr)
        return 1
    if other:
        print(f"float instructions without a cost: {dict(other)}", file=sys.stderr)
        return 1
    integer_cycles = per(total - floats) * MIPS_PER_X86 * MIPS_CPI
    float_cycles = sum(per(kinds[k]) * c for k, c in SOFT_FLOAT_CYCLES.items())
    cycles = integer_cycles + float_cycles
    print(f"handheld: integer cycles       {integer_cycles:,.0f}"
          f"  ({MIPS_PER_X86} MIPS instructions per x86 one, CPI {MIPS_CPI})")
    print(f"handheld: soft-float cycles    {float_cycles:,.0f}")
    print(f"handheld: cycles per frame     {cycles:,.0f} of {BUDGET_CYCLES:,}"
          f" ({100 * cycles / BUDGET_CYCLES:.1f} % of the budget)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
