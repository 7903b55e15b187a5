# Sourced by the Windows test and benchmark scripts once build-win/ is configured: starts Linux
# simulators (register and scanner) on pseudo-terminals and links each into the Wine prefix of
# build-win/ as a COM port, so that the Windows programs go through the Win32 serial functions. Each
# port is named to the programs as KKT_COM_<ROLE>; everything is stopped when the calling script ends.

# The simulators are Linux programs: those of the Linux build named by KKT_SIM_BUILD (build/ by
# default), which is made as a plain build of the simulator alone when it does not exist.
host=${KKT_SIM_BUILD:-build}
if [ ! -f "$host/CMakeCache.txt" ]; then
  cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$host" -j2 --target kkt-sim
sim="$root/$host/kkt-sim"

export WINEPREFIX="$root/build-win/wine" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
fi
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime" ASAN_OPTIONS=detect_leaks=0
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -f "$WINEPREFIX"/dosdevices/com{1[1-9],2[0-9]}
  rm -rf "$work"
}
trap cleanup EXIT

# Links pseudo-terminal $2 into the prefix as COM port $1 and names it to the tests as role $3.
link_port() {
  ln -sfn "$2" "$WINEPREFIX/dosdevices/com$1"
  export "KKT_COM_$3=COM$1"
}
# A register simulator: COM number, role, then kkt-sim's options. Its standard input stays open
# until this script ends (a simulator stops at the end of its input).
start_register() {
  local n=$1 role=$2
  shift 2
  mkfifo "$work/in-$role"
  "$sim" --name "kkt-sim-w$n" "$@" < "$work/in-$role" > "$work/out-$role" 2>"$work/err-$role" &
  pids+=($!)
  exec {fd}>"$work/in-$role"
  for _ in $(seq 100); do [ -s "$work/out-$role" ] && break; sleep 0.05; done
  link_port "$n" "$(head -n1 "$work/out-$role")" "$role"
}

start_register 11 FRESH
start_register 12 TABLES
start_register 13 COPY_SOURCE --demo-data
start_register 14 COPY_TARGET
start_register 15 FAST --baud 115200
start_register 16 SLOW --baud 19200
start_register 17 SILENT --fault "silence always"
start_register 18 CHECKSUM --fault "checksum 1000000"
start_register 19 BUSY --fault "repeat 21 1000000"
start_register 20 VANISH --fault "close 1"
start_register 26 HISTORY --baud 115200
link_port 21 /dev/null NOTSERIAL       # opens, but is no serial line
start_register 24 NET_TCP
start_register 25 NET_RFC2217
start_register 27 NET_RESTART
export KKT_COM_MISSING=COM22           # no device at all

# The scanner sends every line the tests append to its input file.
touch "$work/scanner-input"
mkfifo "$work/scanner-pipe"
tail -n +1 -f "$work/scanner-input" > "$work/scanner-pipe" &
pids+=($!)
"$sim" --scanner --name kkt-sim-w-scanner --first-delay 0 --code-pause 50 < "$work/scanner-pipe" \
  > "$work/out-scanner" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/out-scanner" ] && break; sleep 0.05; done
link_port 23 "$(sed -n '1s/.*(\(.*\)).*/\1/p' "$work/out-scanner")" SCANNER
export KKT_SCANNER_INPUT="Z:${work//\//\\}\\scanner-input"
export KKT_SOURCE_DIR="Z:${root//\//\\}"


# The two NET registers behind the real ser2net on 127.0.0.1 as well, raw TCP and RFC 2217, on free
# ports; a third free port stays closed.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
tcp_port=$(free_port) rfc_port=$(free_port) closed_port=$(free_port)
cat > "$work/ser2net.yaml" <<EOF
connection: &tcp
  accepter: tcp(nodelay),127.0.0.1,$tcp_port
  connector: serialdev,$(head -n1 "$work/out-NET_TCP"),115200n81,local
  options:
    chardelay: false
connection: &rfc2217
  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1,$rfc_port
  connector: serialdev,$(head -n1 "$work/out-NET_RFC2217"),115200n81,local
  options:
    chardelay: false
