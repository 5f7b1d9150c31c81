#!/usr/bin/env bash
# The Debian package as a user gets it: builds it twice from HEAD (the two .debs must be byte for
# byte the same), checks it with lintian, installs an older build of it and then this one over
# it with apt-get, and drives the installed programs as an ordinary user created for the test:
# the versions, a compress -> list -> extract -> test round trip through the bundled 7zz and
# vondle's own helpers under /usr/lib/vondle, the desktop entry, the default for ZIP files, the
# per-user installer beside the system menus, and the window offscreen. Then it purges the
# package while a window still runs and checks that the window still takes requests and runs a
# job, that no file of the package is left, and that the window quits cleanly. The machine is left as it was: the package purged, the user removed.
# Needs root on Debian; anything else is skipped with its reason (exit 0).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD

skip() {
    echo "package test: SKIPPED: $*"
    exit 0
}
[ "$(id -u)" -eq 0 ] || skip "it installs a package, which needs root"
[ -r /etc/debian_version ] && command -v apt-get >/dev/null || skip "this is not a Debian system"
dpkg-query -W -f='${Status}' vondle 2>/dev/null | grep -q 'install ok installed' &&
    skip "vondle is installed already, and the test would replace it"

WORK=$(mktemp -d /tmp/vondle-package-test.XXXXXX)
chmod 755 "$WORK"
USER_NAME="vondle-pt$$"
WINDOW_PID=""
failures=0

cleanup() {
    [ -n "$WINDOW_PID" ] && kill "$WINDOW_PID" 2>/dev/null || true
    # Whatever the test user still runs ends before the user goes.
    local pid
    for pid in $(ps -o pid= -u "$USER_NAME" 2>/dev/null); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    for _ in $(seq 50); do
        [ -z "$(ps -o pid= -u "$USER_NAME" 2>/dev/null)" ] && break
        sleep 0.1
    done
    if dpkg-query -W -f='${Status}' vondle 2>/dev/null | grep -q 'installed'; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vondle >/dev/null 2>&1 || true
    fi
    id "$USER_NAME" >/dev/null 2>&1 && userdel -r "$USER_NAME" >/dev/null 2>&1 || true
    rm -rf "$WORK"
    if id "$USER_NAME" >/dev/null 2>&1; then
        echo "package test: could not remove the test user $USER_NAME"
    fi
}
trap cleanup EXIT

fail() {
    echo "package test: FAIL: $*"
    failures=$((failures + 1))
}
pass() {
    echo "package test: ok: $*"
}
seconds_since() {
    echo "$(($(date +%s%N) / 1000000 - $1))" | awk '{printf "%.1f", $1 / 1000}'
}
now_ms() {
    echo "$(($(date +%s%N) / 1000000))"
}

# --- Two builds of one commit give the same bytes.
started=$(now_ms)
VONDLE_DIST_DIR="$WORK/first" scripts/package >"$WORK/build-1.log" 2>&1 ||
    { tail -40 "$WORK/build-1.log"; echo "package test: FAIL: the first build failed"; exit 1; }
echo "package test: first build $(seconds_since "$started") s"
started=$(now_ms)
VONDLE_DIST_DIR="$WORK/second" scripts/package >"$WORK/build-2.log" 2>&1 ||
    { tail -40 "$WORK/build-2.log"; echo "package test: FAIL: the second build failed"; exit 1; }
echo "package test: second build $(seconds_since "$started") s"
deb=$(ls "$WORK"/first/vondle_*_amd64.deb)
name=$(basename "$deb")
version=$(dpkg-deb -f "$deb" Version)
if cmp -s "$deb" "$WORK/second/$name"; then
    pass "two builds of $(git rev-parse --short HEAD) are identical ($name)"
else
    fail "two builds of one commit differ: $name"
fi
mkdir -p dist
cp "$deb" dist/

# --- Debian's checker: no error, and every warning overridden with its reason in debian/.
started=$(now_ms)
if lintian --fail-on error,warning --display-level ">=warning" "$deb" >"$WORK/lintian.log" 2>&1; then
    pass "lintian reports no error and no warning ($(seconds_since "$started") s)"
else
    cat "$WORK/lintian.log"
    fail "lintian"
fi

# --- The test user and what it runs.
useradd --create-home --shell /bin/bash "$USER_NAME"
HOME_DIR=$(getent passwd "$USER_NAME" | cut -d: -f6)
RUNTIME="$WORK/runtime"
mkdir -m 700 "$RUNTIME"
chown "$USER_NAME" "$RUNTIME"
# setpriv and env replace themselves with the program, so that a program started in the
# background with "${USER_RUN[@]}" has $! as its own id.
USER_RUN=(setpriv --reuid="$USER_NAME" --regid="$USER_NAME" --init-groups
    env -i PATH=/usr/bin:/bin HOME="$HOME_DIR" USER="$USER_NAME" LANG=C.UTF-8
    XDG_RUNTIME_DIR="$RUNTIME" QT_QPA_PLATFORM=offscreen)
