#!/usr/bin/env bash
# The layering check on copies of the engine, each with one fault put in:
# an include of a higher floor of the engine however it is spelt, and a
# folder the order does not know. The build it reads is the real one, whose
# compiles lie outside the copies.
set -uo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$1
T=$(mktemp -d "${TMPDIR:-/tmp}/krv layers.XXXXXX")
trap 'rm -rf "$T"' EXIT
passed=0 failed=0
names=() wants=() lines=()
# The interpreter itself, named once: a wrapper in front of it (a version
# manager's) would start again with every case.
PY=$(python3 -c 'import sys; print(sys.executable)')

# case <name> <expected exit> <expected line, or empty> <change...>
# The cases' checks run side by side; each reads the whole build's log.
case_() {
  local name=$1 want=$2 line=$3
  shift 3
  local copy="$T/$name"
  mkdir -p "$copy/scripts"
  cp -r "$SRC/engine" "$copy/"
  cp "$SRC/scripts/check-layers" "$copy/scripts/"
  (cd "$copy" && eval "$*")
  names+=("$name") wants+=("$want") lines+=("$line")
  ("$PY" "$copy/scripts/check-layers" "$BUILD" >"$copy/out" 2>&1; echo $? >"$copy/rc") &
}

# Each case's exit status and output, once all have ended.
judge() {
  wait
  local i name want line copy rc
  for i in "${!names[@]}"; do
    name=${names[$i]} want=${wants[$i]} line=${lines[$i]} copy="$T/${names[$i]}"
    rc=$(cat "$copy/rc")
    if [ "$rc" -ne "$want" ] || { [ -n "$line" ] && ! grep -qF -- "$line" "$copy/out"; } ||
      { [ -z "$line" ] && grep -q 'engine' "$copy/out"; }; then
      echo "FAILED: $name (exit $rc, wanted $want)"
      cat "$copy/out"
      failed=$((failed + 1))
    else
      passed=$((passed + 1))
    fi
  done
}

case_ unchanged 0 "" :
case_ header_includes_higher 1 \
  'engine/store/records.h:2: engine/store/ must not include engine/formula/recalc.h' \
  "sed -i '1a #include \"engine/formula/recalc.h\"' engine/store/records.h"
case_ relative_spelling 1 \
  'engine/values/date_time.cpp:1: engine/values/ must not include engine/functions/functions_math.h' \
  "sed -i '1i #include \"../functions/functions_math.h\"' engine/values/date_time.cpp"
case_ source_includes_top_floor 1 \
  'engine/formula/recalc.cpp:1: engine/formula/ must not include engine/sheet/undo.h' \
  "sed -i '1i #include <engine/sheet/undo.h>' engine/formula/recalc.cpp"
case_ unknown_folder 1 'engine/extra/extra.h: engine/extra has no place' \
  "mkdir engine/extra && echo '#pragma once' >engine/extra/extra.h"
# Once allowed, until the cell store's formula call moved up: no exception is left.
case_ store_includes_formula 1 \
  'engine/store/cell_store.cpp:1: engine/store/ must not include engine/formula/formula_code.h' \
  "sed -i '1i #include \"engine/formula/formula_code.h\"' engine/store/cell_store.cpp"

judge
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
