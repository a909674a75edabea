#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Ferolin::Kavendrel::Controls {

// The Map page's drawing surface. While it is shown it redraws once per frame of the
// display, paced by the window's animation driver; hidden or outside a window it rests.
class RadarControl : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Lower case: QML binds only lower-case names in an object declaration.
    Q_PROPERTY(QColor background READ Background WRITE SetBackground NOTIFY BackgroundChanged)
    Q_PROPERTY(bool redrawing READ IsRedrawing NOTIFY RedrawingChanged)

public:
    explicit RadarControl(QQuickItem* parent = nullptr);
    ~RadarControl() override;

    // No colour (the default) draws nothing.
    QColor Background() const { return m_background; }
    void SetBackground(const QColor& value);
    bool IsRedrawing() const;

signals:
    void BackgroundChanged();
    void RedrawingChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    class FrameTicker;
    void updateTicking(QQuickWindow* scene);

    QColor m_background;
    std::unique_ptr<FrameTicker> m_ticker;
};

} // namespace Ferolin::Kavendrel::Controls
