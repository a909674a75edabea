import QtQuick
import Ferolin.Kavendrel

// The status bar's grip: dragging it resizes the window from its bottom right corner.
Item {
    id: grip

    property color color: Theme.StatusBarForegroundBrush

    implicitWidth: 14
    implicitHeight: 14

    Repeater {
        model: 3

        Rectangle {
            required property int index

            x: grip.width - (index + 1) * 4
            y: grip.height - 4
            width: 2
            height: 2
            color: grip.color
            opacity: 0.7
        }
    }

    Repeater {
        model: 2

        Rectangle {
            required property int index

            x: grip.width - 4
            y: grip.height - (index + 2) * 4
            width: 2
            height: 2
            color: grip.color
            opacity: 0.7
        }
    }

    Rectangle {
        x: grip.width - 8
        y: grip.height - 8
        width: 2
        height: 2
        color: grip.color
        opacity: 0.7
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.SizeFDiagCursor
        onPressed: grip.Window.window.startSystemResize(Qt.RightEdge | Qt.BottomEdge)
    }
}
