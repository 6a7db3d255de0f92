#!/usr/bin/env bash
# Every message the command and the writing core give is Chinese: lists each English text (a run
# of two English words) in the literals that build an error or a message — CommandError(…),
# error/message/why/reason assignments, fprintf(stderr, …) — with its file and line. Option
# names (--dry-run), placeholders (FILE, KEY) and single words (UTF-8, GBK, rclone) may stay.
set -euo pipefail
top="$1"
cd "$top"

# Files whose messages are still being written elsewhere; they leave this list once Chinese.
pending=(
    panel/core/textrefusal.cpp
    # Their byte faults complete textrefusal.cpp's sentences.
    panel/core/manuscriptfile.cpp
    panel/core/manuscriptimport.cpp
)

files=()
for file in app/velmora-story/*.cpp panel/core/*.cpp; do
    skip=0
    for waiting in "${pending[@]}"; do [ "$file" = "$waiting" ] && skip=1; done
    [ "$skip" -eq 1 ] || files+=("$file")
done

offenders="$(perl -e '
local $/;
for my $file (@ARGV) {
    open(my $in, "<", $file) or die "$file: $!";
    my $source = <$in>;
    close $in;
    my $message = qr/CommandError\s*\(.*?\)\s*;|\b(?:error|message|err|why|reason)\s*\+?=\s*[^;=][^;]*;|fprintf\s*\(\s*stderr[^;]*;/s;
    while ($source =~ /($message)/g) {
        my ($statement, $start) = ($1, $-[1]);
        while ($statement =~ /"((?:[^"\\\n]|\\.)*)"/g) {
            my $text = $1;
            next unless $text =~ /(?<![-\w\/.%])[A-Za-z]*[a-z][A-Za-z]+ +[A-Za-z]*[a-z][A-Za-z]*/;
            my $line = 1 + (substr($source, 0, $start + $-[0]) =~ tr/\n//);
            print "$file:$line: $text\n";
        }
    }
}' "${files[@]}")"
if [ -n "$offenders" ]; then
    echo "English in messages the user reads:" >&2
    echo "$offenders" >&2
    exit 1
fi
echo "every message is Chinese (${#files[@]} files)"
