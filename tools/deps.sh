# Debian packages the build and the tests need, and the one function that installs what is missing.
# Sourced by run.sh and test.sh.

RUN_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libx11-dev nlohmann-json3-dev libsimdjson-dev
    help2man libhunspell-dev hunspell-ru hunspell-en-us
    qt6-translations-l10n)
TEST_PACKAGES=("${RUN_PACKAGES[@]}" libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
    xvfb xauth xdotool x11-apps x11-utils imagemagick git dpkg-dev file appstream desktop-file-utils openbox lintian)

# Installs the named packages that are not installed yet, as root or through sudo; does nothing when all are.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
}
