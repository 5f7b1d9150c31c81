#!/usr/bin/env bash
# Records what the bundled 7zz lists for one small archive of each format it must read, for the
# table test in tst_listingparser.cpp: `l -slt -y <archive>` as the engine runs it, standard output
# only (what the parser reads), byte for byte. manifest.tsv gives each recording's exit status and
# the exact command. From the repository's top folder:
#   tests/engine/data/listings/record.sh build/lib/vondle/7zz
# The archives are made below /tmp/vondle-listings from fixed contents and times, so that a
# newer 7zz shows only what it changed.
set -euo pipefail

SEVENZIP=$(realpath "${1:?usage: record.sh <7zz>}")
HERE=$(cd "$(dirname "$0")" && pwd)
RAR=$(realpath "$HERE/../../../../../shared/fixtures/rar")
ROOT=/tmp/vondle-listings
run=(env -i LC_ALL=C.UTF-8 TZ=UTC)

rm -rf "$ROOT"
mkdir -p "$ROOT"
rm -f "$HERE"/*.out
printf 'name\tstatus\tcommand\n' >"$HERE/manifest.tsv"

# record <name> <working folder> <archive as given to 7zz>
record() {
    local name=$1 folder=$2 archive=$3 status
    set +e
    (cd "$folder" && "${run[@]}" "$SEVENZIP" l -slt -y "$archive" </dev/null >"$HERE/$name.out")
    status=$?
    set -e
    printf '%s\t%s\t%s\n' "$name" "$status" \
        "cd $folder && ${run[*]} 7zz l -slt -y $archive" >>"$HERE/manifest.tsv"
}

pack() {
    (cd "$ROOT/in" && "${run[@]}" "$SEVENZIP" a -y -bso0 -bsp0 "$@" </dev/null)
}

# A folder with a nested file, a Chinese name and an empty folder; one lone file for the
# single-stream formats; 3,000 incompressible bytes for volumes of 1 KiB.
mkdir -p "$ROOT/in/docs/空" "$ROOT/out"
printf 'hello\n' >"$ROOT/in/docs/readme.txt"
printf '第一行\n第二行\n' >"$ROOT/in/docs/说明.txt"
python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(7).randbytes(3000))' \
    >"$ROOT/in/noise.bin"
printf 'notes\n%.0s' $(seq 1 40) >"$ROOT/in/notes.txt"
find "$ROOT/in" -exec touch -h -d '2024-05-06 07:08:09 UTC' {} +

pack -tzip "$ROOT/out/docs.zip" docs
pack -t7z "$ROOT/out/docs.7z" docs
pack -ttar "$ROOT/out/docs.tar" docs
pack -tgzip "$ROOT/out/docs.tar.gz" ../out/docs.tar
pack -tgzip "$ROOT/out/notes.txt.gz" notes.txt
pack -tbzip2 "$ROOT/out/notes.txt.bz2" notes.txt
pack -txz "$ROOT/out/notes.txt.xz" notes.txt
pack -t7z -mx=0 -v1k "$ROOT/out/noise.7z" noise.bin
find "$ROOT/out" -exec touch -h -d '2024-05-06 07:08:09 UTC' {} +

record zip "$ROOT/out" docs.zip
record 7z "$ROOT/out" docs.7z
record tar "$ROOT/out" docs.tar
record tar-gz-layer "$ROOT/out" docs.tar.gz
record gz "$ROOT/out" notes.txt.gz
record bz2 "$ROOT/out" notes.txt.bz2
record xz "$ROOT/out" notes.txt.xz
record 7z-volume "$ROOT/out" noise.7z.001
record rar4 "$RAR" rar4_basic.rar
record rar5 "$RAR" rar5_basic.rar
