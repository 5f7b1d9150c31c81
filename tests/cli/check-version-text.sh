#!/usr/bin/env bash
# The version text of cmake/VersionText.cmake in each state of a checkout: an exported tree, the
# release tag, a later commit, uncommitted changes (and the packaging's CLEAN, which ignores
# them), and the packaging's OVERRIDE.
# check-version-text.sh VersionText.cmake
set -euo pipefail
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

text() {
    cmake -DPROJECT_VERSION=1.2.3 -DSOURCE_DIR="$work/tree" "$@" -P "$script"
}

expect() {
    local what=$1 expected=$2 actual=$3
    if [ "$expected" != "$actual" ]; then
        echo "FAIL: $what: expected '$expected', got '$actual'"
        failures=$((failures + 1))
    fi
}

mkdir "$work/tree"
expect "a tree without git" "1.2.3" "$(text)"

git() { command git -C "$work/tree" -c user.name=t -c user.email=t@example.invalid "$@"; }
git init -q
echo one >"$work/tree/file"
git add file
git commit -qm one
git tag v1.2.3
expect "the release tag" "1.2.3" "$(text)"
git tag v1.2.2-other
expect "another tag beside the release tag" "1.2.3" "$(text)"

echo two >"$work/tree/file"
commit=$(git rev-parse --short=9 HEAD)
expect "the release tag with changes" "1.2.3+git.$commit.dirty" "$(text)"
expect "the release tag with changes, CLEAN" "1.2.3" "$(text -DCLEAN=ON)"

git commit -qam two
commit=$(git rev-parse --short=9 HEAD)
expect "a commit after the release" "1.2.3+git.$commit" "$(text)"
echo three >"$work/tree/file"
expect "a commit after the release with changes" "1.2.3+git.$commit.dirty" "$(text)"
expect "a commit after the release with changes, CLEAN" "1.2.3+git.$commit" "$(text -DCLEAN=ON)"
expect "OVERRIDE" "9.9" "$(text -DOVERRIDE=9.9)"

header="$work/VondleVersion.h"
text -DOUTPUT="$header"
expect "the header" "#define VONDLE_VERSION \"1.2.3+git.$commit.dirty\"" "$(grep define "$header")"
touch -d @1000000000 "$header"
text -DOUTPUT="$header"
expect "an unchanged header keeps its time" "1000000000" "$(stat -c %Y "$header")"

[ "$failures" -eq 0 ] && echo "version texts agree"
exit "$((failures > 0))"
