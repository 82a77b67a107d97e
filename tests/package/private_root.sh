# Sourced by the package tests: the Debian packages installed by dpkg as a
# user's `apt install` would, but into a private root below the build tree,
# so that the system's dpkg database, /usr and /var/log stay as they are,
# and the same with or without root.
#
# dpkg gets its own admin directory (ROOT/var/lib/dpkg) and log. That
# database holds, copied from the system's, only the packages that the
# packages depend on, with their file lists: dpkg checks the dependencies
# against what this machine has installed, unpacks into ROOT, configures,
# and later removes, as it would in /.
#   private_install ROOT DEB...   private_remove ROOT PACKAGE...
# Without root dpkg owns the files to the user instead of root; the modes
# and the layout are the packages'.

private_dpkg() {
    local root=$1
    shift
    PATH=$PATH:/usr/sbin:/sbin dpkg --force-not-root --instdir="$root" --admindir="$root/var/lib/dpkg" \
        --log="$root/var/log/dpkg.log" "$@"
}

private_install() {
    local root=$1 deb dep name qualified own=() deps=()
    shift
    rm -rf "$root"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$root/var/log"
    : > "$root/var/lib/dpkg/status"
    for deb in "$@"; do own+=("$(dpkg-deb -f "$deb" Package)"); done
    for deb in "$@"; do
        # The package names of Depends and Pre-Depends, each alternative.
        for dep in $(dpkg-deb -f "$deb" Pre-Depends Depends | sed 's/^[A-Za-z-]*://; s/([^)]*)//g; s/[,|]/ /g'); do
            [[ " ${own[*]} ${deps[*]} " == *" $dep "* ]] || deps+=("$dep")
        done
    done
    for dep in "${deps[@]}"; do
        # A dependency of an amd64 package is its amd64 instance (or an
        # Architecture: all one); one that is not installed stays out, and
        # dpkg says so as it would to the user.
        for name in "$dep:$(dpkg-deb -f "$1" Architecture)" "$dep"; do
            dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q ' installed$' || continue
            qualified=$(dpkg-query -W -f='${binary:Package}' "$name")
            { dpkg-query -s "$name"; echo; } >> "$root/var/lib/dpkg/status"
            dpkg-query -L "$name" > "$root/var/lib/dpkg/info/$qualified.list"
            break
        done
    done
    private_dpkg "$root" -i "$@" >"$root/install.log" 2>&1 ||
        { echo "FAIL: dpkg -i of $* into $root:" >&2; cat "$root/install.log" >&2; return 1; }
}

# Removes the packages; prints what is left below ROOT/usr, which dpkg
# could not remove because something else wrote into its directories.
private_remove() {
    local root=$1
    shift
    private_dpkg "$root" -r "$@" >"$root/remove.log" 2>&1 ||
        { echo "FAIL: dpkg -r $* in $root:" >&2; cat "$root/remove.log" >&2; return 1; }
    [ ! -d "$root/usr" ] || (cd "$root" && find usr -mindepth 1 | sort)
}
