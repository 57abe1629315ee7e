#!/bin/sh
# Renders the five application icons in icons/ from the page icon dist/img/icon.svg: PNG images of 32
# and 128 pixels, a 128-pixel image at double density, icon.icns for the other desktop systems and
# icon.ico for Windows. Needs rsvg-convert (librsvg2-bin) and ImageMagick. The outputs are committed;
# run this again after the page icon changes. An argument names another output folder.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
source_svg="$root/dist/img/icon.svg"
out="${1:-$root/icons}"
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

# Each size once; the icons below share them.
for size in 16 24 32 48 64 128 256 512; do
  render "$size" "$work/$size.png"
done
cp "$work/32.png" "$out/32x32.png"
cp "$work/128.png" "$out/128x128.png"
cp "$work/256.png" "$out/128x128@2x.png"

"$magick" "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" \
  "$work/64.png" "$work/256.png" -strip "$out/icon.ico"

# icon.icns: the "icns" header and its entries, each a type, its length (both lengths count their own
# 8-byte heading, big-endian) and a PNG. ImageMagick cannot write this format, so it is put
# together here. Types by pixel size: icp4 16, icp5 32, ic11 32 (16 at double density), ic12 64
# (32 doubled), ic07 128, ic13 256 (128 doubled), ic08 256, ic14 512 (256 doubled), ic09 512.
be32() {  # one number as four bytes, most significant first
  for bits in 24 16 8 0; do
    printf "\\$(printf '%03o' $(( ($1 >> bits) & 255 )))"
  done
}
: > "$work/icns-body"
for entry in icp4:16 icp5:32 ic11:32 ic12:64 ic07:128 ic13:256 ic08:256 ic14:512 ic09:512; do
  png="$work/${entry#*:}.png"
  length=$(( $(wc -c < "$png") + 8 ))
  { printf '%s' "${entry%%:*}"; be32 "$length"; cat "$png"; } >> "$work/icns-body"
done
{ printf 'icns'; be32 $(( $(wc -c < "$work/icns-body") + 8 )); cat "$work/icns-body"; } > "$out/icon.icns"

echo "icons written to $out"
