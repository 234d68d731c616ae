#!/usr/bin/env bash
# Makes sure the build tools and libraries are on this machine. As root on
# Debian it installs what is missing with apt-get; otherwise it prints the one
# command that does and stops.
set -euo pipefail

# libcurl4-openssl-dev for fetching a station's files over HTTPS;
# libnetcdf-dev and libhdf5-dev for the NetCDF export, libdeflate-dev for
# its compression; netcdf-bin (ncdump), python3-xarray and python3-netcdf4
# for the tests that read the exports back (with Debian's /usr/bin/python3).
packages=(g++ cmake ninja-build libgtest-dev libbenchmark-dev zlib1g-dev libcairo2-dev pkg-config
          libcurl4-openssl-dev
          libnetcdf-dev libhdf5-dev libdeflate-dev netcdf-bin python3-xarray python3-netcdf4)
missing=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have_cmd g++ || missing+=(g++)
have_cmd cmake || missing+=(cmake)
have_cmd ninja || missing+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
[ -f /usr/include/zlib.h ] || missing+=(zlib1g-dev)
[ -f /usr/include/cairo/cairo.h ] || missing+=(libcairo2-dev)
compgen -G '/usr/include/*/curl/curl.h' >/dev/null || [ -f /usr/include/curl/curl.h ] ||
  missing+=(libcurl4-openssl-dev)
[ -f /usr/include/netcdf.h ] || missing+=(libnetcdf-dev)
have_cmd pkg-config || missing+=(pkg-config)
[ -f /usr/include/hdf5/serial/hdf5.h ] || [ -f /usr/include/hdf5.h ] || missing+=(libhdf5-dev)
[ -f /usr/include/libdeflate.h ] || missing+=(libdeflate-dev)
have_cmd ncdump || missing+=(netcdf-bin)
if [ -x /usr/bin/python3 ]; then
  /usr/bin/python3 -c 'import xarray' >/dev/null 2>&1 || missing+=(python3-xarray)
  /usr/bin/python3 -c 'import netCDF4' >/dev/null 2>&1 || missing+=(python3-netcdf4)
else
  missing+=(python3-xarray python3-netcdf4)
fi
if have_cmd dpkg-query; then
  for p in "${packages[@]}"; do
    have_pkg "$p" || { [[ " ${missing[*]-} " == *" $p "* ]] || missing+=("$p"); }
  done
fi

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ] && have_cmd apt-get; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null 2>&1 ||
    { apt-get update >/dev/null && apt-get install -y --no-install-recommends "${missing[@]}"; }
  exit 0
fi

echo "Missing: ${missing[*]}" >&2
echo "Install them with:  sudo apt-get install -y ${missing[*]}" >&2
exit 1
