#!/usr/bin/env bash
# Sets up and builds every configuration (see setup.sh), then runs every test: the portable tests
# natively under AddressSanitizer and UBSan and once more under ThreadSanitizer, all tests for
# Windows under Wine (window tests under Xvfb), and each fuzz harness for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh all
status=0
scripts/fuzz.sh "${KW_FUZZ_SECONDS:-5}" || status=1
ctest --preset native || status=1
ctest --preset tsan || status=1
xvfb-run -a scripts/wine-tests.sh || status=1
exit $status
