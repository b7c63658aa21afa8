#!/usr/bin/env bash
# Makes a self-signed certificate for serving the site and the relay over TLS on a LAN:
# FOLDER/lan-cert.pem and FOLDER/lan-key.pem, valid for ADDRESS (an IP address or a host
# name) for 825 days. Each browser asks once to trust it; see README's network play.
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
openssl req -x509 -newkey rsa:2048 -sha256 -days 825 -nodes -subj "/CN=$address" \
    -addext "subjectAltName=$name" -addext "extendedKeyUsage=serverAuth" \
    -keyout "$folder/lan-key.pem" -out "$folder/lan-cert.pem" 2>/dev/null
chmod 644 "$folder/lan-cert.pem"
echo "wrote $folder/lan-cert.pem and $folder/lan-key.pem for $address"
