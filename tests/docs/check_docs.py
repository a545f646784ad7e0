#!/usr/bin/env python3
"""Checks the manual page and the README: the page is clean under groff's
and mandoc's warnings, and the two name the same keys, host keys, options and
exit statuses, and the project's version.

Usage: check_docs.py SOURCE_DIR VERSION
Exits 77 (skipped) when groff or mandoc is not installed."""
import re
import shutil
import subprocess
import sys
from pathlib import Path

source, version = Path(sys.argv[1]), sys.argv[2]
page_path = source / "man" / "keldrane.1"
page = page_path.read_text()
readme = (source / "README.md").read_text()
failures = []

for tool, package in (("groff", "groff-base"), ("mandoc", "mandoc")):
    if shutil.which(tool) is None:
        print(f"{tool} is not installed (Debian package {package}): skipped")
        sys.exit(77)
for command in (["groff", "-man", "-ww", "-z", str(page_path)],
                ["mandoc", "-T", "lint", str(page_path)]):
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0 or run.stdout or run.stderr:
        failures.append(f"{' '.join(command)}:\n{run.stdout}{run.stderr}")


def plain_roff(line):
    """The text of a roff line: no macro name, quotes or font changes."""
    line = re.sub(r"^\.\w+\s*", "", line)
    line = re.sub(r"\\f[BIRP]", "", line)
    line = line.replace("\\e", "\\").replace("\\-", "-").replace('"', "")
    return line


def mentions(text, name):
    """Whether the text names the key or status as a whole word."""
    return re.search(rf"(?<![\w+]){re.escape(name)}(?!\w)", text) is not None


def man_section(name):
    match = re.search(rf"^\.SH {re.escape(name)}\n(.*?)(?=^\.SH )", page, re.M | re.S)
    return match.group(1) if match else ""


def man_tags(section):
    """The tag line of each .TP item of a section, as plain text."""
    return [plain_roff(tag) for tag in re.findall(r"^\.TP\n(.*)$", section, re.M)]


def readme_section(name):
    match = re.search(rf"^## {re.escape(name)}\n(.*?)(?=^## )", readme, re.M | re.S)
    return match.group(1) if match else ""


def tables(section):
    """Each Markdown table of a section: its rows under the header, as cells."""
    found, rows = [], None
    for line in section.splitlines() + [""]:
        if line.startswith("|"):
            cells = [cell.strip().replace("`", "") for cell in line.strip("|").split(" | ")]
            if rows is None:
                rows = []
            elif not set(line) <= set("-| "):
                rows.append(cells)
        elif rows is not None:
            found.append(rows)
            rows = None
    return found


def column(table, index):
    return [row[index] for row in table]


def names(cells):
    return {name.strip() for cell in cells for name in cell.split(", ") if name.strip()}


man_keys = man_section("KEYS")
man_key_text = "\n".join(plain_roff(line) for line in man_keys.splitlines())
readme_keys = readme_section("Keys")
man_key_names = names(tag for tag in man_tags(man_keys))
editor_keys, host_keys = tables(readme_keys)
readme_key_names = names(column(editor_keys, 0) + column(host_keys, 1) + column(host_keys, 2))
for name in sorted(readme_key_names):
    if not mentions(man_key_text, name):
        failures.append(f"key {name!r} is in the README but not in the manual page")
readme_key_text = readme_keys.replace("`", "")
for name in sorted(man_key_names):
    if not mentions(readme_key_text, name):
        failures.append(f"key {name!r} is in the manual page but not in the README")

man_statuses = {tag.replace(" ", "") for tag in man_tags(man_section("EXIT STATUS"))}
readme_statuses = {cell.replace(" ", "") for cell in column(tables(readme_section("Exit status"))[0], 0)}
if man_statuses != readme_statuses:
    failures.append(f"exit statuses differ: manual page {sorted(man_statuses)}, "
                    f"README {sorted(readme_statuses)}")

man_options = names(man_tags(man_section("OPTIONS")))
readme_options = names(column(tables(readme_section("Options"))[0], 0)) - {"(none)", "anything else"}
if man_options != readme_options:
    failures.append(f"options differ: manual page {sorted(man_options)}, "
                    f"README {sorted(readme_options)}")

if not re.search(rf'^\.TH KELDRANE 1 \S+ "keldrane {re.escape(version)}"', page, re.M):
    failures.append(f"the manual page's .TH does not name version {version}")
for text in (f"keldrane {version}", f"keldrane_{version}_"):
    if text not in readme:
        failures.append(f"the README does not name {text}")

for failure in failures:
    print("FAIL:", failure)
print(f"keys {len(man_key_names)}/{len(readme_key_names)}, statuses {sorted(man_statuses)}, "
      f"options {sorted(man_options)}")
sys.exit(1 if failures else 0)
