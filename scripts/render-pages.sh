#!/usr/bin/env bash
# Renders every page of the main window, light and dark (the Home page at each of its
# four steps, the Settings page once more with both of its groups open), to PNG files in
# a real window under Xvfb with the software renderer, so a person can look at them.
#   scripts/render-pages.sh            writes build/pages/*.png
#   scripts/render-pages.sh OUT_DIR    writes OUT_DIR/*.png
# The pages show sample answers of a faked back end and bridge; the profile is a temporary
# one. The Deploy page is shown with its settings open, and also scrolled to its log
# (*-end.png).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/pages}")
"$root/scripts/build.sh" -DKAVENDREL_BUILD_TESTS=ON
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$out"
HOME="$home" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
  xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$root/build/bench/ui/KavendrelPageRenderer" --out "$out"
