#!/usr/bin/env bash
# Installs what is missing and builds the show's web page into build/web/:
# index.html, its script modules (show.js and those it imports), the program
# vexmorine.js and vexmorine.wasm, the console font font.psf (Uni2-VGA8, as
# `render --png` draws with), the stand-in music standin.ogg and its level
# start standin.level. Put the folder on any static host, or serve it locally, e.g.
#   python3 -m http.server --bind 127.0.0.1 --directory build/web 8000
#
#   bash scripts/web.sh      (from anywhere)
#
# The page is compiled by Debian's emscripten (emcmake) in build/wasm; the
# stand-in is composed by the native build in build/. Nothing is downloaded.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh --web
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target vexmorine_standin vexmorine_start_gain

# emscripten's tools find acorn in Debian's node folder, whatever node is on PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B build/wasm -DCMAKE_BUILD_TYPE=Release -DVEXMORINE_WERROR=ON >/dev/null
cmake --build build/wasm -j2 --target vexmorine_web

page=build/web
mkdir -p "$page"
cp src/frontends/web/page/index.html src/frontends/web/page/*.js build/wasm/src/frontends/web/vexmorine.js build/wasm/src/frontends/web/vexmorine.wasm "$page/"
gzip -dc /usr/share/consolefonts/Uni2-VGA8.psf.gz >"$page/font.psf"
cp build/standin.ogg "$page/standin.ogg"
# The level start of the stand-in as render --music finds it (the page cannot
# seek as FFmpeg does for the scan).
build/tools/track_level/vexmorine_start_gain build/standin.ogg >"$page/standin.level"
echo "The page is in $root/$page"
