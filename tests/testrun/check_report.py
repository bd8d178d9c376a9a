#!/usr/bin/env python3
"""Reads a runner report with independent parsers and checks that it is whole.

Usage: check_report.py json|junit FILE

json:  every line must be one JSON object; the first must be the suite's start, the
       last its end; each case must start once and finish once; the end's counts
       must equal the outcomes of the finished events.
junit: the file must parse as XML; the testsuite's counts must equal its testcase,
       failure, error and skipped elements; times must have at most three decimals
       (a case that was running when the process ended, an error, may have none).

Prints "PASSED FAILED IGNORED" and exits 0, or prints the first problem and exits 1.
"""
import json
import re
import sys
import xml.etree.ElementTree as ElementTree


def fail(message):
    print(message)
    sys.exit(1)


def check_json(path):
    with open(path, "rb") as stream:
        raw = stream.read()
    if not raw.endswith(b"\n"):
        fail("the last line has no line end")
    events = []
    for number, line in enumerate(raw.split(b"\n")[:-1], 1):
        try:
            event = json.loads(line.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as error:
            fail(f"line {number} is not JSON: {error}: {line!r}")
        if not isinstance(event, dict):
            fail(f"line {number} is not an object")
        events.append(event)
    if not events or events[0].get("event") != "started" or events[0].get("type") != "suite":
        fail("the first event is not the suite's start")
    if events[-1].get("event") != "finished" or events[-1].get("type") != "suite":
        fail("the last event is not the suite's end")
    started, outcomes = [], {"ok": 0, "failed": 0, "ignored": 0}
    finished = set()
    for event in events[1:-1]:
        name = event.get("name")
        if event.get("event") == "started":
            if name in started:
                fail(f"{name} started twice")
            started.append(name)
        elif event.get("event") == "finished":
            if name not in started or name in finished:
                fail(f"{name} finished without starting, or twice")
            finished.add(name)
            outcomes[event["outcome"]] += 1
            if not isinstance(event["elapsed"], (int, float)) or event["elapsed"] < 0:
                fail(f"{name} has a bad elapsed time")
            if not isinstance(event["output"], str):
                fail(f"{name} has no output string")
            if event["outcome"] == "failed":
                position = event["position"]
                if not event["message"] or not position["file"] or position["line"] < 1:
                    fail(f"{name} failed without a message or position")
    end = events[-1]
    if len(started) != events[0]["test_count"] or len(finished) != len(started):
        fail("the started and finished cases do not match the count")
    counts = (end["passed"], end["failed"], end["ignored"])
    if counts != (outcomes["ok"], outcomes["failed"], outcomes["ignored"]):
        fail(f"the summary {counts} does not match the outcomes {outcomes}")
    return counts


def check_junit(path):
    root = ElementTree.parse(path).getroot()
    if root.tag != "testsuites" or len(root) != 1 or root[0].tag != "testsuite":
        fail("not one testsuite inside testsuites")
    suite = root[0]
    cases = suite.findall("testcase")
    failed = sum(1 for case in cases if case.find("failure") is not None)
    skipped = sum(1 for case in cases if case.find("skipped") is not None)
    errors = [case for case in cases if case.find("error") is not None]
    counts = ("tests", "failures", "errors", "skipped")
    if tuple(int(suite.get(name)) for name in counts) != (
            len(cases), failed, len(errors), skipped):
        fail("the testsuite's counts do not match its testcases")
    if tuple(root.get(name) for name in counts[:3]) != tuple(suite.get(name) for name in counts[:3]):
        fail("the testsuites element's counts differ from its testsuite's")
    for element in [root, suite] + cases:
        if element in errors and element.get("time") is None:
            continue
        if not re.fullmatch(r"[0-9]+(\.[0-9]{1,3})?", element.get("time", "")):
            fail(f"bad time {element.get('time')!r} on {element.tag}")
    for case in errors:
        if not case.find("error").get("message"):
            fail(f"{case.get('name')}: the error has no message")
    for case in cases:
        failure = case.find("failure")
        if failure is not None and ("\n" in failure.get("message") or not failure.text):
            fail(f"{case.get('name')}: the failure needs a one-line message and a text")
    return len(cases) - failed - skipped - len(errors), failed, skipped


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("json", "junit"):
        fail(__doc__)
    counts = check_json(sys.argv[2]) if sys.argv[1] == "json" else check_junit(sys.argv[2])
    print(*counts)


if __name__ == "__main__":
    main()
