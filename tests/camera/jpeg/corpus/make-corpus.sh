#!/usr/bin/env bash
# Makes the JPEG decoder's test corpus with the machine's own libjpeg-turbo tools:
# pictures from JpegCorpusTool, encoded by cjpeg in every form the tests cover, and the
# reference pixels of each decoded by djpeg (accurate integer DCT, smooth up-sampling).
#
#   make-corpus.sh <JpegCorpusTool.cpp> <out-dir> [bench]
# With "bench" it makes the benchmark frames (1920 x 1080, 4:4:4, 4:2:2 and 4:2:0) instead.
# HOST_CXX names the host compiler for the tool (default c++).
set -euo pipefail
src="$1"
out="$2"
what="${3:-tests}"
cxx="${HOST_CXX:-c++}"

for tool in cjpeg djpeg; do
  if ! command -v "$tool" >/dev/null; then
    echo "make-corpus: $tool is missing (Debian package libjpeg-turbo-progs)" >&2
    exit 1
  fi
done

mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$out/.work"
rm -rf "$work"
mkdir -p "$work"
tool="$work/JpegCorpusTool"
"$cxx" -O2 -std=c++17 -o "$tool" "$src"
cd "$work"

if [ "$what" = "bench" ]; then
  "$tool" picture 1920 1080 frame.ppm
  cjpeg -quality 85 -sample 1x1 -outfile "$out/frame-444.jpg" frame.ppm
  cjpeg -quality 85 -sample 2x1 -outfile "$out/frame-422.jpg" frame.ppm
  cjpeg -quality 85 -sample 2x2 -outfile "$out/frame-420.jpg" frame.ppm
  cd "$out"
  rm -rf "$work"
  exit 0
fi

"$tool" picture 228 131 picture.ppm
"$tool" picture 640 480 vga.ppm
"$tool" picture 48 40 small.ppm
"$tool" picture 12 17 odd.ppm
"$tool" picture 4 1 line.ppm

# encode <name> <picture> <cjpeg options...>: <name>.jpg and its reference <name>.pnm
encode() {
  local name="$1" picture="$2"
  shift 2
  cjpeg "$@" -outfile "$name.jpg" "$picture"
  djpeg -dct int -pnm -outfile "$name.pnm" "$name.jpg"
}

encode baseline-444 picture.ppm -quality 90 -sample 1x1
encode baseline-422 picture.ppm -quality 90 -sample 2x1
encode baseline-420 picture.ppm -quality 90 -sample 2x2
encode grey picture.ppm -quality 90 -grayscale
encode rgb picture.ppm -quality 90 -rgb
encode optimized-420 picture.ppm -quality 75 -sample 2x2 -optimize
encode restart-420 picture.ppm -quality 80 -sample 2x2 -restart 3B
encode restart-rows-422 picture.ppm -quality 80 -sample 2x1 -restart 1
encode quality5-422 picture.ppm -quality 5 -sample 2x1
encode vga-422 vga.ppm -quality 85 -sample 2x1
encode odd-420 odd.ppm -quality 90 -sample 2x2
encode odd-422 odd.ppm -quality 90 -sample 2x1
encode line-420 line.ppm -quality 90 -sample 2x2
encode progressive-420 picture.ppm -quality 85 -sample 2x2 -progressive
encode progressive-422 picture.ppm -quality 85 -sample 2x1 -progressive
encode progressive-444 picture.ppm -quality 85 -sample 1x1 -progressive
encode progressive-grey picture.ppm -quality 85 -grayscale -progressive
encode progressive-restart-420 picture.ppm -quality 85 -sample 2x2 -progressive -restart 2B
encode small-420 small.ppm -quality 75 -sample 2x2
encode small-progressive-420 small.ppm -quality 75 -sample 2x2 -progressive

# Progressive luma AC in two spectral bands, each finished in its first pass: the image is
# complete only after the last band, not after the first band with Al = 0.
cat > bands.txt <<'EOF'
0,1,2: 0-0, 0, 0;
0: 1-5, 0, 0;
1: 1-63, 0, 0;
2: 1-63, 0, 0;
0: 6-63, 0, 0;
EOF
encode progressive-bands-420 picture.ppm -quality 85 -sample 2x2 -scans bands.txt

# Edited copies: restart markers numbered out of order, the standard Huffman tables left
# out, a progressive image ended after its first four scans.
"$tool" renumber-rst restart-420.jpg restart-shuffled-420.jpg
cp restart-420.pnm restart-shuffled-420.pnm
"$tool" strip-dht baseline-422.jpg nodht-422.jpg
cp baseline-422.pnm nodht-422.pnm
# (Cut where the low coefficients are complete, so that djpeg does not smooth the blocks.)
"$tool" first-scans progressive-bands-420.jpg 4 progressive-partial-420.jpg
djpeg -dct int -pnm -outfile progressive-partial-420.pnm progressive-partial-420.jpg

# Lossless pictures (no reference: djpeg of this libjpeg-turbo cannot decode them; the tests
# check lossless frames with their own encoder, these seed the fuzz run).
"$tool" lossless 64 40 8 1 lossless-8.jpg
"$tool" lossless 64 40 12 7 lossless-12.jpg

# Forms the decoder refuses.
cjpeg -quality 90 -arithmetic -outfile arithmetic.jpg picture.ppm
cjpeg -quality 90 -sample 4x1 -outfile sampling-411.jpg picture.ppm
cjpeg -quality 90 -sample 1x2 -outfile sampling-440.jpg picture.ppm

mv ./*.jpg ./*.pnm "$out/"
cd "$out"
rm -rf "$work"
