#!/usr/bin/env bash
# Runs the tool: installs what is missing, builds the release, starts the local
# recognition service `sorvanel-service` in the background unless something already
# listens on its port, and opens the window `sorvanel` on the display in $DISPLAY.
# Without a display it says so, points to the command line, and exits non-zero.
#
# The service keeps its certificate, its token secret and its log (service.log) in
# $XDG_STATE_HOME/sorvanel (by default ~/.local/state/sorvanel); the window trusts that
# certificate for the build's own host (localhost:8443 unless the build names another).
set -euo pipefail
cd "$(dirname "$0")/.."

port=8443
state=${XDG_STATE_HOME:-$HOME/.local/state}/sorvanel
build=build/release

bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target sorvanel sorvanel-service sorvanel-ocr -j "$(nproc)"

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

if listening; then
  echo "run.sh: a service already listens on 127.0.0.1:$port; using it" >&2
else
  mkdir -p "$state"
  nohup "./$build/service/sorvanel-service" --listen "127.0.0.1:$port" \
    >>"$state/service.log" 2>&1 </dev/null &
  service=$!
  # The models load in a second or two; the port opens once they have.
  for _ in $(seq 1 300); do
    listening && break
    if ! kill -0 "$service" 2>/dev/null; then
      echo "run.sh: sorvanel-service did not start; its log: $state/service.log" >&2
      tail -n 5 "$state/service.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "run.sh: sorvanel-service listens on 127.0.0.1:$port (pid $service, log $state/service.log)" >&2
fi

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no display: set DISPLAY to an X display (for example one started with Xvfb)," \
    "or recognise from the terminal: ./$build/cli/sorvanel-ocr PICTURE" >&2
  exit 1
fi
exec "./$build/app/sorvanel"
