import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferolin.Kavendrel

// The Deploy page: the headset start-up settings ("Device Config"), the installation
// folder, the attached headsets with Register, Deploy and Test, and the log. The log takes
// the height that is left; when the settings are open in a small window, the page scrolls
// rather than squeeze the log away.
Item {
    id: page

    required property DeployPageViewModel viewModel

    readonly property real logMinimumHeight: 160

    PageScroller {
        id: scroller

        objectName: "deployScroller"
        anchors.fill: parent
        anchors.margins: 30
        contentHeight: layout.height
        scrollBarName: "Deploy page"
        revealMargin: 0

        ColumnLayout {
            id: layout

            width: scroller.width - scroller.scrollBarWidth
            height: Math.max(scroller.height, implicitHeight)
            spacing: 8

            // The headset picture opens the maker's web page.
            Button {
                id: buyButton

                objectName: "buyButton"
                Layout.alignment: Qt.AlignLeft
                flat: true
                text: "Buy"
                enabled: page.viewModel.BuyCommand.canExecute
                onClicked: page.viewModel.BuyCommand.execute()
                // Qt Quick's buttons ignore a screen reader's press.
                Accessible.onPressAction: if (enabled) clicked()
                ToolTip.text: "Open the maker's web page"
                ToolTip.visible: hovered || visualFocus
                ToolTip.delay: 600

                contentItem: DynamicImage {
                    width: 128
                    height: 128
                    lightSource: "qrc:/Ferolin/Kavendrel/Assets/Images/Icons/vr.svg"
                }
            }

            Expander {
                id: deviceConfig

                objectName: "deviceConfig"
                header.objectName: "deviceConfigHeader"
                Layout.fillWidth: true
                text: "Device Config"
                expanded: false

                SettingCard {
                    width: parent.width
                    title: "Wifi Name"
                    description: "Input wifi name. default Parlo-Wifi"

                    TextField {
                        objectName: "wifiBox"
                        width: 220
                        height: 34
                        text: page.viewModel.Wifi
                        onTextChanged: page.viewModel.Wifi = text
                        Accessible.name: "Wifi Name"
                    }
                }

                SettingCard {
                    width: parent.width
                    title: "Wifi Password"
                    description: "Input wifi password. default empty"

                    PasswordField {
                        objectName: "wifiPassBox"
                        width: 220
                        height: 34
                        text: page.viewModel.WifiPass
                        onTextChanged: page.viewModel.WifiPass = text
                        accessibleName: "Wifi Password"
                    }
                }

                SettingCard {
                    width: parent.width
                    title: "Server host"
                    description: "Input server host."

                    // Shown, never edited: the address comes from the settings.
                    TextField {
                        objectName: "urlBox"
                        width: 220
                        height: 34
                        readOnly: true
                        text: page.viewModel.Url
                        Accessible.name: "Server host"
                    }
                }

                SettingCard {
                    width: parent.width
                    title: "Quit Flag"
                    description: "Quit deamon when can't connect."

                    // Written back on every change of the state, so a screen reader's
                    // toggle reaches the view model too.
                    Switch {
                        objectName: "quitSwitch"
                        height: 34
                        // The text names it for a screen reader; the card's title shows it.
                        text: "Quit Flag"
                        contentItem: Item {}
                        spacing: 0
                        width: implicitIndicatorWidth + leftPadding + rightPadding
                        checked: page.viewModel.QuitFlag
                        onCheckedChanged: page.viewModel.QuitFlag = checked
                    }
                }

                Rectangle {
                    width: parent.width
                    implicitHeight: saveButton.implicitHeight + 2 * (8 + border.width)
                    height: implicitHeight
                    color: "transparent"
                    border.color: Theme.Container3BorderBrush
                    border.width: 1

                    Button {
                        id: saveButton

                        objectName: "saveButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 8 + parent.border.width
                        anchors.verticalCenter: parent.verticalCenter
                        width: 100
                        text: "Save"
                        enabled: page.viewModel.SaveCommand.canExecute
                        onClicked: page.viewModel.SaveCommand.execute()
                        // Qt Quick's buttons ignore a screen reader's press.
                        Accessible.onPressAction: if (enabled) clicked()
                    }
                }
            }

            // The installation folder. The box commits when its editing ends (Enter, or the
            // keyboard leaving it), never at a keystroke: a half-typed path is no folder.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: folderRow.implicitHeight + 2 * (8 + border.width)
                color: "transparent"
                border.color: Theme.Container3BorderBrush
                border.width: 1

                RowLayout {
                    id: folderRow

                    anchors.fill: parent
                    anchors.margins: 8 + parent.border.width
                    spacing: 8

                    Text {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        text: "Publish Version Path"
                        font.family: Theme.DefaultFont.family
                        font.pixelSize: 14
                        elide: Text.ElideRight
                        color: Theme.DefaultForegroundBrush
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    TextField {
                        id: folderBox

                        objectName: "folderBox"
                        Layout.preferredWidth: 300
                        Layout.preferredHeight: 34
                        text: page.viewModel.InitFolder
                        Accessible.name: "Publish Version Path"
                        onEditingFinished: {
                            page.viewModel.CommitInitFolder(text)
                            // Shows what holds now: the folder taken, or the one kept.
                            text = Qt.binding(() => page.viewModel.InitFolder)
                        }
                    }

                    Button {
                        objectName: "folderButton"
                        Layout.preferredWidth: 34
                        Layout.preferredHeight: 34
                        padding: 4
                        text: "Select Publish Save Path"
                        enabled: page.viewModel.SelectFolderCommand.canExecute
                        onClicked: page.viewModel.SelectFolderCommand.execute()
                        // Qt Quick's buttons ignore a screen reader's press.
                        Accessible.onPressAction: if (enabled) clicked()
                        ToolTip.text: text
                        ToolTip.visible: hovered || visualFocus
                        ToolTip.delay: 600

                        contentItem: Item {
                            DynamicImage {
                                anchors.centerIn: parent
                                width: 24
                                height: 24
                                lightSource: "qrc:/Ferolin/Kavendrel/Assets/Images/Icons/folder.svg"
                            }
                        }
                    }
                }
            }

            Text {
                text: "Connected Devices"
                font.family: Theme.DefaultFont.family
                font.pixelSize: 14
                font.weight: 700
                color: Theme.DefaultForegroundBrush
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            // The headsets, serial - model - MAC - id. The selection is the view model's:
            // a click or the arrows set SelectedDevice, and an unplugged headset's row
            // takes the selection with it instead of handing it to a neighbour.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: Math.min(Math.max(deviceList.contentHeight, 30), 5 * 30) + 2
                color: Theme.ControlBackgroundBrush
                border.color: deviceList.activeFocus ? Theme.AccentBrush : Theme.Container3BorderBrush
                border.width: deviceList.activeFocus ? 2 : 1

                ListView {
                    id: deviceList

                    objectName: "deviceList"
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    activeFocusOnTab: true
                    keyNavigationEnabled: false
                    currentIndex: -1
                    model: page.viewModel.Devices
                    Accessible.role: Accessible.List
                    Accessible.name: "Connected Devices"

                    readonly property int selectedIndex: {
                        page.viewModel.Devices.Count
                        return page.viewModel.Devices.IndexOf(page.viewModel.SelectedDevice)
                    }

                    function select(index) {
                        if (index < 0 || index >= count)
                            return
                        page.viewModel.SelectedDevice = page.viewModel.Devices.At(index)
                        positionViewAtIndex(index, ListView.Contain)
                    }

                    Keys.onUpPressed: select(selectedIndex < 0 ? count - 1 : selectedIndex - 1)
                    Keys.onDownPressed: select(selectedIndex + 1)
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Home) {
                            select(0)
                            event.accepted = true
                        } else if (event.key === Qt.Key_End) {
                            select(count - 1)
                            event.accepted = true
                        }
                    }

                    ScrollBar.vertical: ScrollBar {
                        policy: ScrollBar.AsNeeded
                        // Only there while the rows overflow; an empty list has the size 0.
                        visible: size > 0 && size < 1
                        Accessible.name: "Connected Devices"
                    }

                    delegate: Rectangle {
                        id: row

                        required property AdbDevice device
                        required property int index
                        readonly property bool selected: device !== null && device === page.viewModel.SelectedDevice
                        // A row's headset can go a moment before its row does.
                        readonly property var shown: device ? [device.Serial, "-", device.Name, "-", device.Mac, "-",
                                                               device.Id] : []

                        objectName: "deviceRow-" + (device ? device.Serial : "")
                        width: ListView.view.width
                        height: 30
                        color: selected ? Theme.ListItemSelectedBackgroundBrush
                             : rowMouse.containsMouse ? Theme.ListItemHoverBackgroundBrush : "transparent"
                        Accessible.role: Accessible.ListItem
                        Accessible.name: shown.join(" ")
                        Accessible.selectable: true
                        Accessible.selected: selected
                        Accessible.onPressAction: deviceList.select(index)

                        MouseArea {
                            id: rowMouse

                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: {
                                deviceList.forceActiveFocus()
                                deviceList.select(row.index)
                            }
                        }

                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 8
                            spacing: 12

                            Repeater {
                                model: row.shown

                                Text {
                                    required property string modelData

                                    text: modelData
                                    font: Theme.DefaultFont
                                    color: Theme.DefaultForegroundBrush
                                    Accessible.ignored: true
                                }
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8

                Button {
                    objectName: "registerButton"
                    Layout.preferredWidth: 100
                    text: "Register"
                    enabled: page.viewModel.RegisterCommand.canExecute
                    onClicked: page.viewModel.RegisterCommand.execute()
                    // Qt Quick's buttons ignore a screen reader's press.
                    Accessible.onPressAction: if (enabled) clicked()
                }

                Button {
                    objectName: "deployButton"
                    Layout.preferredWidth: 100
                    text: "Deploy"
                    enabled: page.viewModel.DeployCommand.canExecute
                    onClicked: page.viewModel.DeployCommand.execute()
                    // Qt Quick's buttons ignore a screen reader's press.
                    Accessible.onPressAction: if (enabled) clicked()
                }

                Button {
                    objectName: "testButton"
                    Layout.preferredWidth: 100
                    text: "Test"
                    enabled: page.viewModel.TestCommand.canExecute
                    onClicked: page.viewModel.TestCommand.execute()
                    // Qt Quick's buttons ignore a screen reader's press.
                    Accessible.onPressAction: if (enabled) clicked()
                }
            }

            // The log: only what is in view is built, so a long log stays fast. It follows
            // new lines while its end is in view; scrolled up, it stays where the operator
            // reads.
            Rectangle {
                id: logArea

                objectName: "logArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: page.logMinimumHeight
                implicitHeight: page.logMinimumHeight
                color: Theme.Container2BackgroundBrush
                border.color: logList.activeFocus ? Theme.AccentBrush : "transparent"
                border.width: logList.activeFocus ? 2 : 0

                ListView {
                    id: logList

                    objectName: "logList"
                    anchors.fill: parent
                    anchors.margins: 4
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    activeFocusOnTab: true
                    currentIndex: -1
                    highlightMoveDuration: 0
                    model: page.viewModel.LogLines
                    Accessible.role: Accessible.List
                    Accessible.name: "Log"

                    property bool following: true

                    onMovementEnded: following = atYEnd
                    // A line chosen with the keys or a click holds the view, unless it is the last.
                    onCurrentIndexChanged: following = currentIndex < 0 || currentIndex === count - 1
                    onCountChanged: if (following) Qt.callLater(positionViewAtEnd)
                    onHeightChanged: if (following) Qt.callLater(positionViewAtEnd)

                    ScrollBar.vertical: ScrollBar {
                        id: logScrollBar

                        policy: ScrollBar.AsNeeded
                        // Only there while the rows overflow; an empty list has the size 0.
                        visible: size > 0 && size < 1
                        onPressedChanged: if (!pressed) logList.following = logList.atYEnd
                        Accessible.name: "Log"
                    }

                    highlight: Rectangle {
                        color: Theme.ListItemSelectedBackgroundBrush
                    }

                    delegate: Text {
                        required property string display
                        required property int index

                        width: ListView.view.width - (logScrollBar.visible ? logScrollBar.width : 0)
                        text: display
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        font: Theme.CodeFont
                        color: Theme.DefaultForegroundBrush
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text

                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                logList.forceActiveFocus()
                                logList.currentIndex = parent.index
                            }
                        }
                    }
                }
            }
        }
    }
}
