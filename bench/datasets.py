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


# Sets that are only opened: large UTF-8, multi-byte UTF-8, and the other encodings a
# file may be read in. Their bytes are made of whole lines, padded with spaces to the
# size, so that no character is cut.
CJK = (
    "日本語 漢字 東京 文章 中文 世界 時間 人間 自然 社会 経済 政治 文化 歴史 科学 技術 "
    "言葉 意味 問題 関係 情報 電話 学校 先生 学生 会社 仕事 生活 家族 友達 大学 研究 "
    "北京 上海 城市 发展 国家 人民 我们 他们 这个 那个 什么 没有 可以 知道 因为 所以 "
    "ありがとう こんにちは さようなら ひらがな カタカナ コンピュータ 한국어 서울 사람 시간"
).split()
RUSSIAN = (
    "Москва книга язык время человек жизнь город страна работа слово место дело день "
    "рука глаз вопрос сторона дом мир случай голова ребенок сила конец вид система часть "
    "война земля право история власть дорога образ закон проблема лицо друг центр "
    "и в не на я что он с как а то все она так его но да ты к у же вы за бы по только "
    "был была было были очень большой новый первый последний русский хороший другой"
).split()
WESTERN = WORDS + (
    "Straße Größe über Fähre naïve café déjà señor año façade smörgåsbord "
    "résumé crème brûlée Zürich Ångström “quoted” ‘single’ € — … œuvre Œil"
).split() * 3

ENCODED_SETS = {
    # name: (description, size in bytes, the file's encoding, the word pool's name)
    "prose-1gb-crlf.txt": ("prose 1 GB, CR LF", 1000 * MB, "utf-8", "prose"),
    "cjk-100mb-lf.txt": ("CJK UTF-8 100 MB", 100 * MB, "utf-8", "cjk"),
    "utf16le-100mb-crlf.txt": ("UTF-16LE with a mark 100 MB, multi-byte", 100 * MB, "utf-16-le", "mixed"),
    "cp1252-100mb-crlf.txt": ("Windows-1252 100 MB, accented", 100 * MB, "cp1252", "western"),
    "cp1251-10mb-crlf.txt": ("windows-1251 10 MB, guessed", 10 * MB, "cp1251", "russian"),
}


def _write_encoded(path, pool, rng, size, line_end, encoding):
    """Whole lines of `pool` in `encoding` (UTF-16 with its mark), then spaces, `size` bytes."""
    encoded = [(line + line_end).encode(encoding) for line in pool]
    space = " ".encode(encoding)
    mark = b"\xff\xfe" if encoding == "utf-16-le" else b""
    with open(path, "wb") as out:
        out.write(mark)
        written = len(mark)
        while written < size:
            block = b"".join(rng.choices(encoded, k=4096))
            if written + len(block) > size:
                block = b""
                for line in rng.choices(encoded, k=4096):
                    if written + len(block) + len(line) > size:
                        break
                    block += line
                block += space * ((size - written - len(block)) // len(space))
            out.write(block)
            written += len(block)


def make_encoded(folder, only=None):
    """Makes the sets of ENCODED_SETS in `folder` and returns {name: path}."""
    rng = random.Random(21)
    pools = {
        "prose": _lines(rng, WORDS, 20000),
        "mixed": _lines(rng, WORDS + MULTIBYTE_WORDS * 4, 20000),
        "cjk": _lines(rng, CJK, 20000, width=40),
        "western": _lines(rng, WESTERN, 20000),
        "russian": _lines(rng, RUSSIAN, 20000),
    }
    paths = {}
    for name, (_, size, encoding, pool) in ENCODED_SETS.items():
        if only and name not in only:
            continue
        path = os.path.join(folder, name)
        paths[name] = path
        if os.path.exists(path) and os.path.getsize(path) == size:
            continue
        line_end = "\n" if name.endswith("-lf.txt") else "\r\n"
        _write_encoded(path, pools[pool], random.Random(name), size, line_end, encoding)
    return paths


def stored_bytes(path):
    """The bytes of a set's text in the editor's UTF-8."""
    name = os.path.basename(path)
    encoding = ENCODED_SETS[name][2] if name in ENCODED_SETS else "utf-8"
    with open(path, "rb") as data:
        raw = data.read()
    if encoding == "utf-16-le":
        raw = raw[2:]
    if encoding == "utf-8":
        return len(raw)
    return len(raw.decode(encoding).encode("utf-8"))
