#include "TextStorage.h"

#include <algorithm>

// A plain first version over one QString, with the interface of the tree to come.

namespace textarea {

struct TextStorage::Node
{
    QString text;
};

namespace {

bool isBreak(const QString &text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    return c == u'\n' || (c == u'\r' && !(i + 1 < text.size() && text[i + 1] == u'\n'));
}

} // namespace

TextStorage::TextStorage() : m_root(std::make_shared<Node>()) {}
TextStorage::TextStorage(QStringView text) : m_root(std::make_shared<Node>(Node{text.toString()})) {}
TextStorage::~TextStorage() = default;
TextStorage::TextStorage(const TextStorage &) = default;
TextStorage &TextStorage::operator=(const TextStorage &) = default;
TextStorage::TextStorage(TextStorage &&) noexcept = default;
TextStorage &TextStorage::operator=(TextStorage &&) noexcept = default;

void TextStorage::load(const QByteArray &utf8, qsizetype from, qsizetype length)
{
    if (length < 0)
        length = utf8.size() - from;
    m_root = std::make_shared<Node>(Node{QString::fromUtf8(utf8.constData() + from, length)});
}

void TextStorage::setText(QStringView text) { m_root = std::make_shared<Node>(Node{text.toString()}); }

qsizetype TextStorage::size() const { return m_root->text.size(); }
qsizetype TextStorage::byteSize() const { return m_root->text.toUtf8().size(); }

qsizetype TextStorage::lineCount() const
{
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < size(); ++i)
        breaks += isBreak(m_root->text, i);
    return breaks + 1;
}

qsizetype TextStorage::lineStart(qsizetype line) const
{
    const QString &text = m_root->text;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size() && line > 0; ++i) {
        if (isBreak(text, i)) {
            start = i + 1;
            --line;
        }
    }
    return start;
}

qsizetype TextStorage::lineEnd(qsizetype line) const
{
    const QString &text = m_root->text;
    for (qsizetype i = lineStart(line); i < text.size(); ++i) {
        if (isBreak(text, i))
            return text[i] == u'\n' && i > 0 && text[i - 1] == u'\r' ? i - 1 : i;
    }
    return text.size();
}

qsizetype TextStorage::lineAt(qsizetype position) const
{
    const QString &text = m_root->text;
    qsizetype line = 0;
    for (qsizetype i = 0; i < std::min(position, text.size()); ++i)
        line += isBreak(text, i);
    return line;
}

qsizetype TextStorage::crLfSize() const { return toCrLf(size()); }

qsizetype TextStorage::toCrLf(qsizetype position) const
{
    const QString &text = m_root->text;
    position = std::clamp<qsizetype>(position, 0, size());
    qsizetype lone = 0;
    for (qsizetype i = 0; i < position; ++i)
        lone += isBreak(text, i) && !(text[i] == u'\n' && i > 0 && text[i - 1] == u'\r');
    return position + lone;
}

qsizetype TextStorage::fromCrLf(qsizetype crLfPosition) const
{
    const QString &text = m_root->text;
    qsizetype counted = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool lone = isBreak(text, i) && !(text[i] == u'\n' && i > 0 && text[i - 1] == u'\r');
        const qsizetype width = lone ? 2 : 1;
        if (counted + width > crLfPosition)
            return i;
        counted += width;
    }
    return text.size();
}

qsizetype TextStorage::toByte(qsizetype position) const
{
    return QStringView(m_root->text).first(std::clamp<qsizetype>(position, 0, size())).toUtf8().size();
}

qsizetype TextStorage::fromByte(qsizetype byte) const
{
    const QByteArray bytes = m_root->text.toUtf8();
    byte = std::clamp<qsizetype>(byte, 0, bytes.size());
    while (byte > 0 && byte < bytes.size() && (quint8(bytes[byte]) & 0xC0) == 0x80)
        --byte;
    return QString::fromUtf8(bytes.first(byte)).size();
}

char16_t TextStorage::at(qsizetype position) const { return m_root->text.at(position).unicode(); }

QString TextStorage::text(qsizetype position, qsizetype length) const { return m_root->text.mid(position, length); }
QString TextStorage::text() const { return m_root->text; }

TextStorage TextStorage::mid(qsizetype position, qsizetype length) const
{
    return TextStorage(QStringView(m_root->text).mid(position, length));
}

void TextStorage::insert(qsizetype position, QStringView text)
{
    QString changed = m_root->text;
    changed.insert(std::clamp<qsizetype>(position, 0, size()), text);
    m_root = std::make_shared<Node>(Node{changed});
}

void TextStorage::insert(qsizetype position, const TextStorage &text) { insert(position, QStringView(text.m_root->text)); }

void TextStorage::remove(qsizetype position, qsizetype length)
{
    QString changed = m_root->text;
    changed.remove(position, length);
    m_root = std::make_shared<Node>(Node{changed});
}

bool TextStorage::forEachPiece(const std::function<bool(QByteArrayView)> &put, qsizetype position,
                               qsizetype length) const
{
    const QByteArray bytes = m_root->text.mid(position, length).toUtf8();
    return put(bytes);
}

} // namespace textarea
