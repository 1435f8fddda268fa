/*
 * Runs TextStorage beside a plain QString whose answers come from the functions in `model`, and
 * fails at the first difference. An edit goes to the storage and, through replaceInModel(), to the
 * string; then compare() puts the same questions to both. The piece size is a static setting that
 * init() makes five bytes and cleanup() puts back, so a test that needs another size sets it
 * before it builds a storage. Further tests look at data pointers to see which bytes are shared,
 * build broken trees by hand for the invariant check, and try the UTF-8 converters without a
 * storage.
 */
#include "TestSeeds.h"
#include "TextModel.h"

#include "platform/StoredText.h"
#include "textarea/engine/PieceTree.h"
#include "textarea/engine/TextStorage.h"
#include "textarea/engine/Utf8.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;
using textarea::TextStorage;

namespace {

// A QString may hold half a surrogate pair, and the storage must keep such a half as it is. The
// two halves join to one character: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
const QString high = QString(QChar(0xD83D));
const QString low = QString(QChar(0xDE00));
const QString pair = high + low; // U+1F600

// Every answer of the storage against the model's: each position, byte, line and CR
// LF position for a small text, ranges from `random`.
void compare(const TextStorage &storage, const QString &text, QRandomGenerator &random)
{
    // The check macros return from this function alone, so a caller must look at
    // QTest::currentTestFailed() before it goes on. The tree is checked first, since a broken tree
    // would explain wrong answers further down.
    const QString fault = storage.checkInvariants();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const qsizetype n = text.size();
    QCOMPARE(storage.size(), n);
    QCOMPARE(storage.isEmpty(), n == 0);
    QCOMPARE(storage.text(), text);
    const QByteArray bytes = model::utf8(text);
    QCOMPARE(storage.byteSize(), bytes.size());

    // The list must hold at least the first line's start, even for an empty text, because last()
    // is called on it below.
    const QList<qsizetype> starts = model::lineStarts(text);
    QCOMPARE(storage.lineCount(), starts.size());
    for (qsizetype line = 0; line < starts.size(); ++line) {
        QCOMPARE(storage.lineStart(line), starts[line]);
        QCOMPARE(storage.lineEnd(line), model::lineEnd(text, starts, line));
    }
    QCOMPARE(storage.lineStart(starts.size() + 3), starts.last());
    QCOMPARE(storage.lineStart(-1), 0);
    // A line before the first is the first.
    QCOMPARE(storage.lineEnd(-1), model::lineEnd(text, starts, 0));
    QCOMPARE(storage.lineText(-1), text.left(model::lineEnd(text, starts, 0)));
    QCOMPARE(storage.lineEnd(starts.size() + 3), n);

    QCOMPARE(storage.crLfSize(), model::toCrLf(text, n));
    // The loop takes in n itself, the position after the last unit, which is valid for a caret.
    // There is no unit there to read, hence the guard before at().
    for (qsizetype p = 0; p <= n; ++p) {
        QCOMPARE(storage.lineAt(p), model::lineAt(text, p));
        QCOMPARE(storage.toCrLf(p), model::toCrLf(text, p));
        QCOMPARE(storage.toLf(p), model::toLf(text, p));
        QCOMPARE(storage.toByte(p), model::toByte(text, p));
        QCOMPARE(storage.clamp(p), model::clamp(text, p));
        if (p < n)
            QCOMPARE(storage.at(p), text[p].unicode());
    }
    // Runs one past the end, so that an offset too large is tried as well; the LF and byte loops
    // below do the same. The byte loop also meets offsets within a character, such as 1 in the two
    // bytes of "é".
    for (qsizetype c = 0; c <= storage.crLfSize() + 1; ++c)
        QCOMPARE(storage.fromCrLf(c), model::fromCrLf(text, c));
    QCOMPARE(storage.lfSize(), model::toLf(text, n));
    for (qsizetype l = 0; l <= storage.lfSize() + 1; ++l)
        QCOMPARE(storage.fromLf(l), model::fromLf(text, l));
    for (qsizetype b = 0; b <= bytes.size() + 1; ++b)
        QCOMPARE(storage.fromByte(b), model::fromByte(text, b));

    // The whole text a piece at a time, each piece starting on a character.
    QByteArray joined;
    // The lambda has to return a bool, so it can't use the check macros; it spoils the joined
    // bytes instead and the comparison after it fails. A byte of the form 10xxxxxx continues a
    // character: 0xA9 & 0xC0 is 0x80, while the lead byte 0xC3 gives 0xC0.
    storage.forEachPiece([&](QByteArrayView piece) {
        if (piece.isEmpty() || (quint8(piece[0]) & 0xC0) == 0x80)
            joined += "<bad piece>";
        joined += piece;
        return true;
    });
    QCOMPARE(joined, bytes);

    for (int i = 0; i < 6; ++i) {
        // bounded() leaves out its upper limit, so `from` may be n, and the range may end one past
        // the text. With n = 10 and from = 4 the length is 0 to 7, and 4 + 7 = 11; QString::mid()
        // cuts that at the end, and the storage must too.
        const qsizetype from = random.bounded(int(n + 1));
        const qsizetype length = random.bounded(int(n - from + 2));
        QCOMPARE(storage.text(from, length), text.mid(from, length));
        QCOMPARE(storage.mid(from, length).text(), text.mid(from, length));
        QByteArray part;
        storage.forEachPiece([&](QByteArrayView piece) {
            part += piece;
            return true;
        }, from, length);
        // A range may start or end between the halves of a pair. The bytes handed out must then
        // decode to the lone half that QString::mid() gives, so units are compared here rather
        // than a slice of `bytes`.
        QCOMPARE(platform::fromStored(part), text.mid(from, length));
    }
}

QString randomText(QRandomGenerator &random, int tokens)
{
    // Characters of one to four bytes, with CR, LF and both halves of a pair also as tokens of
    // their own. Neighbours can so join by chance: "\r" before "\n" becomes one break, and `high`
    // before `low` one character.
    static const QString pieces[] = {u"a"_s, u"bc"_s, u"é"_s, u"中"_s, pair, u"\r"_s, u"\n"_s, u"\r\n"_s,
                                     high, low, u"xyz"_s, u"\u00A0"_s};
    QString text;
    for (int i = 0; i < tokens; ++i)
        text += pieces[random.bounded(int(std::size(pieces)))];
    return text;
}

// What TextStorage::replace does, on the model.
void replaceInModel(QString &text, qsizetype position, qsizetype length, const QString &inserted)
{
    // The end is counted from the position as given, before that position is moved out of a pair.
    // With a pair at 1-2 and "bc" at 3-4, position 2 and length 2 give end 4 and then start 1, so
    // three units go. Comparing `length` with what is left, rather than adding first, keeps a huge
    // length from overflowing.
    const qsizetype from = std::clamp<qsizetype>(position, 0, text.size());
    const qsizetype end = length >= text.size() - from ? text.size() : model::clamp(text, from + length);
    position = model::clamp(text, from);
    text.replace(position, end - position, inserted);
}

namespace hand {

using namespace textarea::detail;

Piece pieceOf(const QByteArray &bytes)
{
    // Copying a QByteArray shares its data, so the pointer taken from `bytes` is good for the copy
    // put in the piece, also when the argument was a temporary.
    return {bytes, bytes.constData(), bytes.size(), summarise(bytes.constData(), bytes.size())};
}

// A node as the tree makes one: its height and sum from its children and its piece.
std::shared_ptr<StorageNode> node(Tree left, Piece piece, Tree right)
{
    // The sums and heights are read before the children are moved from, since a moved-from pointer
    // is null. The sum is added in text order because a CR at the end of one part and an LF at the
    // start of the next make a pair that neither holds: "ab\r" and "\ncd" have none apart and one
    // together.
    auto made = std::make_shared<StorageNode>();
    made->total = totalOf(left) + piece.summary + totalOf(right);
    made->height = 1 + std::max(left ? left->height : 0, right ? right->height : 0);
    made->left = std::move(left);
    made->right = std::move(right);
    made->piece = std::move(piece);
    return made;
}

Tree leaf(const QByteArray &bytes) { return node(nullptr, pieceOf(bytes), nullptr); }

// A copy of `t` with `change` made to it.
template <typename Change>
Tree changed(const Tree &t, Change change)
{
    // The copy is of one node; its children are shared with `t`. The change therefore leaves `t`
    // whole, and one sound tree can serve many broken variants.
    auto copy = std::make_shared<StorageNode>(*t);
    change(*copy);
    return copy;
}

} // namespace hand

} // namespace

