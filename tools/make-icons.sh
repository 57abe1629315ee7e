#!/bin/sh
# Renders the application icons in icons/ from the page icon dist/img/icon.svg.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick. The outputs are committed; run this again after the
# page icon changes.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
source_svg="$root/dist/img/icon.svg"
out="$root/icons"
# Debian's own ImageMagick binary, so the result does not depend on whatever "convert" comes first in PATH.
magick=$(command -v convert-im6.q16 || command -v convert)

[ -f "$source_svg" ] || { echo "missing $source_svg" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() {  # size, output file: every size is drawn from the vector source, never scaled from a bitmap
  rsvg-convert --width "$1" --height "$1" --keep-aspect-ratio "$source_svg" --output "$work/raw.png"
  # 8-bit RGBA, no timestamps or other chunks that change from run to run
  "$magick" "$work/raw.png" -define png:color-type=6 -define png:bit-depth=8 -strip "$2"
}

render 32 "$out/32x32.png"
render 128 "$out/128x128.png"
render 256 "$out/128x128@2x.png"

for size in 16 24 32 48 64 256; do
  render "$size" "$work/ico-$size.png"
done
"$magick" "$work/ico-16.png" "$work/ico-24.png" "$work/ico-32.png" "$work/ico-48.png" \
  "$work/ico-64.png" "$work/ico-256.png" -strip "$out/icon.ico"

echo "icons written to $out"
