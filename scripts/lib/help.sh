# shellcheck shell=bash
# Sourced by every command in scripts/ before it does anything: -h or
# --help as the first argument prints the comment at the top of the
# command, which is its help, and exits with status 0.
case "${1:-}" in
    -h|--help)
        sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"
        exit 0
        ;;
esac
