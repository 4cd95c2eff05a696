# Shared by the project's scripts: paths, package setup, build, Wine prefixes, Xvfb.
# Source it; it defines functions only, apart from the path variables below.

KRX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
KRX_BUILD_DIR=${KRX_BUILD_DIR:-$KRX_ROOT/build}

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# The 32-bit programs need the i686 toolchain and 32-bit Wine (wine32:i386,
# which also lets a 64-bit prefix run 32-bit programs, as WOW64 does).
KRX_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
              g++-mingw-w64-i686-posix binutils-mingw-w64-i686
              wine wine64 wine32:i386 xvfb xauth googletest locales-all)

krx_log() { printf '%s\n' "$*" >&2; }

# Installs what is missing; silent and quick when everything is there.
krx_ensure_packages() {
  local missing=() p
  for p in "${KRX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  krx_log "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    krx_log "root is needed to install packages"; return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The two builds of the same sources: the 64-bit one in $KRX_BUILD_DIR (its
# programs in bin/), and the 32-bit one in $KRX_BUILD_DIR/x86 (its programs in
# bin-x86/), which makes the installer, its helper programs and the test areas
# that must also run as 32-bit programs. The 64-bit build's ctest runs them all.
krx_build() {
  local log="$KRX_BUILD_DIR/build.log" x86="$KRX_BUILD_DIR/x86"
  mkdir -p "$KRX_BUILD_DIR"
  { cmake -S "$KRX_ROOT" -B "$x86" \
          -DCMAKE_TOOLCHAIN_FILE="$KRX_ROOT/cmake/mingw-w64-i686.cmake" \
          -DKRX_BIN_DIR="$KRX_BUILD_DIR/bin-x86" -DKRX_TEST_AREAS="core;arch;views" -DKRX_BUILD_BENCH=OFF &&
    cmake --build "$x86" -j"$(nproc)" &&
    cmake -S "$KRX_ROOT" -B "$KRX_BUILD_DIR" \
          -DCMAKE_TOOLCHAIN_FILE="$KRX_ROOT/cmake/mingw-w64-x86_64.cmake" \
          -DKRX_X86_BIN_DIR="$KRX_BUILD_DIR/bin-x86" &&
    cmake --build "$KRX_BUILD_DIR" -j"$(nproc)"; } >"$log" 2>&1 \
    || { cat "$log" >&2; krx_log "build failed"; return 1; }
  # Warnings are kept quiet in this project: show any that appear.
  grep -E 'warning:' "$log" >&2 || true
}

# The installed Wine packages: a prefix booted under other ones may not start
# anything (a 64-bit prefix booted before wine32 was installed cannot load
# kernel32.dll), so a template is booted again when this changes.
krx_wine_stamp() {
  dpkg-query -W -f='${Package}:${Architecture} ${Version}\n' wine wine64 wine32:i386 libwine libwine:i386 2>/dev/null
}

# Runs a command with address randomisation off for it and every process it
# starts, as each Wine program the tests start must be. Debian's Wine has no
# preloader: its loader is a program at a fixed address (0x7d000000) whose
# heap the kernel puts at random up to 1 GB above it. In about one start in a
# few thousand that heap covers 0x7ffe0000, where the new Windows process must
# map the shared user data, and the start fails ("failed to map the shared
# user data", CreateProcess error 1359). Without randomisation the heap
# follows the loader, far below that address.
krx_without_aslr() {
  setarch "$(uname -m)" --addr-no-randomize "$@"
}

# For a script that starts Wine programs itself (the demo, the benchmarks):
# runs the script again with address randomisation off, once, so that every
# process it starts inherits it. Call it first, with the script's arguments:
#   krx_rerun_without_aslr "$0" "$@"
krx_rerun_without_aslr() {
  [ "${KRX_WITHOUT_ASLR:-}" = 1 ] && return 0
  KRX_WITHOUT_ASLR=1 exec setarch "$(uname -m)" --addr-no-randomize "$@"
}

# A booted prefix is made once per build folder and machine kind; every user
# copies it, which is several times faster than booting and gives each one a
# clean registry. krx_template_prefix [win64|win32]: win64 (the default) is a
# 64-bit Windows, which also runs 32-bit programs; win32 a 32-bit Windows.
krx_template_prefix() {
  local arch=${1:-win64} tpl="$KRX_BUILD_DIR/wine/template"
  [ "$arch" = win64 ] || tpl="$tpl-$arch"
  (
    export WINEARCH=$arch
    flock 9
    local stamp; stamp=$(krx_wine_stamp)
    if [ ! -f "$tpl/system.reg" ] || [ "$(cat "$tpl/krx-wine-stamp" 2>/dev/null)" != "$stamp" ]; then
      rm -rf "$tpl"; mkdir -p "$(dirname "$tpl")"
      WINEPREFIX="$tpl" krx_without_aslr wineboot -i >/dev/null 2>&1
      # Xvfb runs no window manager, and Wine waits two seconds for one to
      # withdraw every managed window it closes: let Wine manage its windows.
      WINEPREFIX="$tpl" krx_without_aslr wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /reg:64 /f >/dev/null 2>&1
      WINEPREFIX="$tpl" wineserver -w
      printf '%s\n' "$stamp" >"$tpl/krx-wine-stamp"
    fi
  ) 9>"$KRX_BUILD_DIR/wine.lock"
  printf '%s\n' "$tpl"
}

# krx_fresh_prefix NAME [win64|win32]: a clean copy of the template of that
# machine kind at build/wine/NAME.
krx_fresh_prefix() {
  local tpl dst="$KRX_BUILD_DIR/wine/$1"
  tpl=$(krx_template_prefix "${2:-win64}") || return 1
  WINEPREFIX="$dst" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$dst"
  cp -a "$tpl" "$dst"
  printf '%s\n' "$dst"
}

# Starts a private X server on a free display; sets KRX_XVFB_PID and DISPLAY.
krx_start_xvfb() {
  local fifo; fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  KRX_XVFB_PID=$!
  local display; read -r -t 10 display <"$fifo"; rm -f "$fifo"
  [ -n "$display" ] || { krx_log "Xvfb did not start"; return 1; }
  export DISPLAY=":$display"
}

krx_stop_xvfb() {
  [ -n "${KRX_XVFB_PID:-}" ] && kill "$KRX_XVFB_PID" 2>/dev/null && wait "$KRX_XVFB_PID" 2>/dev/null
  KRX_XVFB_PID=
}
