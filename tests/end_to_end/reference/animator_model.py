"""A second, deliberately plain evaluation of the animator's picture.

Every number is an exact fractions.Fraction, rounded to binary32 only where a value is stored,
passed or converted; there is no float arithmetic anywhere. Lines are rasterised through their
closed forms rather than an error term, so that the picture is reached by another route than the
program's. Only what reaches the picture is kept: tones are reduced to the random number that a
bounce with tones on draws.
"""

from collections import Counter, deque
from fractions import Fraction

WIDTH = 640
HEIGHT = 480

SEED_START = 0x050000
MULTIPLIER = 0xFD43FD
INCREMENT = 0xC39EC3
MODULUS = 1 << 24

RENEWAL_STEPS = 30000
HEADING_KEYS = (b"n", b"5", b"6", b"4", b"8", b"2")
USED_KEYS = HEADING_KEYS + (b"c",)
SOLID = 0xFFFF
PLAIN_LINE = 0
BOX_OUTLINE = 1


# ---- number rules -------------------------------------------------------------------------

def _floor_log2(numerator, denominator):
    """floor(log2(numerator / denominator)) for positive integers."""
    e = numerator.bit_length() - denominator.bit_length()
    if (numerator << max(0, -e)) < (denominator << max(0, e)):
        e -= 1
    return e


def round_half_even(value):
    """The integer nearest to value, halves to the even neighbour."""
    value = Fraction(value)
    whole = value.numerator // value.denominator
    rest = value - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    return whole


def round_half_away(value):
    """The integer nearest to value, halves away from zero."""
    value = Fraction(value)
    magnitude = abs(value)
    rounded = (magnitude.numerator * 2 + magnitude.denominator) // (2 * magnitude.denominator)
    return -rounded if value < 0 else rounded


def to_single(value):
    """value rounded once to binary32: 24 significant bits, ties to even."""
    value = Fraction(value)
    if value == 0:
        return Fraction(0)
    magnitude = abs(value)
    exponent = _floor_log2(magnitude.numerator, magnitude.denominator)
    # Normal numbers keep 24 bits; below 2^-126 the step is fixed at 2^-149.
    quantum = Fraction(2) ** max(exponent - 23, -149)
    rounded = round_half_even(magnitude / quantum) * quantum
    if rounded >= Fraction(2) ** 128:
        raise OverflowError("beyond the single-precision range")
    return -rounded if value < 0 else rounded


def single_bits(value):
    """The binary32 bit pattern of a value that to_single leaves unchanged."""
    value = Fraction(value)
    if value == 0:
        return 0
    sign = 0x80000000 if value < 0 else 0
    magnitude = abs(value)
    exponent = _floor_log2(magnitude.numerator, magnitude.denominator)
    if exponent < -126:
        return sign | int(magnitude * Fraction(2) ** 149)
    fraction = magnitude / Fraction(2) ** exponent - 1
    return sign | (exponent + 127) << 23 | int(fraction * (1 << 23))


def from_single_bits(bits):
    """The exact value of a binary32 bit pattern (finite values only)."""
    sign = -1 if bits & 0x80000000 else 1
    biased = (bits >> 23) & 0xFF
    fraction = bits & 0x7FFFFF
    if biased == 0:
        return sign * Fraction(fraction) * Fraction(2) ** -149
    return sign * (1 + Fraction(fraction, 1 << 23)) * Fraction(2) ** (biased - 127)


def int_quotient(x, n):
    """The 32-bit rounding of x divided by n, truncated toward zero."""
    a = round_half_even(x)
    q = abs(a) // abs(n)
    if (a < 0) != (n < 0):
        q = -q
    return Fraction(q)


def low16_signed(value):
    return ((value + 0x8000) & 0xFFFF) - 0x8000


class RandomSource:
    def __init__(self, seed=SEED_START):
        self.seed = seed % MODULUS
        self.calls = 0

    def next(self):
        self.seed = (self.seed * MULTIPLIER + INCREMENT) % MODULUS
        self.calls += 1
        return Fraction(self.seed, MODULUS)


