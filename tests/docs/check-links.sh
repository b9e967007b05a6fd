#!/usr/bin/env bash
# The documentation's links lead somewhere: in README.md, CHANGELOG.md and every docs/*.md,
#   - every relative link and picture (Markdown or HTML) names a file or folder that exists;
#   - every #anchor, in the same file or in another Markdown file, is a heading's anchor there, as
#     GitHub makes them (lower case, spaces to '-', punctuation other than '-' and '_' dropped, a
#     repeated heading's anchor numbered -1, -2, ...);
#   - every scripts/... or build.../... path in a fenced code block names something real: a
#     script or folder of the repository, or what the build writes, checked without a build from
#     the CMake files: build/SUB/NAME (NAME.exe for Windows) when SUB/CMakeLists.txt, added with
#     add_subdirectory, defines the target NAME (the build tree mirrors the source folders);
#     build/TARGET_artefacts/CONFIG/FORMAT/PRODUCT.EXT when juce_add_plugin (TARGET ...) has
#     FORMAT and PRODUCT_NAME, or a CMake file writes that folder itself (our LV2 bundle);
#     anything else when a script or CMake file writes that path below its build folder. A build
#     folder other than build/ must be one the scripts, the presets or the CMake files name.
# Web links (http, https, mailto) are not fetched: they are listed only. Each problem is one line,
# FILE:LINE: what is wrong; the exit status is 1 when there is any.
# Usage: tests/docs/check-links.sh [REPOSITORY]   (default: the checkout holding this script)
set -euo pipefail

repo=${1:-"$(dirname "$0")/../.."}
exec python3 - "$repo" <<'PYTHON'
import glob
import os
import re
import sys
import unicodedata
from urllib.parse import unquote

root = os.path.abspath(sys.argv[1])
checked = ["README.md", "CHANGELOG.md"] + sorted(
    os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md")))

problems = []
external = []
counts = {"links": 0, "anchors": 0, "paths": 0}


def problem(where, text):
    problems.append(f"{where}: {text}")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")


def fenced_lines(text):
    """Yields (line number, line, inside a fenced block), the fence lines counted as inside."""
    fence = None
    for number, line in enumerate(text.split("\n"), 1):
        match = FENCE.match(line)
        if fence is None and match:
            fence = match.group(1)
            yield number, line, True
        elif fence is not None:
            if match and match.group(1)[0] == fence[0] and len(match.group(1)) >= len(fence) \
                    and line.strip() == match.group(1):
                fence = None
            yield number, line, True
        else:
            yield number, line, False


def code_blocks(text):
    """(first line number, lines) of every fenced block's content."""
    blocks, current, start = [], None, 0
    for number, line, inside in fenced_lines(text):
        if inside and current is None and FENCE.match(line):
            current, start = [], number + 1
        elif inside and current is not None and FENCE.match(line) and line.strip() and \
                set(line.strip()) <= set("`~"):
            blocks.append((start, current))
            current = None
        elif current is not None:
            current.append(line)
    return blocks


def prose(text):
    """The text with fenced blocks and inline code spans blanked, line breaks kept."""
    lines = [("" if inside else line) for _, line, inside in fenced_lines(text)]
    text = "\n".join(lines)
    # Code spans: a run of backticks up to the next run of the same length.
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    return re.sub(r"(`+)(?!`).*?(?<!`)\1(?!`)", blank, text, flags=re.S)


def slug(heading):
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)   # links and pictures: their text
    text = re.sub(r"<[^>]+>", "", text)                            # HTML tags
    text = re.sub(r"(\*\*|__|\*|(?<!\w)_|_(?!\w))", "", text)      # emphasis
    result = []
    for ch in text.strip().lower():
        if ch == " ":
            result.append("-")
        elif ch in "-_" or unicodedata.category(ch)[0] in "LMN":
            result.append(ch)
    return "".join(result)


anchor_cache = {}


