import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Ferolin.Kavendrel

// The program's only window. Closing it ends the program.
ApplicationWindow {
    id: window

    required property MainViewModel viewModel

    title: "Ferolin.Kavendrel"
    width: 1200
    height: 800
    minimumWidth: 1024
    minimumHeight: 768
    visible: true
    color: Theme.DefaultBackgroundBrush
    font: Theme.DefaultFont

    // The Fusion controls draw from the palette, so the palette follows the theme.
    palette {
        window: Theme.DefaultBackgroundBrush
        base: Theme.ControlBackgroundBrush
        alternateBase: Theme.Container1BackgroundBrush
        button: Theme.ButtonBackgroundBrush
        brightText: Theme.AccentForegroundBrush
        highlight: Theme.AccentBrush
        highlightedText: Theme.AccentForegroundBrush
        placeholderText: Theme.PlaceholderForegroundBrush
        toolTipBase: Theme.NotificationBackgroundBrush
        toolTipText: Theme.DefaultForegroundBrush
        link: Theme.AccentBrush
        light: Qt.lighter(Theme.ButtonBackgroundBrush, 1.15)
        midlight: Qt.lighter(Theme.ButtonBackgroundBrush, 1.05)
        mid: Theme.ControlBorderBrush
        dark: Qt.darker(Theme.ControlBorderBrush, 1.3)
        shadow: Qt.darker(Theme.ControlBorderBrush, 1.8)
        // The text roles by group: a role set for all groups would hide the disabled look.
        active.windowText: Theme.DefaultForegroundBrush
        inactive.windowText: Theme.DefaultForegroundBrush
        disabled.windowText: Theme.PlaceholderForegroundBrush
        active.text: Theme.DefaultForegroundBrush
        inactive.text: Theme.DefaultForegroundBrush
        disabled.text: Theme.PlaceholderForegroundBrush
        active.buttonText: Theme.DefaultForegroundBrush
        inactive.buttonText: Theme.DefaultForegroundBrush
        disabled.buttonText: Theme.PlaceholderForegroundBrush
    }

    // Centred on the screen it opens on.
    Component.onCompleted: {
        x = Screen.virtualX + (Screen.width - width) / 2
        y = Screen.virtualY + (Screen.height - height) / 2
    }

    MainView {
        anchors.fill: parent
        viewModel: window.viewModel
    }

    // Questions of the view models open here, one modal box each.
    MessageBoxHost {
        onRequested: request => messageBox.createObject(window.contentItem, { request: request }).open()
    }

    Component {
        id: messageBox

        MessageBox {}
    }

    // Folder questions of the view models open here, one dialog each.
    FolderPickerHost {
        onRequested: request => folderDialog.createObject(window, { request: request }).open()
    }

    Component {
        id: folderDialog

        FolderDialog {
            // The asker deletes the request once it has its answer.
            required property FolderPickerRequest request

            title: request ? request.title : ""
            currentFolder: request ? request.startFolder : ""
            onAccepted: {
                if (request)
                    request.answer(selectedFolder)
                destroy()
            }
            onRejected: {
                if (request)
                    request.dismiss()
                destroy()
            }
        }
    }
}
