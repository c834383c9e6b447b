#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it; arguments go to the editor.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
ensure_packages "${RUN_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/bin/orvel-project-editor ]; then
    exec build/bin/orvel-project-editor "$@"
fi
exec build/bin/orvel-kb --help