class tst_TextStorage : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs init() and cleanup() around each data row, so a size set in one test's body
    // doesn't reach the next.
    void init() { TextStorage::setPieceBytes(5); }
    void cleanup() { TextStorage::setPieceBytes(TextStorage::defaultPieceBytes); }

    void answersAsTheModelForFixedTexts_data();
    void answersAsTheModelForFixedTexts();
    void fixedEditsAnswerAsTheModel_data();
    void fixedEditsAnswerAsTheModel();
    void randomEditsKeepEverySnapshot_data();
    void randomEditsKeepEverySnapshot();
    void loadSharesTheBuffer();
    void midAndInsertShareNodes();
    void largeTextsInDefaultPieces();
    void forEachPieceStopsWhenAsked();
    void invariantCheckFindsBrokenTrees();
    void storableUtf8IsCheckedStrictly_data();
    void storableUtf8IsCheckedStrictly();
    void convertersRoundTripUnitForUnit();
};

void tst_TextStorage::answersAsTheModelForFixedTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one line without a break") << u"abc"_s;
    QTest::newRow("one LF") << u"\n"_s;
    QTest::newRow("LF lines") << u"one\ntwo\n\nthree"_s;
    QTest::newRow("CR LF lines") << u"one\r\ntwo\r\n\r\nthree\r\n"_s;
    QTest::newRow("CR lines") << u"one\rtwo\r\rthree\r"_s;
    // Seven breaks and so eight lines, the last one empty: CR LF, LF, CR, CR LF, then after "b" an
    // LF and a CR, and a CR after "c". A CR followed by another CR stands alone.
    QTest::newRow("mixed breaks") << u"a\r\n\n\r\r\nb\n\rc\r"_s;
    // The CR joins the LF after it, not the one before, so this is LF, CR LF, CR: three breaks and
    // four lines.
    QTest::newRow("LF CR is two breaks") << u"\n\r\n\r"_s;
    QTest::newRow("multi-byte") << u"é中€\nß\r\n中中中中"_s;
    QTest::newRow("pairs") << (pair + u"a"_s + pair + pair + u"\r\n"_s + pair);
    // A low half before a high one is not a pair, so "low + high" stays two lone units of three
    // bytes each.
    QTest::newRow("lone surrogates") << (high + u"a"_s + low + u"\n"_s + low + high + u"\r"_s + high);
}

