#!/bin/sh
# Fails when any program in the given folder (the bin/ of a tree configured with
# -DVONDLE_GUI=OFF) loads a Qt module beyond Core: the lower layers must run without a display.
folder=${1:?usage: check-core-links.sh BIN_FOLDER}
status=0
checked=0
for program in "$folder"/*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    libraries=$(ldd "$program" 2>/dev/null) || continue
    checked=$((checked + 1))
    qt=$(printf '%s\n' "$libraries" | grep -oE 'libQt6[A-Za-z]+' | sort -u)
    beyond=$(printf '%s\n' "$qt" | grep -vxE 'libQt6(Core|Test)')
    if [ -n "$beyond" ]; then
        echo "$program loads" $beyond
        status=1
    fi
done
if [ "$checked" -eq 0 ]; then
    echo "no programs in $folder"
    exit 2
fi
[ "$status" -eq 0 ] && echo "$checked programs load no Qt module beyond Core and Test"
exit $status
