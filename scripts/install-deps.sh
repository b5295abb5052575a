#!/usr/bin/env bash
# Installs from Debian's packages what is missing: `run` for building and
# playing the game, `test` (the default) for that and everything the tests
# and benchmarks use. Quiet, and does nothing when all is there.
set -euo pipefail

run_packages=(build-essential cmake pkg-config libcairomm-1.0-dev libchipmunk-dev libsdl2-dev
    fonts-dejavu-core)
test_packages=(libgtest-dev googletest libbenchmark-dev xvfb xdotool x11-utils imagemagick
    libx11-dev)

case "${1:-test}" in
run) wanted=("${run_packages[@]}") ;;
test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 64
    ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg -s "$package" 2>/dev/null | grep -q '^Status: install ok installed'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    # Without a terminal nobody can type a password: fail instead of waiting.
    if [ -t 0 ]; then as_root=(sudo); else as_root=(sudo -n); fi
else
    echo "install-deps: missing ${missing[*]}; run this as root or install sudo" >&2
    exit 1
fi

apt() {
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -qq -y -o DPkg::Lock::Timeout=300 "$@"
}

echo "install-deps: installing ${missing[*]}" >&2
# A fresh machine has no package lists yet; an old list can name versions
# that are gone, so one failed install earns one update and a second try.
if ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
    apt update
fi
if ! apt install "${missing[@]}" >/dev/null; then
    apt update
    apt install "${missing[@]}" >/dev/null
fi
