#!/usr/bin/env bash
# Checks the release files that make-dist.sh left in DIST_DIR: the Debian
# packages' contents and control fields, lintian, the packaged programs run on
# the packaged example (the arm64, i386 and armhf ones under qemu), the Linux
# programs' linking and start-up cost, the static programs' archives and each
# static program run alone in an empty root, the Windows zips' contents and
# executable kinds, each zip's program run on its example under wine, the web
# zip's contents and its page run in headless Chromium on the example, and
# SHA256SUMS.  Every failed check is listed; the status is 1 if any failed.
#
# Usage: packaging/check-dist.sh BUILD_DIR DIST_DIR
#
# The checks handed to eval are in single quotes: they expand as they run.
# shellcheck disable=SC2016
set -euo pipefail
cd "$(dirname "$0")/.."
source packaging/lib.sh

(($# == 2)) || die "usage: $0 BUILD_DIR DIST_DIR"
build_dir=$1 dist_dir=$2
for tool in dpkg-deb lintian unzip file mandoc sha256sum qemu-aarch64 qemu-arm qemu-i386 wine wineserver \
    readelf tar chroot valgrind; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done
for processor in "${static_processors[@]}"; do
    qemu=${processor##*:}
    [[ -z $qemu ]] || command -v "qemu-$qemu-static" >/dev/null ||
        die "qemu-$qemu-static is not installed (qemu-user-static)"
done
version=$(project_version "$build_dir")
release_names "$version"
for f in "${release_files[@]}" SHA256SUMS; do
    [[ -f $dist_dir/$f ]] || die "$dist_dir/$f missing: run make dist first"
done
dist_dir=$(cd "$dist_dir" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
pass() { echo "ok    $*"; }
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
matches() { [[ $1 =~ $2 ]]; }  # text extended-regular-expression
check() {  # description command...
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
same_lines() {  # description expected actual: both as text
    if [[ $2 == "$3" ]]; then
        pass "$1"
    else
        fail "$1"
        diff <(echo "$2") <(echo "$3") | sed 's/^/      /' || true
    fi
}

# The report of the shipped example, worked out by hand: six entries (the
# empty line belongs to the entry of 3), the fourth not a number.
expected_report=$(printf '%s\r\n' '   12.50' '    7.25' '    3.00' \
    '    0.00 --- Chybny udaj na radce 4' '   -1.75' '  100.00' '----------' '  121.00' | od -An -c)

# --- The Debian packages ------------------------------------------------
check_deb() {  # package-name architecture file(1)-kind [launcher...]
    local deb=$1 arch=$2 kind=$3
    shift 3
    local launcher=("$@") package=$dist_dir/$deb contents lintian_out root doc status errors
    field() { dpkg-deb -f "$package" "$1"; }
    check "$deb: Package soucet" test "$(field Package)" = soucet
    check "$deb: Version $version" test "$(field Version)" = "$version"
    check "$deb: Architecture $arch" test "$(field Architecture)" = "$arch"
    check "$deb: Depends names libc6 ($(field Depends))" grep -q '^libc6 (>= [0-9.]*)' <<<"$(field Depends)"
    check "$deb: Depends names packages of the target alone" \
        eval '! grep -qE "cross|:" <<<"$(field Depends)"'
    check "$deb: Installed-Size is a number" grep -qx '[1-9][0-9]*' <<<"$(field Installed-Size)"
    check "$deb: Section, Priority, Maintainer" test -n "$(field Section)" -a -n "$(field Priority)" -a -n "$(field Maintainer)"
    check "$deb: control archive holds md5sums" grep -qw md5sums <<<"$(dpkg-deb -I "$package")"

    # (CPack's data archive begins at ./usr/: it holds no entry for the
    # root itself, which dpkg never installs.)
    contents=$(dpkg-deb -c "$package")
    same_lines "$deb: exactly the expected files" "$(
        printf '%s\n' ./usr/ ./usr/bin/ ./usr/bin/soucet ./usr/share/ ./usr/share/doc/ \
            ./usr/share/doc/soucet/ ./usr/share/doc/soucet/README.md.gz \
            ./usr/share/doc/soucet/changelog.gz ./usr/share/doc/soucet/copyright \
            ./usr/share/doc/soucet/mereni.txt ./usr/share/man/ ./usr/share/man/man1/ \
            ./usr/share/man/man1/soucet.1.gz)" "$(awk '{print $6}' <<<"$contents" | sort)"
    check "$deb: every entry owned by root/root" test -z "$(awk '$2 != "root/root"' <<<"$contents")"
    check "$deb: /usr/bin/soucet has mode rwxr-xr-x" grep -q '^-rwxr-xr-x .* \./usr/bin/soucet$' <<<"$contents"

    lintian_out=$(lintian --pedantic "$package" 2>&1 | grep -v '^running with root privileges' || true)
    # shellcheck disable=SC2001 # every line indented
    [[ -z $lintian_out ]] || sed 's/^/      /' <<<"$lintian_out"
    check "$deb: lintian reports no error" test -z "$(grep '^E:' <<<"$lintian_out")"

    root=$work/deb-$arch
    dpkg-deb -x "$package" "$root"
    doc=$root/usr/share/doc/soucet
    check "$deb: copyright in the machine-readable format" \
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright"
    check "$deb: changelog.gz begins with version $version" \
        grep -q "^soucet ($version) " <(zcat "$doc/changelog.gz" | head -n 1)
    check "$deb: the man page lints clean" \
        test -z "$(zcat "$root/usr/share/man/man1/soucet.1.gz" | mandoc -T lint -W warning 2>&1)"
    check "$deb: the man page is of version $version" \
        grep -q "^\.TH SOUCET 1 .*\"soucet $version\"" <(zcat "$root/usr/share/man/man1/soucet.1.gz")
    check "$deb: the example is examples/mereni.txt" cmp -s "$doc/mereni.txt" examples/mereni.txt
    check "$deb: /usr/bin/soucet is $kind" grep -q "^$kind" <<<"$(file -b "$root/usr/bin/soucet")"

    # The packaged program on the packaged example, its pause answered by
    # /dev/null.
    local run=$work/run-$arch
    mkdir "$run"
    cp "$doc/mereni.txt" "$run/"
    status=0
    (cd "$run" && "${launcher[@]}" "$root/usr/bin/soucet" </dev/null >report 2>errors) || status=$?
    check "$deb: the program exits 0 on the example" test "$status" -eq 0
    same_lines "$deb: the program's report on the example" "$expected_report" "$(od -An -c "$run/report")"
    check "$deb: nothing on standard error" test ! -s "$run/errors"
    # A failure report from the stripped program still names it and gives an
    # offset of 8 hexadecimal digits.
    printf '1e400\r\n' >"$run/mereni.txt"
    status=0
    (cd "$run" && "${launcher[@]}" "$root/usr/bin/soucet" </dev/null >report 2>errors) || status=$?
    check "$deb: an overflow exits 1" test "$status" -eq 1
    errors=$(cat "$run/errors"; echo .)
    local failure_report=$'^Exception EOverflow in module soucet at [0-9A-F]{8}\\.\r\nFloating point overflow\\.\r\n\r\n\\.$'
    check "$deb: the overflow's failure report" matches "$errors" "$failure_report"
}
check_deb "$deb" amd64 'ELF 64-bit LSB pie executable, x86-64'
check_deb "$deb_arm64" arm64 'ELF 64-bit LSB pie executable, ARM aarch64' \
    qemu-aarch64 -L /usr/aarch64-linux-gnu
check_deb "$deb_i386" i386 'ELF 32-bit LSB pie executable, Intel 80386' \
    qemu-i386 -L /usr/i686-linux-gnu
check_deb "$deb_armhf" armhf 'ELF 32-bit LSB pie executable, ARM, EABI5' \
    qemu-arm -L /usr/arm-linux-gnueabihf

# --- What the Linux programs are linked against, and their start ----------
# Every Linux program shipped executes at most this many instructions on the
# shipped example: counted by callgrind where this machine runs the program,
# else by qemu, one instruction per translated block, every block executed
# logged (the count of the program's own instructions, its dynamic loader's
# among them).
instruction_limit=200000
instructions() {  # program [launcher...]: run in the current directory
    local program=$1
    shift
    local log=$work/instructions.log
    if (($# == 0)); then
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" </dev/null >/dev/null 2>"$log" &&
            sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log"
    else
        "$1" -singlestep -d nochain,exec -D "$log" "${@:2}" "$program" </dev/null >/dev/null 2>&1 &&
            grep -c '^Trace' "$log"
    fi
    rm -f "$log"
}
check_start() {  # what program [launcher...]
    local what=$1 program=$2 count
    shift 2
    count=$(cd "$work/example" && instructions "$program" "$@") || count=
    check "$what: $count instructions on the example, at most $instruction_limit" \
        test -n "$count" -a "${count:-0}" -le "$instruction_limit"
}
# The C library and its dynamic loader (ld-linux-x86-64.so.2, ld-linux.so.2,
# ld-linux-aarch64.so.1, ld-linux-armhf.so.3), libm at most; no libstdc++,
# no libgcc_s.
c_library_alone() {  # needed-library...
    (($# > 0)) || return 1
    local library
    for library; do
        [[ $library =~ ^(libc\.so\.6|libm\.so\.6|ld-linux[-a-z0-9_]*\.so\.[0-9]+)$ ]] || return 1
    done
}
mkdir "$work/example"
cp examples/mereni.txt "$work/example/"
# The packages' programs carry the C++ library and GCC's runtime: they need
# the C library alone.
for arch_launcher in "amd64:" "arm64:qemu-aarch64 -L /usr/aarch64-linux-gnu" \
    "i386:qemu-i386 -L /usr/i686-linux-gnu" "armhf:qemu-arm -L /usr/arm-linux-gnueabihf"; do
    arch=${arch_launcher%%:*}
    read -r -a launcher <<<"${arch_launcher#*:}"
    program=$work/deb-$arch/usr/bin/soucet
    needed=$(readelf -dW "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | xargs)
    read -r -a needed_libraries <<<"$needed"
    check "soucet_${version}_$arch.deb: the program needs the C library alone ($needed)" \
        c_library_alone "${needed_libraries[@]}"
    check_start "soucet_${version}_$arch.deb" "$program" "${launcher[@]}"
done

# --- The static programs for any Linux -----------------------------------
# The native program's report and status on a file, to hold the others to.
native=$(realpath "$build_dir/soucet")
native_run() {  # directory: prints the report's bytes and the status
    (cd "$1" && { "$native" </dev/null 2>/dev/null | od -An -c; echo "status ${PIPESTATUS[0]}"; })
}
# A failure report with its address digits masked.
masked_errors() { sed -e 's/ at [0-9A-F]\{8\}\./ at ########./' "$1"; }
mkdir "$work/overflow"
printf '1e400\r\n' >"$work/overflow/mereni.txt"
(cd "$work/overflow" && "$native" </dev/null >/dev/null 2>errors) || true
native_overflow_errors=$(masked_errors "$work/overflow/errors")
# In an empty root: a directory holding the program, the example and, for
# another processor, the statically linked emulator, nothing else.  chroot
# needs root; anyone else enters it through a user namespace.
in_root() {  # root command...
    if ((EUID == 0)); then chroot "$@"; else unshare --user --map-root-user chroot "$@"; fi
}
check_tar() {  # processor qemu-name file(1)-kind
    local proc=$1 qemu=$2 kind=$3 tar_file
    tar_file=$dist_dir/$(tar_name "$version" "$1")
    local name=soucet-$version-$1-linux listing dir root status program
    local what=${tar_file##*/}
    # (CPack's archive holds the files alone: tar makes $name/ for them.)
    listing=$(tar --numeric-owner -tvzf "$tar_file")
    same_lines "$what: the program, man page, README and example in $name/" \
        "$(printf '%s\n' "$name/README.md" "$name/mereni.txt" "$name/soucet" "$name/soucet.1")" \
        "$(awk '{print $6}' <<<"$listing" | sort)"
    check "$what: every entry owned by 0/0" test -z "$(awk '$2 != "0/0"' <<<"$listing")"
    check "$what: soucet has mode rwxr-xr-x" grep -q "^-rwxr-xr-x .* $name/soucet\$" <<<"$listing"
    dir=$work/tar-$proc
    mkdir "$dir"
    tar -xzf "$tar_file" -C "$dir"
    dir=$dir/$name
    program=$dir/soucet
    check "$what: soucet is $kind" grep -q "^$kind" <<<"$(file -b "$program")"
    check "$what: soucet is statically linked (file)" grep -q 'statically linked' <<<"$(file -b "$program")"
    check "$what: soucet has no program interpreter and no dynamic section" \
        eval '! readelf -lW "$program" | grep -q INTERP && readelf -dW "$program" | grep -q "no dynamic section"'
    check "$what: the example is examples/mereni.txt" cmp -s "$dir/mereni.txt" examples/mereni.txt
    check "$what: README.md is this README" cmp -s "$dir/README.md" README.md
    check "$what: the man page lints clean" test -z "$(mandoc -T lint -W warning "$dir/soucet.1" 2>&1)"
    check "$what: the man page is of version $version" grep -q "^\.TH SOUCET 1 .*\"soucet $version\"" "$dir/soucet.1"

    # Alone in an empty root, on the example and on an overflow.
    local launcher=()
    for run in example overflow; do
        root=$work/root-$proc-$run
        mkdir "$root"
        cp "$program" "$work/$run/mereni.txt" "$root/"
        launcher=()
        if [[ -n $qemu ]]; then
            cp "$(command -v "qemu-$qemu-static")" "$root/"
            launcher=("/qemu-$qemu-static")
        fi
        status=0
        in_root "$root" "${launcher[@]}" /soucet </dev/null >"$work/$proc-$run.out" 2>"$work/$proc-$run.err" || status=$?
        echo "status $status" >>"$work/$proc-$run.status"
    done
    check "$what: the empty root held nothing else" \
        test "$(find "$root" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | xargs)" = \
            "$(printf '%s\n' mereni.txt soucet ${qemu:+"qemu-$qemu-static"} | sort | xargs)"
    same_lines "$what: in an empty root, the native program's report and status on the example" \
        "$(native_run "$work/example")" "$(od -An -c "$work/$proc-example.out"; cat "$work/$proc-example.status")"
    same_lines "$what: in an empty root, the report on the example" "$expected_report" "$(od -An -c "$work/$proc-example.out")"
    check "$what: nothing on standard error" test ! -s "$work/$proc-example.err"
    same_lines "$what: in an empty root, an overflow's status and failure report as the native program's" \
        "$(printf 'status 1\n%s' "$native_overflow_errors")" \
        "$(cat "$work/$proc-overflow.status"; masked_errors "$work/$proc-overflow.err")"
    # A fully static program is loaded where it was linked; the address of
    # its failure report is still its offset from the program's start.
    local address
    address=$(sed -n 's/.* at \([0-9A-F]\{8\}\)\..*/\1/p' "$work/$proc-overflow.err")
    check "$what: the failure address ${address:-(none)} is an offset into the program" \
        test -n "$address" -a "$((16#${address:-0}))" -lt "$(stat -c %s "$program")"

    launcher=()
    [[ -z $qemu ]] || launcher=("qemu-$qemu")
    check_start "$what" "$program" "${launcher[@]}"
    # The static program against the native one on the generated files of
    # the tests' comparison.
    check "$what: the same bytes as the native program on generated files" \
        eval 'tests/compare-with-native.sh "$native" "$program" "${launcher[@]}" >"$work/$proc-compare.log" 2>&1 ||
            { sed "s/^/      /" "$work/$proc-compare.log"; false; }'
}
check_tar x86_64 '' 'ELF 64-bit LSB executable, x86-64'
check_tar i686 i386 'ELF 32-bit LSB executable, Intel 80386'
check_tar aarch64 aarch64 'ELF 64-bit LSB executable, ARM aarch64'
check_tar armhf arm 'ELF 32-bit LSB executable, ARM, EABI5'
check_tar riscv64 riscv64 'ELF 64-bit LSB executable, UCB RISC-V'

# The end-to-end suite of the native build against the x86-64 programs as
# shipped (a fully static one takes no preloaded library: there its case of
# memory running out completes at the first try).
if [[ -x $build_dir/tests/soucet_e2e_tests ]]; then
    for shipped in "$work/deb-amd64/usr/bin/soucet" "$work/tar-x86_64/soucet-$version-x86_64-linux/soucet"; do
        check "${shipped#"$work/"}: the end-to-end suite" \
            eval 'SOUCET_E2E_PROGRAM=$shipped ctest --test-dir "$build_dir" -R "^EndToEnd\." --no-tests=error \
                --output-on-failure -j 2 </dev/null >"$work/e2e.log" 2>&1 || { sed "s/^/      /" "$work/e2e.log"; false; }'
    done
else
    fail "$build_dir/tests/soucet_e2e_tests missing: the end-to-end suite cannot run (make build)"
fi

# --- The Windows zips ---------------------------------------------------
# A README.txt for users: UTF-8 with the byte-order mark by which Windows
# editors know it, in Czech (with diacritics) and then in English.
utf8_with_mark() {  # file
    [[ $(head -c 3 "$1" | od -An -tx1 | tr -d ' ') == efbbbf ]] && iconv -f UTF-8 -t UTF-8 "$1" >/dev/null
}
first_before() {  # file first-text then-text
    local a b
    a=$(grep -n -m1 -F "$2" "$1" | cut -d: -f1)
    b=$(grep -n -m1 -F "$3" "$1" | cut -d: -f1)
    [[ -n $a && -n $b ]] && ((a < b))
}
check_readme_languages() {  # what file czech-heading english-heading
    check "$1: README.txt is UTF-8 with a byte-order mark" utf8_with_mark "$2"
    check "$1: README.txt is in Czech, then in English" first_before "$2" "$3" "$4"
}

check_zip() {  # zip-name file(1) kind
    local zip=$dist_dir/$1 dir=$work/$1
    same_lines "$1: README.txt, mereni.txt and soucet.exe" \
        "$(printf '%s\n' README.txt mereni.txt soucet.exe)" "$(unzip -Z1 "$zip" | sort)"
    mkdir "$dir"
    unzip -q "$zip" -d "$dir"
    check "$1: soucet.exe is $2" grep -q "^$2" <<<"$(file -b "$dir/soucet.exe")"
    check "$1: the example is examples/mereni.txt" cmp -s "$dir/mereni.txt" examples/mereni.txt
    local lines crlf_lines
    lines=$(tr -cd '\n' <"$dir/README.txt" | wc -c)
    crlf_lines=$(grep -c $'\r$' "$dir/README.txt" || true)
    check "$1: README.txt has CR LF line ends ($crlf_lines of $lines lines)" \
        test "$lines" -gt 0 -a "$lines" -eq "$crlf_lines" -a "$(tail -c 2 "$dir/README.txt" | od -An -c | tr -d ' ')" = '\r\n'
    check "$1: README.txt names version $version" grep -q "soucet $version" "$dir/README.txt"
    check_readme_languages "$1" "$dir/README.txt" 'Návratové kódy' 'Exit codes'
}
check_zip "$zip64" 'PE32+ executable (console) x86-64'
check_zip "$zip32" 'PE32 executable (console) Intel 80386'

# Each zip's program on the zip's example under wine (the 64-bit one started
# by the 64-bit loader, the 32-bit one by 32-bit wine), its pause answered by
# /dev/null; then on an overflow, whose failure report 1.0.0's 32-bit program
# never wrote.  One wine prefix serves both.
wine64=$(command -v /usr/lib/wine/wine64 || echo wine)
for zip in "$zip64" "$zip32"; do
    mkdir "$work/$zip/overflow"
    printf '1e400\r\n' >"$work/$zip/overflow/mereni.txt"
done
start=$PWD/tests/wine/start.sh tests/wine/with-prefix.sh bash -c '
    for run in "$@"; do
        dir=${run%%=*} loader=${run#*=}
        for place in "$dir" "$dir/overflow"; do
            status=0
            (cd "$place" && SOUCET_WINE=$loader "$start" "$dir/soucet.exe" </dev/null >report 2>errors) ||
                status=$?
            echo "$status" >"$place/status"
        done
    done' check-dist "$work/$zip64=$wine64" "$work/$zip32=wine" </dev/null ||
    fail "a wine prefix for the Windows programs"
windows_failure_report=$'^Exception EOverflow in module soucet.exe at [0-9A-F]{8}\\.\r\nFloating point overflow\\.\r\n\r\n\\.$'
for zip in "$zip64" "$zip32"; do
    dir=$work/$zip
    check "$zip: soucet.exe exits 0 on the example under wine" test "$(cat "$dir/status" 2>/dev/null)" = 0
    same_lines "$zip: soucet.exe's report on the example" "$expected_report" "$(od -An -c "$dir/report")"
    check "$zip: nothing on standard error" test ! -s "$dir/errors"
    check "$zip: an overflow exits 1" test "$(cat "$dir/overflow/status" 2>/dev/null)" = 1
    errors=$(cat "$dir/overflow/errors" 2>/dev/null; echo .)
    check "$zip: the overflow's failure report" matches "$errors" "$windows_failure_report"
done

# --- The web page -------------------------------------------------------
# The packaged page opened from file:// in headless Chromium, the example
# picked through its file input: the report it shows and the one it saves.
web=$work/web
mkdir "$web"
same_lines "$zipweb: README.txt and soucet.html" "$(printf '%s\n' README.txt soucet.html)" \
    "$(unzip -Z1 "$dist_dir/$zipweb" | sort)"
unzip -q "$dist_dir/$zipweb" -d "$web"
check "$zipweb: README.txt names version $version" grep -q "soucet $version" "$web/README.txt"
check_readme_languages "$zipweb" "$web/README.txt" 'Jak ho použít' 'How to use it'
check "$zipweb: the page forbids every connection" \
    grep -q "connect-src 'none'" "$web/soucet.html"
if facts=$(node tests/web/run_page.js "$web/soucet.html" examples/mereni.txt "$web/run" 2>"$web/run.log"); then
    pass "$zipweb: the page ran in headless Chromium ($facts)"
    check "$zipweb: the page's run is complete with exit code 0" \
        grep -q '"complete":true,"code":"0"' <<<"$facts"
    same_lines "$zipweb: the page's report on the example" "$expected_report" "$(od -An -c "$web/run/shown")"
    same_lines "$zipweb: the page's saved report on the example" "$expected_report" "$(od -An -c "$web/run/saved")"
else
    fail "$zipweb: the page in headless Chromium (needs chromium, and tests/web's npm packages)"
    sed 's/^/      /' "$web/run.log"
fi

# --- The site -------------------------------------------------------------
# Its files as its service worker lists them, each with the SHA-256 the
# worker keeps it by; the page served from it on 127.0.0.1 in headless
# Chromium, the example picked: the report it shows and the one it saves.
site=$work/site
mkdir "$site"
unzip -q "$dist_dir/$zipsite" -d "$site"
check "$zipsite: the service worker's version is $version" grep -q "^const VERSION = \"$version\";" "$site/sw.js"
check "$zipsite: every file is the one its service worker keeps, and there is no other" python3 - "$site" <<'PY'
import hashlib, json, os, re, sys
site = sys.argv[1]
files = json.loads(re.search(r'^const FILES = (\{.*?\});$', open(os.path.join(site, 'sw.js')).read(), re.S | re.M).group(1))
there = sorted(n for n in os.listdir(site) if n != 'sw.js')
ok = there == sorted(files) and all(hashlib.sha256(open(os.path.join(site, n), 'rb').read()).hexdigest() == d
                                    for n, d in files.items())
sys.exit(0 if ok else 1)
PY
check "$zipsite: the page forbids every connection" grep -q "connect-src 'none'" "$site/index.html"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >/dev/null 2>&1 &
server=$!
if facts=$(node tests/web/run_page.js "http://127.0.0.1:$port/" examples/mereni.txt "$work/site-run" 2>"$work/site-run.log"); then
    pass "$zipsite: the page ran from the site in headless Chromium ($facts)"
    same_lines "$zipsite: the page's report on the example" "$expected_report" "$(od -An -c "$work/site-run/shown")"
    same_lines "$zipsite: the page's saved report on the example" "$expected_report" "$(od -An -c "$work/site-run/saved")"
else
    fail "$zipsite: the page served from the site in headless Chromium"
    sed 's/^/      /' "$work/site-run.log"
fi
kill "$server"

# --- SHA256SUMS ---------------------------------------------------------
same_lines "SHA256SUMS lists every file" \
    "$(printf '%s\n' "${release_files[@]}" | sort)" \
    "$(awk '{print $2}' "$dist_dir/SHA256SUMS" | sort)"
check "SHA256SUMS verifies" eval '(cd "$dist_dir" && sha256sum --quiet --strict -c SHA256SUMS)'

if ((failures > 0)); then
    echo "dist-check: $failures check(s) failed"
    exit 1
fi
echo "dist-check: all checks passed"
