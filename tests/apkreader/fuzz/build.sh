#!/usr/bin/env bash
# Builds the libFuzzer target with clang (-fsanitize=fuzzer,address,undefined) into
# build-fuzz/ and seeds its corpus from the fixture packages; never part of CI.
# Needs clang and libclang-rt-14-dev. Then, for example:
#   build-fuzz/apkreader-fuzz -max_total_time=300 -rss_limit_mb=2048 build-fuzz/corpus
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=$root/build-fuzz
lib=$root/Ferolin.ApkReader
mkdir -p "$out/corpus"

# The public names are compiled in as the CMake build does it (Values/CMakeLists.txt).
(cd "$root" && clang++ -std=c++20 -O1 -fPIC $(pkg-config --cflags Qt6Core) \
  Ferolin.ApkReader/Values/PublicValuesGenerator.cpp $(pkg-config --libs Qt6Core) -o "$out/apkreader-public-values")
"$out/apkreader-public-values" "$lib/Values/public.xml" "$out/PublicValuesTable.cpp"

sources=$(cd "$root" && find Ferolin.ApkReader -name '*.cpp' ! -name BoundedStream.cpp ! -path '*/Values/*' | sort)
(cd "$root" && clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" $(pkg-config --cflags Qt6Core libzip) \
  tests/apkreader/fuzz/apkreader_fuzz.cpp $sources "$out/PublicValuesTable.cpp" \
  $(pkg-config --libs Qt6Core libzip) -o "$out/apkreader-fuzz")

# Seeds: each fixture's value pool (modes 0 and 4), table (mode 1), manifest (mode 2) and
# whole package (mode 3).
for apk in "$root"/tests/fixtures/apk/built/*.apk; do
  name=$(basename "$apk" .apk)
  { printf '\000'; unzip -p "$apk" resources.arsc | tail -c +13; } > "$out/corpus/$name-pool"
  { printf '\004'; unzip -p "$apk" resources.arsc | tail -c +13; } > "$out/corpus/$name-pool-lazy"
  { printf '\001'; unzip -p "$apk" resources.arsc; } > "$out/corpus/$name-table"
  { printf '\002'; unzip -p "$apk" AndroidManifest.xml; } > "$out/corpus/$name-manifest"
  { printf '\003'; cat "$apk"; } > "$out/corpus/$name-package"
done
echo "built $out/apkreader-fuzz"
