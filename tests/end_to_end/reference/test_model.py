"""Known values that the reference model must reproduce before its pictures are trusted."""

import os
import struct
import sys
import tempfile
import unittest
import zlib
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from animator_model import (Animator, KeyScriptError, RandomSource, Surface, from_single_bits,  # noqa: E402
                            int_quotient, parse_key_script, raster, round_half_even, single_bits,
                            to_single, WIDTH)
from png import PngError, read_png  # noqa: E402

TWO_24 = 1 << 24


def drawn_pixels(surface):
    return {(i % WIDTH, i // WIDTH) for i, value in enumerate(surface.pixels) if value}


def line_pixels(first, second, mode=0):
    surface = Surface()
    surface.setFirstPoint(*first)
    surface.setSecondPoint(*second)
    surface.drawLine(15, 0xFFFF, mode)
    return drawn_pixels(surface)


def circle_pixels(centre, radius):
    surface = Surface()
    surface.setFirstPoint(*centre)
    surface.drawCircle(Fraction(radius), 15)
    return drawn_pixels(surface)


def rows(column, first_row, last_row):
    return {(column, y) for y in range(first_row, last_row + 1)}


def columns(row, first_column, last_column):
    return {(x, row) for x in range(first_column, last_column + 1)}


class NumberRules(unittest.TestCase):
    def test_rounding_to_single_ties_to_even(self):
        cases = [
            (1 + Fraction(1, TWO_24), 1),                                   # tie, down to even
            (1 + Fraction(3, TWO_24), 1 + Fraction(4, TWO_24)),             # tie, up to even
            (1 + Fraction(3, 2 * TWO_24), 1 + Fraction(2, TWO_24)),         # above the tie
            (-(1 + Fraction(1, TWO_24)), -1),
            (Fraction(TWO_24 + 1), TWO_24),
            (Fraction(1, 3), from_single_bits(0x3EAAAAAB)),
            (Fraction(1, 10), from_single_bits(0x3DCCCCCD)),
        ]
        for exact, stored in cases:
            with self.subTest(exact=exact):
                self.assertEqual(to_single(exact), stored)

    def test_integer_rounding_and_quotient(self):
        for value, rounded in [(Fraction(1, 2), 0), (Fraction(3, 2), 2), (Fraction(5, 2), 2),
                               (Fraction(9, 2), 4), (Fraction(23, 2), 12), (Fraction(-1, 2), 0)]:
            with self.subTest(value=value):
                self.assertEqual(round_half_even(value), rounded)
        for x, n, quotient in [(1, 2, 0), (10, 2, 5), (100, 2, 50), (-3, 2, -1),
                               (Fraction(1, 2), 1, 0), (Fraction(3, 2), 1, 2)]:
            with self.subTest(x=x, n=n):
                self.assertEqual(int_quotient(Fraction(x), n), quotient)

    def test_a_product_just_above_99_is_stored_as_99(self):
        roll = Fraction(16609444, TWO_24) * 100
        self.assertGreater(roll, 99)
        self.assertEqual(to_single(roll), 99)

    def test_a_sum_is_rounded_once(self):
        a = from_single_bits(0x3F9027C4)
        value = Fraction(8558696, TWO_24)
        self.assertEqual(single_bits(to_single(a + value * (200 - a))), 0x42CD289A)
        stepwise = to_single(a + to_single(value * to_single(200 - a)))
        self.assertEqual(single_bits(stepwise), 0x42CD2899)

    def test_a_pitch_is_rounded_without_a_stop_at_single(self):
        pitch = 265 + (Fraction(4529848, TWO_24) * 50 + (-25))
        self.assertEqual(round_half_even(pitch), 253)
        self.assertEqual(round_half_even(to_single(pitch)), 254)

    def test_colour_numbers_at_the_ties(self):
        for value, number in [(Fraction(1, 4), 4), (Fraction(3, 4), 12)]:
            with self.subTest(value=value):
                self.assertEqual(round_half_even(to_single(value * 14 + 1)), number)


class Generator(unittest.TestCase):
    def test_the_first_ten_values(self):
        seeds = [0xB49EC3, 0x888E7A, 0x945B55, 0x4A20C4, 0x4D4C77,
                 0xC6555E, 0x0396A9, 0xC2BEC8, 0xD0826B, 0xB58382]
        source = RandomSource()
        self.assertEqual([source.next() for _ in seeds], [Fraction(s, TWO_24) for s in seeds])


class FirstPattern(unittest.TestCase):
    def test_start_up_draws_the_known_pattern(self):
        state = Animator().state
        self.assertEqual((state.size, state.turnRate, state.shapeKind, state.variant), (10, 1, 1, 0))
        self.assertEqual(single_bits(state.sizeMin), 0x41004FCA)
        self.assertEqual(single_bits(state.sizeMax), 0x431CC126)
        self.assertEqual((state.x, state.y, state.colour, state.heading), (320, 240, 1, b"5"))

    def test_the_first_step_draws_a_circle_and_recolours_to_twelve(self):
        animator = Animator()
        animator.runStep()
        self.assertEqual(drawn_pixels(animator.surface), circle_pixels((320, 240), 10))
        self.assertEqual(set(animator.surface.pixels), {0, 1})
        self.assertEqual(animator.colourNumber(), 12)

    def test_a_renewal_keeps_position_and_tones(self):
        animator = Animator([(3, b"c"), (5, b"6"), (9, b"n")])
        animator.run(8)
        state = animator.state
        kept = (state.x, state.y, state.toneFlag)
        self.assertEqual(kept, (324, 240, -1))
        animator.runStep()
        self.assertEqual((state.x, state.y, state.toneFlag), kept)
        self.assertEqual((animator.seen["renewal"], state.stepCount), (1, 0))


class SizePulsing(unittest.TestCase):
    def sizes(self, size, size_min, size_max, steps):
        animator = Animator()
        state = animator.state
        state.variant, state.size = Fraction(1), Fraction(size)
        state.sizeMin, state.sizeMax = to_single(size_min), to_single(size_max)
        out = []
        for _ in range(steps):
            animator.pulseSize()
            out.append(int(state.size))
        return out

    def test_sizes_pass_a_bound_by_one_before_turning(self):
        cases = [
            ("wide range", 10, Fraction(802, 100), Fraction(15675, 100), 300,
             list(range(11, 158)) + list(range(156, 7, -1)) + list(range(9, 13))),
            ("lower bound above the size", 10, Fraction(25, 2), 150, 6, [11, 10, 11, 10, 11, 10]),
            ("bounds met exactly", 10, 9, 12, 10, [11, 12, 13, 12, 11, 10, 9, 8, 9, 10]),
            ("size 1 never pulses", 1, Fraction(3, 2), 150, 3, [1, 1, 1]),
        ]
        for name, size, size_min, size_max, steps, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.sizes(size, size_min, size_max, steps), expected)


class Lines(unittest.TestCase):
    def test_segments(self):
        cases = [
            ("shallow", (0, 0), (4, 1), {(0, 0), (1, 1), (2, 1), (3, 1), (4, 1)}),
            ("long and shallow", (0, 0), (10, 1), columns(0, 0, 2) | columns(1, 3, 10)),
            ("steep", (0, 0), (1, 10), rows(0, 0, 2) | rows(1, 3, 10)),
            ("steep and rising", (0, 10), (1, 0), rows(0, 8, 10) | rows(1, 0, 7)),
            ("coinciding ends", (7, 9), (7, 9), {(7, 9)}),
            ("beyond the left edge", (-5, 0), (-1, 479), set()),
            ("clipped to a single pixel", (0, 480), (630, 479), {(630, 479)}),
        ]
        for name, first, second, expected in cases:
            with self.subTest(name):
                self.assertEqual(line_pixels(first, second), expected)
                self.assertEqual(line_pixels(second, first), expected)

    def test_a_clipped_line_is_rasterised_between_its_moved_ends(self):
        self.assertEqual(Surface().clip((100, 480), (300, 0)), ((100, 479), (300, 0)))
        self.assertEqual(line_pixels((100, 480), (300, 0)), set(raster((100, 479), (300, 0))))

    def test_clipped_ends_round_halves_away_from_zero(self):
        cases = [
            ((-1, 0), (1, 1), ((0, 1), (1, 1))),
            ((-1, 1), (1, 0), ((0, 0), (1, 0))),
            ((0, -1), (1, 1), ((1, 0), (1, 1))),
            ((1, -1), (0, 1), ((0, 0), (0, 1))),
            ((641, 0), (637, 1), ((639, 1), (637, 1))),
            ((0, 481), (1, 477), ((1, 479), (1, 477))),
        ]
        for first, second, clipped in cases:
            with self.subTest(first=first, second=second):
                self.assertEqual(Surface().clip(first, second), clipped)

    def test_closed_forms_agree_with_the_error_term(self):
        def stepped(dx, dy):
            s, n = (1 if dy >= 0 else -1), abs(dy)
            horizontal = n < dx
            major, minor = (dx, n) if horizontal else (n, dx)
            e, along, across, out = 4 * minor - major, 0, 0, []
            for _ in range(major + 1):
                out.append((along, s * across) if horizontal else (across, s * along))
                if e < 0:
                    e += 4 * minor
                else:
                    e += 4 * (minor - major)
                    across += 1
                along += 1
            return out

        for dx in range(0, 13):
            for dy in range(-12, 13):
                with self.subTest(dx=dx, dy=dy):
                    self.assertEqual(raster((0, 0), (dx, dy)), stepped(dx, dy))


class Boxes(unittest.TestCase):
    def test_outlines(self):
        inside = (columns(230, 310, 330) | columns(250, 310, 330)
                  | rows(310, 230, 250) | rows(330, 230, 250))
        left_side_cut = columns(10, 0, 20) | columns(30, 0, 20) | rows(20, 11, 29)
        cases = [
            ("inside", (310, 230), (330, 250), inside, 80),
            ("left side outside", (-5, 10), (20, 30), left_side_cut, 61),
        ]
        for name, first, second, expected, count in cases:
            with self.subTest(name):
                for corners in ((first, second), (second, first)):
                    pixels = line_pixels(*corners, mode=1)
                    self.assertEqual(pixels, expected)
                    self.assertEqual(len(pixels), count)


class Circles(unittest.TestCase):
    def test_outlines(self):
        ring = circle_pixels((320, 240), 10)
        self.assertEqual(len(ring), 56)
        self.assertEqual({x for x, y in ring if y == 230}, set(range(317, 324)))
        self.assertEqual(circle_pixels((50, 50), 0), {(50, 50)})
        self.assertEqual(circle_pixels((50, 50), Fraction(2, 5)), {(50, 50)})
        self.assertEqual(circle_pixels((50, 50), 1), {(49, 50), (51, 50), (50, 49), (50, 51)})
        self.assertEqual(circle_pixels((50, 50), Fraction(5, 2)), circle_pixels((50, 50), 2))
        self.assertEqual(len(circle_pixels((50, 50), 2)), 12)

    def test_a_circle_across_the_corner_keeps_its_visible_points(self):
        self.assertEqual(len(circle_pixels((5, 5), 10)), 25)


class PngReading(unittest.TestCase):
    @staticmethod
    def encode(width, height, depth, values):
        """A PNG of colour numbers whose rows use the five filters in turn."""
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        def predictor(kind, left, up, up_left):
            return [0, left, up, (left + up) >> 1, paeth(left, up, up_left)][kind]

        def paeth(a, b, c):
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            return a if pa <= pb and pa <= pc else (b if pb <= pc else c)

        raw, previous = bytearray(), None
        for y in range(height):
            row = values[y * width:(y + 1) * width]
            if depth == 4:
                row = row + [0] * (width % 2)
                row = [row[i] << 4 | row[i + 1] for i in range(0, len(row), 2)]
            previous = previous or [0] * len(row)
            kind = y % 5
            raw.append(kind)
            for i, byte in enumerate(row):
                left = row[i - 1] if i else 0
                up_left = previous[i - 1] if i else 0
                raw.append((byte - predictor(kind, left, previous[i], up_left)) & 0xFF)
            previous = row
        header = struct.pack(">IIBBBBB", width, height, depth, 3, 0, 0, 0)
        palette = bytes(range(48))
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette)
                + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))

    def test_every_filter_at_both_depths(self):
        width, height = 7, 10
        values = [(x * 7 + y * 3 + x * y) % 16 for y in range(height) for x in range(width)]
        with tempfile.TemporaryDirectory() as folder:
            for depth in (4, 8):
                with self.subTest(depth=depth):
                    path = os.path.join(folder, "picture%d.png" % depth)
                    with open(path, "wb") as stream:
                        stream.write(self.encode(width, height, depth, values))
                    picture = read_png(path)
                    self.assertEqual((picture.width, picture.height), (width, height))
                    self.assertEqual(list(picture.pixels), values)
                    self.assertEqual(picture.palette[1], (3, 4, 5))

    def test_a_damaged_chunk_is_refused(self):
        data = bytearray(self.encode(2, 2, 4, [1, 2, 3, 4]))
        data[-20] ^= 0xFF
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "damaged.png")
            with open(path, "wb") as stream:
                stream.write(data)
            with self.assertRaises(PngError):
                read_png(path)


class KeyScripts(unittest.TestCase):
    def test_lines_give_steps_and_key_bytes(self):
        text = "# a comment\n\n3 n\n3 \\x00\\x48\n  7 6  \n12 \\x1B\n"
        self.assertEqual(parse_key_script(text), [(3, b"n"), (3, b"\x00\x48"), (7, b"6"), (12, b"\x1b")])

    def test_faulty_lines_are_refused(self):
        for text in ["x n\n", "3\n", "3 n extra\n", "3 \\x4\n", "3 #\n", "3 abc\n", "5 n\n4 n\n"]:
            with self.subTest(text=text):
                with self.assertRaises(KeyScriptError):
                    parse_key_script(text)

    def test_keys_queue_and_come_out_one_a_poll(self):
        animator = Animator([(2, b"6"), (2, b"8"), (2, b"x")])
        self.assertEqual(animator.run(10), 4)
        self.assertEqual(animator.state.pendingKey, b"x")


if __name__ == "__main__":
    unittest.main()
