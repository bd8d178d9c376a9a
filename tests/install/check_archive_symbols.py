#!/usr/bin/env python3
"""Fails when an installed library defines a name a suite's own code could also define.

    check_archive_symbols.py PREFIX

Runs `nm` on every archive under PREFIX/lib and judges each defined global symbol by the
namespace its mangled name opens with (the mangled name, because a demangled template
function starts with its return type, which may well be one of ours):

- A strong definition (T, D, B, R and the like) is ours alone, so a program that
  defines the same name fails to link with "multiple definition". Each one must be
  under corvane::, or be one of the C functions the runner defines on purpose
  (C_ENTRY_POINTS, each documented in docs/runner-reference.md).
- A weak or unique one (W, V, u) is an inline function, a template instantiation, or
  a vtable or typeinfo emitted where it is used: the linker keeps one copy of each
  and never reports a clash. Most are the standard library's (std::vector<our type>
  and so on), which are not ours to name. But an inline function of ours outside
  corvane:: would still meet a suite's own of the same name and one of the two would
  silently win, so a weak symbol passes only under corvane::, under the standard
  library's namespaces, or as the compiler's own helpers (WEAK_HELPERS).
  The placement forms of operator new and delete are the standard library's too, inline
  in <new>, and an unoptimised build emits them wherever they are used.
- Local symbols (lower-case types other than u) cannot clash and are not judged.

Prints each offending symbol with its archive and exits 1; otherwise prints how many
symbols of each kind were judged and exits 0.
"""

import pathlib
import re
import subprocess
import sys

OURS = "corvane"
# The C functions the runner defines for the whole program, each documented in the
# reference: the stream functions that must work on a captured stream (freopen and the
# wide output functions, with their unlocked and fortified forms); pthread_create, so
# that every thread a case starts has a stack for the crash handler; pthread_exit and
# pthread_cancel, so that a thread ended that way unwinds.
C_ENTRY_POINTS = {
    "freopen", "freopen64", "fwide",
    "fputwc", "putwc", "fputwc_unlocked", "putwc_unlocked", "putwchar", "putwchar_unlocked",
    "fputws", "fputws_unlocked",
    "wprintf", "fwprintf", "vwprintf", "vfwprintf",
    "__wprintf_chk", "__fwprintf_chk", "__vwprintf_chk", "__vfwprintf_chk",
    "pthread_create", "pthread_exit", "pthread_cancel",
}
STANDARD_LIBRARY = {"std", "__gnu_cxx", "__cxxabiv1"}
# The exception tables' references to a personality routine or a type (DW.ref.*), and
# clang's terminate helper for a noexcept function that may throw.
WEAK_HELPERS = re.compile(r"^(DW\.ref\..*|__clang_call_terminate)$")
STRONG_TYPES = set("TDBRGSCI")
WEAK_TYPES = set("WVu")
EXPECTED_ARCHIVES = {
    "libcorvane_argparse.a",
    "libcorvane_cli.a",
    "libcorvane_testrun.a",
    "libcorvane_text.a",
}

ASAN_ODR_INDICATOR = re.compile(r"^__odr_asan[._]")
# operator new(size_t, void*), new[], delete(void*, void*) and delete[] of <new>.
PLACEMENT_NEW_AND_DELETE = {"_ZnwmPv", "_ZnamPv", "_ZdlPvS_", "_ZdaPvS_"}
# Special names that wrap the name of what they are about: vtables, construction vtables
# (judged by the class built), typeinfo and its name, VTTs, guard variables, TLS init and
# wrapper functions, reference temporaries.
SPECIAL_PREFIX = re.compile(r"^(TV|TC|TI|TS|TT|GV|TH|TW|GR)")
THUNK_PREFIX = re.compile(r"^(Th n?\d+_|Tv n?\d+_n?\d+_)".replace(" ", ""))
# Abbreviations of the standard library's names: std::allocator, std::basic_string,
# std::string, std::istream, std::ostream, std::iostream.
STANDARD_ABBREVIATION = re.compile(r"^S[absiod]")


def first_namespace(symbol):
    """The outermost scope a mangled name is in, or the name itself for a C name."""
    # AddressSanitizer's indicator of a global, named after the global it watches.
    symbol = ASAN_ODR_INDICATOR.sub("", symbol, count=1)
    if not symbol.startswith("_Z"):
        return symbol
    rest = symbol[2:]
    while True:
        if SPECIAL_PREFIX.match(rest):
            rest = rest[2:]
        elif THUNK_PREFIX.match(rest):
            rest = THUNK_PREFIX.sub("", rest, count=1)
        elif rest.startswith("Z"):
            rest = rest[1:]  # a local entity: judged by the function it is local to
        else:
            break
    # The typeinfo of a pointer, a const type or a function type is judged by the type
    # pointed to, or by the function's result (no name of an entity starts so).
    rest = re.sub(r"^[PKROF]+", "", rest)
    if rest.startswith("N"):
        rest = rest[1:].lstrip("rVKRO")  # the qualifiers of a member function
    if rest.startswith("L"):
        rest = rest[1:]  # internal linkage
    if rest.startswith("St") or STANDARD_ABBREVIATION.match(rest):
        return "std"
    if symbol in PLACEMENT_NEW_AND_DELETE:
        return "std"
    length = re.match(r"\d+", rest)
    if not length:
        return rest  # an operator or a form this check does not know: judged as foreign
    start = length.end()
    return rest[start : start + int(length.group())]


def judge(archive):
    """(problems, counts) for one archive."""
    listing = subprocess.run(
        ["nm", "--defined-only", str(archive)], check=True, capture_output=True, text=True
    ).stdout
    problems = []
    counts = {"strong": 0, "weak": 0, "ours": 0}
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) != 3:
            continue  # a member's header ("utf8.cpp.o:") or a blank line
        kind, symbol = fields[1], fields[2]
        if kind not in STRONG_TYPES and kind not in WEAK_TYPES:
            continue
        scope = first_namespace(symbol)
        if scope == OURS:
            counts["ours"] += 1
        if kind in STRONG_TYPES:
            counts["strong"] += 1
            if scope != OURS and symbol not in C_ENTRY_POINTS:
                problems.append(f"{archive.name}: strong {kind} {symbol} (in {scope})")
        else:
            counts["weak"] += 1
            if scope != OURS and scope not in STANDARD_LIBRARY and not WEAK_HELPERS.match(symbol):
                problems.append(f"{archive.name}: weak {kind} {symbol} (in {scope})")
    return problems, counts


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    archives = sorted(pathlib.Path(sys.argv[1], "lib").glob("*.a"))
    names = {archive.name for archive in archives}
    if names != EXPECTED_ARCHIVES:
        print(f"the prefix holds the archives {sorted(names)}, expected {sorted(EXPECTED_ARCHIVES)}")
        return 1
    problems = []
    for archive in archives:
        found, counts = judge(archive)
        problems.extend(found)
        # An archive with none of our names would mean nm read nothing worth judging.
        if counts["ours"] == 0:
            problems.append(f"{archive.name}: no symbol under {OURS}:: at all")
        print(
            f"{archive.name}: {counts['strong']} strong and {counts['weak']} weak "
            f"global symbols, {counts['ours']} of them under {OURS}::"
        )
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_archive_symbols: {len(problems)} symbols outside {OURS}::", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