# ---- the surface and its figures ---------------------------------------------------------

class Surface:
    """640 x 480 colour numbers with the figures' drawing state."""

    def __init__(self, seen=None):
        self.pixels = bytearray(WIDTH * HEIGHT)
        self.last_point = (320, 240)
        self.first_slot = None
        self.second_slot = None
        self.seen = Counter() if seen is None else seen

    def clear(self):
        self.pixels = bytearray(WIDTH * HEIGHT)
        self.last_point = (320, 240)

    # Points ---------------------------------------------------------------------------------
    def setFirstPoint(self, x, y):
        self.first_slot = (to_single(x), to_single(y))

    def setSecondPoint(self, x, y):
        self.second_slot = (to_single(x), to_single(y))

    def _take(self, slot):
        if slot is None:
            point = self.last_point
        else:
            point = (low16_signed(round_half_even(slot[0])), low16_signed(round_half_even(slot[1])))
        self.last_point = point
        return point

    def _take_first(self):
        point = self._take(self.first_slot)
        self.first_slot = None
        return point

    def _take_second(self):
        point = self._take(self.second_slot)
        self.second_slot = None
        return point

    @staticmethod
    def _select_colour(colour):
        if colour == -1:
            return 15
        low = colour & 0xFF
        return 15 if low > 15 else low

    # Lines and boxes -----------------------------------------------------------------------
    def drawLine(self, colour, style, mode):
        if style != SOLID:
            raise ValueError("only solid lines are modelled")
        first = self._take_first()
        second = self._take_second()
        colour = self._select_colour(colour)
        if mode == PLAIN_LINE:
            self._segment(first, second, colour)
        elif mode == BOX_OUTLINE:
            (x1, y1), (x2, y2) = first, second
            self._segment((x1, y2), (x2, y2), colour)
            self._segment((x1, y1), (x2, y1), colour)
            self._segment((x2, y1), (x2, y2), colour)
            self._segment((x1, y1), (x1, y2), colour)
        else:
            raise ValueError("line mode %d is not modelled" % mode)

    def _segment(self, first, second, colour):
        clipped = self.clip(first, second)
        if clipped is not None:
            for x, y in raster(*clipped):
                self.pixels[y * WIDTH + x] = colour

    def clip(self, first, second):
        """The visible part of a segment as its two moved ends, or None."""
        (x1, y1), (x2, y2) = first, second
        code1, code2 = outcode(x1, y1), outcode(x2, y2)
        if code1 and code2 and not code1 & code2:
            self.seen["clip both ends outside"] += 1
        while True:
            if code1 == 0 and code2 == 0:
                return (x1, y1), (x2, y2)
            if code1 & code2:
                self.seen["clip invisible"] += 1
                return None
            if code1 == 0:
                x1, y1, code1, x2, y2, code2 = x2, y2, code2, x1, y1, code1
            if code1 & 1:
                edge = "left"
                y1, x1 = y1 + round_half_away(Fraction((y2 - y1) * (0 - x1), x2 - x1)), 0
            elif code1 & 2:
                edge = "right"
                y1, x1 = y1 + round_half_away(Fraction((y2 - y1) * (639 - x1), x2 - x1)), 639
            elif code1 & 4:
                edge = "top"
                x1, y1 = x1 + round_half_away(Fraction((x2 - x1) * (0 - y1), y2 - y1)), 0
            else:
                edge = "bottom"
                x1, y1 = x1 + round_half_away(Fraction((x2 - x1) * (479 - y1), y2 - y1)), 479
            self.seen["clip " + edge] += 1
            code1 = outcode(x1, y1)

    # Circles ---------------------------------------------------------------------------------
    def drawCircle(self, radius, colour):
        cx, cy = self._take_first()
        radius = to_single(radius)
        if colour < -1 or radius < 0:
            raise ValueError("the program refuses this circle")
        r = round_half_even(radius)
        if r > 32767:
            raise OverflowError("the program refuses this radius")
        colour = self._select_colour(colour)
        inside = 0 <= cx - r and cx + r <= WIDTH - 1 and 0 <= cy - r and cy + r <= HEIGHT - 1
        if not inside:
            self.seen["circle crossing an edge"] += 1
        pixels = self.pixels
        x, y, d = 0, r, 1 - r
        while True:
            for px, py in ((cx + y, cy - x), (cx - x, cy - y), (cx - y, cy + x), (cx + x, cy + y),
                           (cx + x, cy - y), (cx - y, cy - x), (cx - x, cy + y), (cx + y, cy + x)):
                if inside or (0 <= px < WIDTH and 0 <= py < HEIGHT):
                    pixels[py * WIDTH + px] = colour
            if x >= y:
                break
            if d >= 0:
                d += 2 * (x - y) + 5
                y -= 1
            else:
                d += 2 * x + 3
            x += 1


