"""What a screen reader must be told of the board, in English and in Polish:
the outcome ("0123/OLRO") in words, and each marker's name after its place
and the state the screen shows."""

from .board_reading import GROUPS, POSITIONS

WORDS = {
    "en": {"upper": "Upper", "lower": "Lower", "O": "both ends", "L": "left pair",
           "R": "right pair", "side": ("upper group", "lower group"), "position": "position",
           "states": (("not crossed", "crossed"), ("not marked", "marked"))},
    "pl": {"upper": "G\u00f3ra", "lower": "D\u00f3\u0142", "O": "oba ko\u0144ce",
           "L": "lewa para", "R": "prawa para", "side": ("g\u00f3rna grupa", "dolna grupa"),
           "position": "pozycja",
           "states": (("nieskre\u015blony", "skre\u015blony"), ("niezaznaczony", "zaznaczony"))},
}
PAIRS = {"O": (0, 4), "L": (0, 1), "R": (3, 4)}
MARKERS = 2 * GROUPS * POSITIONS


def description(outcome, words):
    """What the button's description must say of an outcome like "0123/OLRO"."""
    upper, lower = outcome.split("/")
    return (f"{words['upper']} {', '.join(str(int(c) + 1) for c in upper)}. "
            f"{words['lower']} {', '.join(words[c] for c in lower)}.")


def states(outcome):
    """Whether each marker, in reading order, shows a change (crossed, red)."""
    upper, lower = outcome.split("/")
    seen = [p == int(upper[g]) for g in range(GROUPS) for p in range(POSITIONS)]
    return seen + [p in PAIRS[lower[g]] for g in range(GROUPS) for p in range(POSITIONS)]


def marker_name(index, changed, words):
    side, rest = divmod(index, GROUPS * POSITIONS)
    g, p = divmod(rest, POSITIONS)
    return (f"{words['side'][side]} {g + 1}, {words['position']} {p + 1}, "
            f"{words['states'][side][changed]}")
