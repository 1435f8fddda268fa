"""The data sets of the benchmarks, made fresh in a folder on each run.

English-like prose: sentences of common words, broken into lines of about 70
characters. The same seed gives the same bytes, so runs compare.
"""

import os
import random

WORDS = (
    "the of and to a in is it you that he was for on are with as his they be at one "
    "have this from or had by hot word but what some we can out other were all there "
    "when up use your how said an each she which do their time if will way about many "
    "then them write would like so these her long make thing see him two has look more "
    "day could go come did number sound no most people my over know water than call "
    "first who may down side been now find any new work part take get place made live "
    "where after back little only round man year came show every good me give our under "
    "name very through just form sentence great think say help low line differ turn "
    "cause much mean before move right boy old too same tell does set three want air "
    "well also play small end put home read hand port large spell add even land here "
    "must big high such follow act why ask men change went light kind off need house "
    "picture try us again animal point mother world near build self earth father head "
    "stand own page should country found answer school grow study still learn plant "
    "cover food sun four between state keep eye never last let thought city tree cross "
    "farm hard start might story saw far sea draw left late run while press close night "
    "real life few north open seem together next white children begin got walk example "
    "ease paper group always music those both mark often letter until mile river car "
    "feet care second book carry took science eat room friend began idea fish mountain "
    "stop once base hear horse cut sure watch color face wood main enough plain girl "
    "usual young ready above ever red list though feel talk bird soon body dog family"
).split()

# Words with characters of two, three and four bytes in UTF-8.
MULTIBYTE_WORDS = (
    "Straße Größe über Fähre naïve café déjà vu señor año façade smörgåsbord "
    "Ελλάδα γλώσσα θάλασσα φως λόγος Москва книга язык время человек "
    "日本語 漢字 東京 文章 中文 한국어 서울 ありがとう こんにちは "
    "עברית שלום العربية مرحبا हिन्दी नमस्ते ไทย สวัสดี 😀 🚀 🌍 ✓ → € — …"
).split()


def _lines(rng, words, count, width=70):
    """`count` distinct lines of sentences, each about `width` characters."""
    lines = []
    for _ in range(count):
        parts, length, sentence_start = [], 0, True
        while length < width - 8:
            word = rng.choice(words)
            if sentence_start:
                word = word[:1].upper() + word[1:]
                sentence_start = False
            if rng.random() < 0.08:
                word += rng.choice(".,.;")
                sentence_start = word.endswith(".")
            parts.append(word)
            length += len(word) + 1
        lines.append(" ".join(parts))
    return lines


def _cut(block, size):
    """The first `size` bytes of `block`; a character cut in two becomes spaces."""
    if len(block) <= size:
        return block
    block = block[:size]
    start = size
    while start > 0 and block[start - 1] & 0xC0 == 0x80:
        start -= 1
    if start > 0 and block[start - 1] >= 0xC0:
        start -= 1
        expected = 2 if block[start] < 0xE0 else 3 if block[start] < 0xF0 else 4
        if size - start < expected:
            block = block[:start] + b" " * (size - start)
    return block


def _write(path, pool, rng, size, line_end):
    """Writes lines drawn from `pool` until the file has `size` bytes."""
    encoded = [(line + line_end).encode("utf-8") for line in pool]
    chunks, written = [], 0
    with open(path, "wb") as out:
        while written < size:
            block = b"".join(rng.choices(encoded, k=4096))
            block = _cut(block, size - written)
            out.write(block)
            written += len(block)


def _single_line(path, pool, rng, size):
    """One line of prose without a line end, `size` bytes long."""
    with open(path, "wb") as out:
        written = 0
        while written < size:
            block = _cut((" ".join(rng.choices(pool, k=2048)) + " ").encode("utf-8"), size - written)
            out.write(block)
            written += len(block)


def _hex_line(path, rng, size):
    """One line of hexadecimal digits with no space or line end, `size` bytes long."""
    with open(path, "wb") as out:
        written = 0
        while written < size:
            block = rng.randbytes(min(1 << 20, (size - written + 1) // 2)).hex().encode("ascii")
            block = block[:size - written]
            out.write(block)
            written += len(block)


MB = 1000 * 1000

DATASETS = {
    # name: (description, size in bytes)
    "prose-1mb-crlf.txt": ("prose 1 MB, CR LF", 1 * MB),
    "prose-10mb-crlf.txt": ("prose 10 MB, CR LF", 10 * MB),
    "prose-100mb-crlf.txt": ("prose 100 MB, CR LF", 100 * MB),
    "prose-100mb-lf.txt": ("prose 100 MB, LF", 100 * MB),
    "utf8-10mb-crlf.txt": ("UTF-8 10 MB, multi-byte", 10 * MB),
    "line-1mb.txt": ("one line of 1 MB", 1 * MB),
    "line-10mb.txt": ("one line of 10 MB", 10 * MB),
    "hex-10mb.txt": ("one line of 10 MB of hex digits, no space", 10 * MB),
}


# Files of one size with different texts, opened one after the other in one window.
SERIES = [f"prose-60mb-{number}.txt" for number in range(1, 9)]
SERIES_SIZE = 60 * MB


def make_series(folder):
    """Makes the eight files of SERIES in `folder` (kept when they are there) and
    returns their paths."""
    rng = random.Random(8)
    prose = _lines(rng, WORDS, 20000)
    paths = []
    for name in SERIES:
        path = os.path.join(folder, name)
        paths.append(path)
        if not (os.path.exists(path) and os.path.getsize(path) == SERIES_SIZE):
            _write(path, prose, random.Random(name), SERIES_SIZE, "\r\n")
    return paths


def make(folder, only=None):
    """Makes the data sets in `folder` and returns {name: path}."""
    rng = random.Random(8)
    prose = _lines(rng, WORDS, 20000)
    mixed_words = WORDS + MULTIBYTE_WORDS * 4
    mixed = _lines(rng, mixed_words, 20000)
    paths = {}
    for name, (_, size) in DATASETS.items():
        if only and name not in only:
            continue
        path = os.path.join(folder, name)
        paths[name] = path
        if os.path.exists(path) and os.path.getsize(path) == size:
            continue
        local = random.Random(name)
        if name.startswith("prose"):
            _write(path, prose, local, size, "\n" if name.endswith("-lf.txt") else "\r\n")
        elif name.startswith("utf8"):
            _write(path, mixed, local, size, "\r\n")
        elif name.startswith("hex"):
            _hex_line(path, local, size)
        else:
            _single_line(path, WORDS, local, size)
    return paths
