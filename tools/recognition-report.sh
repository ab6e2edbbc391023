#!/usr/bin/env bash
# Builds the tag test set program and writes the recognition report to docs/recognition.md.
# Usage: tools/recognition-report.sh [options of tag_recognition_report, e.g. --tags 400]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build build/default -j8 --target tag_recognition_report
build/default/tests/tag_recognition_report --out docs/recognition.md "$@"
