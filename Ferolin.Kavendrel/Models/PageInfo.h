#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::Models {

class SettingData;

// A page of the window and its tile in the page selector: titles, icon, view key and
// whether the tile sits alone at the bottom. Every page view model derives from it. The
// main view model sets the page data from the page table and tells the page whether it is
// shown; a page gates its polls on IsShown and reacts to IsShownChanged.
class PageInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages are made by the main view model")
    Q_PROPERTY(QUrl ImageSource READ ImageSource NOTIFY ImageSourceChanged)
    Q_PROPERTY(QUrl ImageUri READ ImageUri WRITE SetImageUri NOTIFY ImageUriChanged)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle NOTIFY TitleChanged)
    Q_PROPERTY(QString ShortTitle READ ShortTitle WRITE SetShortTitle NOTIFY ShortTitleChanged)
    Q_PROPERTY(QString ViewName READ ViewName WRITE SetViewName NOTIFY ViewNameChanged)
    Q_PROPERTY(bool IsBottomItem READ IsBottomItem WRITE SetIsBottomItem NOTIFY IsBottomItemChanged)
    Q_PROPERTY(bool IsShown READ IsShown NOTIFY IsShownChanged)

public:
    explicit PageInfo(QObject* parent = nullptr);

    // The icon to show now: the "-dark" twin of ImageUri while the dark variant is active.
    QUrl ImageSource() const { return m_imageSource; }
    QUrl ImageUri() const { return m_imageUri; }
    void SetImageUri(const QUrl& value);
    QString Title() const { return m_title; }
    void SetTitle(const QString& value);
    QString ShortTitle() const { return m_shortTitle; }
    void SetShortTitle(const QString& value);
    // The view key: the full type name of the page view model, e.g.
    // "Ferolin.Kavendrel.ViewModels.StopPageViewModel".
    QString ViewName() const { return m_viewName; }
    void SetViewName(const QString& value);
    bool IsBottomItem() const { return m_isBottomItem; }
    void SetIsBottomItem(bool value);
    // Whether this is the current page of the window. Only navigation sets it.
    bool IsShown() const { return m_isShown; }
    void SetIsShown(bool value);

    // Whether the window should open on this page, given the settings just loaded. The
    // first page of the table that wants it is the start page (the first page when none
    // does).
    virtual bool WantsToStart(const SettingData& settings) const;

    // Picks the light or dark icon for the address; no address clears the icon.
    void UpdateImageFromUri(const QUrl& uri);
    // The theme changed: the icon follows it.
    void OnApplicationThemeVariantChanged();

    // The view key of a page view model class.
    static QString ViewNameOf(const QMetaObject& type);

signals:
    void ImageSourceChanged();
    void ImageUriChanged();
    void TitleChanged();
    void ShortTitleChanged();
    void ViewNameChanged();
    void IsBottomItemChanged();
    void IsShownChanged();

private:
    QUrl m_imageSource;
    QUrl m_imageUri;
    QString m_title;
    QString m_shortTitle;
    QString m_viewName;
    bool m_isBottomItem = false;
    bool m_isShown = false;
};

} // namespace Ferolin::Kavendrel::Models
