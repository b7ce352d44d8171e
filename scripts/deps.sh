# Sourced by scripts/run and scripts/test: installs the Debian packages the build, the window
# and the tests need, asking apt only for what is missing.
VK_PACKAGES=(
  build-essential cmake pkg-config ninja-build
  qtbase5-dev qttools5-dev-tools libqt5svg5
  libjbig-dev libzint-dev libqrencode-dev libcups2-dev cups-daemon cups-client
  libpng-dev libjpeg-dev doxygen
  fonts-droid-fallback
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth iproute2 util-linux
)

vk_install_missing_packages() {
  local missing=() p
  for p in "${VK_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

vk_jobs() { nproc 2>/dev/null || echo 2; }

# vk_build <build folder> [cmake options...]
vk_build() {
  local dir=$1; shift
  cmake -S "$VK_ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" --parallel "$(vk_jobs)"
}
