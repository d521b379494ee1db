#!/usr/bin/env python3
"""Writes the animated-emoji packs under assets/emoji/: manifests, small Lottie animations (a
pulsing disc with two eyes, one colour per emoji) and their first-frame stills as PNG. Drawn
here, so the application ships nothing made elsewhere. Run again after changing PACKS."""
import json
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "emoji")

# pack key -> (name, [(id, codepoint, label, rgb)])
PACKS = {
    "yellow_heads": ("Yellow heads", [
        ("smile", "1f604", "Smile", (255, 204, 77)),
        ("grin", "1f601", "Grin", (255, 196, 60)),
        ("joy", "1f602", "Tears of joy", (255, 210, 90)),
        ("wink", "1f609", "Wink", (250, 190, 70)),
        ("heart-eyes", "1f60d", "Heart eyes", (255, 180, 80)),
        ("blush", "1f60a", "Blush", (255, 170, 120)),
        ("thumbs-up", "1f44d", "Thumbs up", (240, 200, 120)),
        ("thumbs-up-light", "1f44d_1f3fb", "Thumbs up: light skin tone", (250, 224, 190)),
    ]),
    "smileys_extra": ("More smileys", [
        ("partying-face", "1f973", "Partying face", (255, 150, 200)),
        ("melting", "1fae0", "Melting face", (255, 220, 120)),
    ]),
    "animals_nature": ("Animals and nature", [
        ("cat", "1f431", "Cat face", (242, 166, 90)),
        ("dog", "1f436", "Dog face", (170, 120, 80)),
    ]),
    "food_drink": ("Food and drink", [
        ("pizza", "1f355", "Pizza", (230, 120, 60)),
        ("coffee", "2615", "Hot beverage", (120, 80, 50)),
    ]),
    "celebrations": ("Celebrations", [
        ("party-popper", "1f389", "Party popper", (160, 110, 240)),
        ("red-heart", "2764_fe0f", "Red heart", (230, 50, 70)),
    ]),
    "flags": ("Flags", [
        ("flag-hungary", "1f1ed_1f1fa", "Flag: Hungary", (70, 150, 90)),
        ("chequered-flag", "1f3c1", "Chequered flag", (60, 60, 60)),
    ]),
}

SIZE = 128


def ellipse(x, y, w, h):
    return {"ty": "el", "p": {"a": 0, "k": [x, y]}, "s": {"a": 0, "k": [w, h]}}


def fill(rgb):
    return {"ty": "fl", "c": {"a": 0, "k": [c / 255 for c in rgb] + [1]}, "o": {"a": 0, "k": 100}}


def group(items):
    tr = {"ty": "tr", "p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]}, "s": {"a": 0, "k": [100, 100]},
          "r": {"a": 0, "k": 0}, "o": {"a": 0, "k": 100}}
    return {"ty": "gr", "it": items + [tr]}


def lottie(name, rgb):
    ease = {"i": {"x": [0.5], "y": [1]}, "o": {"x": [0.5], "y": [0]}}
    scale = {"a": 1, "k": [dict(t=0, s=[100, 100, 100], **ease), dict(t=30, s=[112, 112, 100], **ease),
                            {"t": 60, "s": [100, 100, 100]}]}
    layer = {
        "ddd": 0, "ind": 1, "ty": 4, "nm": name, "sr": 1, "ao": 0, "ip": 0, "op": 60, "st": 0, "bl": 0,
        "ks": {"o": {"a": 0, "k": 100}, "r": {"a": 0, "k": 0}, "p": {"a": 0, "k": [64, 64, 0]},
               "a": {"a": 0, "k": [0, 0, 0]}, "s": scale},
        "shapes": [
            group([ellipse(-16, -10, 12, 16), ellipse(16, -10, 12, 16), fill((60, 40, 30))]),
            group([ellipse(0, 0, 100, 100), fill(rgb)]),
        ],
    }
    return {"v": "5.7.4", "fr": 30, "ip": 0, "op": 60, "w": SIZE, "h": SIZE, "nm": name, "ddd": 0,
            "assets": [], "layers": [layer]}


STILL = 256


def png(rgb):
    """The still at 256 px: the first frame's disc and eyes, gently shaded so that it reads as a
    picture (and passes the players' still test: enough visible pixels, away from the edges)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    rows = bytearray()
    c = STILL / 2
    k = STILL / SIZE
    for y in range(STILL):
        rows.append(0)
        for x in range(STILL):
            px, py = (x + 0.5 - c) / k, (y + 0.5 - c) / k
            eye = any(((px - ex) / 6) ** 2 + ((py + 10) / 8) ** 2 <= 1 for ex in (-16, 16))
            d2 = px * px + py * py
            if eye:
                rows += bytes((60, 40, 30, 255))
            elif d2 <= 50 * 50:
                shade = 1.0 - 0.22 * ((px + 18) ** 2 + (py + 18) ** 2) / (68 * 68)
                rows += bytes(max(0, min(255, int(v * shade))) for v in rgb) + b"\xff"
            else:
                rows += b"\x00\x00\x00\x00"
    ihdr = struct.pack(">IIBBBBB", STILL, STILL, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def main():
    for key, (name, emojis) in PACKS.items():
        folder = os.path.join(ROOT, key)
        os.makedirs(os.path.join(folder, "stills"), exist_ok=True)
        manifest = {"packId": key, "name": name, "emojis": []}
        for eid, cp, label, rgb in emojis:
            manifest["emojis"].append({"id": eid, "codepoint": cp, "file": eid + ".json", "label": label})
            with open(os.path.join(folder, eid + ".json"), "w") as f:
                json.dump(lottie(eid, rgb), f, separators=(",", ":"))
            with open(os.path.join(folder, "stills", eid + ".png"), "wb") as f:
                f.write(png(rgb))
        with open(os.path.join(folder, "manifest.json"), "w") as f:
            json.dump(manifest, f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
