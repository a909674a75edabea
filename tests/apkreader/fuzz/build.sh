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

rcc=$(qtpaths6 --query QT_HOST_LIBEXECS 2>/dev/null || echo /usr/lib/qt6/libexec)/rcc
cat > "$out/values.qrc" <<QRC
<RCC><qresource prefix="/Ferolin.ApkReader"><file alias="Values/public.xml">$lib/Values/public.xml</file></qresource></RCC>
QRC
"$rcc" --name apkreader_values "$out/values.qrc" -o "$out/values_qrc.cpp"

sources=$(cd "$root" && find Ferolin.ApkReader -name '*.cpp' ! -name BoundedStream.cpp | sort)
(cd "$root" && clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" $(pkg-config --cflags Qt6Core libzip) \
  tests/apkreader/fuzz/apkreader_fuzz.cpp $sources "$out/values_qrc.cpp" \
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
