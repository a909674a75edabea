import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Ferolin.Kavendrel

// The Settings page: the product, the development switch, the development server's
// address and commands, the three services' addresses and the content update. The switch
// decides which group can be edited. The whole page scrolls when the window is too low.
Item {
    id: page

    required property SettingPageViewModel viewModel

    // A titled row with the cards' icon at the left and its editors at the right.
    component SettingCard: Rectangle {
        id: card

        property string title
        property string description
        default property alias editors: editorRow.data

        Layout.fillWidth: true
        implicitHeight: Math.max(texts.implicitHeight, editorRow.implicitHeight) + 2 * 8
        color: "transparent"
        border.color: Theme.Container3BorderBrush
        border.width: 1

        RowLayout {
            anchors.fill: parent
            anchors.margins: 8
            spacing: 0

            Item {
                Layout.preferredWidth: 50
                Layout.fillHeight: true

                Shape {
                    anchors.centerIn: parent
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

            ColumnLayout {
                id: texts

                Layout.fillWidth: true
                spacing: 0

                Label {
                    Layout.fillWidth: true
                    text: card.title
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }

                Label {
                    Layout.fillWidth: true
                    text: card.description
                    font.pixelSize: 12
                    opacity: 0.8
                    elide: Text.ElideRight
                }
            }

            RowLayout {
                id: editorRow

                spacing: 0
            }
        }
    }

    // A header that opens and closes the group below it.
    component Expander: ColumnLayout {
        id: expander

        property string header
        property string headerName
        property bool expanded: false
        default property alias content: body.data

        Layout.fillWidth: true
        spacing: 2

        Button {
            id: headerButton

            objectName: expander.headerName
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            text: expander.header
            leftPadding: 12
            rightPadding: 12
            onClicked: expander.expanded = !expander.expanded
            // What the chevron shows, for a screen reader.
            Accessible.description: expander.expanded ? "Expanded" : "Collapsed"
            // Qt Quick's buttons ignore a screen reader's press.
            Accessible.onPressAction: if (enabled) clicked()

            contentItem: RowLayout {
                spacing: 8

                // The button's own name already says it.
                Label {
                    Layout.fillWidth: true
                    text: headerButton.text
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }

                // A chevron: down while open, right while closed.
                Shape {
                    Layout.preferredWidth: 12
                    Layout.preferredHeight: 12
                    rotation: expander.expanded ? 0 : -90

                    ShapePath {
                        fillColor: "transparent"
                        strokeColor: Theme.DefaultForegroundBrush
                        strokeWidth: 1.5
                        capStyle: ShapePath.RoundCap
                        joinStyle: ShapePath.RoundJoin
                        startX: 2
                        startY: 4

                        PathLine { x: 6; y: 8 }
                        PathLine { x: 10; y: 4 }
                    }
                }
            }
        }

        ColumnLayout {
            id: body

            Layout.fillWidth: true
            visible: expander.expanded
            spacing: 2
        }
    }

    // A server address; every edit goes to the view model at once, which saves it.
    component AddressBox: TextField {
        property string title

        Layout.preferredHeight: 34
        selectByMouse: true
        Accessible.name: title
    }

    Flickable {
        id: scroller

        objectName: "settingScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * 30
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // Only there while the page overflows: a screen reader would find it even while
        // it is drawn fully transparent.
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
            visible: size < 1
            Accessible.name: "Settings"
        }

        // Tab may move to a control outside the visible part: it scrolls into view.
        function reveal(item) {
            if (!item || !page.visible)
                return
            for (let p = item; p; p = p.parent) {
                if (p === column) {
                    const top = item.mapToItem(scroller.contentItem, 0, 0).y
                    const bottom = top + item.height
                    if (top < contentY)
                        contentY = Math.max(0, top - 8)
                    else if (bottom > contentY + height)
                        contentY = Math.min(contentHeight - height, bottom - height + 8)
                    return
                }
            }
        }

        Connections {
            target: page.Window.window
            function onActiveFocusItemChanged() { scroller.reveal(page.Window.activeFocusItem) }
        }

        ColumnLayout {
            id: column

            x: 30
            y: 30
            width: scroller.width - 2 * 30
            spacing: 8

            // The product's logo, name and version.
            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 10
                spacing: 0

                DynamicImage {
                    Layout.preferredWidth: 78
                    Layout.preferredHeight: 78
                    lightSource: "qrc:/Ferolin/Kavendrel/Assets/Images/Icons/logo.svg"
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    spacing: 0

                    Label {
                        objectName: "productName"
                        text: "Braxund.Kavendrel"
                    }

                    Label {
                        objectName: "productVersion"
                        text: "1.0.4"
                    }
                }
            }

            SettingCard {
                title: "Dev Server"
                description: "Use dev server config."

                // Written back on every change of the state, however it was switched.
                Switch {
                    id: devSwitch

                    objectName: "devFlagSwitch"
                    Layout.preferredHeight: 34
                    // The name a screen reader reads; the card already shows it.
                    text: "Use dev server config."
                    contentItem: Item {}
                    spacing: 0
                    // The style counts the indicator in the text's room, which is gone.
                    implicitWidth: leftPadding + indicator.width + rightPadding
                    checked: page.viewModel.DevFlag
                    onCheckedChanged: page.viewModel.DevFlag = checked
                }
            }

            Expander {
                header: "Dev Server"
                headerName: "devServerExpander"
                expanded: true

                SettingCard {
                    title: "Server Host"
                    description: "Input http host and port."

                    AddressBox {
                        objectName: "devServerBox"
                        title: "Server Host"
                        Layout.preferredWidth: 220
                        enabled: page.viewModel.DevFlag
                        text: page.viewModel.DevServer
                        onTextChanged: page.viewModel.DevServer = text
                    }

                    Item {
                        Layout.preferredWidth: 30 + 8
                        Layout.preferredHeight: 34

                        Button {
                            id: autoButton

                            objectName: "autoButton"
                            anchors.right: parent.right
                            width: 34
                            height: 34
                            padding: 5
                            text: "Auto"
                            display: AbstractButton.IconOnly
                            enabled: page.viewModel.DevFlag && page.viewModel.AutoCommand.canExecute
                            onClicked: page.viewModel.AutoCommand.execute()
                            ToolTip.visible: hovered
                            ToolTip.text: "Auto"
                            ToolTip.delay: 500
                            Accessible.name: "Auto"
                            Accessible.onPressAction: if (enabled) clicked()

                            contentItem: DynamicImage {
                                lightSource: "qrc:/Ferolin/Kavendrel/Assets/Images/Icons/auto.svg"
                                opacity: autoButton.enabled ? 1 : 0.4
                            }
                        }
                    }
                }

                // The development server's own commands, shown where this system runs it.
                Rectangle {
                    objectName: "devServerCard"
                    Layout.fillWidth: true
                    visible: page.viewModel.RunsDevServer
                    implicitHeight: serverButtons.implicitHeight + 2 * 8
                    color: "transparent"
                    border.color: Theme.Container3BorderBrush
                    border.width: 1

                    RowLayout {
                        id: serverButtons

                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8

                        Button {
                            objectName: "clearButton"
                            Layout.preferredWidth: 100
                            text: "Clear"
                            enabled: page.viewModel.DevFlag && page.viewModel.ClearCommand.canExecute
                            onClicked: page.viewModel.ClearCommand.execute()
                            Accessible.onPressAction: if (enabled) clicked()
                        }

                        Button {
                            objectName: "resetButton"
                            Layout.preferredWidth: 100
                            text: "Reset"
                            enabled: page.viewModel.DevFlag && page.viewModel.ResetCommand.canExecute
                            onClicked: page.viewModel.ResetCommand.execute()
                            Accessible.onPressAction: if (enabled) clicked()
                        }

                        Button {
                            objectName: "startStopButton"
                            Layout.preferredWidth: 100
                            text: page.viewModel.DevContent
                            enabled: page.viewModel.DevFlag && page.viewModel.StartStopCommand.canExecute
                            onClicked: page.viewModel.StartStopCommand.execute()
                            Accessible.onPressAction: if (enabled) clicked()
                        }
                    }
                }
            }

            Expander {
                header: "Docker Server"
                headerName: "dockerServerExpander"
                expanded: false

                SettingCard {
                    title: "ZEL Server Host"
                    description: "Input http host and port."

                    AddressBox {
                        objectName: "zelServerBox"
                        title: "ZEL Server Host"
                        Layout.preferredWidth: 280
                        enabled: !page.viewModel.DevFlag
                        text: page.viewModel.ZelServer
                        onTextChanged: page.viewModel.ZelServer = text
                    }
                }

                SettingCard {
                    title: "User Server Host"
                    description: "Input http host and port."

                    AddressBox {
                        objectName: "userServerBox"
                        title: "User Server Host"
                        Layout.preferredWidth: 280
                        enabled: !page.viewModel.DevFlag
                        text: page.viewModel.UserServer
                        onTextChanged: page.viewModel.UserServer = text
                    }
                }

                SettingCard {
                    title: "Scan Server Host"
                    description: "Input http host and port."

                    AddressBox {
                        objectName: "scanServerBox"
                        title: "Scan Server Host"
                        Layout.preferredWidth: 280
                        enabled: !page.viewModel.DevFlag
                        text: page.viewModel.ScanServer
                        onTextChanged: page.viewModel.ScanServer = text
                    }
                }
            }

            Button {
                objectName: "updateButton"
                Layout.alignment: Qt.AlignRight
                Layout.preferredWidth: 140
                text: "Update Content"
                enabled: page.viewModel.UpdateCommand.canExecute
                onClicked: page.viewModel.UpdateCommand.execute()
                Accessible.onPressAction: if (enabled) clicked()
            }
        }
    }
}
