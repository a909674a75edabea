import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Ferolin.Kavendrel

// One setting in a bordered card: the setting icon, a title over a description, and the
// setting's editor (the card's content) on the right.
Rectangle {
    id: card

    property string title
    property string description
    default property alias editor: editorSlot.data

    implicitHeight: Math.max(texts.implicitHeight, editorSlot.implicitHeight) + 2 * (8 + border.width)
    color: "transparent"
    border.color: Theme.Container3BorderBrush
    border.width: 1

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8 + card.border.width
        spacing: 0

        // Three bars flush right, in a 24-unit box.
        Item {
            Layout.preferredWidth: 50
            Layout.fillHeight: true

            Shape {
                anchors.verticalCenter: parent.verticalCenter
                x: 4
                width: 24
                height: 24

                ShapePath {
                    fillColor: Theme.DefaultForegroundBrush
                    strokeColor: "transparent"
                    strokeWidth: 0

                    PathSvg {
                        path: Resources.textAlignRightRegular
                    }
                }
            }
        }

        Column {
            id: texts

            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                width: parent.width
                text: card.title
                font.family: Theme.DefaultFont.family
                font.pixelSize: 14
                elide: Text.ElideRight
                color: Theme.DefaultForegroundBrush
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                width: parent.width
                text: card.description
                visible: text.length > 0
                font.family: Theme.DefaultFont.family
                font.pixelSize: 12
                opacity: 0.8
                elide: Text.ElideRight
                color: Theme.DefaultForegroundBrush
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Row {
            id: editorSlot

            Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
            spacing: 8
        }
    }
}
