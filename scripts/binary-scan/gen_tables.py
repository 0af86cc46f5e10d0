#!/usr/bin/env python3
"""Generates the constant tables of sxformathelper's binary text scan.

    gen_tables.py DATA_DIR OUTPUT_CPP

Reads, from DATA_DIR:
  common-chars.txt    the common character set (7,149 UTF-16 code units)
  script-classes.txt  the script class of every block of 16 code units
  pair-weights.txt    the bias, unigram and pair weights of the text score
and writes one C++ source that defines the arrays declared in BinaryScanTables.h.
Each data file describes its own syntax and why its data is what it is. The
script fails (exit 1, message on stderr) when a row's count, bounds or a checked
value does not hold, so the tables cannot drift from what the scan expects.
The build runs it; the output is never edited by hand.
"""

import math
import struct
import sys
import unicodedata

COMMON_COUNT = 7149
CLASS_BLOCKS = 4096
FIRST_BYTE = 9
LAST_BYTE = 126
SPAN = LAST_BYTE - FIRST_BYTE + 1  # 118
WEIGHT_COUNT = SPAN + SPAN * SPAN  # 14,042
FIRST_EMPTY_PAIR_ROW = ord("W")  # pair rows of the second bytes W..~ stay 0


def fail(message):
    sys.stderr.write("gen_tables.py: " + message + "\n")
    sys.exit(1)