// Loaded from bytes and built from the text, through pieces of five bytes.
void tst_TextStorage::answersAsTheModelForFixedTexts()
{
    QFETCH(QString, text);
    QRandomGenerator random(7);
    TextStorage built(text);
    compare(built, text, random);
    if (QTest::currentTestFailed())
        return;
    // The text sits between four bytes on either side, and `load` is given the offset 4 and the
    // length without those eight. One byte read too many at either end would show up as a "d" or a
    // "t".
    const QByteArray bytes = "head" + model::utf8(text) + "tail";
    TextStorage loaded;
    loaded.load(bytes, 4, bytes.size() - 8);
    compare(loaded, text, random);
}

void tst_TextStorage::fixedEditsAnswerAsTheModel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    // Pieces are five bytes: "abcd\r" ends one, so "\n" after it starts the next.
    QTest::newRow("LF after a CR that ends a piece") << u"abcd\rxyz"_s << 5 << 0 << u"\n"_s;
    // "abcde" fills the first piece, so the LF starts the second. The inserted CR must make one
    // break with it wherever the tree puts it.
    QTest::newRow("CR before an LF that starts a piece") << u"abcde\nxyz"_s << 5 << 0 << u"\r"_s;
    // Two breaks become one: "ab\rX\ncd" has three lines, "ab\r\ncd" two.
    QTest::newRow("removal brings CR and LF together") << u"ab\rX\ncd"_s << 3 << 1 << QString();
    QTest::newRow("insertion parts CR and LF") << u"ab\r\ncd"_s << 3 << 0 << u"X"_s;
    QTest::newRow("removal of an LF after a CR") << u"abcd\r\nxyz"_s << 5 << 1 << QString();
    QTest::newRow("removal of a CR before an LF") << u"abcd\r\nxyz"_s << 4 << 1 << QString();
    // Both halves of the old break find new partners: CR, CR LF, CR LF. One break becomes three.
    QTest::newRow("break inserted into a break") << u"a\r\nb"_s << 2 << 0 << u"\r\n\r"_s;
    // The halves were stored as three bytes each; once they meet they must be stored as the one
    // four-byte character.
    QTest::newRow("lone high meets lone low") << (u"a"_s + high + u"b"_s + low + u"c"_s) << 2 << 1 << QString();
    QTest::newRow("low inserted after a lone high") << (u"abc"_s + high + u"xyz"_s) << 4 << 0 << low;
    QTest::newRow("high inserted before a lone low") << (u"abcd"_s + low) << 4 << 0 << high;
    // Position 2 lies between the halves, so the "X" goes in at 1 and the pair stays whole.
    QTest::newRow("insertion within a pair goes before it") << (u"a"_s + pair + u"b"_s) << 2 << 0 << u"X"_s;
    QTest::newRow("removal from within a pair starts before it") << (u"a"_s + pair + u"bc"_s) << 2 << 2 << QString();
    // The removal would end at 3, between the halves at 2 and 3. It ends at 2 instead, and only
    // "ab" goes.
    QTest::newRow("removal into a pair stops before it") << (u"ab"_s + pair + u"c"_s) << 0 << 3 << QString();
    // Five isn't a multiple of three, so pieces can't be cut at exactly five bytes here without
    // splitting a character.
    QTest::newRow("three-byte characters across pieces") << u"€€€€€€"_s << 2 << 3 << u"中\n"_s;
    QTest::newRow("replacement of everything") << u"ab\r\ncd"_s << 0 << 99 << u"x\ry"_s;
    QTest::newRow("removal of everything") << u"ab\r\ncd"_s << 0 << 6 << QString();
    QTest::newRow("positions outside are clamped") << u"abc"_s << 10 << 5 << u"!"_s;
    // The position becomes 0 first and the length counts from there, so one unit goes and the
    // result is "!bc".
    QTest::newRow("negative position is clamped") << u"abc"_s << -4 << 1 << u"!"_s;
}