as_user() {
    "${USER_RUN[@]}" "$@"
}

# The files under /usr and /etc before: after the purge they must be the same.
snapshot() {
    find /usr /etc -xdev -not -path '/etc/ld.so.cache' -not -name 'mimeinfo.cache' \
        -not -name 'icon-theme.cache' 2>/dev/null | sort
}
snapshot >"$WORK/before.list"

# --- An older build first, with the user's history and per-user menus, then this one over it.
older="$WORK/older"
dpkg-deb -R "$deb" "$older"
sed -i 's/^Version: .*/Version: 0.0.1/' "$older/DEBIAN/control"
dpkg-deb --root-owner-group -b "$older" "$WORK/vondle_0.0.1_amd64.deb" >/dev/null
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$WORK/vondle_0.0.1_amd64.deb" >/dev/null 2>&1 ||
    fail "installing the older build"
history="$HOME_DIR/.local/share/Varnholt/history.json"
as_user mkdir -p "$(dirname "$history")"
as_user sh -c "printf '%s' '[{\"kept\": \"from the older version\"}]' > '$history'"
as_user vondle --install-desktop-integration >"$WORK/integration-older.log" 2>&1 ||
    fail "the per-user installer beside the older package: $(cat "$WORK/integration-older.log")"
per_user="$HOME_DIR/.local/share/nautilus/scripts/用 vondle 压缩"
before_upgrade=$(sha256sum "$history" "$per_user" "$HOME_DIR/.config/Thunar/uca.xml")

started=$(now_ms)
if DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./dist/$name" >"$WORK/install.log" 2>&1; then
    pass "apt-get install ./dist/$name over version 0.0.1 in $(seconds_since "$started") s"
else
    cat "$WORK/install.log"
    fail "apt-get install ./dist/$name"
fi
echo "package test: installed size $(dpkg-query -W -f='${Installed-Size}' vondle) KiB"
[ "$(sha256sum "$history" "$per_user" "$HOME_DIR/.config/Thunar/uca.xml")" = "$before_upgrade" ] &&
    pass "the upgrade kept the user's history and per-user menus" ||
    fail "the upgrade changed the user's history or per-user menus"

# --- The installed programs, as the user.
[ "$(as_user vondle-cli --version | head -1)" = "vondle-cli $version" ] &&
    [ "$(as_user vondle --version)" = "vondle $version" ] &&
    pass "vondle and vondle-cli say version $version" ||
    fail "the version: $(as_user vondle-cli --version 2>&1 | head -2 | tr '\n' ' ') / $(as_user vondle --version 2>&1)"
as_user vondle-cli --version | grep -q '^7-Zip' && pass "vondle-cli finds /usr/lib/vondle/7zz" ||
    fail "vondle-cli --version names no 7-Zip"

