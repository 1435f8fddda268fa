#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSize>

// An image list: pictures of one size, each under a key.
class ImageList : public QObject
{
    Q_OBJECT

public:
    ImageList(const QString &name, QSize imageSize, QObject *parent = nullptr);

    QSize imageSize() const { return m_imageSize; }
    void add(const QString &key, const QIcon &image);
    QIcon image(const QString &key) const;
    QStringList keys() const;
    qsizetype count() const { return images.size(); }

private:
    QSize m_imageSize;
    QList<std::pair<QString, QIcon>> images;
};
