# shellcheck shell=bash
# apt-get for the commands in scripts/, which source this file: it waits
# while another program holds the package manager's locks, and says which
# one it waits for, instead of failing at once. On a machine that has just
# booted an unattended upgrade often holds them for minutes; so does any
# other apt or dpkg.
#
#   apt_get ARGUMENT...   apt-get ARGUMENT..., as root or through sudo,
#                         non-interactive

# As long as a whole release's upgrade may take.
apt_lock_wait_seconds=3600

# The locks apt-get and dpkg take: the front end's and dpkg's for a change
# to the installed packages, the lists' for update, the archives' while
# packages are fetched.
apt_dpkg_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock)
apt_lists_lock=/var/lib/apt/lists/lock

# Prints "PATH, held by process PID (NAME)" for the first of the given
# lock files that a process holds, or fails if none is held. The kernel's
# list of locks names a file by its device and inode, which anybody may
# read; only root may read which path another user's process opened.
apt_lock_holder() {
    local path device inode pid command lock_device lock_inode
    for path in "$@"; do
        [ -e "$path" ] || continue
        device=$(stat -c %d "$path")
        inode=$(stat -c %i "$path")
        device="$(( (device >> 8) & 0xfff )):$(( (device & 0xff) | ((device >> 12) & 0xfff00) ))"
        while read -r pid command lock_device lock_inode; do
            if [ "$lock_device" = "$device" ] && [ "$lock_inode" = "$inode" ]; then
                echo "$path, held by process $pid ($command)"
                return 0
            fi
        done < <(lslocks --noheadings --raw --output PID,COMMAND,MAJ:MIN,INODE 2>/dev/null)
    done
    return 1
}

apt_get() {
    local who=${0##*/} holder
    local run=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$apt_lock_wait_seconds")
    [ "$(id -u)" -eq 0 ] || run=(sudo "${run[@]}")

    if [ "${1:-}" != update ]; then
        # apt-get waits for dpkg's locks itself (DPkg::Lock::Timeout), but
        # says so only when it is not quiet, and the scripts keep it quiet.
        if holder=$(apt_lock_holder "${apt_dpkg_locks[@]}"); then
            echo "$who: waiting for the package lock $holder" >&2
        fi
        "${run[@]}" "$@"
        return
    fi

    # apt-get update does not wait for the lists' lock, whatever the
    # timeout says (apt 2.6, Debian 12's): it fails at once. Then this waits
    # until nobody holds the lock, and tries again. What a failed attempt
    # printed is shown only when it failed for another reason.
    local errors status said= unheld=0
    errors=$(mktemp)
    while true; do
        status=0
        "${run[@]}" "$@" 2>"$errors" || status=$?
        [ "$status" -ne 0 ] && grep -q "$apt_lists_lock" "$errors" || break
        if holder=$(apt_lock_holder "$apt_lists_lock"); then
            if [ -z "$said" ]; then
                echo "$who: waiting for the package lock $holder" >&2
                said=1
            fi
            # The lock tells nobody when it is let go: look again each
            # second, as apt-get itself does for dpkg's lock.
            while apt_lock_holder "$apt_lists_lock" >/dev/null; do
                sleep 1
            done
            unheld=0
        else
            # Let go between the attempt and the look, or a lock file that
            # apt may not open: the second time in a row, the latter.
            unheld=$(( unheld + 1 ))
            [ "$unheld" -lt 2 ] || break
        fi
    done
    cat "$errors" >&2
    rm -f "$errors"
    return "$status"
}
