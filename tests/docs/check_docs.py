#!/usr/bin/env python3
"""Checks the manual page and the README: the page is clean under groff's
and mandoc's warnings, has its sections in the conventional order, and the
two name the same keys, host keys, options and exit statuses, the same
scripted examples, and the project's version; the options are also those
that the program's --help lists and that the bash completion offers.

Usage: check_docs.py SOURCE_DIR VERSION PROGRAM
Exits 77 (skipped) when groff or mandoc is not installed."""
import re
import shutil
import subprocess
import sys
from pathlib import Path

source, version, program = Path(sys.argv[1]), sys.argv[2], sys.argv[3]
page_path = source / "man" / "keldrane.1"
page = page_path.read_text()
readme = (source / "README.md").read_text()
failures = []

for tool, package in (("groff", "groff-base"), ("mandoc", "mandoc")):
    if shutil.which(tool) is None:
        print(f"{tool} is not installed (Debian package {package}): skipped")
        sys.exit(77)
for command in (["groff", "-man", "-ww", "-z", str(page_path)],
                ["mandoc", "-T", "lint", "-W", "all", str(page_path)]):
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

# The program's own options, as --help lists them, and the completion's words.
help_text = subprocess.run([program, "--help"], capture_output=True, text=True).stdout
help_options = set(re.findall(r"^  (-\w), (--[\w-]+) ", help_text, re.M))
help_options = {name for pair in help_options for name in pair}
if man_options != help_options:
    failures.append(f"options differ: manual page {sorted(man_options)}, "
                    f"--help {sorted(help_options)}")
completion_path = source / "completion" / "keldrane"
completion = completion_path.read_text() if completion_path.exists() else ""
words = re.search(r"compgen -W '([^']*)'", completion)
completion_words = set(words.group(1).split()) if words else set()
if completion_words != help_options:
    failures.append(f"options differ: completion {sorted(completion_words)}, "
                    f"--help {sorted(help_options)}")

# The conventional sections in man-pages(7) order; the page's own sections
# (CALCULATIONS, KEYS, ...) may stand between them.
conventional = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT",
                "FILES", "NOTES", "BUGS", "EXAMPLES", "AUTHORS", "REPORTING BUGS", "COPYRIGHT",
                "SEE ALSO"]
present = [name for name in re.findall(r"^\.SH (.*)$", page, re.M) if name in conventional]
if present != conventional:
    failures.append(f"conventional sections {present}, expected {conventional}")


def readme_examples():
    """Each scripted example of the README: the command and its output lines."""
    block = re.search(r"^After the install above.*?^```sh\n(.*?)^```", readme, re.M | re.S)
    examples = []
    for group in block.group(1).split("\n\n"):
        lines = group.splitlines()
        commands = [i for i, line in enumerate(lines) if line.startswith("printf ")]
        if commands:
            at = commands[0]
            examples.append([lines[at]] + [line[2:] for line in lines[at + 1:]])
    return examples


def man_examples():
    """Each example of EXAMPLES: the command after "$ " and its output lines."""
    block = re.search(r"^\.EX\n(.*?)^\.EE", man_section("EXAMPLES"), re.M | re.S)
    examples = []
    for line in (block.group(1) if block else "").splitlines():
        line = line.replace("\\(aq", "'").replace("\\e", "\\").replace("\\-", "-")
        if line.startswith("$ "):
            examples.append([line[2:]])
        elif examples:
            examples[-1].append(line)
    return examples


if readme_examples() != man_examples():
    failures.append(f"scripted examples differ: README {readme_examples()}, "
                    f"manual page {man_examples()}")
if not man_examples():
    failures.append("the manual page has no scripted example")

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
