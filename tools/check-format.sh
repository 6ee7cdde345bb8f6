#!/usr/bin/env bash
# Fails when C++ lines changed since the base commit do not follow .clang-format (Debian's
# clang-format, through clang-format-diff on `git diff -U0`). Only changed lines are judged: the
# code written before .clang-format came is reformatted as it is touched, never all at once. A
# moved file counts only its changed lines (renames are followed). Uncommitted changes to tracked
# files count too. Prints the diff that would fix the lines.
#
#   bash tools/check-format.sh            # against the commit that added .clang-format
#   bash tools/check-format.sh <commit>   # against another base (e.g. the branch's fork point)
#
# Run by tools/run-tests.sh after tools/check-source.py.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The commit that added .clang-format. Where it is not in the history (a shallow clone, a
# rewritten history), the commit that added the file is looked up instead.
recorded_base=949514b2dbfa35d75a3f920144771a7a9d79e5d7

# What is checked: our C++ code, without the third-party headers under Source/ and the generated
# protobuf classes.
paths=(Source tests bench tools Common
       ':(exclude)Source/processor/vst2compat'
       ':(exclude)Common/ClientAudioIntf/*.pb.h' ':(exclude)Common/ClientAudioIntf/*.pb.cc')

fail() {
    echo "check-format: $*" >&2
    exit 1
}

clang_format=""
for candidate in clang-format clang-format-14; do
    if command -v "$candidate" > /dev/null; then
        clang_format="$candidate"
        break
    fi
done
[ -n "$clang_format" ] || fail "clang-format not found (Debian package clang-format, see tools/packages.txt)"
clang_format_diff=""
for candidate in clang-format-diff clang-format-diff-14; do
    if command -v "$candidate" > /dev/null; then
        clang_format_diff="$candidate"
        break
    fi
done
[ -n "$clang_format_diff" ] || fail "clang-format-diff not found (Debian package clang-format, see tools/packages.txt)"

base="${1:-}"
if [ -z "$base" ]; then
    if git cat-file -e "${recorded_base}^{commit}" 2> /dev/null; then
        base="$recorded_base"
    else
        base="$(git log --diff-filter=A --format=%H -- .clang-format | tail -n 1)"
        [ -n "$base" ] || fail "no base: commit $recorded_base is missing and no commit adds .clang-format (a shallow clone? fetch more history)"
        echo "check-format: commit $recorded_base is not in this history; using $base, which adds .clang-format"
    fi
fi
git cat-file -e "${base}^{commit}" 2> /dev/null || fail "base $base is not a commit here"

# clang-format-diff exits with 1 when it has a diff to show; a failure of its own leaves no diff.
errors="$(mktemp)"
trap 'rm -f "$errors"' EXIT
status=0
output="$(git diff -U0 -M --no-color --no-ext-diff "$base" -- "${paths[@]}" \
              | "$clang_format_diff" -p1 -binary "$clang_format" -regex '.*\.(cpp|cc|c|h|hpp)' 2> "$errors")" \
    || status=$?
if [ "$status" -ne 0 ] && [ -z "$output" ]; then
    cat "$errors" >&2
    fail "clang-format-diff failed (status $status)"
fi
case "$output" in
    "")
        echo "check-format: lines changed since ${base:0:12} follow .clang-format"
        ;;
    *)
        echo "$output"
        fail "lines changed since ${base:0:12} do not follow .clang-format (the diff above fixes them)"
        ;;
esac
