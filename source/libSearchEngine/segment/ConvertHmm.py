#!/usr/bin/env python3
# Build-time converter: turns the three HMM tables of a Chinese segmentation model
# (start, transition and emission log probabilities, each a Python dict literal
# "P={...}") into the segmenter's plain HMM data file. Only the literals are read
# (ast.literal_eval); no code of the model's package is imported or run.
#
# Output format (UTF-8, one record per line, fields separated by one tab):
#   start <state> <logprob>
#   trans <from> <to> <logprob>
#   emit  <state> <character> <logprob>
# States are B (word begin), M (middle), E (end), S (single-character word).
#
# Usage: ConvertHmm.py <prob_start.py> <prob_trans.py> <prob_emit.py> <output>
import ast
import os
import sys

STATES = "BMES"


def read_table(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start = text.find("P=")
    if start < 0:
        sys.exit(f"{path}: no 'P=' table")
    return ast.literal_eval(text[start + 2:].strip())


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: ConvertHmm.py START TRANS EMIT OUTPUT")
    start, trans, emit = (read_table(p) for p in sys.argv[1:4])
    lines = []
    for state in STATES:
        lines.append(f"start\t{state}\t{float(start[state])!r}")
    for src in STATES:
        for dst, prob in sorted(trans.get(src, {}).items()):
            lines.append(f"trans\t{src}\t{dst}\t{float(prob)!r}")
    for state in STATES:
        for char, prob in sorted(emit.get(state, {}).items()):
            # One visible character per record keeps the tab format unambiguous.
            if len(char) != 1 or char.isspace():
                continue
            lines.append(f"emit\t{state}\t{char}\t{float(prob)!r}")
    output = sys.argv[4]
    tmp = output + ".part"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, output)


if __name__ == "__main__":
    main()