void tst_TextStorage::fixedEditsAnswerAsTheModel()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QRandomGenerator random(3);
    const QByteArray bytes = model::utf8(text);
    TextStorage storage;
    storage.load(bytes);
    // The copy is taken before the edit and must still hold the old text after it, so replace()
    // may not change a node the two share.
    const TextStorage before = storage;
    storage.replace(position, removed, TextStorage(inserted));
    replaceInModel(text, position, removed, inserted);
    compare(storage, text, random);
    QCOMPARE(before.text(), platform::fromStored(bytes));
}

// Thousands of edits of every kind, each checked against the model, and snapshots
// taken along the way still hold their texts at the end.
void tst_TextStorage::randomEditsKeepEverySnapshot_data()
{
    QTest::addColumn<int>("pieceBytes");
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : testSeeds({20261222})) {
        QTest::addRow("pieces of five bytes, seed %u", seed) << 5 << seed;
        // Long enough for the vectorised scans within a piece.
        QTest::addRow("pieces of 64 bytes, seed %u", seed) << 64 << seed;
    }
}

void tst_TextStorage::randomEditsKeepEverySnapshot()
{
    QFETCH(int, pieceBytes);
    QFETCH(quint32, seed);
    TextStorage::setPieceBytes(pieceBytes);
    QRandomGenerator random(seed);
    QString text = randomText(random, 40);
    TextStorage storage(text);
    QList<std::pair<TextStorage, QString>> snapshots;
    for (int step = 0; step < 3000; ++step) {
        const qsizetype n = text.size();
        const qsizetype position = random.bounded(int(n + 1));
        // Above 300 units the choice is 0 to 3: three in four steps remove, one inserts. That
        // keeps the text short, which matters as compare() goes through each position at each
        // step. Below that, removals take 30 in 100 steps, insertions 40, parts of the text itself
        // 20 and loads 10.
        const int choice = random.bounded(n > 300 ? 4 : 10);
        if (choice < 3) {
            const qsizetype length = random.bounded(int(std::min<qsizetype>(n - position, 30) + 1));
            storage.remove(position, length);
            replaceInModel(text, position, length, QString());
        } else if (choice < 7) {
            const QString inserted = randomText(random, 1 + random.bounded(4));
            storage.insert(position, inserted);
            replaceInModel(text, position, 0, inserted);
        } else if (choice < 9) {
            // A part of itself, cut anywhere (halves of pairs included), put back elsewhere.
            const qsizetype from = random.bounded(int(n + 1));
            const qsizetype length = random.bounded(int(n - from + 1));
            // The part may begin or end with half a pair, so the model takes it with a plain
            // mid(). The place it goes to is moved out of a pair, which replaceInModel() does.
            const TextStorage part = storage.mid(from, length);
            storage.insert(position, part);
            replaceInModel(text, position, 0, text.mid(from, length));
        } else {
            // Nought to nineteen tokens, so now and then an empty text is loaded over a full one.
            const QString inserted = randomText(random, random.bounded(20));
            const QByteArray bytes = "--" + model::utf8(inserted) + "--";
            storage.load(bytes, 2, bytes.size() - 4);
            text = inserted;
        }
        compare(storage, text, random);
        // Stops at the first bad step, since the texts would differ from there on. The seed and
        // the step are enough to run it again.
        if (QTest::currentTestFailed()) {
            qWarning("seed %u failed at step %d", seed, step);
            return;
        }
        // A snapshot is a copy of the storage with the text it had then: 60 of them over 3000
        // steps.
        if (step % 50 == 0)
            snapshots.append({storage, text});
    }
    for (const auto &[snapshot, expected] : snapshots) {
        compare(snapshot, expected, random);
        if (QTest::currentTestFailed())
            return;
    }
}

