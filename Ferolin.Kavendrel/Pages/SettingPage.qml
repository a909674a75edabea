import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferolin.Kavendrel

// The Settings page: the product, the development switch, the development server's
// address and commands, the three services' addresses and the content update. The switch
// decides which group can be edited. The whole page scrolls when the window is too low.
Item {
    id: page

    required property SettingPageViewModel viewModel

    // A server address; every edit goes to the view model at once, which saves it.
    component AddressBox: TextField {
        property string title

        height: 34
        selectByMouse: true
        Accessible.name: title
    }

    PageScroller {
        id: scroller

        objectName: "settingScroller"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * 30
        scrollBarName: "Settings"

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
                Layout.fillWidth: true
                title: "Dev Server"
                description: "Use dev server config."

                // Written back on every change of the state, however it was switched.
                Switch {
                    id: devSwitch

                    objectName: "devFlagSwitch"
                    height: 34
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
                Layout.fillWidth: true
                text: "Dev Server"
                header.objectName: "devServerExpander"
                expanded: true

                SettingCard {
                    width: parent.width
                    title: "Server Host"
                    description: "Input http host and port."

                    AddressBox {
                        objectName: "devServerBox"
                        title: "Server Host"
                        width: 220
                        enabled: page.viewModel.DevFlag
                        text: page.viewModel.DevServer
                        onTextChanged: page.viewModel.DevServer = text
                    }

                    Button {
                        id: autoButton

                        objectName: "autoButton"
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

                // The development server's own commands, shown where this system runs it.
                Rectangle {
                    objectName: "devServerCard"
                    width: parent.width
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
                Layout.fillWidth: true
                text: "Docker Server"
                header.objectName: "dockerServerExpander"
                expanded: false

                SettingCard {
                    width: parent.width
                    title: "ZEL Server Host"
                    description: "Input http host and port."

                    AddressBox {
                        objectName: "zelServerBox"
                        title: "ZEL Server Host"
                        width: 280
                        enabled: !page.viewModel.DevFlag
                        text: page.viewModel.ZelServer
                        onTextChanged: page.viewModel.ZelServer = text
                    }
                }

                SettingCard {
                    width: parent.width
                    title: "User Server Host"
                    description: "Input http host and port."

                    AddressBox {
                        objectName: "userServerBox"
                        title: "User Server Host"
                        width: 280
                        enabled: !page.viewModel.DevFlag
                        text: page.viewModel.UserServer
                        onTextChanged: page.viewModel.UserServer = text
                    }
                }

                SettingCard {
                    width: parent.width
                    title: "Scan Server Host"
                    description: "Input http host and port."

                    AddressBox {
                        objectName: "scanServerBox"
                        title: "Scan Server Host"
                        width: 280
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
