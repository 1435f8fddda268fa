#pragma once

// A plain model of what TextStorage answers, worked out over a QString by the
// definitions, one unit at a time, for tests to compare the tree against.

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>

namespace model {

inline bool isHigh(QChar c) { return c.isHighSurrogate(); }
inline bool isLow(QChar c) { return c.isLowSurrogate(); }

// A unit that ends a line break: an LF, or a CR not followed by an LF.
inline bool endsBreak(const QString &t, qsizetype i)
{
    return t[i] == u'\n' || (t[i] == u'\r' && !(i + 1 < t.size() && t[i + 1] == u'\n'));
}

// A break unit that is not half of a CR LF.
inline bool isLoneBreak(const QString &t, qsizetype i)
{
    if (t[i] == u'\r')
        return !(i + 1 < t.size() && t[i + 1] == u'\n');
    if (t[i] == u'\n')
        return !(i > 0 && t[i - 1] == u'\r');
    return false;
}

inline bool isPairAt(const QString &t, qsizetype i)
{
    return i + 1 < t.size() && isHigh(t[i]) && isLow(t[i + 1]);
}

// Where an edit takes a position: clamped, and off the middle of a pair.
inline qsizetype clamp(const QString &t, qsizetype p)
{
    p = std::clamp<qsizetype>(p, 0, t.size());
    return p > 0 && isPairAt(t, p - 1) ? p - 1 : p;
}

inline QList<qsizetype> lineStarts(const QString &t)
{
    QList<qsizetype> starts{0};
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (endsBreak(t, i))
            starts.append(i + 1);
    }
    return starts;
}

inline qsizetype lineEnd(const QString &t, const QList<qsizetype> &starts, qsizetype line)
{
    if (line + 1 >= starts.size())
        return t.size();
    const qsizetype next = starts[line + 1];
    return next >= 2 && t[next - 1] == u'\n' && t[next - 2] == u'\r' ? next - 2 : next - 1;
}

inline qsizetype lineAt(const QString &t, qsizetype p)
{
    qsizetype line = 0;
    for (qsizetype i = 0; i < std::min(p, t.size()); ++i)
        line += endsBreak(t, i);
    return line;
}

inline qsizetype toCrLf(const QString &t, qsizetype p)
{
    qsizetype lone = 0;
    for (qsizetype i = 0; i < p; ++i)
        lone += isLoneBreak(t, i);
    return p + lone;
}

inline qsizetype fromCrLf(const QString &t, qsizetype c)
{
    qsizetype counted = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const qsizetype width = isLoneBreak(t, i) ? 2 : 1;
        if (counted + width > c)
            return i;
        counted += width;
    }
    return t.size();
}

// Positions where a CR LF counts one, as its CR; between its CR and LF is the break's.
inline qsizetype toLf(const QString &t, qsizetype p)
{
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < t.size() && i < p; ++i)
        pairs += t[i] == u'\r' && t[i + 1] == u'\n';
    return p - pairs;
}

inline qsizetype fromLf(const QString &t, qsizetype l)
{
    qsizetype counted = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const qsizetype width = t[i] == u'\n' && i > 0 && t[i - 1] == u'\r' ? 0 : 1;
        if (counted + width > l)
            return i;
        counted += width;
    }
    return t.size();
}

// The storable UTF-8 of the text, a unit (or pair) at a time.
inline QByteArray utf8(const QString &t)
{
    QByteArray out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        char32_t c = t[i].unicode();
        if (isPairAt(t, i)) {
            c = QChar::surrogateToUcs4(t[i], t[i + 1]);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline qsizetype toByte(const QString &t, qsizetype p) { return utf8(t.left(clamp(t, p))).size(); }

// The position of the character that holds byte `b`.
inline qsizetype fromByte(const QString &t, qsizetype b)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < t.size();) {
        const qsizetype units = isPairAt(t, i) ? 2 : 1;
        bytes += utf8(t.mid(i, units)).size();
        if (bytes > b)
            return i;
        i += units;
    }
    return t.size();
}

} // namespace model