void tst_TextStorage::loadSharesTheBuffer()
{
    TextStorage::setPieceBytes(TextStorage::defaultPieceBytes);
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += "line " + QByteArray::number(i) + (i % 3 ? "\r\n" : "\n");
    TextStorage storage;
    storage.load(bytes, 10);
    QCOMPARE(storage.text(), QString::fromLatin1(bytes.mid(10)));
    qsizetype offset = 10;
    bool shared = true;
    int pieces = 0;
    // The pieces must follow one another in memory from offset 10 on. `bytes` may not be changed
    // after the load, since that would detach it and move its data away from the pieces.
    storage.forEachPiece([&](QByteArrayView piece) {
        shared = shared && piece.data() == bytes.constData() + offset;
        offset += piece.size();
        ++pieces;
        return true;
    });
    QVERIFY(shared);
    QCOMPARE(offset, bytes.size());
    // With a single piece, the pointer check would say nothing about the pieces after it.
    QVERIFY(pieces > 1);
}

// A part taken and put back elsewhere is the same bytes, not a copy.
void tst_TextStorage::midAndInsertShareNodes()
{
    TextStorage::setPieceBytes(1024);
    const QByteArray bytes = QByteArray(100000, 'x') + "\n" + QByteArray(100000, 'y');
    TextStorage storage;
    storage.load(bytes);
    // The part is 50000 "x", the line feed and 50001 "y". Put at the front it adds a second line
    // feed, and the ten units removed at the end are all "y", hence three lines.
    const TextStorage part = storage.mid(50000, 100002);
    storage.insert(0, part);
    storage.remove(storage.size() - 10, 10);
    QCOMPARE(storage.lineCount(), 3);
    qsizetype outside = 0;
    storage.forEachPiece([&](QByteArrayView piece) {
        const bool within = piece.data() >= bytes.constData() && piece.data() + piece.size() <= bytes.constEnd();
        outside += within ? 0 : piece.size();
        return true;
    });
    // Only the few pieces merged where the parts meet are new bytes.
    QVERIFY2(outside <= 3 * 1024, qPrintable(QString::number(outside)));
}

