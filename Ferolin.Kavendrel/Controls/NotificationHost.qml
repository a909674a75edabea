import QtQuick
import QtQuick.Controls
import Ferolin.Kavendrel

// The window's notifications, stacked at the top right, newest last. Each card leaves
// when its time is up or when it is clicked; Tab reaches the cards after every other
// control, and Enter, Space or a screen reader's press closes the one it is on.
Item {
    id: host

    readonly property WindowNotificationManager manager: manager

    WindowNotificationManager {
        id: manager
    }

    Column {
        id: stack

        objectName: "notificationStack"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 12
        anchors.rightMargin: 12
        width: 320
        spacing: 8

        Repeater {
            model: manager

            Rectangle {
                id: card

                required property int index
                required property string title
                required property string message
                required property int type

                readonly property color accent: [Theme.InformationBrush, Theme.SuccessBrush, Theme.WarningBrush,
                    Theme.ErrorBrush][Math.max(0, Math.min(3, card.type))]

                function close() {
                    manager.Close(card.index)
                }

                objectName: "notificationCard"
                width: stack.width
                height: texts.implicitHeight + 20
                radius: 4
                color: Theme.NotificationBackgroundBrush
                border.color: activeFocus ? Theme.AccentBrush : Theme.ControlBorderBrush
                border.width: activeFocus ? 2 : 1
                activeFocusOnTab: true

                Accessible.role: Accessible.Notification
                Accessible.name: card.title.length > 0 ? card.title : card.message
                Accessible.description: card.title.length > 0 ? card.message : ""
                Accessible.focusable: true
                Accessible.onPressAction: card.close()
                Keys.onReturnPressed: card.close()
                Keys.onEnterPressed: card.close()
                Keys.onSpacePressed: card.close()

                Rectangle {
                    x: 1
                    y: 1
                    width: 4
                    height: card.height - 2
                    radius: 2
                    color: card.accent
                }

                Column {
                    id: texts

                    x: 16
                    y: 10
                    width: card.width - 28
                    spacing: 4

                    Text {
                        objectName: "notificationTitle"
                        width: parent.width
                        visible: card.title.length > 0
                        text: card.title
                        color: card.accent
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }

                    Text {
                        objectName: "notificationMessage"
                        width: parent.width
                        text: card.message
                        color: Theme.DefaultForegroundBrush
                        wrapMode: Text.Wrap
                        maximumLineCount: 6
                        elide: Text.ElideRight
                    }
                }

                // A click closes the card without taking the keyboard from where it was.
                MouseArea {
                    anchors.fill: parent
                    onClicked: card.close()
                }
            }
        }
    }
}
