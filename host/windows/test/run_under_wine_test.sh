#!/usr/bin/env bash
# The wine runner starts again only a run that ended before it began (code
# 1, nothing written), at most three starts, and passes on every answer of
# a run that began. A stand-in for wine plays each case from a script of
# what its successive starts do.
set -u
runner="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Each start takes the next line of $work/plan: "<code> <stdout> <stderr>"
# ("-" for nothing written).
cat >"$work/wine" <<'STAND_IN'
#!/usr/bin/env bash
count=$(( $(cat "$WORK/starts" 2>/dev/null || echo 0) + 1 ))
echo "$count" >"$WORK/starts"
read -r code out err < <(sed -n "${count}p" "$WORK/plan")
[[ $out != - ]] && echo "$out"
[[ $err != - ]] && echo "$err" >&2
exit "$code"
STAND_IN
chmod +x "$work/wine"
export WORK="$work"

failures=0
check() {  # name, plan, expected code, expected stdout, expected starts
  local name="$1" plan="$2" code="$3" out="$4" starts="$5"
  printf '%b' "$plan" >"$work/plan"
  rm -f "$work/starts"
  local got
  got="$("$runner" "$work/wine" program.exe 2>/dev/null)"
  local gotCode=$?
  local gotStarts
  gotStarts="$(cat "$work/starts")"
  if [[ $gotCode != "$code" || $got != "$out" || $gotStarts != "$starts" ]]; then
    echo "FAIL $name: code $gotCode (want $code), out '$got' (want '$out'), starts $gotStarts (want $starts)"
    failures=$((failures + 1))
  fi
}

check "a silent end is started again" "1 - -\n0 passed -\n" 0 passed 2
check "a run that failed and said so stands" "1 failed -\n0 passed -\n" 1 failed 1
check "a run that only wrote errors stands" "1 - oops\n0 passed -\n" 1 "" 1
check "a silent success stands" "0 - -\n0 passed -\n" 0 "" 1
check "another silent code stands" "3 - -\n0 passed -\n" 3 "" 1
check "three silent ends give up" "1 - -\n1 - -\n1 - -\n0 passed -\n" 1 "" 3

if [[ $failures -ne 0 ]]; then exit 1; fi
echo "all cases passed"
