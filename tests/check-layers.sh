#!/bin/sh
# Fails when a lower layer includes a higher one, or anything but ui/ reaches for Qt Widgets.
# Layers, lowest first: records, engine, model, then integration, ui and cli. Inside the engine,
# files/ and runner/ are the ground that listing/, unpack/ and pack/ stand on, and ArchiveEngine
# is the facade on top of them all: nothing else in the engine includes it. The window's rooms
# stand in the order theme, controls, lists, then cards and dialogs side by side, then window.
# Each library reaches the others through its own include root (cmake/IncludeRoots.cmake), so
# the build refuses most of these too; no include may climb out of its folder with "../".
cd "$(dirname "$0")/.." || exit 2
status=0
forbid() {
    folder=$1
    shift
    for pattern in "$@"; do
        hits=$(grep -rnE "#include [<\"]($pattern)" "$folder" --include='*.h' --include='*.cpp' 2>/dev/null)
        if [ -n "$hits" ]; then
            echo "$folder must not include $pattern:"
            echo "$hits"
            status=1
        fi
    done
}
forbid records 'engine/' 'model/' 'integration/' 'ui/' 'cli/' 'QtGui' 'QtWidgets' 'QWidget' 'QApplication'
forbid engine/runner 'engine/pack/' 'engine/unpack/' 'engine/listing/'
forbid engine/files 'engine/pack/' 'engine/unpack/' 'engine/listing/' 'engine/runner/'
facade=$(grep -rnE '#include [<"]engine/ArchiveEngine\.h' engine --include='*.h' --include='*.cpp' |
    grep -v '^engine/ArchiveEngine\.cpp:')
if [ -n "$facade" ]; then
    echo "only engine/ArchiveEngine.cpp in the engine may include engine/ArchiveEngine.h:"
    echo "$facade"
    status=1
fi
forbid engine 'model/' 'integration/' 'ui/' 'cli/' 'QtGui' 'QtWidgets' 'QWidget' 'QApplication'
forbid model 'integration/' 'ui/' 'cli/' 'QtWidgets' 'QWidget' 'QApplication' 'QFileDialog' 'QMessageBox'
forbid cli 'ui/' 'integration/' 'QtWidgets' 'QWidget' 'QApplication'
forbid ui 'integration/' 'cli/'
forbid ui/theme 'ui/controls/' 'ui/lists/' 'ui/cards/' 'ui/dialogs/' 'ui/window/'
forbid ui/controls 'ui/lists/' 'ui/cards/' 'ui/dialogs/' 'ui/window/'
forbid ui/lists 'ui/cards/' 'ui/dialogs/' 'ui/window/'
forbid ui/cards 'ui/dialogs/' 'ui/window/'
forbid ui/dialogs 'ui/cards/' 'ui/window/'
forbid integration/channel 'integration/desktop/' 'integration/shell/' 'model/' 'ui/'
forbid integration/desktop 'integration/channel/' 'integration/shell/' 'model/' 'ui/'
for layer in records engine model ui integration cli; do
    forbid $layer '\.\./'
done
exit $status
