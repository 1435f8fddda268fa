// The text engine driven by a list of operations read from the input, each checked
// against the plain model of tests/textarea: a storage edited, cut, snapshotted and
// loaded, and a document edited, undone and redone. After every operation the trees
// hold their invariants and give the model's text and sums.
#include "../textarea/TextModel.h"
#include "FuzzCheck.h"
#include "textarea/engine/TextDocument.h"
#include "textarea/engine/TextStorage.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

using textarea::TextDocument;
using textarea::TextStorage;

namespace {

enum class Operation : std::uint8_t { Insert, Remove, Replace, Mid, Snapshot, Restore, Load, Undo, Redo, Count };

// Longer texts only slow the model down.
constexpr qsizetype longest = 2000;

// The input, read a byte at a time; zeros once it is used up.
class Input
{
public:
    Input(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_at >= m_size; }
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    char16_t unit()
    {
        const char16_t low = byte();
        return char16_t(low | byte() << 8);
    }
    // A position or length within [0, bound], a little past the text too.
    qsizetype upTo(qsizetype bound) { return qsizetype(unit() % unsigned(bound + 3)); }
    // A short text of tokens chosen for their line breaks and surrogates, or raw units.
    QString text()
    {
        static const std::array<QString, 12> tokens = {
            QStringLiteral("a"), QStringLiteral("xyz "), QStringLiteral("\u00E9"), QStringLiteral("\u4E2D"),
            QStringLiteral("\U0001F600"), QString(QChar(0xD83D)), QString(QChar(0xDE00)), QStringLiteral("\r"),
            QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\n\r"), QStringLiteral("\u00A0")};
        QString text;
        for (int count = byte() % 8; count > 0; --count) {
            const std::uint8_t token = byte();
            if (token < 240)
                text += tokens[token % tokens.size()];
            else
                text += QChar(unit());
        }
        return text;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

void checkText(const TextStorage &storage, const QString &text, qsizetype probe, const char *what)
{
    const QString fault = storage.checkInvariants();
    if (!fault.isEmpty())
        std::fprintf(stderr, "%s: %s\n", what, qPrintable(fault));
    fuzzCheck(fault.isEmpty(), "the tree holds its invariants");
    fuzzCheck(storage.text() == text, "the text is the model's");
    fuzzCheck(storage.size() == text.size(), "the size is the model's");
    fuzzCheck(storage.byteSize() == model::utf8(text).size(), "the byte size is the model's");
    fuzzCheck(storage.lineCount() == model::lineStarts(text).size(), "the line count is the model's");
    fuzzCheck(storage.crLfSize() == model::toCrLf(text, text.size()), "the CR LF-counted size is the model's");
    // One position of each step asked what the sums tell of it.
    const qsizetype p = std::min(probe, text.size());
    fuzzCheck(storage.lineAt(p) == model::lineAt(text, p), "a position's line is the model's");
    fuzzCheck(storage.toCrLf(p) == model::toCrLf(text, p), "a position's CR LF count is the model's");
    fuzzCheck(storage.toByte(p) == model::toByte(text, p), "a position's byte is the model's");
    const qsizetype line = model::lineAt(text, p);
    fuzzCheck(storage.lineStart(line) == model::lineStarts(text)[line], "a line's start is the model's");
}

// What TextStorage::replace and TextDocument's edits do, on the model.
void replaceInModel(QString &text, qsizetype position, qsizetype length, const QString &inserted)
{
    const qsizetype from = std::clamp<qsizetype>(position, 0, text.size());
    const qsizetype end = length >= text.size() - from ? text.size() : model::clamp(text, from + length);
    position = model::clamp(text, from);
    text.replace(position, end - position, inserted);
}

// The document's undo model: the texts before the steps, and after the undone ones.
// Only the text is compared, so that the steps' other results may change freely.
struct DocumentModel
{
    QString text;
    std::vector<QString> undo;
    std::vector<QString> redo;

    void edited(const QString &after, bool isStep)
    {
        if (!isStep)
            return;
        undo.push_back(text);
        redo.clear();
        text = after;
    }
};

void undoOrRedo(TextDocument &document, DocumentModel &model, bool isUndo)
{
    std::vector<QString> &from = isUndo ? model.undo : model.redo;
    std::vector<QString> &to = isUndo ? model.redo : model.undo;
    if (!(isUndo ? document.canUndo() : document.canRedo()))
        return;
    fuzzCheck(!from.empty(), "undo and redo have a step only where one was made");
    isUndo ? document.undo() : document.redo();
    to.push_back(model.text);
    model.text = from.back();
    from.pop_back();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input input(data, size);
    // Small pieces, so that a short text spans many.
    TextStorage::setPieceBytes(4 + input.byte() % 29);
    TextStorage storage;
    QString text;
    std::vector<std::pair<TextStorage, QString>> snapshots;
    TextDocument document;
    DocumentModel documentModel;

    while (!input.atEnd()) {
        const auto operation = Operation(input.byte() % std::uint8_t(Operation::Count));
        const qsizetype n = text.size();
        switch (operation) {
        case Operation::Insert:
        case Operation::Remove: {
            const qsizetype position = input.upTo(n);
            const qsizetype length = operation == Operation::Remove ? input.upTo(n) : 0;
            const QString inserted = operation == Operation::Insert ? input.text() : QString();
            if (n + inserted.size() > longest)
                break;
            storage.replace(position, length, TextStorage(inserted));
            replaceInModel(text, position, length, inserted);
            // The document takes the same edit at the same numbers, on its own text.
            QString after = documentModel.text;
            replaceInModel(after, position, length, inserted);
            if (operation == Operation::Insert)
                document.insert(position, inserted);
            else
                document.remove(position, length);
            documentModel.edited(after, after != documentModel.text);
            break;
        }
        case Operation::Replace: {
            const qsizetype position = input.upTo(n);
            const qsizetype length = input.upTo(n);
            // New text, a part of the storage itself (halves of pairs included), or all of it.
            const std::uint8_t source = input.byte() % 3;
            const qsizetype from = input.upTo(n);
            const qsizetype partLength = input.upTo(n);
            const QString inserted = source == 0   ? input.text()
                                     : source == 1 ? text.mid(std::min(from, n), partLength)
                                                   : text;
            if (n + inserted.size() > longest)
                break;
            if (source == 2)
                storage.replace(position, length, storage);
            else
                storage.replace(position, length, source == 0 ? TextStorage(inserted) : storage.mid(from, partLength));
            replaceInModel(text, position, length, inserted);
            break;
        }
        case Operation::Mid: {
            const qsizetype from = input.upTo(n);
            const qsizetype length = input.upTo(n);
            const TextStorage part = storage.mid(from, length);
            checkText(part, text.mid(std::min(from, n), length), input.upTo(length), "a part");
            snapshots.push_back({part, text.mid(std::min(from, n), length)});
            break;
        }
        case Operation::Snapshot:
            snapshots.push_back({storage, text});
            break;
        case Operation::Restore:
            if (!snapshots.empty()) {
                const auto &[snapshot, expected] = snapshots[input.byte() % snapshots.size()];
                storage = snapshot;
                text = expected;
            }
            break;
        case Operation::Load: {
            // The bytes within a larger buffer, shared by the storage and the document.
            QString loaded = input.text();
            loaded += input.text();
            const QByteArray head(input.byte() % 8, '-');
            const QByteArray bytes = head + model::utf8(loaded) + "--";
            storage.load(bytes, head.size(), bytes.size() - head.size() - 2);
            text = loaded;
            document.load(bytes, head.size(), bytes.size() - head.size() - 2);
            documentModel.edited(loaded, !(loaded.isEmpty() && documentModel.text.isEmpty()));
            break;
        }
        case Operation::Undo:
        case Operation::Redo:
            undoOrRedo(document, documentModel, operation == Operation::Undo);
            break;
        case Operation::Count:
            break;
        }
        const qsizetype probe = input.upTo(text.size());
        checkText(storage, text, probe, "the storage");
        checkText(document.storage(), documentModel.text, probe, "the document");
    }
    // Every snapshot still holds the text it was taken with.
    for (const auto &[snapshot, expected] : snapshots)
        checkText(snapshot, expected, expected.size() / 2, "a snapshot");
    return 0;
}
