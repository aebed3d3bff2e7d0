#!/usr/bin/env bash
# The service behind a standard load balancer, checked end to end on this machine:
# Debian's nginx with deploy/nginx/sorvanel.conf.template in front of three
# sorvanel-service instances on loopback ports chosen at run time (one certificate,
# one token secret, one keys file, as a deployment shares them). sorvanel-ocr --jobs 8
# reads a few hundred small pictures through nginx; part-way one instance is killed
# with SIGKILL and started again on its port. Every picture's text must come back
# right. Then the same pictures through nginx to a single instance, for the throughput
# of one against three.
#
#   bash scripts/balancer_check.sh [BUILD_DIR] [PICTURES]   (default build/release, 300)
#
# Prints its figures and exits non-zero when a picture's text is wrong or missing, or
# something would not start. Everything it starts is stopped when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=$(cd "${1:-build/release}" && pwd)
count=${2:-300}
service=$build/service/sorvanel-service
ocr=$build/cli/sorvanel-ocr
for program in "$service" "$ocr"; do
  [ -x "$program" ] || { echo "balancer_check: $program is not built" >&2; exit 1; }
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx_bin" ] || { echo "balancer_check: nginx is missing (scripts/setup.sh installs it)" >&2; exit 1; }

work=$(mktemp -d /tmp/sorvanel-balancer-XXXXXX)
chmod 755 "$work"
declare -A instance_pid=()
nginx_pid=""
stop_all() {
  for pid in "${instance_pid[@]}" $nginx_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in "${instance_pid[@]}" $nginx_pid; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop_all EXIT

# A port nothing listens on now, below the range the system hands out to outgoing
# connections (a port in it may be some connection's own end, which a look from here
# cannot see): nginx cannot pick one itself as the instances do.
free_port() {
  local low port
  low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
  for _ in $(seq 100); do
    port=$((10000 + RANDOM % (low - 10000)))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
  done
  echo "balancer_check: no free port" >&2
  exit 1
}

# The pictures: one line of text each, all different, made by one ImageMagick run.
mkdir "$work/pictures"
labels=()
for i in $(seq -f "%03g" 1 "$count"); do labels+=("label:Picture $i of the run"); done
convert -font DejaVu-Sans -pointsize 22 -bordercolor white -border 8 "${labels[@]}" +adjoin \
  "$work/pictures/%03d.png"
pictures=("$work"/pictures/*.png)
expected="$work/expected.txt"
for i in $(seq -f "%03g" 1 "$count"); do echo "Picture $i of the run"; done >"$expected"

# The shared secrets, private as the service wants them.
umask 077
head -c 32 /dev/urandom >"$work/token-secret"
api_key="BalancerKey$RANDOM$RANDOM"
secret_key="BalancerSecret$RANDOM$RANDOM$RANDOM"
echo "$api_key $secret_key" >"$work/keys"
umask 022

# start_instance N [PORT]: instance N on PORT (0: a port it picks), waited for; its port
# in $started_port.
start_instance() {
  local n=$1 port=${2:-0} state="$work/state$1"
  mkdir -p "$state"
  local tls=()
  [ -f "$work/state1/cert.pem" ] && tls=(--cert "$work/state1/cert.pem" --key "$work/state1/key.pem")
  rm -f "$state/port"
  "$service" --listen "127.0.0.1:$port" --port-file "$state/port" --state-dir "$state" \
    --workers 1 --queue 4 --keys-file "$work/keys" --token-secret-file "$work/token-secret" \
    "${tls[@]}" 2>>"$work/instance$n.log" &
  instance_pid[$n]=$!
  for _ in $(seq 600); do
    if [ -s "$state/port" ]; then
      started_port=$(cat "$state/port")
      return
    fi
    kill -0 "${instance_pid[$n]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "balancer_check: instance $n did not start:" >&2
  cat "$work/instance$n.log" >&2
  exit 1
}

# start_nginx PORT...: nginx on a port of its own in front of the instances on PORTs
# (another port when the one picked is taken meanwhile).
start_nginx() {
  local servers="" port
  for port in "$@"; do servers+="server 127.0.0.1:$port max_fails=3 fail_timeout=5s; "; done
  mkdir -p "$work/nginx"
  for _ in 1 2 3 4 5; do
    nginx_port=$(free_port)
    sed -e "s|@LISTEN@|127.0.0.1:$nginx_port|" -e "s|@CERT@|$work/state1/cert.pem|" \
      -e "s|@KEY@|$work/state1/key.pem|" -e "s|@SERVERS@|$servers|" \
      -e "s|@UPSTREAM_CA@|$work/state1/cert.pem|" -e "s|@UPSTREAM_NAME@|localhost|" \
      -e "s|@PREFIX@|$work/nginx|" "$repo/deploy/nginx/sorvanel.conf.template" >"$work/nginx.conf"
    "$nginx_bin" -t -q -c "$work/nginx.conf" -p "$work/nginx"
    "$nginx_bin" -c "$work/nginx.conf" -p "$work/nginx" -g "daemon off;" 2>>"$work/nginx/stderr.log" &
    nginx_pid=$!
    for _ in $(seq 100); do
      (exec 3<>"/dev/tcp/127.0.0.1/$nginx_port") 2>/dev/null && return
      kill -0 "$nginx_pid" 2>/dev/null || break
      sleep 0.1
    done
    stop_nginx
  done
  echo "balancer_check: nginx did not start" >&2
  cat "$work/nginx/error.log" "$work/nginx/stderr.log" >&2 || true
  exit 1
}

stop_nginx() {
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=""
}

# read_all OUT ERR: every picture through nginx, eight at a time; the seconds it took
# go to OUT.seconds.
read_all() {
  local start=$EPOCHREALTIME
  SORVANEL_API_KEY=$api_key SORVANEL_SECRET_KEY=$secret_key \
    "$ocr" --host "127.0.0.1:$nginx_port" --ca-file "$work/state1/cert.pem" --jobs 8 \
    --kind standard --verbose "${pictures[@]}" >"$1" 2>"$2" || true
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.1f\n", b - a}' >"$1.seconds"
}

# failures OUT: pictures whose text did not come back right (case and blanks aside).
failures() {
  diff <(tr 'A-Z' 'a-z' <"$expected" | tr -d ' ') <(tr 'A-Z' 'a-z' <"$1" | tr -d ' ') |
    grep -c '^<' || true
}

# Recognitions answered by the instances so far.
answered() {
  cat "$work"/instance*.log 2>/dev/null | grep -c "ocr/v1/general_basic status=200" || true
}

start_instance 1
port1=$started_port
start_instance 2
port2=$started_port
start_instance 3
port3=$started_port
start_nginx "$port1" "$port2" "$port3"

# Three instances; instance 2 killed with SIGKILL once a third of the pictures are
# read, and started again on its port a second later.
read_all "$work/out3.txt" "$work/err3.txt" &
reader=$!
while [ "$(answered)" -lt $((count / 3)) ] && kill -0 "$reader" 2>/dev/null; do sleep 0.05; done
kill -KILL "${instance_pid[2]}"
wait "${instance_pid[2]}" 2>/dev/null || true
killed_at=$(answered)
sleep 1
start_instance 2 "$port2"
wait "$reader"
failed3=$(failures "$work/out3.txt")
retries3=$(grep -c "trying again" "$work/err3.txt" || true)
lost3=$(grep -c "connection was lost" "$work/err3.txt" || true)
after_restart=$(grep -c "ocr/v1/general_basic status=200" "$work/instance2.log" || true)
seconds3=$(cat "$work/out3.txt.seconds")
# Requests nginx took from the killed instance to another: two upstreams in one line.
moved3=$(grep -c 'upstream=[^ ]*, ' "$work/nginx/access.log" || true)

# One instance behind nginx, for the throughput of one against three.
stop_nginx
kill "${instance_pid[2]}" "${instance_pid[3]}"
wait "${instance_pid[2]}" "${instance_pid[3]}" 2>/dev/null || true
unset 'instance_pid[2]' 'instance_pid[3]'
start_nginx "$port1"
read_all "$work/out1.txt" "$work/err1.txt"
failed1=$(failures "$work/out1.txt")
retries1=$(grep -c "trying again" "$work/err1.txt" || true)
seconds1=$(cat "$work/out1.txt.seconds")

rate() { awk -v n="$count" -v s="$1" 'BEGIN {printf "%.1f", n / s}'; }
echo "balancer_check: $count pictures through nginx, sorvanel-ocr --jobs 8"
echo "  3 instances, one killed (SIGKILL) after $killed_at recognitions and restarted 1 s later:"
echo "    $failed3 wrong or missing; nginx sent $moved3 requests on to another instance; $retries3 retries by the command line ($lost3 after a lost connection, the rest busy); the restarted instance then answered $after_restart; $seconds3 s, $(rate "$seconds3") pictures/s"
echo "  1 instance: $failed1 wrong or missing, $retries1 retries, $seconds1 s, $(rate "$seconds1") pictures/s"
if [ "$failed3" -ne 0 ] || [ "$failed1" -ne 0 ]; then
  echo "balancer_check: FAILED; the command line said:" >&2
  grep -v "trying again" "$work/err3.txt" "$work/err1.txt" | head -20 >&2
  exit 1
fi
echo "balancer_check: passed"
