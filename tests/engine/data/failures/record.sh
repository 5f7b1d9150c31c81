#!/usr/bin/env bash
# Records what the bundled 7zz prints when it fails, for the table test in
# tst_compressorfailure.cpp. Each recording is the compressor's standard output and standard error
# in one stream, byte for byte, as the engine's runner collects them; manifest.tsv gives its exit
# status and the exact command. Run as root (the permission cases run 7zz as nobody, the full-disk
# cases mount a 1 MiB tmpfs):
#   tests/engine/data/failures/record.sh build/lib/vondle/7zz
# Every path lies below /tmp/vondle-failures, the staging folders being named as the engine names
# them, so that the test can name the same user paths.
set -euo pipefail

SEVENZIP=$(realpath "${1:?usage: record.sh <7zz>}")
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=/tmp/vondle-failures
STAGE=.varnholt-0D5E0C36-8B0E-4F4B-9B43-6A0B3C1E2F70
NOBODY=(setpriv --reuid=65534 --regid=65534 --clear-groups)

cleanup() {
    umount "$ROOT/full" 2>/dev/null || true
}
trap cleanup EXIT
cleanup
rm -rf "$ROOT"
mkdir -p "$ROOT/in" "$ROOT/out" "$ROOT/full"
chmod -R 755 "$ROOT"
rm -f "$HERE"/*.out
printf 'name\tstatus\tcommand\n' >"$HERE/manifest.tsv"

# record <name> <working folder> <password or -> <7zz arguments…>
# The password goes to standard input followed by a newline, as the runner sends it; "-" stands
# for none (standard input is the null device).
record() {
    local name=$1 folder=$2 password=$3 shown status
    shift 3
    local -a run=(env -i LC_ALL=C.UTF-8 TZ=UTC)
    if [[ ${AS_NOBODY:-} == 1 ]]; then
        run=("${NOBODY[@]}" "${run[@]}")
    fi
    shown="${run[*]} 7zz $*"
    set +e
    if [[ $password == - ]]; then
        (cd "$folder" && "${run[@]}" "$SEVENZIP" "$@" </dev/null >"$HERE/$name.out" 2>&1)
        status=$?
    else
        (cd "$folder" && printf '%s\n' "$password" |
            "${run[@]}" "$SEVENZIP" "$@" >"$HERE/$name.out" 2>&1)
        status=$?
        shown="printf '%s\\n' '$password' | $shown"
    fi
    shown="cd $folder && $shown"
    set -e
    printf '%s\t%s\t%s\n' "$name" "$status" "$shown" >>"$HERE/manifest.tsv"
}

# Deterministic inputs.
cd "$ROOT/in"
python3 - <<'EOF'
import os, random, zipfile
rng = random.Random(13)
os.makedirs('src', exist_ok=True)
open('src/a.txt', 'w').write('hello\n')
open('src/b.bin', 'wb').write(bytes(rng.getrandbits(8) for _ in range(20000)))
open('random.zip', 'wb').write(bytes(rng.getrandbits(8) for _ in range(3000)))
open('big.bin', 'wb').write(bytes(rng.getrandbits(8) for _ in range(3_000_000)))
with zipfile.ZipFile('long.zip', 'w') as z:
    z.writestr('ok.txt', 'fine')
    z.writestr('dir/' + '长' * 90 + '.txt', 'long')
os.makedirs('psrc/sub', exist_ok=True)
open('psrc/sub/secret.txt', 'w').write('x\n')
os.makedirs('del', exist_ok=True)
open('del/a.bin', 'wb').write(os.urandom(40_000_000))
EOF
quiet() { "$SEVENZIP" "$@" >/dev/null; }
quiet a -tzip good.zip src
quiet a -t7z good.7z src
quiet a -tzip -mx=0 big.zip big.bin
printf 'right\n' | quiet a -tzip -p -mem=AES256 encrypted.zip src
printf 'right\n' | quiet a -t7z -p -mhe=on encrypted-headers.7z src
printf 'right\n' | quiet a -t7z -p encrypted.7z src
head -c 3000 good.zip >truncated.zip
head -c 3000 good.7z >truncated.7z
cp good.zip flipped.zip
printf '\xff\xff\xff\xff' | dd of=flipped.zip bs=1 seek=100 conv=notrunc status=none
cp good.7z flipped.7z
printf '\xff\xff\xff\xff' | dd of=flipped.7z bs=1 seek=200 conv=notrunc status=none
mkdir -p 相册
cp good.zip unreadable.zip
chmod 600 unreadable.zip psrc/sub/secret.txt
chmod 755 "$ROOT/out"

fresh_stage() { # <folder holding the stage> → the stage's extracted folder, made empty
    rm -rf "$1/$STAGE"
    mkdir -p "$1/$STAGE/extracted" "$1/$STAGE/output"
    chmod -R 777 "$1/$STAGE"
    printf '%s' "$1/$STAGE"
}

IN=$ROOT/in
OUT=$ROOT/out
S=$(fresh_stage "$OUT")

# Damaged, or not an archive at all.
record damaged-zip-list "$ROOT" - l -slt -y "$IN/truncated.zip"
record damaged-zip-test "$ROOT" - t -y -bb1 "$IN/flipped.zip"
record damaged-zip-extract "$ROOT" - x -y -bsp1 "-o$S/extracted" "$IN/flipped.zip"
S=$(fresh_stage "$OUT")
record damaged-7z-list "$ROOT" - l -slt -y "$IN/truncated.7z"
record damaged-7z-extract "$ROOT" - x -y -bsp1 "-o$S/extracted" "$IN/flipped.7z"
record random-bytes-list "$ROOT" - l -slt -y "$IN/random.zip"
S=$(fresh_stage "$OUT")
record random-bytes-extract "$ROOT" - x -y -bsp1 "-o$S/extracted" "$IN/random.zip"
record folder-list "$ROOT" - l -slt -y "$IN/相册"

# Passwords.
S=$(fresh_stage "$OUT")
record wrong-password-zip-extract "$ROOT" wrong x -y -bsp1 "-o$S/extracted" "$IN/encrypted.zip"
record wrong-password-zip-test "$ROOT" wrong t -y -bb1 "$IN/encrypted.zip"
record wrong-password-7z-list "$ROOT" wrong l -slt -y "$IN/encrypted-headers.7z"
S=$(fresh_stage "$OUT")
record wrong-password-7z-extract "$ROOT" wrong x -y -bsp1 "-o$S/extracted" "$IN/encrypted.7z"
record missing-password-7z-list "$ROOT" - l -slt -y "$IN/encrypted-headers.7z"
S=$(fresh_stage "$OUT")
record missing-password-zip-extract "$ROOT" - x -y -bsp1 "-o$S/extracted" "$IN/encrypted.zip"
S=$(fresh_stage "$OUT")
record non-ascii-password-zip-pack "$IN" 密码 a -y -bsp1 -mx=5 -p -mem=AES256 -sse -tzip -spd \
    "$S/output/src.zip" -- src

# Permissions: an archive and a source the user may not read, a staging folder it may not write.
AS_NOBODY=1 record permission-list "$ROOT" - l -slt -y "$IN/unreadable.zip"
S=$(fresh_stage "$OUT")
AS_NOBODY=1 record permission-pack "$IN" - a -y -bsp1 -mx=5 -sse -t7z -spd "$S/output/psrc.7z" \
    -- psrc
S=$(fresh_stage "$OUT")
chmod 555 "$S/extracted"
AS_NOBODY=1 record permission-extract "$ROOT" - x -y -bsp1 "-o$S/extracted" "$IN/good.zip"

# A name longer than the file system allows.
S=$(fresh_stage "$OUT")
record name-too-long-extract "$ROOT" - x -y -bsp1 "-o$S/extracted" "$IN/long.zip"

# A full disk.
mount -t tmpfs -o size=1m tmpfs "$ROOT/full"
S=$(fresh_stage "$ROOT/full")
record disk-full-extract "$ROOT" - x -y -bsp1 "-o$S/extracted" "$IN/big.zip"
S=$(fresh_stage "$ROOT/full")
record disk-full-pack "$IN" - a -y -bsp1 -mx=0 -sse -tzip -spd "$S/output/big.zip" -- big.bin
umount "$ROOT/full"

# A source deleted while 7z packs: the compressor is started, and the last file goes once it has
# begun reading the large one.
S=$(fresh_stage "$OUT")
for attempt in 1 2 3 4 5; do
    echo tail >"$IN/del/z.txt"
    rm -f "$S/output/del.7z"
    (sleep 0.4 && rm -f "$IN/del/z.txt") &
    record source-deleted-7z-pack "$IN" - a -y -bsp1 -mx=5 -sse -t7z -spd "$S/output/del.7z" \
        -- del
    wait
    if grep -q 'errno=2' "$HERE/source-deleted-7z-pack.out"; then
        break
    fi
    sed -i '$d' "$HERE/manifest.tsv"
done

echo "recorded $(($(wc -l <"$HERE/manifest.tsv") - 1)) failures in $HERE"
