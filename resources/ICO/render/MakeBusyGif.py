#!/usr/bin/env python3
"""Assembles the busy animation from rendered frames.

usage: MakeBusyGif.py <out.gif> <frame.png>...

The frames (transparent PNGs, one turn of the spinner) loop forever at 12 frames
a second; transparency is kept through a reserved palette index.
"""
import sys

from PIL import Image


def main(out, frames):
    images = []
    for path in frames:
        rgba = Image.open(path).convert("RGBA")
        alpha = rgba.getchannel("A")
        paletted = rgba.convert("RGB").quantize(colors=255)
        # Index 255 is left free for the pixels that stay see-through.
        mask = alpha.point(lambda a: 255 if a < 128 else 0)
        paletted.paste(255, mask=mask)
        images.append(paletted)
    images[0].save(out, save_all=True, append_images=images[1:], duration=83, loop=0,
                   transparency=255, disposal=2, optimize=False)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
