# Sourced by the library builds (tools/web/build_libs.sh, tools/windows/build_libs.sh),
# which fetch Debian's source packages: apt on a fresh machine has only binary entries.
#
# ensure_debian_sources: when apt cannot fetch sources yet, adds a deb-src twin of the
# mirror's main entries and updates the lists. The security mirror serves no sources here;
# the main archive's versions of the libraries are as good for builds that load no outside
# files with them. Needs the caller's `step` (a progress line) and `sudo` (empty as root).
ensure_debian_sources() {
    apt-get source --print-uris zlib >/dev/null 2>&1 && return 0
    step "adding the source entries of the Debian mirror"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f $f && $f != */vorrakai-deb-src.sources ]] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" } !/security/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done | "${sudo[@]}" tee /etc/apt/sources.list.d/vorrakai-deb-src.sources >/dev/null
    if [[ -f /etc/apt/sources.list ]]; then
        grep -E '^deb ' /etc/apt/sources.list | grep -v security | sed 's/^deb /deb-src /' |
            "${sudo[@]}" tee /etc/apt/sources.list.d/vorrakai-deb-src.list >/dev/null
    fi
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 update -qq >&2
}
