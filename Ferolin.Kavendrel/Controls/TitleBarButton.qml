import QtQuick
import QtQuick.Controls
import Ferolin.Kavendrel

// A flat button of the title bar showing one glyph that follows the theme.
AbstractButton {
    id: button

    property url glyph
    property string toolTip

    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true

    ToolTip.text: toolTip
    ToolTip.visible: toolTip.length > 0 && hovered
    ToolTip.delay: 600

    background: Rectangle {
        color: button.down || button.hovered ? Theme.TitleBarButtonHoverBrush : "transparent"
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
