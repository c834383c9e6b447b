#!/bin/sh
# Runs KbBench and ViewBench of a Release build and prints their target tables: every row "met" or "MISSED"
# (aims not reached yet say "not yet"). Usage: bench/ratios.sh [build folder, default build/rel]
# Run it before landing a change to kb/, ui/ or app/; quote its MISSED rows with the change.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/rel}
bin=$build/bin
for program in KbBench ViewBench; do
    if [ ! -x "$bin/$program" ]; then
        echo "ratios.sh: $bin/$program is missing; build with" >&2
        echo "  cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_BUILD_BENCH=ON -DORVEL_BUILD_TESTS=OFF" >&2
        exit 2
    fi
done
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
# Each program's own output stays in the folder; only the tables are printed.
"$bin/KbBench" >"$log/kb.txt" 2>"$log/kb.err" || { cat "$log/kb.err" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen "$bin/ViewBench" >"$log/view.txt" 2>"$log/view.err" || { cat "$log/view.err" >&2; exit 1; }
table() {
    sed -n '/^Targets of this run:$/,$p' "$1" | sed 1d
}
echo "The editor (ViewBench, 1,000,000 entries):"
table "$log/view.txt"
echo
echo "The tool and the knowledge base (KbBench):"
table "$log/kb.txt"
missed=$(cat "$log/view.txt" "$log/kb.txt" | sed -n '/^Targets of this run:$/,$p' | grep -c ' MISSED$' || true)
echo
if [ "$missed" -eq 0 ]; then
    echo "every target met"
else
    echo "$missed target(s) MISSED"
fi
