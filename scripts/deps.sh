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
  python3-pytest python3-setuptools python3-wheel python3-pip python3-venv python3-pil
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

# vk_build <build folder> [cmake options...]
vk_build() {
  local dir=$1; shift
  cmake -S "$VK_ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" --parallel "$(vk_jobs)"
}

VK_FUZZ_TARGETS=(printer_calls queries pictures hex_text discovery_answer t85_coder paper_renderer)

# vk_build_fuzz: the libFuzzer targets in build-fuzz (clang, ASan + UBSan). Only the targets
# are built: they link the SDK statically (clang leaves a sanitized shared library without
# its runtime).
vk_build_fuzz() {
  CC=clang CXX=clang++ cmake -S "$VK_ROOT" -B "$VK_ROOT/build-fuzz" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVK_BUILD_FUZZ=ON -DVK_BUILD_APP=OFF -DVK_BUILD_TESTS=OFF \
    -DVK_BUILD_TOOLS=OFF -DVK_SANITIZE=address,undefined
  cmake --build "$VK_ROOT/build-fuzz" --parallel "$(vk_jobs)" \
    --target "${VK_FUZZ_TARGETS[@]/#/fuzz_}"
}

# vk_run_fuzz <target> <seconds>: runs fuzz_<target> from its seed corpus in the tree; new
# inputs go to a scratch folder, so the tree only changes when someone adds a seed on purpose.
vk_run_fuzz() {
  local target=$1 seconds=$2
  local seeds="$VK_ROOT/fuzz/corpus/$target" scratch
  scratch=$(mktemp -d)
  local rc=0
  # The paper simulator takes streams as large as its costliest known ones: 256 KiB of any
  # of its bomb-* seeds costs ~3 s at most under the sanitizers, so one past the time-out is a
  # fault.
  local limits=(-timeout=10)
  if [ "$target" = paper_renderer ]; then limits=(-timeout=10 -max_len=262145); fi
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$VK_ROOT/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" "${limits[@]}" \
    -rss_limit_mb=2048 -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$VK_ROOT/build-fuzz/fuzz/$target-" "$scratch" "$seeds" || rc=$?
  rm -rf "$scratch"
  return $rc
}
