#!/usr/bin/env bash
# Measures the windowed start on the software renderer in a real window under Xvfb:
# the time from launching the process to its first frame and the resident memory
# 1.5 seconds after that frame. Prints the figures of each run, then the medians.
#   scripts/measure-startup.sh [RUNS]   (default 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
"$root/scripts/build.sh" -DKAVENDREL_BUILD_TESTS=ON
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  set -euo pipefail
  renderer=$1; runs=$2
  times=(); sizes=()
  for ((i = 1; i <= runs; ++i)); do
    start=$(date +%s%3N)
    out=$("$renderer" --measure 2>/dev/null)
    frame=$(awk "/first-frame-epoch-ms/ {print \$2}" <<<"$out")
    rss=$(awk "/resident-mb/ {print \$2}" <<<"$out")
    echo "run $i: first frame $((frame - start)) ms after launch, resident $rss MB"
    times+=($((frame - start))); sizes+=("$rss")
  done
  mid=$(((runs + 1) / 2))
  t=$(printf "%s\n" "${times[@]}" | sort -n | sed -n "${mid}p")
  m=$(printf "%s\n" "${sizes[@]}" | sort -n | sed -n "${mid}p")
  echo "median: first frame $t ms after launch, resident $m MB"
' _ "$root/build/bench/ui/KavendrelPageRenderer" "$runs"