void tst_TextStorage::largeTextsInDefaultPieces()
{
    TextStorage::setPieceBytes(TextStorage::defaultPieceBytes);
    QRandomGenerator random(11);
    QString text;
    while (text.size() < 300000)
        text += randomText(random, 50) + (random.bounded(10) == 0 ? QString(5000, u'q') : QString());
    TextStorage storage;
    storage.load(model::utf8(text));
    const QList<qsizetype> starts = model::lineStarts(text);
    QCOMPARE(storage.lineCount(), starts.size());
    // Samples take the place of compare(), whose loops would visit each of the 300000 positions.
    for (int i = 0; i < 200; ++i) {
        const qsizetype line = random.bounded(int(starts.size()));
        QCOMPARE(storage.lineStart(line), starts[line]);
        QCOMPARE(storage.lineEnd(line), model::lineEnd(text, starts, line));
        const qsizetype p = random.bounded(int(text.size()));
        QCOMPARE(storage.at(p), text[p].unicode());
        QCOMPARE(storage.lineAt(p), qsizetype(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin() - 1));
        QCOMPARE(storage.text(p, 300), text.mid(p, 300));
    }
    for (int i = 0; i < 50; ++i) {
        const qsizetype p = random.bounded(int(text.size()));
        const QString inserted = randomText(random, 3);
        storage.insert(p, inserted);
        replaceInModel(text, p, 0, inserted);
        // `r` may be the text's end and 3000 may reach past it; storage and model both stop at the
        // end.
        const qsizetype r = random.bounded(int(text.size() + 1));
        storage.remove(r, 3000);
        replaceInModel(text, r, 3000, QString());
    }
    const QString fault = storage.checkInvariants();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(storage.text(), text);
    QCOMPARE(storage.lineCount(), model::lineStarts(text).size());
    QCOMPARE(storage.crLfSize(), model::toCrLf(text, text.size()));
    QCOMPARE(storage.byteSize(), model::utf8(text).size());
}

void tst_TextStorage::forEachPieceStopsWhenAsked()
{
    TextStorage storage(u"abcdefghijklmnopqrstuvwxyz"_s);
    int calls = 0;
    // The first call answers 1 < 2, so the walk goes on; the second answers 2 < 2 and ends it, and
    // forEachPiece() returns false. This needs a text of more than two pieces, which init()'s five
    // bytes give for 26 letters.
    QVERIFY(!storage.forEachPiece([&](QByteArrayView) { return ++calls < 2; }));
    QCOMPARE(calls, 2);
    QVERIFY(storage.forEachPiece([](QByteArrayView) { return true; }));
}

