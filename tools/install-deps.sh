#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the client need.
# Idempotent and quick when everything is present: apt-get runs only for what is missing.
# Packages named as arguments are installed the same way instead of the list below.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-dev lld python3
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg-dev libtiff-dev libwebp-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
  libssl-dev libcurl4-openssl-dev libwebsockets-dev
  libminizip-dev libtinyxml2-dev rapidjson-dev libflatbuffers-dev flatbuffers-compiler
  libxxhash-dev libchipmunk-dev
  liblua5.1-0-dev libtolua++5.1-dev lua-socket-dev lua-cjson-dev lua-zlib-dev lua-filesystem-dev
  libsqlite3-dev libopencore-amrnb-dev libopenal-dev libsndfile1-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri xvfb xauth libx11-dev
  uthash-dev clang-format python3-clang-14 libcpp-httplib-dev publicsuffix
  libcairo2-dev libboost-regex-dev
  netcat-openbsd  # nc, to reach the debug console
)
usage() {
  echo "usage: tools/install-deps.sh [PACKAGE...]"
  echo "Installs the Debian packages the build, the tests and the client need (or the packages named)"
  echo "that are missing, with apt-get; does nothing when every one is installed."
}
for argument in "$@"; do
  if [ "$argument" = --help ] || [ "$argument" = -h ]; then
    usage
    exit 0
  fi
done
# A package name never starts with "-": such a word is a mistyped option, not something to install.
for argument in "$@"; do
  if [[ $argument == -* ]]; then
    usage >&2
    exit 2
  fi
done
if (($# > 0)); then PACKAGES=("$@"); fi

# One dpkg-query for the whole list: it names each package it knows with its status (and exits
# non-zero when some are unknown, which only means they are missing).
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
