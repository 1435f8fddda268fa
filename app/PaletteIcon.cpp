/*
 * Draws an SVG through an icon engine that keeps the file's text and colours it at drawing time.
 * paint() turns the target rectangle into device pixels and asks pixmap() for the picture, which
 * comes from the shared pixmap cache or is rendered and stored there.
 */
#include "PaletteIcon.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace {

class PaletteIconEngine : public QIconEngine
{
public:
    explicit PaletteIconEngine(const QString &path) : m_path(path)
    {
        // A file that cannot be opened leaves m_svg empty, which isNull() reports.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            m_svg = file.readAll();
    }

    QIconEngine *clone() const override { return new PaletteIconEngine(*this); }
    QString key() const override { return u"PaletteIconEngine"_s; }
    bool isNull() override { return m_svg.isEmpty(); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // At a ratio of 2, a 16 by 16 rectangle gets a 32 by 32 pixmap, marked with that ratio to
        // stay sharp.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap((QSizeF(rect.size()) * scale).toSize(), mode, state);
        drawn.setDevicePixelRatio(scale);
        painter->drawPixmap(rect, drawn);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette palette = QGuiApplication::palette();
        const bool disabled = mode == QIcon::Disabled;
        const QColor ink = palette.color(disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        // The ink is part of the key, so a changed palette misses the old entry and draws anew.
        // `disabled` is too, since fading alters the picture even where both inks are equal.
        const QString cacheKey = u"penwick-icon:%1:%2x%3:%4:%5"_s
                                     .arg(m_path)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(ink.rgba())
                                     .arg(disabled);
        QPixmap drawn;
        if (QPixmapCache::find(cacheKey, &drawn))
            return drawn;

        QByteArray svg = m_svg;
        svg.replace("currentColor", ink.name(QColor::HexRgb).toLatin1());
        QSvgRenderer renderer(svg);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The block ends the painter before the image is converted.
            QPainter painter(&image);
            // A disabled picture is drawn faded, its colours with it.
            if (disabled)
                painter.setOpacity(0.5);
            renderer.render(&painter, QRectF(QPointF(), QSizeF(size)));
        }
        drawn = QPixmap::fromImage(image);
        QPixmapCache::insert(cacheKey, drawn);
        return drawn;
    }

private:
    QString m_path;
    QByteArray m_svg;
};

} // namespace

QIcon paletteIcon(const QString &path)
{
    // The icon takes ownership of the engine.
    return QIcon(new PaletteIconEngine(path));
}
