#!/usr/bin/env bash
# Builds the Debian source and binary packages of this tree in a clean folder outside it,
# checks them with lintian, and prints the paths of what it made.
#
# Usage: scripts/deb.sh [--strict] [--compare BUILD_DIR]
#   --strict               the package build's warnings are errors (STARSHARDS_WERROR),
#                          as in every other build of ./check
#   --compare BUILD_DIR    the package's files must be those that `cmake --install`
#                          of BUILD_DIR puts into a staging folder under the prefix /usr
#   STARSHARDS_DEB_DIR     the folder, emptied on every run (default: beside the
#                          repository, its name with "-deb" added)
#
# The source is the files git tracks, as they stand in the work tree. Lintian's errors
# and warnings fail the run, and so does an information tag that is not listed with the
# reason it is accepted in scripts/deb-lintian-gate.sh.
source "$(dirname "$0")/bootstrap.sh"

die() {
    echo "deb: $*" >&2
    exit 1
}

strict=OFF
compare=""
while [ $# -gt 0 ]; do
    case "$1" in
    --strict) strict=ON ;;
    --compare)
        [ $# -ge 2 ] || die "--compare needs a build folder"
        compare="$(realpath "$2")"
        shift
        ;;
    *) die "unknown argument $1 (usage: scripts/deb.sh [--strict] [--compare BUILD_DIR])" ;;
    esac
    shift
done

install_packages $STARSHARDS_DEB_PACKAGES

# The package's version is the project's.
project_version="$(sed -n 's/^project(starshards VERSION \([^ )]*\).*/\1/p' "$STARSHARDS_ROOT/CMakeLists.txt")"
[ -n "$project_version" ] || die "CMakeLists.txt: no project(starshards VERSION ...) line"
version="$(dpkg-parsechangelog -l "$STARSHARDS_ROOT/debian/changelog" -S Version)"
[ "$version" = "$project_version" ] ||
    die "debian/changelog's version $version is not the project's $project_version (CMakeLists.txt)"

