"""The program's settings file for XScreenSaver, read as its settings program reads it: checked
against the structure of the settings files that XScreenSaver ships, and turned into the command
line of every combination of its options, as the settings program writes them."""

import glob
import itertools
import os
import re
import xml.etree.ElementTree as tree

from run_in_x import check

SHIPPED = "/usr/share/xscreensaver/config"
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "docs", "trazolin.xml")


class Shape:
    """What the shipped files hold: for each element, the parents it stands under, the attributes
    it takes, the ones it always has, and the values of its `type`."""

    def __init__(self, paths):
        self.parents, self.attributes, self.always, self.types = {}, {}, {}, {}
        for path in paths:
            root = tree.parse(path).getroot()
            self.take(root, None)

    def take(self, element, parent):
        tag = element.tag
        self.parents.setdefault(tag, set()).add(parent)
        self.attributes.setdefault(tag, set()).update(element.attrib)
        self.always[tag] = self.always.get(tag, set(element.attrib)) & set(element.attrib)
        if "type" in element.attrib:
            self.types.setdefault(tag, set()).add(element.get("type"))
        for child in element:
            self.take(child, tag)


def check_structure(path=SOURCE, shipped=SHIPPED):
    """Fails unless every element of the file stands where shipped files put it, with attributes
    they use and those they always give, and the file holds what a hack's settings hold."""
    paths = sorted(glob.glob(os.path.join(shipped, "*.xml")))
    check(len(paths) >= 5, f"only {len(paths)} settings files in {shipped} to compare with")
    shape = Shape(paths)
    with open(path, "rb") as f:
        text = f.read()
    check(text.startswith(b'<?xml version="1.0" encoding="ISO-8859-1"?>'), "the settings file's declaration")
    check(all(byte < 0x80 for byte in text), "the settings file holds bytes beyond ASCII")
    root = tree.fromstring(text)
    check(root.tag == "screensaver" and root.get("name") == "trazolin", f"the settings file's root: {root.attrib}")

    ids = []

    def walk(element, parent):
        tag = element.tag
        check(tag in shape.parents, f"<{tag}> stands in no shipped settings file")
        check(parent in shape.parents[tag], f"<{tag}> under <{parent}>, where no shipped file puts it")
        unknown = set(element.attrib) - shape.attributes[tag]
        check(not unknown, f"<{tag}> takes {sorted(unknown)}, which no shipped file gives it")
        missing = shape.always[tag] - set(element.attrib)
        check(not missing, f"<{tag}> lacks {sorted(missing)}, which every shipped one has")
        if "type" in element.attrib:
            check(element.get("type") in shape.types[tag], f"<{tag} type={element.get('type')!r}>")
        if tag == "number":
            low, high, default = (float(element.get(name)) for name in ("low", "high", "default"))
            check(low <= default <= high, f"<number id={element.get('id')!r}>: {default} not in {low}..{high}")
            check("%" in element.get("arg"), f"<number id={element.get('id')!r}> has no % in its arg")
        if tag in ("number", "boolean", "select"):
            ids.append(element.get("id"))
        for child in element:
            walk(child, tag)

    walk(root, None)
    check(len(ids) == len(set(ids)), f"settings ids used twice: {ids}")
    check(root.find("xscreensaver-updater") is not None, "the settings file has no <xscreensaver-updater />")
    check(any(b.get("_label") == "Show frame rate" and b.get("arg-set") == "--fps" for b in root.iter("boolean")),
          "the settings file has no \"Show frame rate\" for --fps")
    description = root.find("_description").text.strip().splitlines()
    check(re.fullmatch(r"Written by .+; \d{4}\.", description[-1]), f"the description ends {description[-1]!r}")


def choices(element):
    """The argument lists a widget of the settings program can give, its default first."""
    tag = element.tag
    if tag == "command":
        return [element.get("arg").split()]
    if tag == "boolean":
        on, off = element.get("arg-set", ""), element.get("arg-unset", "")
        return [off.split(), on.split()] if on else [off.split(), []]
    if tag == "select":
        return [option.get("arg-set", "").split() for option in element.iter("option")]
    if tag == "number":
        # At its default a number gives nothing; then each end of its range.
        return [[]] + [element.get("arg").replace("%", element.get(end)).split() for end in ("low", "high")]
    return None


def command_lines(path=SOURCE):
    """Every combination of the widgets' choices, each as the settings program writes the hack's
    arguments: the widgets' in the file's order."""
    widgets = [c for c in (choices(e) for e in tree.parse(path).getroot()) if c is not None]
    return [[word for words in combination for word in words] for combination in itertools.product(*widgets)]
