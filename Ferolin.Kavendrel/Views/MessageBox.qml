import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferolin.Kavendrel

// A modal question over the window. Escape closes it without an answer; it destroys
// itself once closed.
Dialog {
    id: box

    required property MessageBoxRequest request

    objectName: "messageBox"
    title: request.title
    modal: true
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.CloseOnEscape
    width: Math.min(Math.max(320, implicitWidth), 480)
    padding: 16
    topPadding: 8

    Label {
        width: parent.width
        text: box.request.message
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 8

        Item {
            Layout.fillWidth: true
        }

        Repeater {
            model: box.request.buttons

            Button {
                required property string modelData

                objectName: "messageBoxButton-" + modelData
                text: modelData
                Layout.bottomMargin: 16
                Layout.minimumWidth: 80
                onClicked: {
                    box.request.answer(modelData)
                    box.close()
                }
            }
        }

        Item {
            Layout.preferredWidth: 8
        }
    }

    onClosed: {
        box.request.dismiss()
        box.destroy()
    }
}
