#!/usr/bin/env bash
# Installs a browser test folder's npm packages from its lock file (`npm ci`), unless
# the installed ones are already those of the lock. Usage: scripts/npm-ci.sh FOLDER...
set -euo pipefail
cd "$(dirname "$0")/.."
for dir in "$@"; do
  installed="$dir/node_modules/.package-lock.json"
  # npm ci writes node_modules/.package-lock.json: the same lock, newer than the lock file.
  if [ -f "$installed" ] && ! [ "$dir/package-lock.json" -nt "$installed" ]; then
    echo "npm: $dir already matches its lock file, skipped"
    continue
  fi
  echo "npm: npm ci in $dir"
  (cd "$dir" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
done