// Trees made by hand, each with one invariant broken, and the check names it.
void tst_TextStorage::invariantCheckFindsBrokenTrees()
{
    using namespace hand;
    // "ab\r" | "\ncd" | "é\r\n": a CR LF across two pieces.
    const Tree sound = node(leaf("ab\r"), pieceOf("\ncd"), leaf("\xC3\xA9\r\n"));
    const QByteArray buffer = "xyz";
    // Each tree differs from a sound one in one respect. The unbalanced one has nothing on its
    // left and two levels on its right; the piece past its end keeps its size of 3 but starts a
    // byte later. The last tree holds U+1F600 as two halves of three bytes, each storable alone
    // but not side by side.
    const struct
    {
        const char *name;
        Tree tree;
        QString fault; // a part of what the check says
    } cases[] = {
        {"sound", sound, QString()},
        {"a height that is not its children's plus one", changed(sound, [](Node &n) { n.height = 3; }), u"high"_s},
        {"out of balance", node(nullptr, pieceOf("a"), node(nullptr, pieceOf("b"), leaf("c"))), u"out of balance"_s},
        {"a sum a unit off", changed(sound, [](Node &n) { n.total.units += 1; }), u"sums"_s},
        {"a CR LF across pieces not counted", changed(sound, [](Node &n) { n.total.pairs -= 1; }), u"sums"_s},
        {"a piece that miscounts its LF", changed(sound, [](Node &n) { n.piece.summary.lf = 0; }), u"says it holds"_s},
        {"a piece that says no LF starts it", changed(sound, [](Node &n) { n.piece.summary.firstLf = false; }),
         u"says it holds"_s},
        {"a piece that says no CR ends it", node(changed(leaf("ab\r"), [](Node &n) { n.piece.summary.lastCr = false; }),
                                                 pieceOf("\ncd"), nullptr),
         u"says it holds"_s},
        {"an empty piece", node(leaf("a"), Piece{buffer, buffer.constData(), 0, {}}, nullptr), u"empty"_s},
        {"a piece past its buffer's end", changed(leaf(buffer), [](Node &n) { n.piece.data += 1; }),
         u"outside its buffer"_s},
        {"a character cut between pieces", node(leaf("a\xC3"), pieceOf("\xA9"), nullptr), u"not storable"_s},
        {"a pair's halves in two pieces", node(leaf("a\xED\xA0\xBD"), pieceOf("\xED\xB8\x80"), nullptr),
         u"low half of a pair"_s},
    };
    for (const auto &c : cases) {
        const QString fault = checkTree(c.tree);
        // An empty `fault` means that the check must find nothing; otherwise the message need only
        // contain the words given.
        const bool found = c.fault.isEmpty() ? fault.isEmpty() : fault.contains(c.fault);
        QVERIFY2(found, qPrintable(u"%1: %2"_s.arg(QLatin1StringView(c.name), fault.isEmpty() ? u"no fault"_s : fault)));
    }
}

