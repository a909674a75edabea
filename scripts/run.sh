#!/usr/bin/env bash
# Installs what is missing, builds and starts the console. Every argument goes to the
# program, so `scripts/run.sh --deploy --path=DIR` runs the headless deployment.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DKAVENDREL_BUILD_TESTS=OFF
exec "$root/build/Braxund.Kavendrel.Desktop/Braxund.Kavendrel.Desktop" "$@"
