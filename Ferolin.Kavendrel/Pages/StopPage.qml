import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferolin.Kavendrel

// The Stop page: pick a running headset from the online list, optionally ask for it to
// be shut down, and stop its experience.
Item {
    id: page

    required property StopPageViewModel viewModel

    Rectangle {
        anchors.fill: parent
        anchors.margins: 30
        color: Theme.Container1BackgroundBrush
        border.color: Theme.Container1BorderBrush
        border.width: 1
        radius: 2

        ColumnLayout {
            anchors.centerIn: parent
            spacing: 12

            DynamicImage {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 128
                Layout.preferredHeight: 128
                lightSource: "qrc:/Ferolin/Kavendrel/Assets/Images/Icons/stop-vr.svg"
            }

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: controls.implicitWidth + 2 * 8
                implicitHeight: controls.implicitHeight + 2 * 8
                color: "transparent"
                border.color: Theme.Container3BorderBrush
                border.width: 1

                GridLayout {
                    id: controls

                    x: 8
                    y: 8
                    columns: 2
                    rowSpacing: 12
                    columnSpacing: 12

                    // The list's text is shown as it is: the device key, a comma and the status.
                    // The choice follows DeviceID, so a refilled list never shows another
                    // headset in the chosen place.
                    ComboBox {
                        id: picker

                        objectName: "devicePicker"
                        Layout.preferredWidth: 260
                        model: page.viewModel.DeviceStatusList
                        currentIndex: page.viewModel.DeviceStatusList.indexOf(page.viewModel.DeviceID)
                        displayText: currentIndex < 0 ? "Select one running device" : currentText
                        onActivated: index => page.viewModel.DeviceID = page.viewModel.DeviceStatusList[index]
                        // The picker's name is already the text it shows; the style's inner
                        // text field would only be an unnamed second entry on the bus.
                        Component.onCompleted: contentItem.Accessible.ignored = true
                    }

                    // Written back on every change of the tick, not on toggled alone: a
                    // screen reader's toggle and toggle() change it without that signal.
                    CheckBox {
                        objectName: "shutDownCheck"
                        Layout.alignment: Qt.AlignVCenter
                        text: "ShutDown device"
                        checked: page.viewModel.ShutFlag
                        onCheckedChanged: page.viewModel.ShutFlag = checked
                    }

                    Button {
                        objectName: "stopButton"
                        Layout.columnSpan: 2
                        Layout.preferredWidth: 100
                        Layout.preferredHeight: 32
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 0
                        bottomPadding: 0
                        text: "Stop"
                        enabled: page.viewModel.StopCommand.canExecute
                        onClicked: page.viewModel.StopCommand.execute()
                        // Qt Quick's buttons ignore a screen reader's press.
                        Accessible.onPressAction: if (enabled) clicked()
                    }
                }
            }
        }
    }
}
