#!/bin/sh
# sign-appended.sh SIGNER_PEM SIGNER_KEY IN OUT
# OUT = IN with a detached CMS signature appended in the module-signing layout:
# content || CMS (DER) || module_signature (12 bytes, id_type 2, be32 length) ||
# "~Module signature appended~\n".
set -eu
cert=$1 key=$2 in=$3 out=$4
openssl cms -sign -binary -noattr -md sha256 -signer "$cert" -inkey "$key" -in "$in" \
  -outform DER -out "$out.p7s"
length=$(wc -c <"$out.p7s")
{
  cat "$in" "$out.p7s"
  printf '\000\000\002\000\000\000\000\000'
  for shift in 24 16 8 0; do
    printf "\\$(printf '%03o' $(((length >> shift) & 255)))"
  done
  printf '~Module signature appended~\n'
} >"$out.new"
chmod 755 "$out.new"
mv "$out.new" "$out"
rm -f "$out.p7s"
