#!/usr/bin/env bash
# The store under real faults, as a tool (docs/reliability.md):
#
#   scripts/crash_test.sh [CYCLES]     (default 300)
#
# 1. Kill loop: a process that opens the data folder as the game does commits counters
#    through the store and is killed with SIGKILL at a random moment (also while it opens
#    the store), then restarted. After every kill each write it had seen committed must be
#    in the store and the file must pass PRAGMA integrity_check.
# 2. Damaged files: the game is started on a store file that is garbage, cut short, zero
#    bytes, a folder, read-only, in a read-only folder, and on a full disk (a small tmpfs,
#    where this machine allows mounting one). Each must end with the player's progress kept
#    or the damaged file kept aside, a clear log line, and a store that saves again.
#
# Figures are printed at the end; exit 1 when a write was lost or a case failed.
# MR_BUILD_DIR picks the build (default build/ci, built here when missing).
set -euo pipefail
cd "$(dirname "$0")/.."

cycles="${1:-300}"
build="${MR_BUILD_DIR:-build/ci}"
if [ ! -x "$build/store_crash_writer" ] || [ ! -x "$build/morning-route" ]; then
  cmake --preset ci >/dev/null
  cmake --build --preset ci -j "${MR_BUILD_JOBS:-4}" --target store_crash_writer morning-route
fi
writer="$(pwd)/$build/store_crash_writer"
game="$(pwd)/$build/morning-route"

work="$(mktemp -d /tmp/mr-crash-test.XXXXXX)"
chmod 755 "$work"  # the read-only cases run as an unprivileged user when run as root
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null || true
  chmod -R u+rwX "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
[ -n "${MR_CRASH_KEEP:-}" ] && trap - EXIT && echo "crash_test: keeping $work"

