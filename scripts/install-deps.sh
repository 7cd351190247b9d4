#!/usr/bin/env bash
# Installs the Debian 12 packages Tessaran needs, those that are missing only.
#
#   scripts/install-deps.sh [PURPOSE...]
#
# With no PURPOSE it installs what the build, the tests and the main job use:
# every purpose of the table below except the on-request ones (fuzz, package).
# scripts/run-example.sh asks for "build core cli plots" only.
#
# TESSARAN_SKIP_INSTALL=1 installs nothing: for a machine without apt (another
# distribution) or one set up by hand. The script then checks that what each
# package provides is there (a program, a CMake package, a runtime library)
# and names every missing package before anything is configured.
set -euo pipefail

# One line a package: purpose, Debian package, how to see that it is there
# (cmd:PROGRAM, cmake:PACKAGE, fuzzer:COMPILER), what uses it.
table='
build    cmake               cmd:cmake             configures every build
build    g++                 cmd:g++               compiles every build
build    make                cmd:make              the build tool CMake drives
core     libtomlplusplus-dev cmake:tomlplusplus    reads study files (TOML)
cli      libcli11-dev        cmake:CLI11           the options of tessaran-cli
plots    gnuplot-nox         cmd:gnuplot           draws the experiment plots (throughput.png ...)
window   qt6-base-dev        cmake:Qt6Widgets      the window and its tests (Qt Widgets, Qt Test)
window   qt6-charts-dev      cmake:Qt6Charts       the charts of the window
window   libqt6opengl6-dev   cmake:Qt6OpenGL       the Qt6OpenGL CMake package that Qt6Charts needs
tests    libgtest-dev        cmake:GTest           the tests (GoogleTest)
docs     help2man            cmd:help2man          the man pages, made from the --help of every command at build time
docs     man-db              cmd:man               renders the man pages (their test: man -l)
cluster  slurmctld           cmd:/usr/sbin/slurmctld  the one-machine Slurm cluster of the cluster test
cluster  slurmd              cmd:/usr/sbin/slurmd  the one-machine Slurm cluster of the cluster test
cluster  slurm-client        cmd:sbatch            the one-machine Slurm cluster of the cluster test
cluster  munge               cmd:munge             the one-machine Slurm cluster of the cluster test
bench    time                cmd:/usr/bin/time     time and peak memory in bench/large-study-bench.sh
clang    clang-14            cmd:clang++-14        second compiler of the same-bytes check; the fuzzer
fuzz     libclang-rt-14-dev  fuzzer:clang++-14     sanitizer and fuzzer runtimes of scripts/fuzz.sh
package  dpkg-dev            cmd:dpkg-shlibdeps    dependencies of the .deb (scripts/package.sh)
package  file                cmd:file              tells the programs of the .deb from its other files (scripts/package.sh)
'
on_request=(fuzz package)

rows=()
while read -r purpose package probe _; do
  [ -n "$purpose" ] && rows+=("$purpose $package $probe")
done <<<"$table"

# The purposes asked for.
wanted=("$@")
if [ ${#wanted[@]} -eq 0 ]; then
  for row in "${rows[@]}"; do
    purpose=${row%% *}
    [[ " ${on_request[*]} ${wanted[*]} " == *" $purpose "* ]] || wanted+=("$purpose")
  done
fi
selected=()
for w in "${wanted[@]}"; do
  found=0
  for row in "${rows[@]}"; do
    if [ "${row%% *}" = "$w" ]; then selected+=("$row"); found=1; fi
  done
  [ $found = 1 ] || { echo "install-deps: no purpose '$w' (see the table in $0)" >&2; exit 2; }
done

# Without apt: check what each package provides and name what is missing.
check() {
  local missing=() cmake_rows=() row package probe
  for row in "${selected[@]}"; do
    read -r _ package probe <<<"$row"
    case $probe in
      cmd:*) command -v "${probe#cmd:}" >/dev/null || missing+=("$package (no ${probe#cmd:} program)") ;;
      cmake:*) cmake_rows+=("$package ${probe#cmake:}") ;;
      fuzzer:*)
        local cxx=${probe#fuzzer:} dir
        dir=$(mktemp -d)
        printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' >"$dir/f.cpp"
        command -v "$cxx" >/dev/null &&
          "$cxx" -fsanitize=fuzzer,address,undefined "$dir/f.cpp" -o "$dir/f" 2>/dev/null ||
          missing+=("$package ($cxx cannot link a fuzzer with the sanitizers)")
        rm -rf "$dir" ;;
    esac
  done
  if [ ${#cmake_rows[@]} -gt 0 ]; then
    local names=() dir status=0
    for row in "${cmake_rows[@]}"; do names+=("${row#* }"); done
    if command -v cmake >/dev/null && command -v "${CXX:-c++}" >/dev/null; then
      # One configure of a tiny project that looks each CMake package up as the build would.
      dir=$(mktemp -d)
      cat >"$dir/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(probe LANGUAGES CXX)
foreach(p ${PROBE})
  find_package(${p} QUIET)
  if(NOT ${p}_FOUND)
    file(APPEND ${CMAKE_BINARY_DIR}/missing "${p}\n")
  endif()
endforeach()
CMAKE
      cmake -S "$dir" -B "$dir/build" "-DPROBE=$(IFS=';'; echo "${names[*]}")" >"$dir/log" 2>&1 || status=$?
      if [ $status -ne 0 ]; then
        tail -n 15 "$dir/log" >&2
        missing+=("(CMake could not configure a C++ project: the look-up of ${names[*]} did not run)")
      else
        for row in "${cmake_rows[@]}"; do
          if grep -qx "${row#* }" "$dir/build/missing" 2>/dev/null; then
            missing+=("${row%% *} (CMake finds no ${row#* } package)")
          fi
        done
      fi
      rm -rf "$dir"
    else
      for row in "${cmake_rows[@]}"; do
        missing+=("${row%% *} (its CMake package ${row#* } cannot be looked up without cmake and a C++ compiler)")
      done
    fi
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: missing (Debian package names; install your system's equivalent):" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
  fi
}

if [ "${TESSARAN_SKIP_INSTALL:-0}" = 1 ]; then
  check
  exit 0
fi
if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
  echo "install-deps: no apt-get here, so nothing is installed; checking what is there" \
       "(TESSARAN_SKIP_INSTALL=1 asks for this)" >&2
  check
  exit 0
fi

missing=()
for row in "${selected[@]}"; do
  read -r _ package _ <<<"$row"
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
