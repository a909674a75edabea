import QtQuick
import QtQuick.Controls
import Ferolin.Kavendrel

// The whole content of the main window: the title bar, the status bar and the split view
// with the page selector and the page host, laid out at the view model's scale, and the
// notifications over all of it. Every value shown comes from the main view model.
Item {
    id: root

    required property MainViewModel viewModel
    readonly property WindowNotificationManager notifications: notificationHost.manager

    // The message service works from the moment the view is in a window.
    function attachNotifications() {
        if (Window.window && viewModel)
            viewModel.InstallNotifications(notificationHost.manager)
    }
    Component.onCompleted: attachNotifications()
    Window.onWindowChanged: attachNotifications()

    // Laid out at the scale, like a layout transform: the bars and the pane grow too.
    Item {
        id: scaled

        readonly property real factor: root.viewModel.ScaleFactor > 0 ? root.viewModel.ScaleFactor : 1

        width: root.width / factor
        height: root.height / factor
        scale: factor
        transformOrigin: Item.TopLeft

        Rectangle {
            id: titleBar

            objectName: "titleBar"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 40 + 1
            color: Theme.TitleBarBackgroundBrush

            Row {
                height: 40

                TitleBarButton {
                    id: applicationButton

                    objectName: "applicationButton"
                    width: 70
                    height: 40
                    glyph: "qrc:/Ferolin/Kavendrel/Assets/Images/Glyphs/menu.svg"
                    toolTip: "Toggle Sidebar"
                    enabled: root.viewModel.ToggleDrawerOpenCommand.canExecute
                    onClicked: root.viewModel.ToggleDrawerOpenCommand.execute()
                }

                Item {
                    width: 2
                    height: 1
                }

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 10
                    spacing: 10

                    // The texts an operator reads are on the accessibility bus too: a screen
                    // reader learns from them which page is open and how the server is.
                    Text {
                        objectName: "viewTitle"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: root.viewModel.ViewTitle
                        font.pixelSize: 18
                        font.weight: 600
                        elide: Text.ElideRight
                        color: Theme.DefaultForegroundBrush
                    }

                    Text {
                        text: "-"
                        font.pixelSize: 18
                        opacity: 0.85
                        color: Theme.DefaultForegroundBrush
                    }

                    Text {
                        objectName: "viewSubTitle"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: root.viewModel.ViewSubTitle
                        font.pixelSize: 18
                        opacity: 0.85
                        elide: Text.ElideRight
                        color: Theme.DefaultForegroundBrush
                    }
                }
            }

            TitleBarButton {
                id: themeButton

                objectName: "themeButton"
                anchors.right: parent.right
                anchors.top: parent.top
                glyph: "qrc:/Ferolin/Kavendrel/Assets/Images/Glyphs/theme.svg"
                toolTip: "Toggle Theme"
                onClicked: Theme.Toggle()
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.TitleBarBorderBrush
            }
        }

        Rectangle {
            id: statusBar

            objectName: "statusBar"
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: Math.max(statusText.implicitHeight, aliveText.implicitHeight) + 2 * 0.5 * Theme.LayoutUnit
                    + Theme.StatusBarBorderThickness + 1
            color: Theme.StatusBarBackgroundBrush

            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: Theme.StatusBarBorderThickness
                color: Theme.StatusBarBorderBrush
            }

            // The frame stays while a page draws its own status bar; its content hides.
            Item {
                objectName: "statusBarContent"
                anchors.fill: parent
                anchors.topMargin: Theme.StatusBarBorderThickness
                anchors.bottomMargin: 1
                visible: !root.viewModel.ViewHasCustomStatusBar

                Text {
                    id: statusText

                    objectName: "statusText"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    anchors.left: parent.left
                    anchors.right: aliveText.left
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 2.5 * Theme.LayoutUnit
                    rightPadding: 2.5 * Theme.LayoutUnit
                    text: root.viewModel.StatusMessage
                    color: Theme.StatusBarForegroundBrush
                    elide: Text.ElideRight
                }

                Text {
                    id: aliveText

                    objectName: "aliveText"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    anchors.right: grip.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.viewModel.AlvieTime
                    color: Theme.StatusBarForegroundBrush
                }

                ResizeGrip {
                    id: grip

                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.rightMargin: 2
                    anchors.bottomMargin: 1
                }
            }
        }

        // The split view: the pane pushes the page aside instead of covering it.
        Item {
            id: splitView

            objectName: "splitView"
            property real openPaneLength: 70
            readonly property bool isPaneOpen: root.viewModel.IsDrawerOpen

            anchors.top: titleBar.bottom
            anchors.bottom: statusBar.top
            anchors.left: parent.left
            anchors.right: parent.right

            PageSelectView {
                id: pageSelector

                objectName: "pageSelector"
                viewModel: root.viewModel
                width: splitView.openPaneLength
                height: parent.height
                visible: splitView.isPaneOpen
            }

            PageHost {
                id: transitionControl

                objectName: "transitionControl"
                x: splitView.isPaneOpen ? splitView.openPaneLength : 0
                width: parent.width - x
                height: parent.height
                content: root.viewModel.ViewElement
            }
        }
    }

    NotificationHost {
        id: notificationHost

        anchors.fill: parent
    }
}