def anchors(path):
    if path not in anchor_cache:
        found = set()
        seen = {}
        previous = ""
        for _, line, inside in fenced_lines(read(path)):
            heading = None
            if not inside:
                atx = re.match(r"^ {0,3}#{1,6}(?:\s+(.*?))?\s*$", line)
                if atx:
                    heading = re.sub(r"\s+#+\s*$", "", atx.group(1) or "")
                elif re.match(r"^ {0,3}(=+|-+)\s*$", line) and previous.strip() and \
                        not previous.lstrip().startswith(("|", "-", "*", "#", ">")):
                    heading = previous.strip()
            if heading is not None:
                base = slug(heading)
                n = seen.get(base, 0)
                seen[base] = n + 1
                found.add(base if n == 0 else f"{base}-{n}")
            previous = "" if inside else line
        # Explicit anchors: <a name="..."> and id="...".
        for match in re.finditer(r"<a\s+(?:name|id)=\"([^\"]+)\"", read(path)):
            found.add(match.group(1))
        anchor_cache[path] = found
    return anchor_cache[path]


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def check_target(name, number, target):
    where = f"{name}:{number}"
    if re.match(r"^(https?:|mailto:)", target):
        external.append(f"{where}: {target}")
        return
    if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
        problem(where, f"link '{target}' is neither a web link nor a file of the repository")
        return
    counts["links"] += 1
    path_part, _, anchor = target.partition("#")
    if path_part:
        base = root if path_part.startswith("/") else os.path.dirname(os.path.join(root, name))
        path = os.path.normpath(os.path.join(base, unquote(path_part).lstrip("/")))
        if not os.path.exists(path):
            problem(where, f"link '{target}': no file {os.path.relpath(path, root)}")
            return
        if os.path.commonpath([path, root]) != root:
            problem(where, f"link '{target}' leads out of the repository")
            return
    else:
        path = os.path.join(root, name)
    if anchor:
        counts["anchors"] += 1
        if not path.endswith(".md") or os.path.isdir(path):
            problem(where, f"link '{target}': an anchor in a file that is not Markdown")
        elif unquote(anchor) not in anchors(path):
            problem(where, f"link '{target}': no heading with the anchor #{anchor} in "
                           f"{os.path.relpath(path, root)}")


INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*(<[^>]*>|[^)\s]+)(?:\s+(?:\"[^\"]*\"|'[^']*'))?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)", re.M)
HTML_LINK = re.compile(r"<(?:img|a|source)\b[^>]*?\b(?:src|href|srcset)=\"([^\"]+)\"", re.I)


def check_links(name):
    text = prose(read(os.path.join(root, name)))
    for pattern in (INLINE_LINK, REFERENCE, HTML_LINK):
        for match in pattern.finditer(text):
            target = match.group(1).strip("<>")
            check_target(name, line_of(text, match.start(1)), target)


# What the CMake files make, for the build paths in code blocks.
def source_files(predicate):
    """The repository's files that predicate accepts, build trees, dist/ and hidden folders left out."""
    def kept(folder, name):
        if name.startswith("."):
            return False
        return folder != root or not (name.startswith("build") or name == "dist")

    found = []
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if kept(folder, d))
        found += [os.path.join(folder, n) for n in sorted(names) if predicate(n)]
    return found


cmake_files = source_files(lambda n: n == "CMakeLists.txt" or n.endswith(".cmake"))
cmake_text = {p: read(p) for p in dict.fromkeys(cmake_files)}
script_files = [p for p in glob.glob(os.path.join(root, "scripts", "**", "*"), recursive=True)
                if os.path.isfile(p)] + glob.glob(os.path.join(root, "tests", "**", "*.sh"), recursive=True)
script_text = {p: read(p) for p in script_files}
presets = os.path.join(root, "CMakePresets.json")
preset_text = read(presets) if os.path.exists(presets) else ""

subdirectories = set()
for text in cmake_text.values():
    for match in re.finditer(r"add_subdirectory\s*\(\s*([\w./-]+)", text):
        subdirectories.add(match.group(1))


def targets_in(folder):
    path = os.path.join(root, folder, "CMakeLists.txt")
    text = cmake_text.get(path, "")
    return set(re.findall(r"\b(?:add_executable|add_library|add_custom_target)\s*\(\s*([\w.+-]+)", text))


