#!/usr/bin/env python3
"""Runs every test program of a CTest build under valgrind memcheck.

Each test runs with its own CTest environment and working folder. A
memcheck error (invalid access, use of uninitialised memory, a definite
leak) is told apart from a test that failed for another reason; under
valgrind the latter is most often a timing bound that the slowdown broke.
Scripts among the tests are skipped, and a child process started by a test is
not followed: only the test programs themselves are checked.

usage: memcheck.py BUILD_DIR SUPPRESSIONS [TEST_NAME_REGEX]
"""
import json
import os
import re
import subprocess
import sys
import time

MEMCHECK_ERROR = 99


def is_elf(path):
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


def main():
    build, suppressions = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    pattern = re.compile(sys.argv[3]) if len(sys.argv) > 3 else None
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    logs = os.path.join(build, "memcheck")
    os.makedirs(logs, exist_ok=True)
    results = []
    for test in json.loads(listing)["tests"]:
        name = test["name"]
        if pattern and not pattern.search(name):
            continue
        command = test["command"]
        env = dict(os.environ)
        # Code that PCRE2 compiles at run time for QRegularExpression is
        # unknown to valgrind, which then reports its reads as uninitialised.
        env["QT_ENABLE_REGEXP_JIT"] = "0"
        workdir = build
        timeout = 300
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                for item in prop["value"]:
                    key, _, value = item.partition("=")
                    env[key] = value
            elif prop["name"] == "WORKING_DIRECTORY":
                workdir = prop["value"]
            elif prop["name"] == "TIMEOUT":
                timeout = float(prop["value"])
        # QtTest aborts a test function after five minutes, which the
        # slowdown of valgrind can reach; twenty times the test's own timeout
        # still bounds the run.
        env["QTEST_FUNCTION_TIMEOUT"] = str(int(timeout * 20 * 1000))
        if not is_elf(command[0]):
            results.append((name, "skipped (a script)", 0.0))
            continue
        log = os.path.join(logs, name + ".log")
        valgrind = ["valgrind", "--tool=memcheck", f"--error-exitcode={MEMCHECK_ERROR}",
                    "--leak-check=full", "--show-leak-kinds=definite",
                    "--errors-for-leak-kinds=definite", "--num-callers=40",
                    "--child-silent-after-fork=yes",
                    f"--suppressions={suppressions}", f"--log-file={log}"]
        start = time.monotonic()
        try:
            rc = subprocess.run(valgrind + command, cwd=workdir, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=timeout * 20).returncode
        except subprocess.TimeoutExpired:
            rc = None
        took = time.monotonic() - start
        with open(log, errors="replace") as f:
            summary = [line for line in f if "ERROR SUMMARY" in line]
        errors = summary[-1].split("ERROR SUMMARY:")[1].strip() if summary else "?"
        if rc is None:
            outcome = "timed out"
        elif rc == MEMCHECK_ERROR:
            outcome = f"MEMCHECK ERRORS ({errors}), see {log}"
        elif rc != 0:
            outcome = f"test failed under valgrind (exit {rc}; memcheck: {errors})"
        else:
            outcome = f"clean ({errors})"
        results.append((name, outcome, took))
        print(f"{name:24} {took:7.1f}s  {outcome}", flush=True)

    bad = [r for r in results if not r[1].startswith(("clean", "skipped"))]
    print(f"\n{len(results)} tests: {len(results) - len(bad)} clean or skipped, "
          f"{len(bad)} not clean")
    for name, outcome, _ in results:
        if outcome.startswith("skipped"):
            print(f"  {name}: {outcome}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
