#!/usr/bin/env bash
# Installs what the workstation needs to build and run (not the tests'
# packages), builds its run folder only and starts it from there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
bash scripts/build.sh dist
exec build/release/dist/tovudesk