plugins = {}          # TARGET_artefacts -> {format: [names]}
for text in cmake_text.values():
    for match in re.finditer(r"juce_add_plugin\s*\(\s*(\w+)(.*?)\)\s*$", text, re.S | re.M):
        target, arguments = match.group(1), match.group(2)
        product = re.search(r"PRODUCT_NAME\s+\"?([^\"\s]+)", arguments)
        product = product.group(1) if product else target
        formats = re.search(r"FORMATS\s+([\w ]+)", arguments)
        extensions = {"VST3": [".vst3"], "VST": [".so", ".dll"], "AU": [".component"],
                      "LV2": [".lv2"], "Standalone": ["", ".exe", ".app"]}
        plugins.setdefault(f"{target}_artefacts", {})
        for fmt in (formats.group(1).split() if formats else []):
            plugins[f"{target}_artefacts"][fmt] = [product + e for e in extensions.get(fmt, [""])]
for text in cmake_text.values():
    for match in re.finditer(r"/(\w+_artefacts)/\$<CONFIG>/(\w+)/([\w.+-]+)", text):
        plugins.setdefault(match.group(1), {}).setdefault(match.group(2), []).append(match.group(3))

CONFIGS = {"Release", "Debug", "RelWithDebInfo", "MinSizeRel"}


def written_by_a_script_or_cmake(rest):
    needle = "/" + "/".join(rest)
    return any(needle in text for text in list(script_text.values()) + list(cmake_text.values()))


def check_build_path(where, path):
    parts = [p for p in path.split("/") if p]
    folder, rest = parts[0], parts[1:]
    if folder != "build" and not any(
            re.search(r"(?<![\w-])" + re.escape(folder) + r"(?![\w-])", text)
            for text in list(script_text.values()) + list(cmake_text.values()) + [preset_text]):
        problem(where, f"'{path}': no script, preset or CMake file names the build folder {folder}/")
        return
    if not rest:
        return
    if rest[0].endswith("_artefacts"):
        formats = plugins.get(rest[0])
        if formats is None:
            problem(where, f"'{path}': no juce_add_plugin target makes {rest[0]}/")
        elif len(rest) > 1 and rest[1] not in CONFIGS:
            problem(where, f"'{path}': {rest[1]} is not a build configuration")
        elif len(rest) > 2 and rest[2] not in formats:
            problem(where, f"'{path}': the plug-in is built in no format {rest[2]} "
                           f"(formats: {', '.join(sorted(formats))})")
        elif len(rest) > 3 and rest[3] not in formats[rest[2]]:
            problem(where, f"'{path}': the {rest[2]} build is named {' or '.join(formats[rest[2]])}, "
                           f"not {rest[3]}")
        return
    if rest[0] in subdirectories and os.path.isfile(os.path.join(root, rest[0], "CMakeLists.txt")):
        if len(rest) == 1:
            return
        if len(rest) == 2:
            name = rest[1][:-4] if rest[1].endswith(".exe") else rest[1]
            if name in targets_in(rest[0]):
                return
    if written_by_a_script_or_cmake(rest):
        return
    problem(where, f"'{path}': no CMake target, artefact folder or script makes it")


CODE_PATH = re.compile(r"(?<![\w.$/-])((?:scripts|build(?:-[A-Za-z0-9]+)?)/[^\s'\"`;|&<>()]*)")


def check_code_paths(name):
    for start, lines in code_blocks(read(os.path.join(root, name))):
        for offset, line in enumerate(lines):
            where = f"{name}:{start + offset}"
            for match in CODE_PATH.finditer(line.replace("$PWD/", " ")):
                path = match.group(1).rstrip(".,:;")
                counts["paths"] += 1
                if path.startswith("scripts/"):
                    if not os.path.exists(os.path.join(root, path)):
                        problem(where, f"'{path}': no such script or folder")
                else:
                    check_build_path(where, path)


for name in checked:
    if not os.path.exists(os.path.join(root, name)):
        problem(name, "missing")
        continue
    check_links(name)
    check_code_paths(name)

print(f"Checked {len(checked)} files ({', '.join(checked)}): {counts['links']} relative links, "
      f"{counts['anchors']} of them with anchors; {counts['paths']} paths in code blocks.")
print(f"{len(external)} web links, not fetched{':' if external else '.'}")
for line in external:
    print(f"  {line}")
for line in problems:
    print(line)
if problems:
    print(f"{len(problems)} problems")
    sys.exit(1)
print("No problems.")
PYTHON
