#!/usr/bin/env python3
"""Builds assets/read_aloud/hu_accent_map.bin from the Hungarian hunspell dictionary.

Usage: generate_hu_accent_map.py <dic> <aff> <out>

The dictionary's words (expanded with hunspell-tools' unmunch) that carry an accented vowel are
mapped from their folded form (lower case, accents removed) to the accented form. A folded form
that is itself a word, or that two accented words share, is left out: restoring it would guess.
Without the dictionary or the tool the map is written empty, and reading aloud restores from
chat hints alone.
"""
import os
import shutil
import struct
import subprocess
import sys

FOLD = str.maketrans("áÁéÉíÍóÓöÖőŐúÚüÜűŰ", "aaeeiioooooouuuuuu")
ACCENTS = set("áéíóöőúüűÁÉÍÓÖŐÚÜŰ")


def fold(word):
    return word.lower().translate(FOLD)


def words(dic, aff):
    tool = shutil.which("unmunch")
    if not tool or not os.path.exists(dic) or not os.path.exists(aff):
        return []
    out = subprocess.run([tool, dic, aff], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False).stdout
    result = []
    for line in out.decode("utf-8", "replace").splitlines():
        w = line.split("\t")[0].split("/")[0].strip()
        if w and w.isalpha():
            result.append(w)
    return result


def main():
    dic, aff, out = sys.argv[1:4]
    plain = set()
    accented = {}
    for w in words(dic, aff):
        lw = w.lower() if w[0].islower() or w.isupper() else w.lower()
        if any(c in ACCENTS for c in lw):
            accented.setdefault(fold(lw), set()).add(lw)
        else:
            plain.add(lw)
    entries = []
    for key in sorted(accented):
        forms = accented[key]
        if key in plain or len(forms) != 1:
            continue
        value = next(iter(forms))
        k, v = key.encode("utf-8"), value.encode("utf-8")
        if len(k) <= 255 and len(v) <= 255:
            entries.append((k, v))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    tmp = out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(b"CAEH" + struct.pack("<I", len(entries)))
        for k, v in entries:
            f.write(bytes([len(k)]) + k + bytes([len(v)]) + v)
    os.replace(tmp, out)
    if not entries:
        print("hu_accent_map: no dictionary found, the map is empty", file=sys.stderr)


if __name__ == "__main__":
    main()
