"""Writes small uncompressed Flash movies (SWF version 6) for the regression cases: a background
colour, one filled rectangle in the middle of the stage and, optionally, a frame action that sends
a command to the host (getURL "FSCommand:COMMAND" with the arguments as target, as fscommand()
compiles) and a button over the rectangle that sends commands when it is clicked or when a key is
pressed. One frame, then the end tag."""
import struct


class _Bits:
    """Bit writer, most significant bit first, as the format packs its records."""

    def __init__(self):
        self.out, self.acc, self.count = bytearray(), 0, 0

    def put(self, value, bits):
        for i in range(bits - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                self.acc, self.count = 0, 0

    def signed(self, value, bits):
        self.put(value & ((1 << bits) - 1), bits)

    def bytes(self):
        if self.count:
            self.out.append(self.acc << (8 - self.count))
            self.acc, self.count = 0, 0
        return bytes(self.out)


def _signed_bits(*values):
    n = 1
    for v in values:
        while not -(1 << (n - 1)) <= v < (1 << (n - 1)):
            n += 1
    return n


def _rect(x0, x1, y0, y1):
    n = _signed_bits(x0, x1, y0, y1)
    b = _Bits()
    b.put(n, 5)
    for v in (x0, x1, y0, y1):
        b.signed(v, n)
    return b.bytes()


def _tag(code, body):
    if len(body) < 63:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 63, len(body)) + body


def _rgb(text):
    text = text.lstrip("#")
    return bytes(int(text[i:i + 2], 16) for i in (0, 2, 4))


def _define_shape(width, height, rgb):
    """DefineShape 1: a rectangle of one solid fill from (0, 0), in twips."""
    body = struct.pack("<H", 1) + _rect(0, width, 0, height)
    body += bytes([1, 0x00]) + rgb  # one fill style: solid
    body += bytes([0])  # no line styles
    b = _Bits()
    b.put(1, 4)  # fill index bits
    b.put(0, 4)  # line index bits
    b.put(0, 1)  # style change record
    b.put(0b00011, 5)  # fill style 0, move to
    b.put(1, 5)
    b.put(0, 1)
    b.put(0, 1)
    b.put(1, 1)  # fill style 0 = 1

    def line(dx, dy):
        b.put(1, 1)  # edge
        b.put(1, 1)  # straight
        n = max(2, _signed_bits(dx or dy))
        b.put(n - 2, 4)
        b.put(0, 1)  # vertical or horizontal
        b.put(1 if dy else 0, 1)
        b.signed(dx or dy, n)

    line(width, 0)
    line(0, height)
    line(-width, 0)
    line(0, -height)
    b.put(0, 6)  # end of shape
    return _tag(2, body + b.bytes())


def _place(depth, character, x, y):
    """PlaceObject2 with a character and a translation."""
    b = _Bits()
    b.put(0, 1)  # no scale
    b.put(0, 1)  # no rotation
    n = _signed_bits(x, y)
    b.put(n, 5)
    b.signed(x, n)
    b.signed(y, n)
    return _tag(26, bytes([0x06]) + struct.pack("<HH", depth, character) + b.bytes())


def _fscommand_actions(command, arguments):
    """ActionGetURL "FSCommand:COMMAND", target ARGUMENTS; ActionEnd."""
    data = ("FSCommand:" + command).encode("latin-1") + b"\0" + arguments.encode("latin-1") + b"\0"
    return bytes([0x83]) + struct.pack("<H", len(data)) + data + b"\0"


def _do_fscommand(command, arguments):
    """DoAction with the command's actions."""
    return _tag(12, _fscommand_actions(command, arguments))


# Key codes of a button's key-press condition: printable keys are their character's code.
_BUTTON_KEYS = {"Left": 1, "Right": 2, "Home": 3, "End": 4, "Insert": 5, "Delete": 6,
                "BackSpace": 8, "Return": 13, "Up": 14, "Down": 15, "PageUp": 16,
                "PageDown": 17, "Tab": 18, "Escape": 19}


def _define_button(button_id, shape_id, click=None, keys=None):
    """DefineButton2: the shape in every state (up, over, down, hit), with a condition action for
    a click (released over the button) and one for each key [(KEY, [COMMAND, ARGUMENTS])]."""
    record = bytes([0x0F]) + struct.pack("<HH", shape_id, 1) + bytes([0x00, 0x00])
    conditions = []
    if click:
        conditions.append((0x08, 0, click))  # over-down to over-up
    for key, command in (keys or []):
        code = _BUTTON_KEYS.get(key, ord(key) if len(key) == 1 else 0)
        conditions.append((0x00, code << 1, command))
    actions = b""
    for i, (flags, key_bits, command) in enumerate(conditions):
        body = bytes([flags, key_bits]) + _fscommand_actions(command[0], command[1])
        size = 0 if i == len(conditions) - 1 else 2 + len(body)
        actions += struct.pack("<H", size) + body
    characters = record + b"\0"
    offset = 2 + len(characters) if actions else 0
    return _tag(34, struct.pack("<HBH", button_id, 0, offset) + characters + actions)


def swf_bytes(width=200, height=100, background="#FFFFFF", rectangle="#FF0000", fscommand=None,
              button=None):
    """The movie: a `width` × `height` pixel stage of the background colour with a rectangle of
    half its size in the middle; with `fscommand` [COMMAND, ARGUMENTS] its frame sends them. With
    `button` {"click": [COMMAND, ARGUMENTS], "keys": {KEY: [COMMAND, ARGUMENTS]}} the rectangle is
    a button that sends those commands."""
    w, h = width * 20, height * 20
    tags = _tag(9, _rgb(background))
    tags += _define_shape(w // 2, h // 2, _rgb(rectangle))
    if button:
        tags += _define_button(2, 1, button.get("click"), list(button.get("keys", {}).items()))
        tags += _place(1, 2, w // 4, h // 4)
    else:
        tags += _place(1, 1, w // 4, h // 4)
    if fscommand:
        tags += _do_fscommand(fscommand[0], fscommand[1])
    tags += _tag(1, b"") + _tag(0, b"")
    body = _rect(0, w, 0, h) + struct.pack("<HH", 12 << 8, 1) + tags
    return b"FWS" + bytes([6]) + struct.pack("<I", 8 + len(body)) + body


def write_swf(target, spec):
    with open(target, "wb") as out:
        out.write(swf_bytes(int(spec.get("width", 200)), int(spec.get("height", 100)),
                            spec.get("background", "#FFFFFF"), spec.get("rectangle", "#FF0000"),
                            spec.get("fscommand"), spec.get("button")))
