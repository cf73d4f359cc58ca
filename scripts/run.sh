#!/usr/bin/env bash
# Installs dependencies, builds tovudesk and runs it from its run folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
exec build/release/dist/tovudesk