void tst_TextStorage::storableUtf8IsCheckedStrictly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("storable");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ASCII") << QByteArray("plain text\r\n") << true;
    QTest::newRow("two, three and four bytes") << QByteArray("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80") << true;
    QTest::newRow("last code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    // Strict UTF-8 has no form for a lone surrogate. The stored form takes one as three bytes, so
    // that any QString can be kept unit for unit.
    QTest::newRow("lone high surrogate") << QByteArray("a\xED\xA0\x80z") << true;
    QTest::newRow("lone low surrogate") << QByteArray("\xED\xBF\xBF") << true;
    QTest::newRow("low then high") << QByteArray("\xED\xB0\x80\xED\xA0\x80") << true;
    // A pair has a single spelling, the four-byte one. Were both allowed, the same text could have
    // two byte sizes.
    QTest::newRow("high then low is a pair misspelt") << QByteArray("\xED\xA0\x80\xED\xB0\x80") << false;
    // C0 AF and, in the next row, E0 80 AF both decode to 0x2F, which takes one byte. F0 8F BF BF
    // decodes to U+FFFF, which takes three.
    QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << false;
    QTest::newRow("overlong four bytes") << QByteArray("\xF0\x8F\xBF\xBF") << false;
    // Decodes to 0x110000, one more than the last code point above.
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << false;
    QTest::newRow("stray continuation") << QByteArray("a\x80") << false;
    QTest::newRow("cut at the end") << QByteArray("abc\xE4\xB8") << false;
    QTest::newRow("lead without continuation") << QByteArray("\xC3(") << false;
    // E9 announces a three-byte character and nothing follows it. The hundred plain bytes before
    // it show that a check which skips over ASCII still looks at what comes after.
    QTest::newRow("Latin-1 after a long ASCII run") << (QByteArray(100, 'a') + "caf\xE9") << false;
    QTest::newRow("valid after a long ASCII run") << (QByteArray(100, 'a') + "\xC3\xA9" + QByteArray(40, 'b')) << true;
}

void tst_TextStorage::storableUtf8IsCheckedStrictly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, storable);
    QCOMPARE(platform::isStoredUtf8(bytes), storable);
}

void tst_TextStorage::convertersRoundTripUnitForUnit()
{
    QRandomGenerator random(5);
    for (int i = 0; i < 300; ++i) {
        QString text;
        const int length = random.bounded(60);
        for (int k = 0; k < length; ++k) {
            // Mostly ASCII, so that runs take the fast paths, with anything else between.
            const int kind = random.bounded(10);
            if (kind < 6)
                text += QChar(char16_t(0x20 + random.bounded(0x5F)));
            else if (kind < 8)
                text += random.bounded(2) ? u'\r' : u'\n';
            else
                text += QChar(char16_t(random.bounded(0x80, 0x10000)));
        }
        const QByteArray bytes = platform::toStored(text);
        QCOMPARE(bytes, model::utf8(text));
        QCOMPARE(platform::storedSize(text), bytes.size());
        QVERIFY(platform::isStoredUtf8(bytes));
        QCOMPARE(platform::fromStored(bytes), text);
        // `pairs` counts CR LF here, not surrogate pairs.
        const textarea::utf8::Counts counts = textarea::utf8::count(bytes.constData(), bytes.size());
        QCOMPARE(counts.units, text.size());
        QCOMPARE(counts.lf, text.count(u'\n'));
        QCOMPARE(counts.cr, text.count(u'\r'));
        QCOMPARE(counts.pairs, text.count(u"\r\n"_s));
        // toUtf8() puts a replacement character for a lone surrogate while toStored() keeps it, so
        // the two agree for valid UTF-16 alone.
        if (QStringView(text).isValidUtf16())
            QCOMPARE(bytes, text.toUtf8());
    }
    // Long runs, to pass the vectorised count's inner limit.
    const QString longText = QString(5000, u'a') + u"\r\n"_s + QString(3000, u'é') + pair + u"\r"_s;
    // 8005 units in 11007 bytes: the 3000 "é" take two bytes each and the pair four. The last CR
    // has no LF after it, so there are two CR but one CR LF.
    const QByteArray bytes = platform::toStored(longText);
    const textarea::utf8::Counts counts = textarea::utf8::count(bytes.constData(), bytes.size());
    QCOMPARE(counts.units, longText.size());
    QCOMPARE(counts.lf, 1);
    QCOMPARE(counts.cr, 2);
    QCOMPARE(counts.pairs, 1);
    QCOMPARE(platform::fromStored(bytes), longText);
}

// Nothing here needs a window, so the test runs on a QCoreApplication. The .moc file is included
// below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_TextStorage)
#include "tst_textstorage.moc"
