#!/usr/bin/env bash
# Makes the certificates for registers reached over TLS (tcp+tls://, rfc2217+tls://), with the openssl
# command line only: a company CA, a certificate for each shop box (ser2net's ssl accepter) and one for
# each engineer (the program's client certificate). Keys are made here and never leave the folder
# they are meant for; each is readable by its owner only.
#
#   make-tls-certs.sh [--dir DIR] ca "Company name"          # DIR/ca.crt, DIR/ca.key (keep it offline)
#   make-tls-certs.sh [--dir DIR] box NAME [NAME...]          # a box by its DNS names and/or IP addresses
#   make-tls-certs.sh [--dir DIR] engineer CN [--passphrase]  # an engineer; the box lets in this CN
#
# DIR is ./kkt-tls unless given. Each command prints what to copy where and the lines for the box's
# /etc/ser2net.yaml.
set -euo pipefail

dir=./kkt-tls
if [ "${1:-}" = "--dir" ]; then
  dir=$2
  shift 2
fi
command -v openssl >/dev/null || { echo "нужна программа openssl (apt-get install openssl)" >&2; exit 2; }
umask 077
mkdir -p "$dir"
ca_days=3650
days=825

usage() { sed -n '7,9p' "$0" | sed 's/^# //' >&2; exit 2; }

need_ca() {
  [ -f "$dir/ca.crt" ] && [ -f "$dir/ca.key" ] || { echo "сначала: $0 --dir $dir ca \"Компания\"" >&2; exit 2; }
}

# A key and a certificate signed by the CA: $1 base name, $2 subject, $3 extensions.
signed() {
  local base=$1 subject=$2 ext=$3
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$base.key" -out "$base.csr" \
    -subj "$subject" 2>/dev/null
  printf '%s\n' "$ext" > "$base.ext"
  openssl x509 -req -in "$base.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" -CAcreateserial -days "$days" \
    -extfile "$base.ext" -out "$base.crt" 2>/dev/null
  rm -f "$base.csr" "$base.ext"
  chmod 600 "$base.key"
}

case "${1:-}" in
  ca)
    [ $# -eq 2 ] || usage
    [ -e "$dir/ca.key" ] && { echo "$dir/ca.key уже есть: УЦ делается один раз" >&2; exit 2; }
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$dir/ca.key" -out "$dir/ca.crt" \
      -days "$ca_days" -utf8 -subj "/O=$2/CN=$2 CA" -addext "basicConstraints=critical,CA:TRUE" \
      -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    chmod 600 "$dir/ca.key"
    chmod 644 "$dir/ca.crt"
    echo "УЦ: $dir/ca.crt (раздаётся всем), $dir/ca.key (хранить отдельно, никому не передавать)"
    ;;
  box)
    [ $# -ge 2 ] || usage
    need_ca
    shift
    name=$1
    sans=()
    for n in "$@"; do
      if [[ $n =~ ^[0-9.]+$ || $n == *:* ]]; then sans+=("IP:$n"); else sans+=("DNS:$n"); fi
    done
    base="$dir/box-$name"
    signed "$base" "/CN=$name" "$(printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s' "$(IFS=,; echo "${sans[*]}")")"
    cat <<EOT
Ящик $name: $base.crt и $base.key - скопируйте в /etc/ser2net/ (ключ - только для пользователя ser2net).
Для каждого инженера на ящике нужна папка с сертификатом УЦ (см. "$0 engineer"), затем в /etc/ser2net.yaml:

connection: &kassa1-tls
  accepter: telnet(rfc2217),ssl(key=/etc/ser2net/box-$name.key,cert=/etc/ser2net/box-$name.crt,clientauth),tcp(nodelay),7004
  timeout: 10
  connector: serialdev,/dev/ttyUSB0,19200n81,local
  options:
    chardelay: false
    authdir: /etc/ser2net/auth

Адрес в программе: rfc2217+tls://$name:7004 (без "telnet(rfc2217)," - tcp+tls://$name:7004).
Никогда не добавляйте allow-authfail: с ним ящик впускает клиента без сертификата.
EOT
    ;;
  engineer)
    [ $# -ge 2 ] || usage
    need_ca
    cn=$2
    [[ $cn =~ ^[A-Za-z0-9._-]+$ ]] || { echo "CN - латинские буквы, цифры, точка, дефис, подчёркивание: это имя папки на ящике" >&2; exit 2; }
    out="$dir/engineers/$cn"
    mkdir -p "$out"
    signed "$out/client" "/CN=$cn" "$(printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=clientAuth')"
    if [ "${3:-}" = "--passphrase" ]; then
      openssl pkey -in "$out/client.key" -aes256 -out "$out/client.key.locked"
      mv "$out/client.key.locked" "$out/client.key"
      chmod 600 "$out/client.key"
    fi
    cp "$dir/ca.crt" "$out/ca.crt"
    cat <<EOT
Инженер $cn: $out/client.crt, $out/client.key, $out/ca.crt - скопируйте в папку tls рядом с ProgSett.ini
(Linux: ~/.config/kkt-config/tls/, ключ: chmod 600 client.key; Windows: %APPDATA%\\kkt-config\\tls\\
или папка программы\\tls\\) или укажите их в "Сетевой порт..." или kkt-cli --tls-cert/--tls-key/--tls-ca.

На каждом ящике, куда этот инженер должен попадать:

  mkdir -p /etc/ser2net/auth/$cn/allowed_certs
  cp ca.crt /etc/ser2net/auth/$cn/allowed_certs/
  openssl rehash /etc/ser2net/auth/$cn/allowed_certs
  systemctl restart ser2net

Закрыть доступ инженеру: удалить папку /etc/ser2net/auth/$cn на ящиках.
EOT
    ;;
  *) usage ;;
esac
