#!/usr/bin/env bash
# Writes docs/recognition.md from one run of both test set programs: the tags (with
# the QR codes rendered in the same views, edge-patch occlusion) and the QR set
# (blobs anywhere and the edge patch, beside zbar and zxing-cpp alone and the ceiling).
# Usage: tools/recognition-report.sh [--built BUILD_DIR] [--tag "options"] [--qr "options"]
#   e.g. --tag "--tags 400" --qr "--codes 200 --empty 50"
set -euo pipefail
cd "$(dirname "$0")/.."
built="" tagOptions="" qrOptions=""
while [ $# -gt 0 ]; do
  case "$1" in
    --built) built="$2"; shift 2 ;;
    --tag) tagOptions="$2"; shift 2 ;;
    --qr) qrOptions="$2"; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$built" ]; then
  # Figures of speed come from an optimised build.
  cmake -S . -B build/report -G Ninja -DCMAKE_BUILD_TYPE=Release -DHORROR_TESTS=ON >/dev/null
  cmake --build build/report -j"${HORROR_JOBS:-8}" --target tag_recognition_report qr_recognition_report
  built=build/report
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
# shellcheck disable=SC2086
"$built/tests/tag_recognition_report" --out "$tmp/tags.md" $tagOptions || status=1
# shellcheck disable=SC2086
"$built/tests/qr_recognition_report" --out "$tmp/qr.md" $qrOptions || status=1
{ cat "$tmp/tags.md"; echo; cat "$tmp/qr.md"; } >docs/recognition.md
echo "docs/recognition.md written"
exit $status