out="$(realpath -m "${STARSHARDS_DEB_DIR:-$STARSHARDS_ROOT-deb}")"
case "$out/" in
"$STARSHARDS_ROOT"/*) die "$out: must lie outside the repository" ;;
esac
case "$STARSHARDS_ROOT/" in
"$out"/*) die "$out: must not hold the repository" ;;
esac
marker="$out/.made-by-starshards-deb"
if [ -e "$out" ]; then
    [ -f "$marker" ] || die "$out: exists and was not made by this script; remove it or set STARSHARDS_DEB_DIR"
    rm -rf --one-file-system "$out"
fi
mkdir -p "$out"
touch "$marker"

if [ -n "$(git -C "$STARSHARDS_ROOT" status --porcelain --untracked-files=no)" ]; then
    echo "deb: the package holds the tracked files' changes that are not committed" >&2
fi
src="$out/starshards-$version"
mkdir "$src"
git -C "$STARSHARDS_ROOT" ls-files -z | while IFS= read -r -d '' file; do
    if [ -e "$STARSHARDS_ROOT/$file" ] || [ -L "$STARSHARDS_ROOT/$file" ]; then
        printf '%s\0' "$file"
    fi
done | tar -C "$STARSHARDS_ROOT" --null --no-recursion -T - -cf - | tar -C "$src" -xf - ||
    die "could not copy the files git tracks into $src"

install_build_dependencies "$src"

log="$out/build.log"
echo "deb: building starshards $version in $out (log: $log)" >&2
if ! (cd "$src" && STARSHARDS_WERROR="$strict" dpkg-buildpackage -us -uc -Jauto) >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    die "dpkg-buildpackage failed; its whole output is in $log"
fi
grep -E '^[0-9]+% tests passed' "$log" | sed 's/^/deb: package build: /' >&2 || true

arch="$(dpkg-architecture -qDEB_HOST_ARCH)"
changes="$out/starshards_${version}_${arch}.changes"
deb="$out/starshards_${version}_${arch}.deb"
[ -f "$changes" ] && [ -f "$deb" ] || die "dpkg-buildpackage made no $changes and $deb"
# Every binary package of the source, the game's and the score board's, but their debug symbols.
debs="$(find "$out" -maxdepth 1 -name "*_${version}_${arch}.deb" ! -name "*-dbgsym_*" | sort)"

echo "deb: lintian --fail-on error,warning --display-info $(basename "$changes")" >&2
lintian_status=0
lintian --fail-on error,warning --display-info "$changes" >"$out/lintian.txt" 2>&1 || lintian_status=$?
sed 's/^/    /' "$out/lintian.txt"
[ "$lintian_status" -eq 0 ] || die "lintian reports errors or warnings (status $lintian_status)"
"$STARSHARDS_ROOT/scripts/deb-lintian-gate.sh" <"$out/lintian.txt" ||
    die "lintian gives information tags that are not accepted"
echo "deb: lintian: no error and no warning"

for package in $debs; do
    dpkg-deb --fsys-tarfile "$package" | tar -t | sed 's|^\./|/|' | grep -v '/$' | sort >"$package.files"
    echo "deb: the files of $(basename "$package"):"
    sed 's/^/    /' "$package.files"
done
# shellcheck disable=SC2086
sort -m $(printf '%s.files ' $debs) >"$out/package-files"

# The package's files against `cmake --install`: debhelper adds the copyright file and
# the compressed changelog, compresses the manual page and the larger documents, sets
# the time stamps inside files such as PNGs to the changelog's (dh_strip_nondeterminism,
# whose library normalise() calls), and strips the program, which is built twice; every
# other file has the same bytes.
normalise() {
    SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$STARSHARDS_ROOT/debian/changelog" -S Timestamp)" \
        perl -MFile::StripNondeterminism -e '
            File::StripNondeterminism::init();
            $File::StripNondeterminism::canonical_time = $ENV{SOURCE_DATE_EPOCH};
            my $normalizer = File::StripNondeterminism::get_normalizer_for_file($ARGV[0]);
            $normalizer->($ARGV[0]) if $normalizer;' "$1"
}
if [ -n "$compare" ]; then
    staging="$out/staging"
    DESTDIR="$staging" cmake --install "$compare" --prefix /usr >/dev/null
    (cd "$staging" && find . ! -type d | sed 's|^\.||' | sort) >"$out/installed-files"
    while read -r file; do
        case "$file" in
        /usr/share/doc/*/copyright | /usr/share/doc/*/changelog.gz) continue ;;
        *.gz) grep -qxF "$file" "$out/installed-files" || file="${file%.gz}" ;;
        esac
        printf '%s\n' "$file"
    done <"$out/package-files" | sort >"$out/package-files-as-installed"
    if ! diff -u --label "cmake --install $compare" --label "the packages" \
        "$out/installed-files" "$out/package-files-as-installed" >&2; then
        die "the package's files are not those of cmake --install"
    fi
    for package in $debs; do
        dpkg-deb -x "$package" "$out/package-root"
    done
    differ=0
    while read -r file; do
        [ "$(head -c 4 "$staging$file" | od -An -c | tr -d ' ')" != '177ELF' ] || continue
        expected="$out/expected.${file##*/}"
        cp "$staging$file" "$expected"
        normalise "$expected"
        packaged="$out/package-root$file"
        if [ -e "$packaged" ]; then
            cmp -s "$packaged" "$expected" || { echo "deb: differs: $file" >&2; differ=1; }
        else
            zcat "$packaged.gz" | cmp -s - "$expected" || { echo "deb: differs: $file" >&2; differ=1; }
        fi
        rm "$expected"
    done <"$out/installed-files"
    [ "$differ" -eq 0 ] || die "the package's files do not hold what cmake --install puts there"
    echo "deb: the packages hold the $(wc -l <"$out/installed-files") files of cmake --install," \
        "the same bytes but the program's, and debhelper's copyright and changelog"
fi

echo "deb: made:"
find "$out" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.dsc' -o -name '*.tar.*' \
    -o -name '*.changes' -o -name '*.buildinfo' \) | sort | sed 's/^/    /'
