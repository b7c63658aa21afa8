#!/usr/bin/env bash
# Makes the certificates for serving the site and the relay over TLS on a LAN: an authority
# of the LAN's own (FOLDER/ca.pem and ca.key, made once and kept) and a certificate it signs
# for ADDRESS, an IP address or a host name (FOLDER/lan.pem and lan.key), each valid for 825
# days. Import ca.pem as a trusted authority on each device; see README's network play.
#
#   lan-certificate.sh ADDRESS [FOLDER]      (default FOLDER: the current one)
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: lan-certificate.sh ADDRESS [FOLDER]" >&2
    exit 2
fi
address=$1
folder=${2:-.}
if ! command -v openssl >/dev/null; then
    echo "lan-certificate.sh: needs openssl (sudo apt-get install openssl)" >&2
    exit 2
fi
if [[ $address =~ ^[0-9.]+$ || $address == *:* ]]; then
    name="IP:$address"
else
    name="DNS:$address"
fi
umask 077
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ ! -e $folder/ca.pem ]]; then
    openssl req -x509 -newkey rsa:2048 -sha256 -days 825 -nodes -subj "/CN=kormivex LAN authority" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" \
        -keyout "$folder/ca.key" -out "$folder/ca.pem" 2>"$work/log" || { cat "$work/log" >&2; exit 1; }
    echo "made the LAN's authority: $folder/ca.pem (import it on each device), $folder/ca.key"
fi
openssl req -newkey rsa:2048 -nodes -subj "/CN=$address" -keyout "$folder/lan.key" \
    -out "$work/lan.csr" 2>"$work/log" || { cat "$work/log" >&2; exit 1; }
printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\n' "$name" >"$work/extensions"
openssl x509 -req -sha256 -days 825 -in "$work/lan.csr" -CA "$folder/ca.pem" -CAkey "$folder/ca.key" \
    -CAcreateserial -CAserial "$work/ca.srl" -extfile "$work/extensions" -out "$folder/lan.pem" \
    2>"$work/log" || { cat "$work/log" >&2; exit 1; }
chmod 644 "$folder/ca.pem" "$folder/lan.pem"
echo "made $folder/lan.pem and $folder/lan.key for $address"
