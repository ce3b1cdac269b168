#!/usr/bin/python3
"""The source lines with the most instructions in a callgrind_annotate
--auto=yes listing: top_lines.py LISTING [COUNT]."""
import re
import sys

def main():
    listing, count = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 15
    source, rows = None, []
    line_no = 0
    for text in open(listing, errors="replace"):
        m = re.match(r"-- (?:Auto-annotated|User-annotated) source: (.*)", text)
        if m:
            source, line_no = m.group(1).strip(), 0
            continue
        if source is None:
            continue
        m = re.match(r"-- line (\d+) -+", text)
        if m:
            line_no = int(m.group(1)) - 1
            continue
        m = re.match(r"\s*([\d,]+|\.)\s+(?:\([\d. ]+%\)\s+)?(.*)", text.rstrip("\n"))
        if not m:
            continue
        line_no += 1
        code = m.group(2).strip()
        # Call lines (inclusive costs) and the summary line are not source lines.
        if code.startswith("=>") or code.startswith("events annotated"):
            line_no -= 1
            continue
        if m.group(1) != ".":
            rows.append((int(m.group(1).replace(",", "")), source, line_no, code))
    rows.sort(reverse=True)
    for ir, src, no, code in rows[:count]:
        print(f"{ir:>12,}  {src}:{no}  {code[:90]}")

main()