def data_lines(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.strip() and not line.startswith("#"):
                yield number, line


def parse_ranges(text):
    result = []
    for item in text.split():
        low, _, high = item.partition("-")
        result.append((int(low, 16), int(high or low, 16)))
    return result


# --- common character set ---------------------------------------------------

def codec_set(encoding, leads, trails, keep):
    found = set()
    for lead in leads:
        for trail in trails:
            try:
                text = bytes([lead, trail]).decode(encoding)
            except UnicodeDecodeError:
                continue
            if len(text) == 1 and keep(ord(text)):
                found.add(ord(text))
    return found


def is_han(cp):
    return 0x4E00 <= cp <= 0x9FFF


def cjk_ranked():
    euc = range(0xA1, 0xFF)
    gb_level1 = codec_set("gb2312", range(0xB0, 0xD8), euc, is_han)
    jis_level1 = codec_set("euc_jp", range(0xB0, 0xD0), euc, is_han)
    big5_trails = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
    big5_level1 = {cp for cp in codec_set("big5", range(0xA4, 0xC7), big5_trails, is_han)
                   if chr(cp).encode("big5") <= b"\xc6\x7e"}
    ks_hanja = codec_set("euc_kr", range(0xCA, 0xFE), euc, is_han)
    sets = (gb_level1, jis_level1, big5_level1, ks_hanja)
    candidates = set().union(*sets)
    score = {cp: sum(cp in s for s in sets) for cp in candidates}
    return sorted(candidates, key=lambda cp: (-score[cp], cp not in gb_level1, cp))


# Final consonants (index 1..27 of a precomposed syllable) by frequency in Korean.
HANGUL_FINAL_ORDER = [0, 4, 8, 21, 1, 16, 17, 19, 20, 7, 27, 22, 23, 25, 26, 10, 9,
                      2, 11, 12, 13, 14, 15, 18, 24, 3, 5, 6]


def hangul_ranked():
    syllables = codec_set("euc_kr", range(0xB0, 0xC9), range(0xA1, 0xFF),
                          lambda cp: 0xAC00 <= cp <= 0xD7A3)
    rank = {final: i for i, final in enumerate(HANGUL_FINAL_ORDER)}
    return sorted(syllables, key=lambda cp: (rank[(cp - 0xAC00) % 28], cp))


def usable(cp):
    if 0xD800 <= cp <= 0xDFFF or (0xFDD0 <= cp <= 0xFDEF) or (cp & 0xFFFE) == 0xFFFE:
        return False
    return unicodedata.category(chr(cp)) != "Cn"


def common_chars(path):
    members = []
    seen = set()
    for number, line in data_lines(path):
        fields = [f.strip() for f in line.split("|")]
        if len(fields) != 4:
            fail("%s:%d: expected name | bounds | count | items" % (path, number))
        name, bounds, count, items = fields[0], parse_ranges(fields[1]), int(fields[2]), fields[3]
        if items == "@cjk":
            pool = cjk_ranked()
        elif items == "@hangul":
            pool = hangul_ranked()
        else:
            pool = [cp for low, high in parse_ranges(items) for cp in range(low, high + 1)]
        row = []
        for cp in pool:
            if len(row) == count:
                break
            if cp in seen or not usable(cp):
                continue
            if not any(low <= cp <= high for low, high in bounds):
                fail("%s:%d: U+%04X lies outside the row's bounds" % (path, number, cp))
            seen.add(cp)
            row.append(cp)
        if len(row) != count:
            fail("%s:%d: row %s has %d members, wants %d" % (path, number, name, len(row), count))
        members.extend(row)
    if len(members) != COMMON_COUNT:
        fail("the common set has %d members, wants %d" % (len(members), COMMON_COUNT))
    return members


# --- script classes ---------------------------------------------------------

def script_classes(path):
    classes = [0] * CLASS_BLOCKS
    for number, line in data_lines(path):
        value, _, ranges = line.partition("|")
        for low, high in parse_ranges(ranges):
            if low % 16 != 0 or high % 16 != 15:
                fail("%s:%d: %04X-%04X is not whole blocks" % (path, number, low, high))
            for block in range(low >> 4, (high >> 4) + 1):
                if classes[block]:
                    fail("%s:%d: block %04X has two classes" % (path, number, block << 4))
                classes[block] = int(value)
    return classes


# --- weights ----------------------------------------------------------------

def byte_of(token):
    return int(token, 16) if token.startswith("0x") else ord(token)


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


class Weights:
    def __init__(self):
        self.uni = [0.0] * SPAN
        self.pair = [[0.0] * SPAN for _ in range(SPAN)]  # [first][second]
        self.sets = {}
        self.freq = {}
        self.bias = None

    def members(self, name):
        if name.startswith("="):
            return [byte_of(name[1:])]
        if name not in self.sets:
            fail("unknown set " + name)
        return self.sets[name]

    def define(self, name, spec):
        if spec.startswith("chars "):
            self.sets[name] = [ord(c) for c in spec[len("chars "):]]
            return
        tokens = spec.split()
        found = []
        for i in range(0, len(tokens), 3):
            if tokens[i] != "range":
                fail("bad set " + name)
            found.extend(range(byte_of(tokens[i + 1]), byte_of(tokens[i + 2]) + 1))
        self.sets[name] = found

    def set_uni(self, target, args):
        bytes_ = self.members(target)
        if args[0] == "freq":
            high, low = float(args[1]), float(args[2])
            slope = (high - low) / (math.log(self.freq["e"]) - math.log(self.freq["z"]))
            for b in bytes_:
                self.uni[b - FIRST_BYTE] = high + slope * (math.log(self.freq[chr(b)]) - math.log(self.freq["e"]))
            return
        for b in bytes_:
            self.uni[b - FIRST_BYTE] = float(args[0])

    def set_pair(self, first, second, value):
        for a in self.members(first):
            for b in self.members(second):
                if b < FIRST_EMPTY_PAIR_ROW:
                    self.pair[a - FIRST_BYTE][b - FIRST_BYTE] = value

    def check(self, args):
        if args[0] in ("max", "min"):
            a, b = byte_of(args[1]), byte_of(args[2])
            values = [v for row in self.pair for v in row]
            extreme = max(values) if args[0] == "max" else min(values)
            if self.pair[a - FIRST_BYTE][b - FIRST_BYTE] != extreme or values.count(extreme) != 1:
                fail("pair %r %r is not the only %s" % (chr(a), chr(b), args[0]))
            return
        if args[0] == "uni":
            got, want = self.uni[byte_of(args[1]) - FIRST_BYTE], float(args[2])
        else:
            got = self.pair[byte_of(args[1]) - FIRST_BYTE][byte_of(args[2]) - FIRST_BYTE]
            want = float(args[3])
        if got != want:
            fail("check %s: got %r" % (" ".join(args), got))

    def load(self, path):
        for number, line in data_lines(path):
            word, _, rest = line.partition(" ")
            args = rest.split()
            if word == "set":
                name, _, spec = rest.strip().partition(" ")
                self.define(name, spec.lstrip())
            elif word == "freq":
                for i in range(0, len(args), 2):
                    self.freq[args[i]] = float(args[i + 1])
            elif word == "uni":
                self.set_uni(args[0], args[1:])
            elif word == "pair":
                self.set_pair(args[0], args[1], float(args[2]))
            elif word == "check":
                self.check(args)
            elif word == "bias-bits":
                self.bias = struct.unpack(">f", bytes.fromhex(args[0]))[0]
            else:
                fail("%s:%d: unknown word %s" % (path, number, word))
        for b in range(FIRST_BYTE, 32):
            if b not in (9, 10, 13, 27) and self.uni[b - FIRST_BYTE] != 0:
                fail("control byte %d has a unigram weight" % b)
        if self.bias is None:
            fail("no bias")

    def flat(self):
        table = [f32(v) for v in self.uni]
        for second in range(SPAN):
            table.extend(f32(self.pair[first][second]) for first in range(SPAN))
        assert len(table) == WEIGHT_COUNT
        return table


# --- output -----------------------------------------------------------------

def rows(values, per_line, fmt):
    for i in range(0, len(values), per_line):
        yield "    " + " ".join(fmt(v) + "," for v in values[i:i + per_line])


def float_literal(value):
    text = "%.9g" % value  # enough digits to give back the same float
    if not any(c in text for c in ".e"):
        text += ".0"
    return text + "f"


def main():
    if len(sys.argv) != 3:
        fail("usage: gen_tables.py DATA_DIR OUTPUT_CPP")
    data, output = sys.argv[1], sys.argv[2]
    members = common_chars(data + "/common-chars.txt")
    classes = script_classes(data + "/script-classes.txt")
    weights = Weights()
    weights.load(data + "/pair-weights.txt")
    table = weights.flat()
    lines = [
        "// Generated by scripts/binary-scan/gen_tables.py from scripts/binary-scan/*.txt;",
        "// do not edit. The data files say what the tables hold and why.",
        '#include "BinaryScanTables.h"',
        "",
        "const quint16 kCommonCharList[kCommonCharCount] = {",
        *rows(members, 12, lambda v: "0x%04X" % v),
        "};",
        "",
        "const qint8 kScriptClassTable[kScriptClassBlocks] = {",
        *rows(classes, 32, str),
        "};",
        "",
        "const float kGarbleBias = %s;  // bits 0x%s" % (float_literal(weights.bias),
                                                      struct.pack(">f", weights.bias).hex().upper()),
        "",
        "const float kPairWeightTable[kPairWeightCount] = {",
        *rows(table, 8, float_literal),
        "};",
        "",
    ]
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
