import QtQuick
import QtQuick.Controls
import Ferolin.Kavendrel

// A flat button of the title bar showing one glyph that follows the theme. It shows no
// text, so its tool tip is its name for a screen reader, and the tip also shows while
// the keyboard is on it.
AbstractButton {
    id: button

    property url glyph
    property string toolTip

    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true

    Accessible.name: toolTip
    // Qt Quick's buttons ignore a screen reader's press.
    Accessible.onPressAction: if (enabled) clicked()

    ToolTip.text: toolTip
    ToolTip.visible: toolTip.length > 0 && (hovered || visualFocus)
    ToolTip.delay: 600

    background: Rectangle {
        color: button.down || button.hovered ? Theme.TitleBarButtonHoverBrush : "transparent"
        border.color: Theme.AccentBrush
        border.width: button.visualFocus ? 2 : 0
    }

    contentItem: Item {
        DynamicImage {
            anchors.centerIn: parent
            width: 16
            height: 16
            lightSource: button.glyph
        }
    }
}
