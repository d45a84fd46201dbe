#!/usr/bin/env bash
# Writes an answer history of a given number of rows, for measuring the history's readers:
# sessions of 50 attempts (a few with 3 errors allowed), one a day from 2020-01-01, a miscopied
# answer now and then followed by its repetition, response times on every answer.
# Usage: scripts/make-history.sh ROWS [FILE]   (standard output without FILE)
set -euo pipefail
rows=${1:?usage: make-history.sh ROWS [FILE]}
out=${2:-/dev/stdout}
awk -v rows="$rows" 'BEGIN {
  srand(26)
  print "# dovivod2 history v1"
  print "session\ttime\tlist\tmaxerr\tattempt\trep\tsent\ttyped\terrors\tfinal\tdot\tcpm\ttone\tpoints\trt_ms\tfirst_ms\topts"
  split("A B C D E F G H I J K L M N O P Q R S T U V W X Y Z 0 1 2 3 4 5 6 7 8 9", ch, " ")
  day = 18262  # 2020-01-01
  written = 0
  while (written < rows) {
    ymd = strftime("%Y-%m-%d", day * 86400, 1)
    session = ymd "T18:00:00Z-" (1000 + day % 30000)
    maxerr = (day % 7 == 3) ? "3" : "0"
    cpm = 60 + day % 80
    for (a = 1; a <= 50 && written < rows; ++a) {
      len = 3 + int(rand() * 5)
      sent = ""
      for (k = 0; k < len; ++k) sent = sent ch[1 + int(rand() * 36)]
      if (len > 5 && rand() < 0.05) sent = substr(sent, 1, 3) "/" substr(sent, 4)
      for (rep = 1; written < rows; ++rep) {
        typed = sent
        errors = 0
        if (rep == 1 && rand() < 0.15) {
          p = 1 + int(rand() * length(sent))
          typed = substr(sent, 1, p - 1) ch[1 + int(rand() * 36)] substr(sent, p + 1)
          errors = (typed != sent)
        }
        final = (errors == 0 || maxerr == "3") ? 1 : 0
        t = sprintf("%sT18:%02d:%02d.%03dZ", ymd, int(a * 1.1), (a * 7 + rep) % 60, int(rand() * 1000))
        points = (maxerr == "0" && final) ? sprintf("%.1f", cpm * length(sent) / 10) : ""
        rt = 300 + int(rand() * 1500)
        printf "%s\t%s\tmaster.ped\t%s\t%d\t%d\t%s\t%s\t%d\t%d\t%.4f\t%d\t800\t%s\t%d\t%d\t-\n",
               session, t, maxerr, a, rep, sent, typed, errors, final, 109.2 / cpm, cpm, points,
               rt, int(rt / 2)
        ++written
        if (final) break
      }
    }
    ++day
  }
}' > "$out"
