#!/usr/bin/env bash
# Builds the web page (scripts/web.sh) and the native program, then runs the
# page's tests in Debian's Chromium, headless (tests/frontends/web). Installs what is
# missing, node packages included.
#
#   bash scripts/web_test.sh      (from anywhere)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh --tests
bash scripts/web.sh
cmake --build build -j2 --target vexmorine
cd tests/frontends/web
WEB_PAGE="$root/build/web" VEXMORINE="$root/build/src/app/vexmorine" node --test --test-reporter=spec
