#!/usr/bin/env bash
# The two commands as a user calls them, from a folder of their own: a copy of
# scripts/run and scripts/test beside stand-ins for the set-up, the build
# tools and the program, which note where and how they were started. The
# virtual displays and the VNC server are real: one X server that is not the
# script's own stands for someone else's.
set -uo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd)
T=$(mktemp -d "${TMPDIR:-/tmp}/krv scripts.XXXXXX")
PIDS=()
trap 'kill "${PIDS[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$T"' EXIT
passed=0 failed=0
check() { # check <what> <command...>
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "FAILED: $what"
    failed=$((failed + 1))
  fi
}

REPO=$T/repo
CALLER="$T/my work"
mkdir -p "$REPO/scripts" "$T/bin" "$CALLER"
cp "$SRC/scripts/run" "$SRC/scripts/test" "$SRC/scripts/build-release" "$REPO/scripts/"
mkdir -p "$REPO/resources/tips"
cp "$SRC/resources/tips/KRV.TPS" "$REPO/resources/tips/"
: >"$REPO/scripts/setup"
echo 'echo "fuzz from=$PWD" >>"$KRV_LOG"' >"$REPO/scripts/fuzz"
echo 'import os, sys; open(os.environ["KRV_LOG"], "a").write("layers " + os.path.realpath(sys.argv[1]) + "\n")' \
  >"$REPO/scripts/check-layers"
# The build tools note the folders they got, resolved as they resolve them.
cat >"$T/bin/cmake" <<'EOF'
#!/usr/bin/env bash
if [ "$1" = --build ]; then
  echo "build $(realpath -m "$2")" >>"$KRV_LOG"
  mkdir -p "$2/app" && cp "$KRV_STUB_PROGRAM" "$2/app/korvel"
  exit
fi
while [ $# -gt 0 ]; do
  case $1 in -S) echo "source $(realpath -m "$2")" >>"$KRV_LOG" ;; -B) echo "configure $(realpath -m "$2")" >>"$KRV_LOG" ;; esac
  shift
done
EOF
cat >"$T/bin/ctest" <<'EOF'
#!/usr/bin/env bash
echo "ctest $(realpath -m "$2")" >>"$KRV_LOG"
EOF
# The program: where it runs, its arguments, and on a virtual display the
# screen it got and the greeting of the VNC server the script announced.
cat >"$T/program" <<'EOF'
#!/usr/bin/env bash
{
  echo "dir=$PWD"
  printf 'arg=%s\n' "$@"
  if [ "${DISPLAY:-}" != stub ]; then
    echo "screen=$(xdotool getdisplaygeometry)"
    port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$KRV_OUT" | head -n1)
    exec 3<>"/dev/tcp/127.0.0.1/$port" && read -r -t 10 greeting <&3 && echo "vnc=$greeting"
  fi
} >"$KRV_RAN"
EOF
chmod +x "$T/bin/cmake" "$T/bin/ctest" "$T/program"
export PATH="$T/bin:$PATH" KRV_STUB_PROGRAM=$T/program KRV_LOG=$T/log KRV_RAN=$T/ran KRV_OUT=$T/out

# run_script <script> [args...]: from the caller's folder, with no display of
# the caller's own; its output in $T/out, its errors in $T/err, its exit
# status in $STATUS.
run_script() {
  local script=$1
  shift
  rm -f "$T/ran" "$T/log"
  (cd "$CALLER" && env -u DISPLAY -u WAYLAND_DISPLAY ${KRV_ENV[@]+"${KRV_ENV[@]}"} "$REPO/scripts/$script" "$@" >"$T/out" 2>"$T/err")
  STATUS=$?
}
ran() { grep -qxF -- "$1" "$T/ran" 2>/dev/null; }
said() { grep -qF -- "$1" "$T/err"; }
logged() { grep -qxF -- "$1" "$T/log"; }

