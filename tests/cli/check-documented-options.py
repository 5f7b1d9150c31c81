#!/usr/bin/env python3
"""The options each command of vondle-cli takes, as its --help prints them, are the options the
manual page documents and the options the bash, zsh and fish completions offer; vondle's own
--help and its manual page agree too. The completions also offer file names filtered to archives
where a command reads archives.

check-documented-options.py BIN_DIR MAN_DIR COMPLETIONS_DIR
Exits 77 (skipped) when a shell it needs is missing."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

COMMANDS = ["compress", "list", "extract", "test"]
OPTION = re.compile(r"--[a-z][a-z-]*[a-z]")
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

failures = []


def check(what, expected, actual):
    if expected != actual:
        failures.append(f"{what}: expected {sorted(expected)}, got {sorted(actual)}"
                        f" (missing {sorted(expected - actual)}, extra {sorted(actual - expected)})")


def run(arguments, **kwargs):
    done = subprocess.run(arguments, capture_output=True, text=True, **kwargs)
    return done.stdout + done.stderr


def help_options(cli):
    """By command ("" for the options before a command), the options --help names."""
    found = {}
    prefix = set()
    for line in run([cli, "--help"]).splitlines():
        words = line.split()
        if "vondle-cli" not in words:
            continue
        before = []
        for word in words[words.index("vondle-cli") + 1:]:
            if word in COMMANDS or word == "命令":
                break
            before.append(word)
        prefix |= set(OPTION.findall(" ".join(before)))
    found[""] = prefix | {"--help"}
    for command in COMMANDS:
        found[command] = set(OPTION.findall(run([cli, command, "--help"]))) | {"--help"}
    return found


def roff_text(path):
    with open(path, encoding="utf-8") as page:
        return page.read().replace("\\-", "-").replace("\\&", "")


def man_sections(path):
    """The manual page's text by section and subsection title."""
    sections, title = {}, None
    for line in roff_text(path).splitlines():
        if line.startswith(".SH ") or line.startswith(".SS "):
            title = line[4:].strip().strip('"')
            sections[title] = ""
        elif title is not None:
            sections[title] += line + "\n"
    return sections


def man_options(path):
    sections = man_sections(path)
    found = {"": set(OPTION.findall(sections.get("GLOBAL OPTIONS", "")))}
    for command in COMMANDS:
        found[command] = set(OPTION.findall(sections.get(command, "")))
    return found


def bash_complete(completion, line, folder):
    script = f"""
source {BASH_COMPLETION}
source {completion}
COMP_LINE={line!r}
COMP_POINT=${{#COMP_LINE}}
read -ra COMP_WORDS <<<"$COMP_LINE"
[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')
COMP_CWORD=$((${{#COMP_WORDS[@]}} - 1))
_vondle_cli vondle-cli "${{COMP_WORDS[COMP_CWORD]}}" "${{COMP_WORDS[COMP_CWORD-1]}}"
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
    output = subprocess.run(["bash", "-c", script], capture_output=True, text=True, cwd=folder)
    return {word for word in output.stdout.splitlines() if word}


def fish_complete(completion, line, folder):
    # The user's own fish configuration stays out of it.
    environment = dict(os.environ, XDG_CONFIG_HOME=folder + "-no-config")
    output = subprocess.run(["fish", "-c", f"source {completion}; complete -C {line!r}"],
                            capture_output=True, text=True, cwd=folder, env=environment)
    return {entry.split("\t")[0] for entry in output.stdout.splitlines() if entry}


def zsh_options(path):
    """By command, the options named in the zsh completion's _arguments calls."""
    text = open(path, encoding="utf-8").read()
    option = re.compile(r"(?:\)|'|\*)(--[a-z][a-z-]*[a-z])\[")
    found = {"": set(option.findall(text[text.index("_arguments -C"):text.index("case $state")]))}
    shared = {
        "$password": set(option.findall(text[text.index("local -a password"):text.index("local encoding")])),
        "$encoding": {"--name-encoding"},
    }
    for command in COMMANDS:
        block = re.search(rf"\n\s+{command}\)\n(.*?);;", text, re.S).group(1)
        options = set(option.findall(block))
        for name, members in shared.items():
            if name in block:
                options |= members
        found[command] = options
    return found


def main():
    bin_dir, man_dir, completions = (os.path.abspath(argument) for argument in sys.argv[1:4])
    for shell in ["bash", "fish", "zsh"]:
        if not shutil.which(shell):
            print(f"SKIP: {shell} is not installed (scripts/setup installs it)")
            return 77
    if not os.path.isfile(BASH_COMPLETION):
        print("SKIP: bash-completion is not installed (scripts/setup installs it)")
        return 77

    cli = os.path.join(bin_dir, "vondle-cli")
    documented = help_options(cli)
    manual = man_options(os.path.join(man_dir, "vondle-cli.1"))
    zsh = zsh_options(os.path.join(completions, "_vondle-cli"))
    bash_file = os.path.join(completions, "vondle-cli.bash")
    fish_file = os.path.join(completions, "vondle-cli.fish")
    if subprocess.run(["zsh", "-n", os.path.join(completions, "_vondle-cli")]).returncode != 0:
        failures.append("the zsh completion does not parse")

    with tempfile.TemporaryDirectory() as folder:
        for name in ["a.zip", "B.7Z", "c.tar.gz", "notes.txt", "photo.jpg"]:
            open(os.path.join(folder, name), "w").close()
        os.mkdir(os.path.join(folder, "folder"))

        for command in [""] + COMMANDS:
            label = command or "before a command"
            line = f"vondle-cli {command} --".replace("  ", " ")
            expected = documented[command]
            # The manual documents --help once, among the global options.
            check(f"manual page, {label}", expected - {"--help"} if command else expected,
                  manual[command])
            check(f"zsh, {label}", expected, zsh[command])
            check(f"bash, {label}", expected, bash_complete(bash_file, line, folder) - {"--"})
            check(f"fish, {label}", expected, fish_complete(fish_file, line, folder))

        check("bash, commands", set(COMMANDS), bash_complete(bash_file, "vondle-cli ", folder))
        check("fish, commands", set(COMMANDS), fish_complete(fish_file, "vondle-cli ", folder))
        archives = {"a.zip", "B.7Z", "c.tar.gz", "folder/"}
        everything = archives | {"notes.txt", "photo.jpg"}
        for command, wanted in [("list", archives), ("extract", archives), ("test", archives),
                                ("compress", everything)]:
            line = f"vondle-cli {command} "
            check(f"bash, names for {command}", wanted,
                  {name + ("/" if os.path.isdir(os.path.join(folder, name)) else "")
                   for name in bash_complete(bash_file, line, folder)})
            check(f"fish, names for {command}", wanted, fish_complete(fish_file, line, folder))

    window = os.path.join(bin_dir, "vondle")
    if os.path.exists(window):
        sections = man_sections(os.path.join(man_dir, "vondle.1"))
        check("vondle manual page", set(OPTION.findall(run([window, "--help"]))),
              set(OPTION.findall(sections.get("OPTIONS", ""))))

    for failure in failures:
        print("FAIL:", failure)
    print("documented options agree" if not failures else f"{len(failures)} disagreements")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
