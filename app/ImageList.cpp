/*
 * Keeps pictures in the order they were added and finds them by a linear search that ignores
 * letter case.
 */
#include "ImageList.h"

ImageList::ImageList(const QString &name, QSize imageSize, QObject *parent)
    : QObject(parent), m_imageSize(imageSize)
{
    setObjectName(name);
}

void ImageList::add(const QString &key, const QIcon &image)
{
    images.append({key, image});
}

// Of two equal keys the first added wins; an unknown key gives a null icon.
QIcon ImageList::image(const QString &key) const
{
    for (const auto &[name, image] : images) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return image;
    }
    return {};
}

QStringList ImageList::keys() const
{
    QStringList keys;
    for (const auto &entry : images)
        keys << entry.first;
    return keys;
}