# On a display of the caller's: the program runs in the caller's folder with
# the arguments as they were given.
KRV_ENV=(DISPLAY=stub)
run_script run sales.wks "two words.wks" ../up.wks
check "the program runs in the calling folder" ran "dir=$CALLER"
check "the arguments reach it untouched" bash -c "grep '^arg=' '$T/ran' | cmp -s - <(printf 'arg=%s\n' sales.wks 'two words.wks' ../up.wks)"
check "the release is built from the repository" logged "source $REPO"
check "in its own folder there" logged "configure $REPO/build-release"
KRV_ENV=(DISPLAY=stub KRV_RELEASE_DIR=rel)
run_script run
check "a relative KRV_RELEASE_DIR is taken from the calling folder" logged "configure $CALLER/rel"

# The tips file goes beside the program, and into a $KRV_HOME that has none;
# a tips file of the user's own there is kept.
tips_of() { cmp -s "$SRC/resources/tips/KRV.TPS" "$1"; }
check "the tips file lies beside the program" tips_of "$REPO/build-release/app/KRV.TPS"
mkdir -p "$CALLER/home" "$CALLER/own"
echo "1" >"$CALLER/own/KRV.TPS"
for home in home own; do
  KRV_ENV=(DISPLAY=stub KRV_HOME="$home")
  run_script run
done
check "and in a KRV_HOME (relative, from the calling folder) without one" tips_of "$CALLER/home/KRV.TPS"
check "while a KRV_HOME's own tips file is kept" bash -c "[ \"\$(cat '$CALLER/own/KRV.TPS')\" = 1 ]"

# Someone else's X server, on a display of its own choosing.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$T/foreign" >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do grep -q . "$T/foreign" && break; sleep 0.1; done
FOREIGN=:$(head -n1 "$T/foreign")

KRV_ENV=(KRV_DISPLAY="$FOREIGN")
run_script run
check "KRV_DISPLAY on another's server stops the script" test "$STATUS" -ne 0
check "with a message that names KRV_DISPLAY" said "(KRV_DISPLAY)"
check "and the program is not started on that server" test ! -e "$T/ran"

KRV_ENV=()
run_script run
check "with no variables the program gets the script's own display" ran "screen=1280 900"
check "and the VNC server the script announced answers" bash -c "grep -q '^vnc=RFB ' '$T/ran'"
check "the announcement names the display and the port" \
  grep -qE '^KORVEL runs on virtual display :[0-9]+\.$' "$T/out"

# A port someone else listens on.
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(); print(s.getsockname()[1], flush=True); time.sleep(120)' >"$T/port" &
PIDS+=($!)
for _ in $(seq 100); do grep -q . "$T/port" && break; sleep 0.1; done
KRV_ENV=(KRV_VNC_PORT="$(cat "$T/port")")
run_script run
check "KRV_VNC_PORT on a port in use stops the script" test "$STATUS" -ne 0
check "with a message that names KRV_VNC_PORT" said "(KRV_VNC_PORT)"
check "and the program is not started" test ! -e "$T/ran"

# scripts/test from the caller's folder: the repository's sources, build
# folders given relative to the calling folder.
KRV_ENV=(KRV_BUILD_DIR=b KRV_SAN_BUILD_DIR=s KRV_RELEASE_DIR=r)
run_script test
for line in "source $REPO" "configure $CALLER/r" "build $CALLER/r" "configure $CALLER/b" "layers $CALLER/b" \
  "ctest $CALLER/b" "configure $CALLER/s" "ctest $CALLER/s"; do
  check "scripts/test: $line" logged "$line"
done
KRV_ENV=()
run_script test
check "scripts/test builds in the repository unless told" logged "configure $REPO/build"
check "and the release where scripts/run builds it" logged "configure $REPO/build-release"
check "and reaches the fuzz run" bash -c "grep -q '^fuzz from=' '$T/log'"

echo "$passed passed, $failed failed"
exit $((failed > 0))
