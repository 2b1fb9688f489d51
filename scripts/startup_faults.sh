#!/usr/bin/env bash
# Start-up under random service faults: RUNS headless start-ups (default 1000), each against
# the local services server with a fault chosen at random for each of its routes (probe,
# both configuration documents, install counter), PARALLEL at a time (default 8, one server
# each). Every start-up must reach "Splash" within the bounds (45 s of game time, 45 s of
# wall time: three requests of at most 10 s, the start-up ad's 10 s, a few frames).
#
#   bash scripts/startup_faults.sh [RUNS] [PARALLEL]
#
# Prints a table of the faults drawn and the outcome, the slowest start-ups, and exits 1
# when any start-up missed "Splash" or its bound. Uses build/ci (built if missing).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-1000}
parallel=${2:-8}
build=build/ci
bound=45

if [ ! -x "$build/morning-route" ] || [ ! -x "$build/morning-route-services" ]; then
  echo "startup-faults: building morning-route and morning-route-services in $build"
  cmake --preset ci >/dev/null
  cmake --build --preset ci -j "${MR_BUILD_JOBS:-3}" --target morning-route morning-route-services
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/mr-startup-faults.XXXXXX")
cleanup() {
  # The workers stop their own servers; these are the ones left by an interrupted run.
  for f in "$work"/server.*.pid; do
    [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Copies of the programs (with the asset folder beside them, where the game looks): a
# rebuild while the runs go on does not touch them.
mkdir -p "$work/bin"
cp "$build/morning-route" "$build/morning-route-services" "$work/bin/"
ln -s "$(pwd)/assets" "$work/bin/assets"
game="$work/bin/morning-route"
services="$work/bin/morning-route-services"

cat >"$work/script.txt" <<EOF
until-scene Splash $bound
EOF

faults=(ok ok ok 404 500 slow slow-long hang garbage truncated redirect-http)

# One worker: its own server, start-ups one after another, one result line each:
#   run wall_seconds exit online|offline probe common base installcount
worker() {
  local w=$1 first=$2 count=$3
  local port_file="$work/port.$w"
  "$services" --port-file "$port_file" >"$work/server.$w.log" 2>&1 &
  local server=$!
  echo "$server" >"$work/server.$w.pid"
  for _ in $(seq 100); do [ -s "$port_file" ] && break; sleep 0.05; done
  local url="http://127.0.0.1:$(cat "$port_file")"
  local seed=$((w * 7919 + 17))
  RANDOM=$seed
  for ((i = first; i < first + count; i++)); do
    local drawn=()
    curl -s "$url/_control/reset" >/dev/null
    for route in probe common base installcount; do
      local f=${faults[$((RANDOM % ${#faults[@]}))]}
      drawn+=("$f")
      local name=$f seconds=2
      case $f in
        slow) name=slow; seconds=$(printf '0.%d' $((RANDOM % 10))) ;;
        slow-long) name=slow; seconds=11 ;;
      esac
      curl -s "$url/_control/fault?route=$route&fault=$name&seconds=$seconds" >/dev/null
    done
    local data="$work/data.$i"
    local started ended code
    started=$(date +%s.%N)
    set +e
    "$game" --headless --data-dir "$data" --service-url "$url" --script "$work/script.txt" \
      >"$work/run.$i.log" 2>&1
    code=$?
    set -e
    ended=$(date +%s.%N)
    local path=offline
    grep -q 'Scene "BaseScene" loaded' "$work/run.$i.log" && path=online
    echo "$i $(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.3f", b - a }') $code $path ${drawn[*]}" >>"$work/results.$w"
    [ "$code" = 0 ] && rm -rf "$data" "$work/run.$i.log"
  done
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$work/server.$w.pid"
}

echo "startup-faults: $runs start-ups, $parallel at a time, faults drawn from: ${faults[*]}"
started=$SECONDS
per=$(((runs + parallel - 1) / parallel))
pids=()
for ((w = 0; w < parallel; w++)); do
  first=$((w * per))
  count=$per
  [ $((first + count)) -gt "$runs" ] && count=$((runs - first))
  [ "$count" -le 0 ] && break
  worker "$w" "$first" "$count" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
elapsed=$((SECONDS - started))

cat "$work"/results.* >"$work/all"
set +e
python3 - "$work/all" "$bound" "$elapsed" <<'PY'
import collections, sys
path, bound, elapsed = sys.argv[1], float(sys.argv[2]), sys.argv[3]
rows = [l.split() for l in open(path) if l.strip()]
routes = ["probe", "common", "base", "installcount"]
failed = [r for r in rows if r[2] != "0" or float(r[1]) > bound]
walls = sorted(float(r[1]) for r in rows)
paths = collections.Counter(r[3] for r in rows)
print(f"startup-faults: {len(rows)} start-ups in {elapsed} s; reached Splash within the bound: "
      f"{len(rows) - len(failed)}; failed: {len(failed)}")
print(f"startup-faults: online start-ups {paths['online']}, offline {paths['offline']}")
if walls:
    mean = sum(walls) / len(walls)
    p95 = walls[min(len(walls) - 1, int(len(walls) * 0.95))]
    print(f"startup-faults: wall time per start-up: mean {mean:.2f} s, 95th percentile "
          f"{p95:.2f} s, slowest {walls[-1]:.2f} s (bound {bound:.0f} s)")
print("startup-faults: fault drawn per route (times drawn):")
names = sorted({r[4 + i] for r in rows for i in range(4)})
print("  " + "fault".ljust(14) + "".join(n.rjust(14) for n in routes))
for n in names:
    print("  " + n.ljust(14) + "".join(
        str(sum(1 for r in rows if r[4 + i] == n)).rjust(14) for i in range(4)))
for r in failed[:20]:
    print(f"startup-faults: FAILED run {r[0]} (exit {r[2]}, {r[1]} s): "
          + ", ".join(f"{routes[i]}={r[4 + i]}" for i in range(4)))
sys.exit(1 if failed else 0)
PY
code=$?
if [ "$code" != 0 ]; then
  mkdir -p build/startup-faults
  cp "$work"/run.*.log build/startup-faults/ 2>/dev/null || true
  echo "startup-faults: the logs of the failed start-ups are in build/startup-faults/"
fi
exit $code
