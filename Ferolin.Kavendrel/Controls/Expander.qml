import QtQuick
import QtQuick.Controls
import Ferolin.Kavendrel

// A header button over content that it shows or hides. It starts as `expanded` says and
// keeps whatever state the operator leaves it in. The header is named by its text.
Column {
    id: expander

    property alias text: header.text
    property bool expanded: false
    // The content, stacked below the header while expanded.
    default property alias content: body.data
    property alias header: header

    spacing: 2

    Button {
        id: header

        width: expander.width
        height: 40
        hoverEnabled: true
        onClicked: expander.expanded = !expander.expanded
        // A toggle button for a screen reader, checked while the content is shown; a
        // checkable button would be announced as a check box.
        Accessible.checkable: true
        Accessible.checked: expander.expanded
        // What the chevron shows, read after the name.
        Accessible.description: expander.expanded ? "Expanded" : "Collapsed"
        // Qt Quick's buttons ignore a screen reader's press.
        Accessible.onPressAction: if (enabled) clicked()

        background: Rectangle {
            color: header.down ? Theme.ListItemSelectedBackgroundBrush
                 : header.hovered ? Theme.ListItemHoverBackgroundBrush : Theme.Container2BackgroundBrush
            border.color: header.visualFocus ? Theme.AccentBrush : Theme.Container3BorderBrush
            border.width: header.visualFocus ? 2 : 1
        }

        contentItem: Item {
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: header.text
                font: header.font
                color: Theme.DefaultForegroundBrush
                Accessible.ignored: true
            }

            // A chevron that points down while the content is hidden and up while shown.
            Item {
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                rotation: expander.expanded ? 180 : 0

                Rectangle {
                    x: 1
                    y: 5
                    width: 6
                    height: 1.5
                    rotation: 40
                    antialiasing: true
                    color: Theme.DefaultForegroundBrush
                }

                Rectangle {
                    x: 5
                    y: 5
                    width: 6
                    height: 1.5
                    rotation: -40
                    antialiasing: true
                    color: Theme.DefaultForegroundBrush
                }
            }
        }
    }

    Column {
        id: body

        width: expander.width
        spacing: 2
        visible: expander.expanded
    }
}
