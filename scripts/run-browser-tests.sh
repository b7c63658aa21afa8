#!/usr/bin/env bash
# The web page's end-to-end tests: puppeteer-core (from tests/web's lockfile; it downloads no
# browser) drives Debian's Chromium on the site in SITE. One test file at a time, so a small
# machine runs one browser at once.
#
#   run-browser-tests.sh SITE BUILD
#
# BUILD is the native build holding kxrelay and kxsim, for the network play tests.
set -euo pipefail
site=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
tests=$(cd "$(dirname "$0")/../tests/web" && pwd)

cd "$tests"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error

failed=0
for file in *.test.js; do
  echo "=== browser tests: $file"
  KX_SITE=$site KX_BUILD=$build node --test "$file" || failed=$((failed + 1))
done
[ "$failed" -eq 0 ] || { echo "browser tests: $failed file(s) failed" >&2; exit 1; }
