# Sourced by scripts/run and scripts/test: installs the Debian packages the build, the window
# and the tests need, asking apt only for what is missing.
VK_PACKAGES=(
  build-essential cmake pkg-config ninja-build
  qtbase5-dev qttools5-dev-tools libqt5svg5 qttranslations5-l10n
  libjbig-dev libzint-dev libqrencode-dev libcups2-dev cups-daemon cups-client
  libpng-dev libjpeg-dev doxygen
  fonts-droid-fallback
  libfreetype-dev libpng-dev fonts-dejavu-core libzbar-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth iproute2 util-linux
  python3-pytest python3-setuptools python3-wheel python3-pip python3-venv python3-pil python3-mypy
  clang libfuzzer-14-dev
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

# vk_preset_build <preset> [cmake options...]: configures and builds one preset of
# CMakePresets.json.
vk_preset_build() {
  local preset=$1; shift
  (cd "$VK_ROOT" && cmake --preset "$preset" "$@" &&
    cmake --build --preset "$preset" --parallel "$(vk_jobs)")
}

VK_FUZZ_TARGETS=(printer_calls queries pictures hex_text discovery_answer t85_coder paper_renderer)

# vk_build_fuzz: the libFuzzer targets in build-fuzz (clang, ASan + UBSan). Only the targets
# are built: they link the SDK statically (clang leaves a sanitized shared library without
# its runtime).
vk_build_fuzz() { vk_preset_build fuzz; }

# vk_run_fuzz <target> <seconds>: runs fuzz_<target> from its seed corpus (fuzz/run-briefly.sh).
vk_run_fuzz() {
  "$VK_ROOT/fuzz/run-briefly.sh" "$VK_ROOT/build-fuzz/fuzz/fuzz_$1" "$VK_ROOT/fuzz/corpus/$1" \
    "$VK_ROOT/build-fuzz/fuzz/$1-" "$2"
}
