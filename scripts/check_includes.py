#!/usr/bin/env python3
"""Fails when an include runs against the layering of the libraries under src/.

The runner's districts stand in one order, each including only those after it; the
root of src/testrun is its public face and comes first. A library includes only its
own headers and those of the libraries it links.

    scripts/check_includes.py [SRC_DIR]      (default: the src/ beside this script)

Prints each include that breaks a rule with its file and line, and exits 1 if there
is any; otherwise prints how many includes cross a district or a library, and exits 0.
"""

import pathlib
import re
import sys

# The runner's districts, highest first; "root" is the folder itself. "vocabulary" is
# the root's headers of plain data that every district speaks (the case descriptor,
# the source position): below all, so they include nothing of the runner.
DISTRICTS = [
    "root",
    "run",
    "build_systems",
    "scheduling",
    "isolation",
    "options",
    "running",
    "failures",
    "capture",
    "session",
    "reporters",
    "timing",
    "processes",
    "threads",
    "files",
    "host",
    "text_helpers",
    "vocabulary",
]
VOCABULARY = {"case.hpp", "context_frame.hpp"}

# Each library and the libraries it links, whose headers it may include.
LIBRARIES = {
    "text": [],
    "argparse": ["text"],
    "cli": ["argparse", "text"],
    "testrun": ["text"],
}

RUNNER = "testrun"
SOURCE_SUFFIXES = {".hpp", ".cpp", ".inc", ".h"}
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]*)"')


def district_of(parts):
    """The district of a path inside the runner's folder, given its parts below it."""
    if len(parts) > 1:
        return parts[0]
    return "vocabulary" if parts[0] in VOCABULARY else "root"


def problems_in(path, library, district, counts):
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        match = QUOTED_INCLUDE.match(line)
        if not match:
            continue
        target = match.group(1)
        where = f"{path}:{number}: \"{target}\""
        if ".." in pathlib.PurePosixPath(target).parts:
            yield f"{where} climbs out of its folder; name the library instead"
            continue
        target_library = pathlib.PurePosixPath(target).parts[0]
        if target_library not in LIBRARIES:
            continue  # beside the including file, such as a generated table
        if target_library != library:
            counts["libraries"] += 1
            if target_library not in LIBRARIES[library]:
                yield f"{where}: {library} does not link {target_library}"
            continue
        if library != RUNNER:
            continue
        target_district = district_of(pathlib.PurePosixPath(target).parts[1:])
        if target_district not in DISTRICTS:
            yield f"{where}: no district {target_district} in the list"
            continue
        if target_district == district:
            continue
        counts["districts"] += 1
        if DISTRICTS.index(target_district) < DISTRICTS.index(district):
            yield f"{where} runs up from {district} to {target_district}"


def main():
    here = pathlib.Path(__file__).resolve().parent
    source = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else here.parent / "src"
    if not source.is_dir():
        print(f"check_includes: {source} is not a folder", file=sys.stderr)
        return 2
    problems = []
    counts = {"districts": 0, "libraries": 0}
    for library in sorted(LIBRARIES):
        folder = source / library
        if not folder.is_dir():
            problems.append(f"{folder}: the library's folder is missing")
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            district = None
            if library == RUNNER:
                district = district_of(path.relative_to(folder).parts)
                if district not in DISTRICTS:
                    problems.append(f"{path}: in no district of the list")
                    continue
            problems.extend(problems_in(path, library, district, counts))
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_includes: {len(problems)} includes against the layering", file=sys.stderr)
        return 1
    print(
        f"check_includes: {counts['districts']} includes between districts of {RUNNER}, "
        f"none upward; {counts['libraries']} between libraries, each along a link"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