def outcode(x, y):
    return (x < 0) | (x > WIDTH - 1) << 1 | (y < 0) << 2 | (y > HEIGHT - 1) << 3


def raster(a, b):
    """The pixels of a segment between two pixel positions, from the closed forms."""
    (xa, ya), (xb, yb) = a, b
    if xb < xa:
        (xa, ya), (xb, yb) = (xb, yb), (xa, ya)
    dx = xb - xa
    dy = yb - ya
    s = 1 if dy >= 0 else -1
    n = abs(dy)
    if n < dx:
        return [(xa + j, ya + s * ((4 * j * n + 3 * dx) // (4 * dx))) for j in range(dx + 1)]
    if n == 0:
        return [(xa, ya)]
    return [(xa + (4 * i * dx + 3 * n) // (4 * n), ya + s * i) for i in range(n + 1)]


# ---- the animator ------------------------------------------------------------------------

class PatternState:
    def __init__(self):
        self.x = Fraction(0)
        self.y = Fraction(0)
        self.size = Fraction(0)
        self.colour = Fraction(0)
        self.heading = b""
        self.toneFlag = Fraction(0)
        self.turnRate = Fraction(0)
        self.shapeKind = Fraction(0)
        self.variant = Fraction(0)
        self.sizeMin = Fraction(0)
        self.sizeMax = Fraction(0)
        self.sizeDelta = Fraction(0)
        self.pendingKey = b""
        self.stepCount = Fraction(0)


class Animator:
    """The animator over one PatternState, its random source and its surface.

    `seen` counts what the run did (figure kinds, clipping edges, pulsing, headings), so that
    a test can show which branches its inputs reached. `pattern_ends` keeps each picture that a
    renewal clears, under the step after which it stood, since a run's last picture shows only
    its last pattern.
    """

    def __init__(self, key_script=(), seed=SEED_START):
        self.seen = Counter()
        self.random = RandomSource(seed)
        self.surface = Surface(self.seen)
        self.state = PatternState()
        self.script = deque(sorted(key_script, key=lambda entry: entry[0]))
        self.queue = deque()
        self.steps_run = 0
        self.pattern_ends = {}
        self.startUp()

    # Start-up and renewal ------------------------------------------------------------------
    def startUp(self):
        s, r = self.state, self.random
        self.surface.clear()
        s.x, s.y = Fraction(320), Fraction(240)
        s.size = to_single(int_quotient(r.next() * 2, 1))
        self.mapSize()
        s.colour = Fraction(1)
        s.heading = b"5"
        s.toneFlag = Fraction(1)
        s.turnRate = to_single(int_quotient(r.next(), 1))
        s.shapeKind = to_single(int_quotient(r.next() * 2, 1))
        s.variant = to_single(int_quotient(r.next(), 1))
        self.drawSizeRange()
        s.sizeDelta = Fraction(1)

    def renewPattern(self):
        s, r = self.state, self.random
        self.seen["renewal"] += 1
        if self.steps_run > 1:
            self.pattern_ends[self.steps_run - 1] = bytes(self.surface.pixels)
        s.stepCount = Fraction(0)
        s.turnRate = to_single(int_quotient(r.next(), 1))
        s.shapeKind = to_single(int_quotient(r.next() * 2, 1))
        s.variant = to_single(int_quotient(r.next(), 1))
        s.size = to_single(int_quotient(r.next() * 2, 1))
        s.sizeDelta = Fraction(1)
        self.surface.clear()
        self.mapSize()
        self.drawSizeRange()

    def mapSize(self):
        s = self.state
        if s.size == 1:
            s.size = Fraction(10)
        if s.size == 2:
            s.size = Fraction(100)
        if s.size == 0:
            s.size = Fraction(1)

    def drawSizeRange(self):
        s, r = self.state, self.random
        s.sizeMin = to_single(s.size - int_quotient(s.size, 2) + r.next() * s.size)
        s.sizeMax = to_single(s.sizeMin + r.next() * (200 - s.sizeMin))

    # The keyboard --------------------------------------------------------------------------
    def pollKey(self, step):
        while self.script and self.script[0][0] <= step:
            self.queue.append(self.script.popleft()[1])
        return self.queue.popleft() if self.queue else b""

    # The step loop -------------------------------------------------------------------------
    def run(self, steps=None):
        """Steps until `steps` have run or a poll returned a key that nothing used."""
        while steps is None or self.steps_run < steps:
            self.runStep()
            if self.state.pendingKey != b"":
                break
        return self.steps_run

    def runStep(self):
        s = self.state
        self.steps_run += 1
        s.stepCount = to_single(s.stepCount + 1)
        s.pendingKey = self.pollKey(self.steps_run)
        if s.stepCount == RENEWAL_STEPS or s.pendingKey == b"n":
            self.renewPattern()
        if s.pendingKey == b"c":
            s.toneFlag = -s.toneFlag
            s.pendingKey = b""
        if s.pendingKey in HEADING_KEYS:
            s.heading = s.pendingKey
            s.pendingKey = b""
        if s.heading == b"n":
            self.seen["heading n"] += 1
        self.drawAndMove()
        self.drift()

    # Drawing -------------------------------------------------------------------------------
    def colourNumber(self):
        return low16_signed(round_half_even(self.state.colour))

    def drawAndMove(self):
        self.drawShape()
        self.drawScatter()

    def drawShape(self):
        s, surface = self.state, self.surface
        if s.shapeKind not in (0, 1) or s.heading not in (b"5", b"6", b"4", b"2", b"8"):
            return
        if s.heading == b"6":
            s.x = to_single(s.x + 1)
        elif s.heading == b"4":
            s.x = to_single(s.x - 1)
        elif s.heading == b"2":
            s.y = to_single(s.y + 1)
        elif s.heading == b"8":
            s.y = to_single(s.y - 1)
        if s.shapeKind == 0:
            self.seen["square"] += 1
            surface.setFirstPoint(s.x - s.size, s.y - s.size)
            surface.setSecondPoint(s.x + s.size, s.y + s.size)
            surface.drawLine(self.colourNumber(), SOLID, BOX_OUTLINE)
        else:
            self.seen["circle"] += 1
            surface.setFirstPoint(s.x, s.y)
            surface.drawCircle(s.size, self.colourNumber())

    def drawScatter(self):
        s, surface, r = self.state, self.surface, self.random
        if s.shapeKind == 2 and s.variant == 0:
            self.seen["scattered line"] += 1
            surface.setFirstPoint(r.next() * 630, r.next() * 480)
            surface.setSecondPoint(r.next() * 630, r.next() * 480)
            surface.drawLine(self.colourNumber(), SOLID, PLAIN_LINE)
        if s.shapeKind == 2 and s.variant == 1:
            self.seen["scattered circle"] += 1
            surface.setFirstPoint(r.next() * 630, r.next() * 480)
            surface.drawCircle(r.next() * 100, self.colourNumber())

    # Drift ---------------------------------------------------------------------------------
    def drift(self):
        self.pulseSize()
        self.bounceAtEdges()
        self.randomTurn()
        self.recolour()

    def pulseSize(self):
        s = self.state
        if not (s.variant == 1 and s.size != 1):
            return
        self.seen["pulse"] += 1
        if s.sizeDelta == 1:
            s.size = to_single(s.size + 1)
        if s.sizeDelta == -1:
            s.size = to_single(s.size - 1)
        if s.size < s.sizeMin or s.size > s.sizeMax:
            s.sizeDelta = -s.sizeDelta

    def bounceAtEdges(self):
        s = self.state
        for edge, holds, heading in (("right", s.x >= 640 - s.size, b"4"),
                                     ("left", s.x <= s.size, b"6"),
                                     ("bottom", s.y >= 480 - s.size, b"8"),
                                     ("top", s.y <= s.size, b"2")):
            if holds:
                s.heading = heading
                self.seen["bounce " + edge] += 1
                if s.toneFlag == -1:
                    # The pitch does not reach the picture; its random number does.
                    self.seen["bounce tone"] += 1
                    self.random.next()

    def randomTurn(self):
        s = self.state
        turnRoll = to_single(self.random.next() * 100)
        turnThreshold = None
        if s.turnRate == 1:
            turnThreshold = Fraction(99)
        if s.turnRate == 0:
            turnThreshold = Fraction(75)
        if turnRoll > turnThreshold:
            self.seen["random turn"] += 1
            quarterRoll = to_single(self.random.next() * 4)
            if quarterRoll <= 1:
                s.heading = b"8"
            if quarterRoll > 1 and quarterRoll <= 2:
                s.heading = b"2"
            if quarterRoll > 2 and quarterRoll <= 3:
                s.heading = b"4"
            if quarterRoll > 3:
                s.heading = b"6"

    def recolour(self):
        s = self.state
        recolourRoll = to_single(self.random.next() * 2)
        if recolourRoll > 1:
            s.colour = to_single(self.random.next() * 14 + 1)


# ---- key scripts -------------------------------------------------------------------------

class KeyScriptError(ValueError):
    pass


def parse_key(token):
    """A KEY token as its bytes: printable characters stand for themselves, \\xHH for a byte."""
    out = bytearray()
    at = 0
    while at < len(token):
        char = token[at]
        if char == "\\":
            digits = token[at + 2:at + 4]
            if token[at + 1:at + 2] != "x" or len(digits) != 2 or \
                    any(d not in "0123456789abcdefABCDEF" for d in digits):
                raise KeyScriptError("bad escape in %r" % token)
            out.append(int(digits, 16))
            at += 4
        elif "!" <= char <= "~" and char != "#":
            out.append(ord(char))
            at += 1
        else:
            raise KeyScriptError("bad character in %r" % token)
    if not 1 <= len(out) <= 2:
        raise KeyScriptError("a key string has one or two bytes: %r" % token)
    return bytes(out)


def parse_key_script(text):
    """[(step, key bytes)] from lines of `STEP KEY`; blank lines and # comments are skipped."""
    entries = []
    last_step = 0
    for number, line in enumerate(text.splitlines(), 1):
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        parts = stripped.split()
        if len(parts) != 2 or not parts[0].isdigit():
            raise KeyScriptError("line %d: expected 'STEP KEY'" % number)
        step = int(parts[0])
        if step < last_step:
            raise KeyScriptError("line %d: steps go backwards" % number)
        last_step = step
        entries.append((step, parse_key(parts[1])))
    return entries


def run_model(steps=None, key_script=(), seed=SEED_START):
    """A run's pictures: (the last one as colour-number bytes, steps run, what the run did,
    {step: the picture after that step} for each step that a renewal followed)."""
    if steps is None and all(key in USED_KEYS for _, key in key_script):
        raise ValueError("a run needs a step count or a key that ends it")
    animator = Animator(key_script, seed)
    animator.run(steps)
    animator.seen["random draws"] = animator.random.calls
    return bytes(animator.surface.pixels), animator.steps_run, animator.seen, animator.pattern_ends
