#!/usr/bin/env python3
"""A long, varied, reproducible input file for the headless runner: a random player that holds
sticks and buttons for a few frames at a time, starts games from the title, steps the rank,
pauses and resumes, and now and then goes back to the title with R.

Usage: random_play.py SEED FRAMES > input.txt
"""
import sys

VK_ESCAPE, VK_R, VK_SPACE, VK_Z = 27, 82, 32, 90


def lines(seed, frames):
    state = seed & 0xFFFFFFFF

    def rand(n):
        nonlocal state
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        return (state >> 8) % n

    k = 0
    while k < frames:
        sx, sy, buttons = rand(3) - 1, rand(3) - 1, rand(4)
        for _ in range(1 + rand(12)):
            keys = []
            roll = rand(1000)
            if roll < 3:
                keys = [VK_ESCAPE]          # pause; the next frame resumes with another key
            elif roll < 4:
                keys = [VK_R]               # back to the title
            elif roll < 12:
                keys = [VK_SPACE if roll & 1 else VK_Z]
            yield " ".join(str(v) for v in [sx, sy, format(buttons, "x")] + keys)
            k += 1
            if keys == [VK_ESCAPE] and k < frames:
                yield "0 0 0 %d" % VK_SPACE
                k += 1
            if k >= frames:
                break


if __name__ == "__main__":
    seed, frames = int(sys.argv[1]), int(sys.argv[2])
    sys.stdout.write("# random play, seed %d, %d frames\n" % (seed, frames))
    for line in lines(seed, frames):
        sys.stdout.write(line + "\n")
