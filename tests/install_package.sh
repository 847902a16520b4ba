#!/usr/bin/env bash
# The programs as a user gets them: configured without the tests (no
# GoogleTest needed), installed with "cmake --install" into a prefix, and run
# from there: every program answers --version with the project version,
# discview opens the installed sample disc in the installed translation,
# zq32 packs and unpacks; every program has a manual page, and every page
# renders without a warning.  The Debian package made by "cpack -G DEB"
# holds exactly what the installation holds, names its dependencies, and
# works the same once unpacked.
set -uo pipefail

TOOLS_DIR=${TOOLS_DIR:?TOOLS_DIR must name the build directory}
SOURCE_DIR=${SOURCE_DIR:?SOURCE_DIR must name the source directory}
. "${BASH_SOURCE%/*}/discview_support/scratch.sh"
scratch install-package

version=$(sed -n 's/^project([^)]*VERSION \([0-9][0-9.]*\).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

# The programs an installation holds: discview, zq32 and every tool built
# from tools/*.cpp.
programs=(discview zq32)
for f in "$SOURCE_DIR"/tools/*.cpp; do
  n=$(basename "$f" .cpp)
  case "$n" in *_test) ;; *) programs+=("$n") ;; esac
done

# --- Configuring without the tests needs no GoogleTest and builds no test.
notest="$tmp/notest"
if cmake -S "$SOURCE_DIR" -B "$notest" -DBUILD_TESTING=OFF \
     -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$tmp/configure.log" 2>&1; then
  targets=$(cmake --build "$notest" --target help 2>/dev/null)
  for p in "${programs[@]}"; do
    grep -qx "\.\.\. $p" <<<"$targets" || fail "BUILD_TESTING=OFF: no target $p"
  done
  grep -q '_tests$' <<<"$targets" && fail "BUILD_TESTING=OFF still builds test binaries: $(grep '_tests$' <<<"$targets" | tr '\n' ' ')"
  ntests=$(ctest --test-dir "$notest" -N 2>/dev/null | sed -n 's/^Total Tests: //p')
  [ "${ntests:-0}" = 0 ] || fail "BUILD_TESTING=OFF registers $ntests tests"
else
  fail "configuring with BUILD_TESTING=OFF and without GoogleTest failed: $(tail -5 "$tmp/configure.log")"
fi

# render NAME PAGE: the page renders with man(1) and groff without a warning.
render() {
  local name=$1 page=$2 out
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$tmp/man.err")
  [ -s "$tmp/man.err" ] && fail "$name: man -l $(basename "$page") warns: $(cat "$tmp/man.err")"
  [ -n "$out" ] || fail "$name: man -l $(basename "$page") shows nothing"
  case "$page" in
    *.gz) gzip -dc "$page" >"$tmp/page" ;;
    *) cp "$page" "$tmp/page" ;;
  esac
  out=$(groff -man -ww -z "$tmp/page" 2>&1)
  [ -z "$out" ] || fail "$name: groff warns about $(basename "$page"): $out"
}

# --- The manual pages of the source tree.
pages=("$SOURCE_DIR"/man/*.[1-9])
[ -e "${pages[0]}" ] || fail "no manual pages in man/"
for page in "${pages[@]}"; do
  [ -e "$page" ] && render source "$page"
done

# check_tree NAME ROOT: what an installation under ROOT (a prefix) holds and
# that its programs work from there.
check_tree() {
  local name=$1 root=$2
  local want=(share/discview/sample-disc/cdrom.cfg share/discview/sample-disc/dirs.txt
              share/discview/sample-disc/lang/lookup.db share/discview/sample-disc2/cdrom.cfg
              share/discview/deutsch.trn share/discview/francais.trn
              share/doc/discview/README.md share/man/man5/discview-disc.5.gz)
  for p in "${programs[@]}"; do want+=("bin/$p" "share/man/man1/$p.1.gz"); done
  for f in "${want[@]}"; do
    [ -f "$root/$f" ] || fail "$name: $f is not installed"
  done
  for p in "${programs[@]}"; do
    [ -x "$root/bin/$p" ] || fail "$name: bin/$p is not executable"
  done
  [ -x "$root/share/discview/sample-disc/tools/showdoc.sh" ] ||
    fail "$name: the sample disc's own viewer lost its executable bit"

  # The installed pages are the source pages, compressed, and man shows them.
  local page
  for page in "$root"/share/man/man*/*; do
    [ -e "$page" ] || continue
    render "$name" "$page"
    local src="$SOURCE_DIR/man/$(basename "$page" .gz)"
    if [ -f "$src" ]; then
      gzip -dc "$page" | cmp -s - "$src" || fail "$name: $(basename "$page") differs from man/"
    else
      fail "$name: $(basename "$page") has no source page"
    fi
  done

  # --version of every program: its name and the project version, status 0.
  local p out
  for p in "${programs[@]}"; do
    out=$("$root/bin/$p" --version 2>&1)
    [ $? = 0 ] || fail "$name: $p --version: status not 0"
    [ "$out" = "$p $version" ] || fail "$name: $p --version printed $(printf %q "$out"), wanted '$p $version'"
  done
  out=$("$root/bin/discview" --help 2>&1)
  case "$out" in *"View, Version 2.32"*"Usage: view"*) ;;
    *) fail "$name: discview --help did not show the help: $(printf %q "$out")" ;; esac

  # zq32 from the installation packs and unpacks.
  local work="$tmp/$name-zq32"
  mkdir -p "$work/src" "$work/out" "$tmp/home"
  seq 1 3000 >"$work/src/numbers.txt"
  head -c 5000 /dev/urandom >"$work/src/noise.bin"
  (cd "$work/src" && HOME="$tmp/home" "$root/bin/zq32" a "$work/t.lzh" numbers.txt noise.bin >/dev/null) ||
    fail "$name: zq32 a failed"
  (cd "$work/out" && HOME="$tmp/home" "$root/bin/zq32" x "$work/t.lzh" >/dev/null) ||
    fail "$name: zq32 x failed"
  for f in numbers.txt noise.bin; do
    cmp -s "$work/src/$f" "$work/out/$f" || fail "$name: zq32 did not give back $f"
  done

  # discview from the installation on the installed sample disc, in the
  # installed German translation.
  tmux -L "$sock" kill-server 2>/dev/null
  tmux -L "$sock" new-session -d -s t -x 80 -y 25 \
    "env HOME='$tmp/home' PATH='$root/bin:/usr/bin:/bin' '$root/bin/discview' \
       '/l$root/share/discview/deutsch.trn' '$root/share/discview/sample-disc'; sleep 30"
  wait_screen Wortsuche 150
  local shown
  shown=$(screen)
  grep -q '^ *Sample Disc Directories *$' <<<"$shown" ||
    fail "$name: discview did not open the installed sample disc:
$shown"
  grep -q 'Wortsuche' <<<"$shown" ||
    fail "$name: discview did not take the installed German translation:
$shown"
  tmux -L "$sock" send-keys -t t Escape
  tmux -L "$sock" kill-server 2>/dev/null
}

# --- cmake --install into a prefix.
prefix="$tmp/prefix"
if cmake --install "$TOOLS_DIR" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  check_tree install "$prefix"
else
  fail "cmake --install failed: $(tail -5 "$tmp/install.log")"
fi

# --- cpack -G DEB.
pkg="$tmp/pkg"
if cpack -G DEB --config "$TOOLS_DIR/CPackConfig.cmake" -B "$pkg" >"$tmp/cpack.log" 2>&1; then
  debs=("$pkg"/*.deb)
  if [ "${#debs[@]}" != 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "cpack made ${#debs[@]} packages: ${debs[*]}"
  else
    deb=${debs[0]}
    case "$(basename "$deb")" in "discview_${version}_"*.deb) ;;
      *) fail "package named $(basename "$deb"), wanted discview_${version}_ARCH.deb" ;; esac
    [ "$(dpkg-deb -f "$deb" Package)" = discview ] || fail "package name $(dpkg-deb -f "$deb" Package)"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
    depends=$(dpkg-deb -f "$deb" Depends)
    grep -Eq '(^|, )libncursesw6( |,|$)' <<<"$depends" || fail "Depends has no ncurses runtime: $depends"
    grep -Eq '(^|, )unzip( |,|$)' <<<"$(dpkg-deb -f "$deb" Recommends)" ||
      fail "Recommends has no unzip: $(dpkg-deb -f "$deb" Recommends)"
    # The package's files are the installation's files, under /usr.
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | sort >"$tmp/deb.files"
    (cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort) >"$tmp/install.files"
    [ -s "$tmp/deb.files" ] || fail "the package lists no files"
    diff "$tmp/install.files" "$tmp/deb.files" >"$tmp/files.diff" ||
      fail "package and installation differ (< installation, > package):
$(cat "$tmp/files.diff")"
    mkdir -p "$tmp/root"
    if dpkg-deb -x "$deb" "$tmp/root"; then
      check_tree deb "$tmp/root/usr"
    else
      fail "dpkg-deb -x failed"
    fi
  fi
else
  fail "cpack -G DEB failed: $(tail -5 "$tmp/cpack.log")"
fi

echo "$fails failures"
[ "$fails" = 0 ]
