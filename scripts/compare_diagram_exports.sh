#!/usr/bin/env bash
# Writes the SVG, current-view SVG and PDF files of every registered diagram type with
# two builds of the ui tests and compares them byte for byte: a change that must not
# alter any drawing shows here. The files come from the fixed sample set of the
# DiagramExportDump test.
#
#   scripts/compare_diagram_exports.sh <before> <after> [out-dir]
#
# <before> and <after> are build folders (their tests/ui_tests is run) or ui_tests
# programs themselves (a copy kept from the build before the change).
# Exits 0 when every file is the same, 1 when any differs or is missing.
set -euo pipefail
before="${1:?before build or program}"
after="${2:?after build or program}"
out="${3:-$(mktemp -d)}"
mkdir -p "$out/before" "$out/after"
for side in before after; do
    dir="$before"
    [ "$side" = after ] && dir="$after"
    program="$dir"
    [ -d "$dir" ] && program="$dir/tests/ui_tests"
    QT_QPA_PLATFORM=offscreen VARONITE_EXPORT_DUMP_DIR="$out/$side" \
        "$program" --gtest_filter='DiagramExportDump.*' >"$out/$side.log" 2>&1 ||
        { echo "the dump of $dir failed; see $out/$side.log"; exit 1; }
done
count=$(find "$out/before" -type f | wc -l)
if [ "$count" -gt 0 ] && diff -rq "$out/before" "$out/after"; then
    echo "$count files, all byte-identical ($out)"
else
    echo "files differ ($out)"
    exit 1
fi
