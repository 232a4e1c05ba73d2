#!/usr/bin/env bash
# Compiles locales for the tests into a folder of their own, which LOCPATH then points at: the
# machine's own locales stay as they are, and none needs installing system-wide. A locale whose
# sources are missing (Debian's "locales" package) is left out, and the tests that need it skip.
# Usage: build-locales.sh FOLDER NAME.UTF-8...
set -euo pipefail
folder=$1
shift
mkdir -p "$folder"
build() {
    local locale=$1 source_name=${1%%.*} staging
    [ -e "$folder/$locale/LC_NUMERIC" ] && return 0
    if ! command -v localedef >/dev/null || [ ! -e "/usr/share/i18n/locales/$source_name" ]; then
        echo "# no sources for $locale: the tests that need it skip" >&2
        return 0
    fi
    # Built aside and renamed into place, so that a run beside this one never sees half a locale.
    staging=$(mktemp -d "$folder/.staging.XXXXXX")
    localedef --no-archive -i "$source_name" -f UTF-8 "$staging/$locale" >/dev/null 2>&1 || true
    if [ -e "$staging/$locale/LC_NUMERIC" ]; then
        mv -T "$staging/$locale" "$folder/$locale" 2>/dev/null || true
    else
        echo "# localedef could not build $locale" >&2
    fi
    rm -rf "$staging"
}

for locale in "$@"; do
    build "$locale" &
done
wait
