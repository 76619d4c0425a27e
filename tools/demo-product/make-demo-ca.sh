#!/bin/sh
# make-demo-ca.sh OUT_DIR
# A throw-away code-signing PKI for the demo product, made in the build folder:
# ca.pem/ca.key (the root the local build trusts) and signer.pem/signer.key
# (codeSigning). P-256 keys; nothing of it is ever committed.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
umask 077
rm -f ./*.new
openssl ecparam -name prime256v1 -genkey -noout -out ca.key.new
openssl req -new -x509 -key ca.key.new -days 3650 \
  -subj "/O=Velmora Demo/CN=Velmora Demo Code Signing CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -out ca.pem.new
openssl ecparam -name prime256v1 -genkey -noout -out signer.key.new
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
  "extendedKeyUsage=codeSigning" "subjectKeyIdentifier=hash" "authorityKeyIdentifier=keyid" \
  >signer.ext.new
openssl req -new -key signer.key.new -subj "/O=Velmora Demo/CN=Velmora Demo Installer Signing" |
  openssl x509 -req -CA ca.pem.new -CAkey ca.key.new -set_serial "0x$(openssl rand -hex 8)" \
    -days 825 -extfile signer.ext.new -out signer.pem.new 2>/dev/null
rm -f signer.ext.new
for f in ca.key signer.key signer.pem ca.pem; do mv "$f.new" "$f"; done
chmod 644 ca.pem signer.pem
