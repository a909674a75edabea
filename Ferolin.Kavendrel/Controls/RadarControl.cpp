/*
 * Fills the control with one colour and keeps its scene redrawing for as long as the control is
 * visible in a window. itemChange passes window and visibility changes to updateTicking, which
 * starts or stops the ticker; each tick calls update(), which leads Qt Quick to updatePaintNode
 * for the next drawing. The ticker's own state is the sole record of whether redrawing is on, so
 * IsRedrawing and RedrawingChanged both follow it.
 */
#include "Ferolin.Kavendrel/Controls/RadarControl.h"

#include <QAbstractAnimation>
#include <QSGSimpleRectNode>

namespace Ferolin::Kavendrel::Controls {

// An endless animation: the animation driver calls it once per frame, in step with the
// display, and it asks for the next drawing.
class RadarControl::FrameTicker : public QAbstractAnimation {
public:
    explicit FrameTicker(RadarControl* control)
        : m_control(control)
    {
    }
    // A duration of -1 leaves the animation without an end, so it runs until stop().
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override { m_control->update(); }

private:
    RadarControl* m_control;
};

RadarControl::RadarControl(QQuickItem* parent)
    : QQuickItem(parent)
    , m_ticker(std::make_unique<FrameTicker>(this))
{
    // Without this flag Qt Quick would never call updatePaintNode.
    setFlag(ItemHasContents);
    connect(m_ticker.get(), &QAbstractAnimation::stateChanged, this, &RadarControl::RedrawingChanged);
}

// Defined here because unique_ptr needs the complete FrameTicker to delete it.
RadarControl::~RadarControl() = default;

void RadarControl::SetBackground(const QColor& value)
{
    if (value == m_background)
        return;
    m_background = value;
    emit BackgroundChanged();
    update();
}

bool RadarControl::IsRedrawing() const { return m_ticker->state() == QAbstractAnimation::Running; }

void RadarControl::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        updateTicking(value.window);
    else if (change == ItemVisibleHasChanged)
        updateTicking(window());
}

void RadarControl::updateTicking(QQuickWindow* scene)
{
    const bool shown = isVisible() && scene;
    if (shown && m_ticker->state() != QAbstractAnimation::Running)
        m_ticker->start();
    else if (!shown && m_ticker->state() == QAbstractAnimation::Running)
        m_ticker->stop();
}

QSGNode* RadarControl::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    // The fill covers exactly the control's own area, so nothing spills outside it.
    if (!m_background.isValid() || m_background.alpha() == 0 || width() <= 0 || height() <= 0) {
        // An item that returns no node has to delete the old one itself.
        delete oldNode;
        return nullptr;
    }
    auto* node = static_cast<QSGSimpleRectNode*>(oldNode);
    if (!node)
        node = new QSGSimpleRectNode();
    node->setRect(QRectF(0, 0, width(), height()));
    node->setColor(m_background);
    return node;
}

} // namespace Ferolin::Kavendrel::Controls
