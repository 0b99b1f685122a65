#!/usr/bin/env bash
# The icon theme the program installs has every size a desktop draws an
# application icon at, so that no title bar, panel or menu scales one down
# from the next larger or up from the next smaller, and the scalable one.
# usage: icon_theme_test.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/scripts/verdict.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$1" --prefix "$work" >/dev/null
theme=$work/share/icons/hicolor
for size in 16 22 24 32 48 64 128 256; do
    icon=$theme/${size}x$size/apps/duel.png
    if [ ! -e "$icon" ]; then
        fail "no ${size} px icon in the theme"
        continue
    fi
    # A PNG's width and height, big-endian, at bytes 16 to 23.
    read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
        awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
    [ "$width x $height" = "$size x $size" ] && pass || fail "the ${size} px icon is $width x $height"
done
grep -q '<svg' "$theme/scalable/apps/duel.svg" 2>/dev/null && pass || fail "no scalable icon in the theme"

verdict