round_trip() {
    local format=$1
    local home=$HOME_DIR
    as_user sh -c "set -e
        rm -rf '$home/src' '$home/out' '$home/unpacked'
        mkdir -p '$home/src/素材/子目录' '$home/out' '$home/unpacked'
        printf '第一行\n' > '$home/src/素材/说明.txt'
        head -c 300000 /dev/urandom > '$home/src/素材/子目录/data.bin'
        vondle-cli compress --format $format --to '$home/out' '$home/src/素材'
        archive=\$(ls '$home/out'/*)
        vondle-cli list \"\$archive\" | grep -q '素材/子目录/data.bin'
        vondle-cli test \"\$archive\"
        vondle-cli extract --to '$home/unpacked' \"\$archive\"
        diff -r '$home/src/素材' '$home/unpacked/'*/素材
    " >"$WORK/round-trip-$format.log" 2>&1
}
for format in 7z zip tar.gz; do
    round_trip "$format" && pass "compress, list, test and extract $format as $USER_NAME" ||
        fail "the $format round trip: $(tail -5 "$WORK/round-trip-$format.log")"
done

desktop-file-validate /usr/share/applications/vondle.desktop >"$WORK/validate.log" 2>&1 &&
    pass "desktop-file-validate accepts the installed entry" ||
    fail "desktop-file-validate: $(cat "$WORK/validate.log")"
update-desktop-database -q /usr/share/applications
default=$(as_user xdg-mime query default application/zip)
[ "$default" = "vondle.desktop" ] && pass "xdg-mime answers vondle.desktop for application/zip" ||
    fail "xdg-mime query default application/zip answered '$default'"

as_user vondle --install-desktop-integration >"$WORK/integration.log" 2>&1 || true
if grep -q "vondle 已作为系统软件包安装" "$WORK/integration.log" &&
    [ ! -e "$HOME_DIR/.local/share/applications/vondle.desktop" ] &&
    [ ! -e "$HOME_DIR/.local/share/kio/servicemenus/vondle-compress.desktop" ] &&
    [ -x "$per_user" ]; then
    pass "the per-user installer leaves the entry and menus to the package and says so"
else
    fail "the per-user installer beside the package: $(cat "$WORK/integration.log")"
fi

as_user env VONDLE_REPORT_STARTUP=1 timeout 60 vondle >"$WORK/window.log" 2>&1 &&
    grep -q "startup first-frame" "$WORK/window.log" &&
    pass "the window starts offscreen and paints" ||
    fail "the window offscreen: $(tail -5 "$WORK/window.log")"

# --- Purged while a window runs: the window stays until it is asked to quit.
"${USER_RUN[@]}" vondle >"$WORK/running.log" 2>&1 &
WINDOW_PID=$!
for _ in $(seq 600); do
    [ -S "$RUNTIME/vondle/socket" ] && break
    kill -0 "$WINDOW_PID" 2>/dev/null || break
    sleep 0.1
done
[ -S "$RUNTIME/vondle/socket" ] || fail "the window did not open its channel: $(cat "$WORK/running.log")"

# An archive for the running window to unpack once the package is gone.
as_user mkdir -p "$HOME_DIR/after-purge"
as_user vondle-cli compress --format zip --to "$HOME_DIR/after-purge" "$HOME_DIR/src/素材" \
    >"$WORK/after-purge.log" 2>&1 || fail "packing for after the purge: $(cat "$WORK/after-purge.log")"
# A copy of the program to ask the running window something once the package is gone.
install -m 755 /usr/bin/vondle "$WORK/vondle-copy"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vondle >"$WORK/purge.log" 2>&1 ||
    fail "apt-get purge: $(cat "$WORK/purge.log")"
if kill -0 "$WINDOW_PID" 2>/dev/null; then
    # The copy hands its files to the running window and ends; were nobody answering, it would
    # open a window of its own and stay, which the timeout ends.
    if as_user timeout 30 "$WORK/vondle-copy" "$HOME_DIR/src/素材" >"$WORK/client.log" 2>&1; then
        pass "the running window outlives the purge and still takes requests"
    else
        fail "the running window took no request after the purge: $(cat "$WORK/client.log")"
    fi
    # A job after the purge: the window runs the programs it held open from its start.
    unpacked="$HOME_DIR/after-purge/素材 已解压"
    as_user timeout 30 "$WORK/vondle-copy" --extract "$HOME_DIR/after-purge/素材.zip" \
        >>"$WORK/client.log" 2>&1 || true
    for _ in $(seq 600); do
        [ -d "$unpacked" ] && break
        sleep 0.1
    done
    if diff -r "$HOME_DIR/src/素材" "$unpacked/素材" >"$WORK/after-purge.log" 2>&1; then
        pass "and unpacks an archive after the purge with the programs it held"
    else
        fail "no extraction after the purge: $(tail -5 "$WORK/running.log") $(cat "$WORK/after-purge.log")"
    fi
    kill -TERM "$WINDOW_PID"
    status=0
    wait "$WINDOW_PID" || status=$?
    # 143 is the window's own exit after it cleaned up for SIGTERM; the channel's socket goes
    # with that clean-up, and would be left by a crash.
    if [ "$status" -eq 143 ] && [ ! -e "$RUNTIME/vondle/socket" ]; then
        pass "and quits cleanly on request"
    else
        fail "the window ended with status $status after the purge: $(tail -5 "$WORK/running.log")"
    fi
else
    fail "the window ended with the purge: $(cat "$WORK/running.log")"
fi
WINDOW_PID=""

left=0
while read -r path; do
    path=${path#.}
    [ -z "$path" ] || [ "$path" = "/" ] && continue
    if [ -e "$path" ] && ! grep -qxF "$path" "$WORK/before.list"; then
        echo "  left behind: $path"
        left=1
    fi
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|/$||')
snapshot >"$WORK/after.list"
if [ "$left" -eq 0 ] && diff -u "$WORK/before.list" "$WORK/after.list" >"$WORK/diff.log"; then
    pass "apt-get purge left no file of the package behind"
else
    fail "files under /usr or /etc changed: $(head -20 "$WORK/diff.log")"
fi

if [ "$failures" -ne 0 ]; then
    echo "package test: $failures failed"
    exit 1
fi
echo "package test: all passed"
