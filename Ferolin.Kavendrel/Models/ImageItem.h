#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::Models {

// One picture of the Home page's gallery: a stored content picture and the content it
// belongs to. ImageSource is the address the view loads it from; the picture is read and
// decoded off the window's thread (Controls::ContentImageProvider), so a tile stays blank
// while it loads and when it fails. The picture is read again when the theme changes.
class ImageItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Gallery items are made by the Home page")
    Q_PROPERTY(QUrl ImageSource READ ImageSource NOTIFY ImageSourceChanged)
    Q_PROPERTY(QString Path READ Path WRITE SetPath NOTIFY PathChanged)
    Q_PROPERTY(int ContentID READ ContentID WRITE SetContentID NOTIFY ContentIDChanged)
    Q_PROPERTY(QString ContentName READ ContentName WRITE SetContentName NOTIFY ContentNameChanged)

public:
    explicit ImageItem(QObject* parent = nullptr);

    // Empty until Path names a file.
    QUrl ImageSource() const { return m_imageSource; }
    // The stored file's name in the content folder: id, "_", name, "_", icon file.
    QString Path() const { return m_path; }
    // Announces Path, then loads the picture.
    void SetPath(const QString& value);
    int ContentID() const { return m_contentId; }
    void SetContentID(int value);
    // The content's name, which is how a screen reader names the tile.
    QString ContentName() const { return m_contentName; }
    void SetContentName(const QString& value);

    // Starts a fresh load of the file; an empty name shows no picture.
    void UpdateImageFromUri(const QString& path);
    void OnApplicationThemeVariantChanged();

signals:
    void ImageSourceChanged();
    void PathChanged();
    void ContentIDChanged();
    void ContentNameChanged();

private:
    QUrl m_imageSource;
    QString m_path;
    int m_contentId = 0;
    QString m_contentName;
};

} // namespace Ferolin::Kavendrel::Models