# ---- 1. kill loop -------------------------------------------------------------------------
data="$work/kill/data"
acks="$work/kill/acks"
mkdir -p "$work/kill"
acknowledged=0
lost=0
bad_integrity=0
failed_cycles=0
during_open=0
start=$(date +%s.%N)
for ((cycle = 1; cycle <= cycles; cycle++)); do
  "$writer" write "$data" "$acks" 2>>"$work/kill/writer.log" &
  pid=$!
  # One kill in ten lands in the first milliseconds, while the store is being opened.
  if ((RANDOM % 10 == 0)); then
    during_open=$((during_open + 1))
    sleep "0.00$((RANDOM % 10))"
  else
    sleep "$(printf '0.%03d' $((5 + RANDOM % 250)))"
  fi
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if result=$("$writer" check "$data" "$acks" 2>>"$work/kill/check.log"); then :; else
    failed_cycles=$((failed_cycles + 1))
    echo "crash_test: cycle $cycle: $result" >&2
  fi
  for field in $result; do
    case "$field" in
      acknowledged=*) acknowledged=$((acknowledged + ${field#*=})) ;;
      lost=*) lost=$((lost + ${field#*=})) ;;
      integrity=*) [ "${field#*=}" = ok ] || bad_integrity=$((bad_integrity + 1)) ;;
    esac
  done
done
elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
writer_errors=$(grep -c . "$work/kill/writer.log" || true)

# ---- 2. damaged files ---------------------------------------------------------------------
as_player() {
  # Root reads and writes read-only files regardless; the player does not.
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}
hand_to_player() {
  [ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$1" || true
}

script() {  # script NAME LINES...: a headless script file
  local file="$work/$1.txt"
  shift
  printf '%s\n' "$@" >"$file"
  echo "$file"
}
save50=$(script save50 "set TotalCoins 50" "expect-int TotalCoins 50")
has50=$(script has50 "expect-int TotalCoins 50")
has50_save70=$(script has50_save70 "expect-int TotalCoins 50" "set TotalCoins 70")
save80=$(script save80 "set TotalCoins 80" "expect-int TotalCoins 80")
has80=$(script has80 "expect-int TotalCoins 80")
fresh_save=$(script fresh_save "expect-missing TotalCoins" "set TotalCoins 50")

run_game() {  # run_game DIR SCRIPT LOG [as_player]: exit code of the game
  local code=0
  if [ "${4:-}" = player ]; then
    as_player "$game" --headless --data-dir "$1" --script "$2" >>"$3" 2>&1 || code=$?
  else
    "$game" --headless --data-dir "$1" --script "$2" >>"$3" 2>&1 || code=$?
  fi
  return "$code"
}

results=()
failures=0
report() {  # report CASE OK OUTCOME
  if [ "$2" = 1 ]; then
    results+=("$(printf '  %-20s ok    %s' "$1" "$3")")
  else
    results+=("$(printf '  %-20s FAIL  %s' "$1" "$3")")
    failures=$((failures + 1))
  fi
}

# A damaged store: the game starts fresh, keeps the damaged file byte for byte under a new
# name, says so, and the fresh store keeps what is saved next.
damaged_case() {  # damaged_case NAME MAKE_FUNCTION
  local dir="$work/$1" log="$work/$1.log" ok=1
  mkdir -p "$dir"
  "$2" "$dir"
  local before=""
  [ -f "$dir/prefs.db" ] && before=$(sha256sum <"$dir/prefs.db")
  run_game "$dir" "$fresh_save" "$log" || ok=0
  grep -q "is damaged" "$log" || ok=0
  local kept
  kept=$(ls -d "$dir"/prefs.db.damaged-* 2>/dev/null | grep -v -- '-wal$\|-shm$\|-journal$' | head -1)
  [ -n "$kept" ] || ok=0
  if [ -n "$before" ] && [ -n "$kept" ]; then
    [ "$(sha256sum <"$kept")" = "$before" ] || ok=0
  fi
  run_game "$dir" "$has50" "$log" || ok=0
  report "$1" "$ok" "kept as $(basename "${kept:-<none>}"), fresh store saves"
}
make_garbage() { head -c 12288 /dev/urandom >"$1/prefs.db"; }
make_truncated() {
  run_game "$1" "$save50" /dev/null
  for i in $(seq 1 200); do echo "set key/$i $i"; done >"$work/many.txt"
  run_game "$1" "$work/many.txt" /dev/null
  truncate -s "$(($(stat -c %s "$1/prefs.db") / 2))" "$1/prefs.db"
}
make_folder() { mkdir "$1/prefs.db" && echo kept >"$1/prefs.db/inside"; }
damaged_case garbage make_garbage
damaged_case truncated make_truncated
damaged_case folder-in-its-place make_folder

# Zero bytes hold nothing to keep: a fresh store in the same file, no copy.
dir="$work/zero"; log="$work/zero.log"; ok=1
mkdir -p "$dir" && : >"$dir/prefs.db"
run_game "$dir" "$fresh_save" "$log" || ok=0
grep -q "was empty" "$log" || ok=0
ls "$dir"/prefs.db.damaged-* >/dev/null 2>&1 && ok=0
run_game "$dir" "$has50" "$log" || ok=0
report zero-bytes "$ok" "fresh store in the same file, nothing moved"

# Read-only file: progress shown, nothing saved, and saving works again once writable.
dir="$work/ro-file"; log="$work/ro-file.log"; ok=1
mkdir -p "$dir"
run_game "$dir" "$save50" "$log" || ok=0
hand_to_player "$dir"
chmod 444 "$dir/prefs.db"
run_game "$dir" "$has50_save70" "$log" player || ok=0
grep -q "can only be read" "$log" || ok=0
chmod 644 "$dir/prefs.db"
run_game "$dir" "$save80" "$log.again" player || ok=0
run_game "$dir" "$has80" "$log.again" player || ok=0
grep -q "Could not save" "$log.again" && ok=0
report read-only-file "$ok" "progress shown, logged, saves again once writable"

# Read-only folder: progress shown (read-only open), nothing saved, logged.
dir="$work/ro-folder"; log="$work/ro-folder.log"; ok=1
mkdir -p "$dir"
run_game "$dir" "$save50" "$log" || ok=0
hand_to_player "$dir"
chmod 555 "$dir"
run_game "$dir" "$has50_save70" "$log" player || ok=0
grep -q "cannot be written" "$log" || ok=0
chmod 755 "$dir"
run_game "$dir" "$has50" "$log" player || ok=0
report read-only-folder "$ok" "progress shown, logged that nothing is saved"

# Full disk on a small tmpfs: writes fail with a log line, the file stays sound, and the
# progress saved before is kept.
dir="$work/full"; log="$work/full.log"; ok=1
mkdir -p "$dir"
if mount -t tmpfs -o size=512k tmpfs "$dir" 2>/dev/null; then
  mounted="$dir"
  run_game "$dir" "$save50" "$log" || ok=0
  dd if=/dev/zero of="$dir/filler" bs=4k 2>/dev/null || true
  # Room for the store to open (its WAL index), not for what the run writes.
  truncate -s -128k "$dir/filler"
  for i in $(seq 1 3000); do echo "set-text key/$i $(printf '%0200d' "$i")"; done >"$work/fill.txt"
  run_game "$dir" "$work/fill.txt" "$log" || true
  grep -q "Could not save store key\|Could not open the store file" "$log" || ok=0
  rm -f "$dir/filler"
  run_game "$dir" "$has50" "$log" || ok=0
  [ "$(sqlite3 "$dir/prefs.db" 'PRAGMA integrity_check')" = ok ] || ok=0
  ls "$dir"/prefs.db.damaged-* >/dev/null 2>&1 && ok=0
  umount "$dir" && mounted=""
  report full-disk "$ok" "write errors logged, file sound, saved progress kept"
else
  results+=("$(printf '  %-20s skip  %s' full-disk "this machine does not allow mounting a tmpfs")")
fi

# ---- figures ------------------------------------------------------------------------------
echo
echo "crash_test: kill loop"
printf '  cycles                 %d (%d killed while opening the store)\n' "$cycles" "$during_open"
printf '  committed writes       %d (%.0f per second, %.1f s in all)\n' "$acknowledged" \
  "$(awk -v n="$acknowledged" -v t="$elapsed" 'BEGIN { print n / t }')" "$elapsed"
printf '  writes lost            %d\n' "$lost"
printf '  integrity failures     %d\n' "$bad_integrity"
printf '  cycles failed          %d\n' "$failed_cycles"
printf '  store errors logged    %d\n' "$writer_errors"
for f in writer check; do
  if [ -s "$work/kill/$f.log" ]; then
    echo "  first lines the $f logged:"
    head -5 "$work/kill/$f.log" | sed 's/^/    /'
  fi
done
echo "crash_test: damaged files"
printf '%s\n' "${results[@]}"

[ "$lost" -eq 0 ] && [ "$bad_integrity" -eq 0 ] && [ "$failed_cycles" -eq 0 ] &&
  [ "$writer_errors" -eq 0 ] && [ "$failures" -eq 0 ]
