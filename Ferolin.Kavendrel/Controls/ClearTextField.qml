import QtQuick
import QtQuick.Controls
import Ferolin.Kavendrel

// A text box with a button at its end that empties it. The button shows while there is
// text to clear and the box can be edited; it is a Tab stop of its own, named by its tip.
TextField {
    id: field

    // What the clear button says to a screen reader and in its tip.
    property string clearText: "Clear"
    readonly property alias clearButton: clear

    rightPadding: clear.visible ? clear.width + 4 : leftPadding

    AbstractButton {
        id: clear

        objectName: field.objectName.length > 0 ? field.objectName + "-clear" : ""
        anchors.right: parent.right
        anchors.rightMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        visible: field.text.length > 0 && field.enabled && !field.readOnly
        hoverEnabled: true
        text: field.clearText
        Accessible.name: field.clearText
        // Qt Quick's buttons ignore a screen reader's press.
        Accessible.onPressAction: if (enabled) clicked()
        onClicked: {
            field.clear()
            field.forceActiveFocus()
        }

        ToolTip.text: field.clearText
        ToolTip.visible: hovered || visualFocus
        ToolTip.delay: 600

        background: Rectangle {
            radius: 2
            color: clear.down || clear.hovered ? Theme.TitleBarButtonHoverBrush : "transparent"
            border.color: Theme.AccentBrush
            border.width: clear.visualFocus ? 2 : 0
        }

        contentItem: Item {
            DynamicImage {
                anchors.centerIn: parent
                width: 16
                height: 16
                lightSource: "qrc:/Ferolin/Kavendrel/Assets/Images/Glyphs/clear.svg"
            }
        }
    }
}
