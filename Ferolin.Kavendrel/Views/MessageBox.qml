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

    Label {
        text: box.request.message
        wrapMode: Text.Wrap
        width: Math.min(implicitWidth, 420)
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
                Layout.bottomMargin: 12
                Layout.rightMargin: 12
                Layout.minimumWidth: 80
                onClicked: {
                    box.request.answer(modelData)
                    box.close()
                }
            }
        }
    }

    onClosed: {
        box.request.dismiss()
        box.destroy()
    }
}
