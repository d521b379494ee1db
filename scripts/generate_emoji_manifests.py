#!/usr/bin/env python3
"""Writes the six animated-emoji pack manifests under assets/emoji/ from Unicode's emoji list
(emoji-test.txt of Debian's unicode-data). The pictures and animations are not written here: the
build draws them from the installed emoji font (tools/emoji_assets). Run again when the emoji list
changes; ids already shipped never change, since messages carry them.

usage: scripts/generate_emoji_manifests.py [path/to/emoji-test.txt]"""
import json
import os
import re
import sys
import unicodedata

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "emoji")
EMOJI_TEST = "/usr/share/unicode/emoji/emoji-test.txt"

PACKS = ["yellow_heads", "smileys_extra", "animals_nature", "food_drink", "celebrations", "flags"]
NAMES = {
    "yellow_heads": "Yellow heads",
    "smileys_extra": "Hearts & hands",
    "animals_nature": "Animals & nature",
    "food_drink": "Food & drink",
    "celebrations": "Celebrations",
    "flags": "Flags",
}


def pack_of(group, subgroup):
    """Unicode's groups in the six packs: the faces are the yellow heads; hearts, emotions and
    people are the hearts and hands; landscape and weather join the animals and nature; events,
    sport, games, travel and objects are the celebrations; symbols follow the flags."""
    if group == "Smileys & Emotion":
        return "smileys_extra" if subgroup in ("heart", "emotion") else "yellow_heads"
    if group == "People & Body":
        return "smileys_extra"
    if group == "Animals & Nature":
        return "animals_nature"
    if group == "Travel & Places" and subgroup in ("place-geographic", "sky & weather"):
        return "animals_nature"
    if group == "Food & Drink":
        return "food_drink"
    if group in ("Activities", "Travel & Places", "Objects"):
        return "celebrations"
    if group in ("Flags", "Symbols"):
        return "flags"
    return None  # "Component": skin tones and hair styles alone are no emoji


# Within a pack the groups come in this order, so that a section opens with what its title names
# (the celebrations with the events, the flags with the flags); Unicode's own order otherwise.
GROUP_ORDER = ["Smileys & Emotion", "People & Body", "Animals & Nature", "Food & Drink", "Activities",
               "Travel & Places", "Objects", "Flags", "Symbols"]


# Ids that messages already carry (the first packs and the built-in id set), by code points.
KEPT_IDS = {
    "1f604": "smile", "1f601": "grin", "1f602": "joy", "1f609": "wink", "1f60d": "heart-eyes",
    "1f60a": "blush", "1f973": "partying-face", "1fae0": "melting", "1f431": "cat", "1f436": "dog",
    "2615": "coffee", "1f600": "grinning", "1f603": "smile-with-big-eyes", "1f606": "laughing",
    "1f605": "grin-sweat", "1f923": "rofl", "1f62d": "loudly-crying", "1f617": "kissing",
    "1f619": "kissing-smiling-eyes", "1f61a": "kissing-closed-eyes", "1f618": "kissing-heart",
    "1f970": "heart-face", "1f929": "star-struck", "1f643": "upside-down-face", "1f642": "slightly-happy",
    "1f972": "happy-cry", "1f979": "holding-back-tears",
    # Their names would take the ids kept above; and ids start with a letter.
    "1f408": "cat-body", "1f415": "dog-body",
    "1f947": "first-place-medal", "1f948": "second-place-medal", "1f949": "third-place-medal",
}
TONES = {"1f3fb", "1f3fc", "1f3fd", "1f3fe", "1f3ff"}


def slug(text):
    text = unicodedata.normalize("NFKD", text)
    text = "".join(c for c in text if not unicodedata.combining(c))
    text = text.lower().replace("&", " and ").replace("#", " hash ").replace("*", " asterisk ")
    text = re.sub(r"[’'“”.]", "", text)
    return re.sub(r"[^a-z0-9]+", "-", text).strip("-")


def emoji_id(codepoints, name):
    """The kept id, else the name as lower-case words joined by "-", "skin tone" dropped and two
    tones joined by "and" ("thumbs up: light skin tone" gives "thumbs-up-light", "handshake: medium
    skin tone, light skin tone" gives "handshake-medium-and-light")."""
    key = "_".join(codepoints)
    if key in KEPT_IDS:
        return KEPT_IDS[key]
    if ":" not in name:
        return slug(name)
    head, qualifiers = name.split(":", 1)
    parts = [q.strip() for q in qualifiers.split(",")]
    words = [slug(q) for q in parts if not q.endswith("skin tone")]
    tones = [slug(q[: -len("skin tone")]) for q in parts if q.endswith("skin tone")]
    base = "_".join(c for c in codepoints if c not in TONES)
    # A toned form of a kept id carries that id.
    start = KEPT_IDS[base] if tones and base in KEPT_IDS else slug(head)
    return "-".join([start] + words + (["-and-".join(tones)] if tones else []))


def read_emoji_test(path):
    group = subgroup = None
    rows = []
    line_re = re.compile(r"^([0-9A-F ]+?)\s*;\s*fully-qualified\s*#\s*\S+\s+E\d+\.\d+\s+(.+)$")
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("# group:"):
                group = line.split(":", 1)[1].strip()
            elif line.startswith("# subgroup:"):
                subgroup = line.split(":", 1)[1].strip()
            else:
                m = line_re.match(line.strip())
                if m:
                    rows.append((group, subgroup, [c.lower() for c in m.group(1).split()], m.group(2).strip()))
    return rows


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else EMOJI_TEST
    packs = {key: [] for key in PACKS}
    seen = {}
    rows = read_emoji_test(source)
    rows.sort(key=lambda r: GROUP_ORDER.index(r[0]) if r[0] in GROUP_ORDER else len(GROUP_ORDER))  # stable
    for group, subgroup, codepoints, name in rows:
        key = pack_of(group, subgroup)
        if key is None:
            continue
        eid = emoji_id(codepoints, name)
        if not re.fullmatch(r"[a-z][a-z0-9-]*", eid):
            sys.exit(f"{name}: id {eid!r} is no token id")
        if eid in seen:
            sys.exit(f"{name}: id {eid!r} already names {seen[eid]}")
        seen[eid] = name
        label = name[0].upper() + name[1:]
        packs[key].append({"id": eid, "codepoint": "_".join(codepoints), "file": eid + ".json", "label": label})
    for key in PACKS:
        os.makedirs(os.path.join(ROOT, key), exist_ok=True)
        # One entry a line: diffs of a new emoji list stay readable.
        lines = [json.dumps(e, ensure_ascii=False) for e in packs[key]]
        with open(os.path.join(ROOT, key, "manifest.json"), "w", encoding="utf-8") as f:
            f.write('{"packId": %s, "name": %s, "emojis": [\n' % (json.dumps(key), json.dumps(NAMES[key])))
            f.write(",\n".join(lines))
            f.write("\n]}\n")
        print(f"{key}: {len(packs[key])}")


if __name__ == "__main__":
    main()