EOF
ser2net -n -u -c "$work/ser2net.yaml" -P "$work/ser2net.pid" > "$work/ser2net.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$rfc_port") 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$tcp_port") 2>/dev/null && break
  sleep 0.05
done
export KKT_NET_TCP="tcp://127.0.0.1:$tcp_port" KKT_NET_RFC2217="rfc2217://127.0.0.1:$rfc_port"
export KKT_NET_CLOSED="tcp://127.0.0.1:$closed_port"

# A register behind a ser2net of its own that restarts whenever the tests create the file
# KKT_NET_RESTART_FLAG names (and removes it once listening again), as a device server restarts in
# the middle of a run.
restart_port=$(free_port)
cat > "$work/ser2net-restart.yaml" <<EOF
connection: &restart
  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1,$restart_port
  connector: serialdev,$(head -n1 "$work/out-NET_RESTART"),115200n81,local
  options:
    chardelay: false
EOF
(
  serve() { ser2net -n -u -c "$work/ser2net-restart.yaml" -P "$work/ser2net-restart.pid" >> "$work/ser2net.log" 2>&1 & server=$!; }
  trap 'kill $server 2>/dev/null; exit 0' TERM
  serve
  while :; do
    if [ -e "$work/restart-ser2net" ]; then
      # The calling script's `set -e` holds here too: a stopped server's status is not a failure.
      kill $server || true
      wait $server 2>/dev/null || true
      serve
      for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$restart_port") 2>/dev/null && break; sleep 0.02; done
      rm -f "$work/restart-ser2net"
    fi
    sleep 0.01
  done
) &
pids+=($!)
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$restart_port") 2>/dev/null && break; sleep 0.05; done
export KKT_NET_RESTART="rfc2217://127.0.0.1:$restart_port"
export KKT_NET_RESTART_FLAG="Z:${work//\//\\}\\restart-ser2net"

# A register behind ser2net's TLS accepter (RFC 2217 inside TLS, client certificates checked against
# an authdir), with certificates made by the shipped script: KKT_NET_TLS is its address, KKT_TLS_DIR
# the engineer's files (client.crt, client.key, ca.crt) as a Windows folder, and KKT_TLS_OPEN_KEY a
# copy of the key that everyone may read.
start_register 28 NET_TLS
tls_dir="$work/tls"
bash "$root/scripts/make-tls-certs.sh" --dir "$tls_dir" ca "kkt-config tests" >/dev/null
bash "$root/scripts/make-tls-certs.sh" --dir "$tls_dir" box 127.0.0.1 >/dev/null
bash "$root/scripts/make-tls-certs.sh" --dir "$tls_dir" engineer wine-engineer >/dev/null
mkdir -p "$tls_dir/auth/wine-engineer/allowed_certs"
cp "$tls_dir/ca.crt" "$tls_dir/auth/wine-engineer/allowed_certs/"
openssl rehash "$tls_dir/auth/wine-engineer/allowed_certs"
cp "$tls_dir/engineers/wine-engineer/client.key" "$tls_dir/open.key"
chmod 644 "$tls_dir/open.key"
tls_port=$(free_port)
cat > "$work/ser2net-tls.yaml" <<EOF
connection: &tls
  accepter: telnet(rfc2217),ssl(key=$tls_dir/box-127.0.0.1.key,cert=$tls_dir/box-127.0.0.1.crt,clientauth),tcp(nodelay),127.0.0.1,$tls_port
  connector: serialdev,$(head -n1 "$work/out-NET_TLS"),115200n81,local
  options:
    chardelay: false
    authdir: $tls_dir/auth
EOF
ser2net -n -u -c "$work/ser2net-tls.yaml" -P "$work/ser2net-tls.pid" >> "$work/ser2net.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$tls_port") 2>/dev/null && break; sleep 0.05; done
export KKT_NET_TLS="rfc2217+tls://127.0.0.1:$tls_port"
export KKT_TLS_DIR="Z:${tls_dir//\//\\}\\engineers\\wine-engineer"
export KKT_TLS_OPEN_KEY="Z:${tls_dir//\//\\}\\open.key"
