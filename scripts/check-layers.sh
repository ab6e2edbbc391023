#!/usr/bin/env bash
# Fails when a file breaks the include rule of src/platform/ (docs/architecture.md):
# the service interfaces (services/) include nothing but the standard library, third-party
# headers and each other, so every other floor can build on them.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=$(grep -rnE '#\s*include\s+"platform/(core|components|simulated|script|backends)/' src/platform/services || true)
if [ -n "$bad" ]; then
  echo "check-layers: services/ must include only services/ headers:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "check-layers: ok"
