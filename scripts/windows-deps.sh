# Sourced by scripts/test and scripts/build-windows: the libraries the Windows DLLs and their
# tests need that Debian packages for Linux only (zint, qrencode, googletest), built from
# Debian's own source packages with the mingw-w64 toolchains into the build tree, once.
#
# The sources come through apt-get source with a private apt configuration (its own source
# list holding one deb-src line, its own lists and cache under the build tree), so the
# machine's apt sources are never changed.

VK_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
  wine64 wine wine32:i386 xz-utils
)
# Source packages, built in this order. jbigkit is the tests' reference T.85 coder only.
VK_WINDOWS_SOURCES=(zint qrencode googletest jbigkit)
VK_WINDOWS_ARCHES=(x86_64 i686)

# The mirror the machine's own lists use, for the deb-src line.
vk_debian_mirror() {
  local uri
  uri=$(grep -rhoE '^(URIs:|deb) +https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list \
          /etc/apt/sources.list.d/ 2>/dev/null | head -1 | awk '{print $2}')
  echo "${uri:-http://deb.debian.org/debian}"
}

# vk_fetch_windows_sources <folder>: unpacks each source package into <folder>/src/<name>.
vk_fetch_windows_sources() {
  local top=$1 name
  local apt="$top/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$top/src"
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  echo "deb-src $(vk_debian_mirror) $codename main" > "$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
              -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1")
  local need=0
  for name in "${VK_WINDOWS_SOURCES[@]}"; do
    [ -f "$top/src/$name.unpacked" ] || need=1
  done
  [ $need = 1 ] || return 0
  apt-get "${opts[@]}" -q update
  for name in "${VK_WINDOWS_SOURCES[@]}"; do
    [ -f "$top/src/$name.unpacked" ] && continue
    rm -rf "$top/src/$name" "$top/src/$name-work"
    mkdir -p "$top/src/$name-work"
    # Only the upstream tarball: the libraries build as they are, and the mirror does not
    # always carry the Debian patch archives.
    (cd "$top/src/$name-work" && apt-get "${opts[@]}" -q source --tar-only --only-source "$name")
    local tarball
    tarball=$(find "$top/src/$name-work" -maxdepth 1 -name "${name}_*.orig.tar.*" | head -1)
    [ -n "$tarball" ] || { echo "apt-get source $name gave no tarball" >&2; return 1; }
    mkdir -p "$top/src/$name"
    tar -xf "$tarball" -C "$top/src/$name" --strip-components=1
    rm -rf "$top/src/$name-work"
    touch "$top/src/$name.unpacked"
  done
}

# vk_build_windows_source <folder> <arch> <name>: configure, build and install one library
# into <folder>/<arch>.
vk_build_windows_source() {
  local top=$1 arch=$2 name=$3
  local prefix="$top/$arch" work="$top/build/$arch/$name"
  [ -f "$prefix/.$name.built" ] && return 0
  local options=()
  case $name in
    zint) options=(-DZINT_SHARED=OFF -DZINT_STATIC=ON -DZINT_FRONTEND=OFF -DZINT_QT=OFF
                   -DZINT_USE_PNG=OFF -DZINT_USE_QT=OFF -DZINT_TEST=OFF -DZINT_UNINSTALL=OFF) ;;
    qrencode) options=(-DWITH_TOOLS=NO -DBUILD_SHARED_LIBS=OFF -DWITH_TESTS=NO) ;;
    googletest) options=(-DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF) ;;
  esac
  rm -rf "$work"
  if [ "$name" = jbigkit ]; then
    # Three C files and no CMake project: compiled here, as its Makefile would.
    mkdir -p "$work" "$prefix/lib" "$prefix/include"
    local file
    for file in jbig jbig85 jbig_ar; do
      "$arch-w64-mingw32-gcc-posix" -O2 -c "$top/src/$name/libjbig/$file.c" -o "$work/$file.o"
    done
    "$arch-w64-mingw32-ar" rcs "$prefix/lib/libjbig.a" "$work"/*.o
    cp "$top/src/$name/libjbig/"{jbig.h,jbig85.h,jbig_ar.h} "$prefix/include/"
    touch "$prefix/.$name.built"
    return 0
  fi
  cmake -S "$top/src/$name" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$VK_ROOT/cmake/mingw-$arch.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON "${options[@]}" >/dev/null
  cmake --build "$work" --parallel "$(vk_jobs)" >/dev/null
  cmake --install "$work" >/dev/null
  touch "$prefix/.$name.built"
}

# vk_windows_deps <folder>: every library for every architecture.
vk_windows_deps() {
  local top=$1 arch name
  vk_fetch_windows_sources "$top"
  for arch in "${VK_WINDOWS_ARCHES[@]}"; do
    for name in "${VK_WINDOWS_SOURCES[@]}"; do
      echo "-- Windows $arch: $name"
      vk_build_windows_source "$top" "$arch" "$name"
    done
  done
}

# Installs the toolchains and Wine, with Debian's i386 architecture for the 32-bit Wine.
vk_install_windows_packages() {
  local sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  fi
  local linux_packages=("${VK_PACKAGES[@]}")
  VK_PACKAGES=("${VK_WINDOWS_PACKAGES[@]}")
  vk_install_missing_packages
  VK_PACKAGES=("${linux_packages[@]}")
}

# vk_windows_build <arch> [target...]: configures and builds the SDK and its suites (or only
# the targets named) for Windows in build-win/<arch>, against the Linux build's tools (the
# virtual printer).
vk_windows_build() {
  local arch=$1 top="$VK_ROOT/build-win"
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  (cd "$VK_ROOT" && cmake --preset "win-$arch" &&
    cmake --build --preset "win-$arch" --parallel "$(vk_jobs)" "${targets[@]}")
}

# Whether this machine runs 32-bit programs at all (some kernels are built or booted without
# them: the i386 Wine loader then fails with "Exec format error").
vk_can_run_32bit_wine() { /usr/lib/wine/wine --version >/dev/null 2>&1; }

# vk_windows_test: runs the suites under Wine, in the build tree's own Wine prefix, inside a
# private network namespace (the suites open sockets and search for printers). The i686
# suites run when this machine can run 32-bit Wine; otherwise only the DLL's export check
# (scripts/test then builds only the i686 DLL).
vk_windows_test() {
  export VK_ROOT
  export VK_WINEPREFIX="$VK_ROOT/build-win/wineprefix"
  local i686_filter=()
  if ! vk_can_run_32bit_wine; then
    echo "-- this machine cannot run 32-bit programs: only the i686 DLL is built and checked"
    i686_filter=(-R 'Exports')
  fi
  "$VK_ROOT/scripts/in-private-net" bash -c '
    set -e
    export WINEPREFIX=$VK_WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    # Wine'"'"'s server makes the programs'"'"' sockets in its own network namespace: one left
    # from an earlier run elsewhere must not serve this one.
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w
    # One interface that can broadcast, for the discovery test (this is a private namespace).
    if ip link add vkbcast0 type veth peer name vkbcast1 2>/dev/null && ip link set vkbcast1 up &&
       ip addr add 10.77.0.1/24 broadcast 10.77.0.255 dev vkbcast0 && ip link set vkbcast0 up; then
      export PRINTERTEST_DISCOVERY_ADDRESS=10.77.0.1
    fi
    status=0
    echo "== Windows x86_64 suites under Wine"
    cd "$VK_ROOT"
    ctest --preset win-x86_64 || status=1
    echo "== Windows i686 suites"
    ctest --preset win-i686 "$@" || status=1
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    exit $status' bash "${i686_filter[@]}"
}
