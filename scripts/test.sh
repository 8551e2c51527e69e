#!/usr/bin/env bash
# Installs what is missing, builds the debug configuration and runs every test once (see
# scripts/run-tests.sh for the one second chance that end-to-end tests get, and how it is reported).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The compiler cache is shared by every checkout of the tree on this machine: paths inside the checkout
# are hashed relative to it.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake --preset debug >/dev/null
cmake --build --preset debug
bash scripts/run-tests.sh debug
