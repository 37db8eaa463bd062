#!/usr/bin/env bash
# The Debian package as a user gets it: ./package.sh builds it, lintian finds no error and no
# warning, its dependencies are the programs' own and their fonts, its description tells of the
# practice sheets, the classes and the page, and unpacked into a scratch root (dpkg -x) it is
# complete: the unpacked launcher runs the suite in tmux (80x25) with the sample CDE.DAT, from the
# title screen through MENU and a WHOLE set to PDF, back to MENU and out. Its system service is
# checked by service_test.sh.
# Usage: package_test.sh
set -euo pipefail
source_dir=$(readlink -f "$(dirname "$0")/../..")
source "$source_dir/tests/e2e/e2e_session.sh"

"$source_dir/package.sh" "$work/package" > "$work/package.log" 2>&1 || {
  cat "$work/package.log" >&2
  fail "package.sh failed"
}
version=$(sed -nE 's/^project\(sumforge VERSION ([^ ]+) .*/\1/p' "$source_dir/CMakeLists.txt")
deb="$work/package/sumforge_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"), only: $(ls "$work/package")"

lintian --fail-on error,warning "$deb" > "$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log" >&2
  fail "lintian"
}
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libncursesw6 libcairo2 libpango-1.0-0 "libicu[0-9]+" fonts-dejavu-core fonts-sil-andika; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
description=$(dpkg-deb -f "$deb" Description | tr -s '\n ' '  ')
for told in "practice sheets" "class lists" "sumforge serve page"; do
  grep -qiF "$told" <<<"$description" || fail "the description does not tell of $told: $description"
done

root="$work/root"
dpkg -x "$deb" "$root"
for file in usr/bin/sumforge usr/bin/sumforge-print \
  usr/libexec/sumforge/{TITLEPG,MENU,WHOLE,PTADDSUB,PTMULDIV,sumforge-serve,sumforge-mark} \
  "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/sumforge/practice-pages.so" \
  usr/share/man/man1/sumforge.1.gz usr/share/man/man1/sumforge-print.1.gz \
  usr/share/sumforge/{CDE.DAT,digits-model.yml.gz} usr/share/applications/sumforge.desktop \
  usr/share/doc/sumforge/{README.md,copyright,changelog.gz} \
  usr/share/doc/sumforge/docs/{teachers,admin,design}.md; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
zcat "$root/usr/share/doc/sumforge/changelog.gz" > "$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's last entry is not version $version"
manual=$(MANWIDTH=100 man -l "$root/usr/share/man/man1/sumforge.1.gz" 2>&1)
for setting in $(grep -oE '^\| `[A-Z_]+`' "$source_dir/README.md" | tr -d '|` '); do
  grep -qF "$setting" <<<"$manual" || fail "sumforge(1) does not tell of the setting $setting"
done

cp "$root/usr/share/sumforge/CDE.DAT" "$work/CDE.DAT"
start_session env SUMFORGE_PRINTER="$work/set.pdf" SUMFORGE_SEED=7 XDG_STATE_HOME="$work/state" LANG=C.UTF-8 \
  "$root/usr/bin/sumforge"
wait_for "SF-DEMO Sumforge Demo School"
wait_for "Press RETURN to continue"
keys Enter
wait_for " MAIN MENU"
print_whole_addition_set
wait_for "Last printout: $work/set.pdf"
text=$(pdftotext -layout "$work/set.pdf" -)
for heading in "Sumforge Demo School" "MATH WORKSHEET - WHOLE NUMBER ADDITION" "ANSWER KEY - WHOLE NUMBER ADDITION"; do
  grep -qF "$heading" <<<"$text" || fail "the PDF lacks \"$heading\""
done
! grep -qF "SF-DEMO" <<<"$text" || fail "the site code reached the paper"
keys q
wait_for_end

# The unpacked `sumforge make`, from a folder of its own: a class set of three sheets and their keys.
mkdir "$work/class"
(cd "$work/class" && cp "$root/usr/share/sumforge/CDE.DAT" . &&
  XDG_STATE_HOME="$work/state" "$root/usr/bin/sumforge" make whole divide --digits 4,2 --problems 24 --copies 3 \
    -o class.pdf --keys keys.pdf > made.txt) || fail "sumforge make"
[ "$(pdfinfo "$work/class/class.pdf" | awk '/^Pages:/ {print $2}')" = 6 ] || fail "make: not 6 pupil pages"
[ "$(pdfinfo "$work/class/keys.pdf" | awk '/^Pages:/ {print $2}')" = 3 ] || fail "make: not 3 key pages"
[ "$(pdftotext "$work/class/class.pdf" - | grep -c "Sumforge Demo School")" = 3 ] || fail "make: owner headings"

# The unpacked `sumforge make practice` loads its practice pages from the package's own library.
(cd "$work/class" && XDG_STATE_HOME="$work/state" "$root/usr/bin/sumforge" make practice --preset drill-bonds-to-10 \
  --copies 2 -o drills.pdf > drills.txt) || fail "sumforge make practice: $(cat "$work/class/drills.txt")"
for sheet in $(awk 'NR > 1 && NF == 3 { print $2 }' "$work/class/drills.txt"); do
  pdftotext "$work/class/drills.pdf" - | grep -qxE "Sheet $sheet · Code [2-9A-HJKMNP-Z]{6}" ||
    fail "make practice: no sheet $sheet with its code in the PDF"
done
# Its words from the package's catalogues.
(cd "$work/class" && XDG_STATE_HOME="$work/state" "$root/usr/bin/sumforge" make practice --preset drill-bonds-to-10 \
  --language de -o drills-de.pdf > /dev/null) || fail "sumforge make practice --language de"
pdftotext "$work/class/drills-de.pdf" - | grep -qE "^Blatt [0-9]+ · Code" || fail "make practice --language de: no German words"

# The unpacked `sumforge serve` finds its server in libexec, serves, and stops cleanly on SIGTERM.
(cd "$work/class" && XDG_STATE_HOME="$work/state" exec "$root/usr/bin/sumforge" serve --listen 127.0.0.1:0 \
  > "$work/serve.out" 2>&1) &
serve_pid=$!
for _ in $(seq 1 100); do grep -q '^Serving worksheets on http://127.0.0.1:' "$work/serve.out" && break; sleep 0.05; done
grep -q '^Serving worksheets on' "$work/serve.out" || fail "sumforge serve did not start: $(cat "$work/serve.out")"
kill -TERM "$serve_pid"
wait "$serve_pid" || fail "sumforge serve did not stop cleanly"

"$source_dir/tests/package/service_test.sh" "$deb"
"$source_dir/tests/package/backup_timer_test.sh" "$deb"

echo "ok"
