#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Quick when everything is present already: dpkg is asked first, and apt-get
# (with its index update) runs only for what is missing.
#   scripts/install-deps.sh          build and run
#   scripts/install-deps.sh --tests  build, run and test
set -euo pipefail

run_pkgs=(
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-svg-dev libqt6svg6
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qtquick
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
  qml6-module-qtquick-shapes qml6-module-qttest qcoro-qt6-dev
  zlib1g-dev libzip-dev libssl-dev nlohmann-json3-dev fonts-inter fonts-noto-cjk adb
  cmake ninja-build g++ pkg-config
)
test_pkgs=(libcpp-httplib-dev xvfb xauth aapt android-framework-res qt6-base-private-dev)

pkgs=("${run_pkgs[@]}")
if [[ "${1:-}" == "--tests" ]]; then
  pkgs+=("${test_pkgs[@]}")
fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
