import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferolin.Kavendrel

// A modal question over the window. It takes the keyboard while it is open, its first
// button first (Tab moves between the buttons, Enter or Space answers); Escape closes it
// without an answer; it destroys itself once closed.
Dialog {
    id: box

    // The asker deletes the request once it has its answer, which can be a turn of the
    // event loop before this box goes.
    required property MessageBoxRequest request

    objectName: "messageBox"
    title: request ? request.title : ""
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.CloseOnEscape
    width: Math.min(Math.max(320, implicitWidth), 480)
    padding: 16
    topPadding: 8

    Label {
        width: parent.width
        text: box.request ? box.request.message : ""
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 8

        Item {
            Layout.fillWidth: true
        }

        Repeater {
            model: box.request ? box.request.buttons : []

            Button {
                required property string modelData
                required property int index

                objectName: "messageBoxButton-" + modelData
                text: modelData
                focus: index === 0
                Layout.bottomMargin: 16
                Layout.minimumWidth: 80
                onClicked: {
                    box.request.answer(modelData)
                    box.close()
                }
                // Qt Quick's buttons ignore a screen reader's press.
                Accessible.onPressAction: if (enabled) clicked()
            }
        }

        Item {
            Layout.preferredWidth: 8
        }
    }

    onClosed: {
        if (box.request)
            box.request.dismiss()
        box.destroy()
    }
}
