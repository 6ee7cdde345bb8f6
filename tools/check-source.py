#!/usr/bin/env python3
"""Checks the layout rules of Source/ that the compiler does not:

  includes   no include circle between files, nor between folders (a folder is a file's directory
             under Source/, such as "session" or "equipment/dynamics"), nor between top-level folders
             (a file in "equipment/reverb" counts as "equipment"): includes point one way
  size       a folder holding more than MAX_FILES files of its own is named (a warning for now:
             it does not fail the run)
  modal      no synchronous modal call (a nested message loop): hosts deadlock on them; use the
             framework's asynchronous forms (showMenuAsync, AlertWindow::showAsync,
             FileChooser::launchAsync, DialogWindow::LaunchOptions::launchAsync)

Every problem is printed as one line naming the file (and line) and the rule; the exit status is
1 when there is any. Run by tools/run-tests.sh before the tests.

    python3 tools/check-source.py            # all checks on Source/
    python3 tools/check-source.py --graph    # also print the folder and top-level include graphs
"""

import argparse
import pathlib
import re
import sys

MAX_FILES = 25
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".c"}

# Calls that run a nested message loop. The asynchronous forms (names ending in Async,
# enterModalState with a callback) are fine and do not match.
MODAL_CALLS = [
    (re.compile(r"\brunModalLoop\s*\("), "runModalLoop"),
    (re.compile(r"\brunModal\s*\("), "DialogWindow::LaunchOptions::runModal"),
    (re.compile(r"\bshowModal\w*\s*\("), "showModal... (a modal dialog)"),
    (re.compile(r"\brunEventLoopForCurrentComponent\s*\("), "runEventLoopForCurrentComponent"),
    (re.compile(r"\brunDispatchLoopUntil\s*\("), "MessageManager::runDispatchLoopUntil"),
    (re.compile(r"\bshowMessageBox\s*\("), "synchronous showMessageBox"),
    (re.compile(r"\bshowOkCancelBox\s*\("), "synchronous showOkCancelBox"),
    (re.compile(r"\bshowYesNoCancelBox\s*\("), "synchronous showYesNoCancelBox"),
    (re.compile(r"\bshowYesNoBox\s*\("), "synchronous showYesNoBox"),
    (re.compile(r"\bshowNativeDialogBox\s*\("), "synchronous showNativeDialogBox"),
    (re.compile(r"\b(AlertWindow|NativeMessageBox)\s*::\s*show\s*\("), "synchronous message box show"),
    (re.compile(r"\bbrowseFor\w+\s*\("), "synchronous FileChooser browse"),
    (re.compile(r"\bshowDialog\s*\("), "synchronous FileChooser::showDialog"),
    (re.compile(r"\bshowMenu\s*\("), "synchronous PopupMenu::showMenu"),
    (re.compile(r"(\.|->)\s*show(At)?\s*\("), "synchronous PopupMenu or FileChooserDialogBox show"),
    (re.compile(r"\brunThread\s*\("), "ThreadWithProgressWindow::runThread"),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

def strip_comments_and_strings(text):
    """The text with comments and string/char literals blanked out, newlines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def source_files(root):
    return sorted(p for p in root.rglob("*") if p.is_file() and p.suffix in SOURCE_SUFFIXES)


def folder_of(path, root):
    return path.parent.relative_to(root).as_posix() or "."


def top_level_of(folder):
    return folder.split("/", 1)[0]


def find_cycle(graph):
    """One circle of the directed graph as a list of nodes (first == last), or None."""
    WHITE, GREY, BLACK = 0, 1, 2
    colour = {node: WHITE for node in graph}
    stack = []

    def visit(node):
        colour[node] = GREY
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if colour.get(nxt, WHITE) == GREY:
                return stack[stack.index(nxt):] + [nxt]
            if colour.get(nxt, WHITE) == WHITE:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        colour[node] = BLACK
        return None

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if colour[node] == WHITE:
            found = visit(node)
            if found:
                return found
    return None


def strongly_connected(graph):
    """The groups of nodes that all reach one another (Tarjan), each as a set, singletons too."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.add(member)
                if member == node:
                    break
            groups.append(group)

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return groups


def all_cycles(graph):
    """Circles found one after another, each reported once by breaking its last edge."""
    graph = {k: set(v) for k, v in graph.items()}
    cycles = []
    while True:
        cycle = find_cycle(graph)
        if not cycle:
            return cycles
        cycles.append(cycle)
        graph[cycle[-2]].discard(cycle[-1])


def check(root, show_graph=False):
    problems = []
    files = source_files(root)
    file_graph = {}
    folder_graph = {}
    folder_edges = {}   # (from, to) -> an include line that makes it
    top_graph = {}
    top_edges = {}

    for path in files:
        rel = path.relative_to(root).as_posix()
        text = path.read_text(encoding="utf-8", errors="replace")
        file_graph.setdefault(rel, set())
        folder_graph.setdefault(folder_of(path, root), set())
        top_graph.setdefault(top_level_of(folder_of(path, root)), set())

        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = None
            for candidate in (root / m.group(1), path.parent / m.group(1)):
                if candidate.is_file():
                    target = candidate.resolve()
                    break
            if target is None or root.resolve() not in target.parents:
                continue   # outside Source/: the schema, a library
            target_rel = target.relative_to(root.resolve()).as_posix()
            file_graph[rel].add(target_rel)
            a, b = folder_of(path, root), folder_of(target, root.resolve())
            if a != b:
                folder_graph.setdefault(a, set()).add(b)
                folder_edges.setdefault((a, b), f"{rel}:{number}")
            a, b = top_level_of(a), top_level_of(b)
            if a != b:
                top_graph.setdefault(a, set()).add(b)
                top_edges.setdefault((a, b), f"{rel}:{number}")

        code = strip_comments_and_strings(text)
        for number, line in enumerate(code.splitlines(), 1):
            for pattern, what in MODAL_CALLS:
                if pattern.search(line):
                    problems.append(f"{root.name}/{rel}:{number}: modal call ({what}) under Source/; "
                                    "use the asynchronous form")

    for cycle in all_cycles(folder_graph):
        via = ", ".join(folder_edges[(a, b)] for a, b in zip(cycle, cycle[1:]))
        problems.append(f"include circle between folders: {' -> '.join(cycle)} (via {via})")
    for group in strongly_connected(top_graph):
        if len(group) < 2:
            continue
        inside = {a: {b for b in top_graph[a] if b in group} for a in group}
        for cycle in all_cycles(inside):
            via = ", ".join(top_edges[(a, b)] for a, b in zip(cycle, cycle[1:]))
            problems.append(f"include circle between top-level folders: {' -> '.join(cycle)} (via {via})")
    for cycle in all_cycles(file_graph):
        problems.append(f"include circle between files: {' -> '.join(cycle)}")

    counts = {}
    for path in files:
        counts[folder_of(path, root)] = counts.get(folder_of(path, root), 0) + 1
    for folder, count in sorted(counts.items()):
        if count > MAX_FILES:
            print(f"check-source: warning: {root.name}/{folder}: {count} files, more than {MAX_FILES}; split it by concern")

    if show_graph:
        for folder in sorted(folder_graph):
            print(f"{folder} -> {', '.join(sorted(folder_graph[folder])) or '(nothing)'}")
        print("top-level folders:")
        for folder in sorted(top_graph):
            print(f"  {folder} -> {', '.join(sorted(top_graph[folder])) or '(nothing)'}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", default=str(pathlib.Path(__file__).resolve().parent.parent / "Source"))
    parser.add_argument("--graph", action="store_true", help="print the folder and top-level include graphs")
    args = parser.parse_args()

    problems = check(pathlib.Path(args.source), args.graph)
    for p in problems:
        print(f"check-source: {p}")
    if problems:
        print(f"check-source: FAILED, {len(problems)} problem(s)")
        return 1
    print("check-source: includes point one way, no modal calls")
    return 0


if __name__ == "__main__":
    sys.exit(main())
