#!/usr/bin/env python3
"""Fails when a text of the program has no finished German translation.

Runs lupdate over the sources into a fresh catalogue of its own (the committed
one is only read), then asks of every text found there that
translations/korvane_de.ts holds it, finished, with every numerus form filled
in and with the same placeholders (%1, %n ...) as the English text, so that a
German text never loses the address or the count it is given.

usage: check_german.py LUPDATE SOURCE_DIR
"""

import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# The folders whose texts the user sees; the same list refreshes the
# catalogue (tools/translations.sh).
SOURCE_FOLDERS = ["app", "gui", "ui", "session", "storage"]
PLACEHOLDER = re.compile(r"%(?:L?n|L?[1-9][0-9]?)")


def messages(path):
    """(context, source, comment) -> <message> element of a .ts file."""
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name", "")
        for message in context.iter("message"):
            key = (name, message.findtext("source", ""), message.findtext("comment", ""))
            found[key] = message
    return found


def placeholders(text):
    return sorted(set(m.replace("L", "") for m in PLACEHOLDER.findall(text or "")))


def problems_of(key, fresh, committed):
    context, source, _ = key
    where = f"{context}: {source!r}"
    if committed is None:
        return [f"{where} has no German translation"]
    translation = committed.find("translation")
    if translation is None:
        return [f"{where} has no German translation"]
    kind = translation.get("type", "")
    if kind in ("unfinished", "vanished", "obsolete"):
        return [f"{where} has an {kind} German translation"]
    if fresh.get("numerus") == "yes":
        forms = [form.text or "" for form in translation.findall("numerusform")]
        wanted = len(fresh.find("translation").findall("numerusform"))
        if committed.get("numerus") != "yes" or len(forms) != wanted:
            return [f"{where} needs {wanted} German plural forms, has {len(forms)}"]
    else:
        forms = [translation.text or ""]
    problems = []
    for form in forms:
        if not form.strip():
            problems.append(f"{where} has an empty German translation")
        elif placeholders(form) != placeholders(source):
            problems.append(f"{where}: the German {form!r} does not carry "
                            f"{' '.join(placeholders(source)) or 'the same placeholders'}")
    return problems


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    lupdate, root = sys.argv[1], sys.argv[2]
    committed_path = os.path.join(root, "translations", "korvane_de.ts")
    if not os.path.isfile(committed_path):
        sys.exit(f"FAIL: {committed_path} is missing")
    with tempfile.TemporaryDirectory() as folder:
        fresh_path = os.path.join(folder, "korvane_de.ts")
        subprocess.run([lupdate, "-silent", "-I", root, "-locations", "none", "-no-obsolete",
                        "-target-language", "de_DE", "-extensions", "cpp,h"]
                       + [os.path.join(root, f) for f in SOURCE_FOLDERS]
                       + ["-ts", fresh_path], check=True)
        fresh = messages(fresh_path)
    # A run that finds nothing would pass whatever the catalogue holds.
    if not fresh:
        sys.exit("FAIL: lupdate found no translatable text in the sources")
    committed = messages(committed_path)
    problems = []
    for key in sorted(fresh):
        problems += problems_of(key, fresh[key], committed.get(key))
    for problem in problems:
        print("FAIL:", problem)
    print(f"{len(fresh)} texts, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
