import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferolin.Kavendrel

// The Home page: the team wizard. The step bar on top, one panel per step below it and
// "Previous" and "Next" at the bottom; every value, rule and action is the view model's.
// The view adds the double tap on the gallery (and Enter on a picture) that picks the
// content and moves on.
Item {
    id: page

    required property HomePageViewModel viewModel

    readonly property string iconFolder: "qrc:/Ferolin/Kavendrel/Assets/Images/Icons/"

    function indexOf(list, item) {
        for (let i = 0; i < list.length; ++i) {
            if (list[i] === item)
                return i
        }
        return -1
    }

    // A double tap on the gallery, or Enter on a picture: on to "Create User" with the
    // content chosen, when Next can go.
    function runNextFromGallery() {
        if (viewModel.StepIndex === 0 && viewModel.NavigateToNextCommand.canExecute)
            viewModel.NavigateToNextCommand.execute()
    }

    // One step of the step bar: its number and its name, the number faded unless it is
    // the current step.
    component StepHeader: Row {
        property int number
        property string text
        property bool current

        spacing: 8

        DynamicImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            opacity: parent.current ? 1 : 0.4
            lightSource: page.iconFolder + "circle-" + parent.number + ".svg"
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.text
            font.pixelSize: 12
            color: Theme.DefaultForegroundBrush
        }
    }

    // A step the operator can go back to: its header as a flat button.
    component StepButton: AbstractButton {
        id: stepButton

        property int number
        property bool current
        property Command command

        enabled: command.canExecute
        hoverEnabled: true
        padding: 4
        onClicked: command.execute()
        // Qt Quick's buttons ignore a screen reader's press.
        Accessible.onPressAction: if (enabled) clicked()

        background: Rectangle {
            radius: 2
            color: stepButton.down || stepButton.hovered ? Theme.ListItemHoverBackgroundBrush : "transparent"
            border.color: Theme.AccentBrush
            border.width: stepButton.visualFocus ? 2 : 0
        }

        contentItem: StepHeader {
            number: stepButton.number
            text: stepButton.text
            current: stepButton.current
        }
    }

    component StepSeparator: Rectangle {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        implicitHeight: 1
        color: Theme.Container3BorderBrush
    }

    // A framed list of rows, as the user and bind steps show them.
    component RowList: Rectangle {
        default property alias rows: column.data

        implicitWidth: column.implicitWidth + 2 * 10
        implicitHeight: column.implicitHeight + 2 * 10
        color: "transparent"
        border.color: Theme.Container3BorderBrush
        border.width: 1
        radius: 2

        Column {
            id: column

            x: 10
            y: 10
        }
    }

    component HeaderText: Text {
        Layout.alignment: Qt.AlignHCenter
        font.pixelSize: 20
        font.weight: Theme.HeadingFont.weight
        color: Theme.DefaultForegroundBrush
    }

    // "Create User": a name and, once there is one, the language and the mobility.
    component UserRow: Row {
        id: userRow

        required property UserEntry modelData

        topPadding: 4
        bottomPadding: 4

        Text {
            width: 80
            anchors.verticalCenter: parent.verticalCenter
            text: "User" + userRow.modelData.No + ":"
            color: Theme.DefaultForegroundBrush
        }

        ClearTextField {
            objectName: "userName" + userRow.modelData.No
            width: 200
            text: userRow.modelData.Name
            clearText: "Clear User" + userRow.modelData.No
            Accessible.name: "User" + userRow.modelData.No + " name"
            // Every change, typed, pasted or cleared, goes to the row at once.
            onTextChanged: userRow.modelData.Name = text
        }

        Item {
            width: 10
            height: 1
        }

        ComboBox {
            id: language

            objectName: "userLanguage" + userRow.modelData.No
            width: 150
            enabled: userRow.modelData.HasName
            model: page.viewModel.SupportedLanguages
            currentIndex: page.viewModel.SupportedLanguages.indexOf(userRow.modelData.Language)
            onActivated: index => userRow.modelData.Language = page.viewModel.SupportedLanguages[index]
            Accessible.name: "User" + userRow.modelData.No + " language " + displayText
            Component.onCompleted: contentItem.Accessible.ignored = true
        }

        Item {
            width: 10
            height: 1
        }

        ComboBox {
            objectName: "userMobility" + userRow.modelData.No
            width: 150
            enabled: userRow.modelData.HasName
            model: page.viewModel.UserModes
            currentIndex: page.viewModel.UserModes.indexOf(userRow.modelData.Mobility)
            onActivated: index => userRow.modelData.Mobility = page.viewModel.UserModes[index]
            Accessible.name: "User" + userRow.modelData.No + " mobility " + displayText
            Component.onCompleted: contentItem.Accessible.ignored = true
        }
    }

    // "Bind Device": the row's name and id as they are, its headset and its Bind button.
    component BindRow: Row {
        id: bindRow

        required property UserEntry modelData

        topPadding: 4
        bottomPadding: 4

        Text {
            width: 80
            anchors.verticalCenter: parent.verticalCenter
            text: "User" + bindRow.modelData.No + ":"
            color: Theme.DefaultForegroundBrush
        }

        // Shown, not edited: names are typed at "Create User". Read by a screen reader,
        // but no Tab stop.
        TextField {
            objectName: "bindName" + bindRow.modelData.No
            width: 110
            readOnly: true
            activeFocusOnTab: false
            text: bindRow.modelData.Name
            color: Theme.DefaultForegroundBrushSecondary
            background: Rectangle {
                color: Theme.Container3BackgroundBrush
                radius: 2
            }
            Accessible.name: "User" + bindRow.modelData.No + " name"
        }

        Item {
            width: 10
            height: 1
        }

        TextField {
            objectName: "bindId" + bindRow.modelData.No
            width: 80
            readOnly: true
            activeFocusOnTab: false
            text: bindRow.modelData.ID
            color: Theme.DefaultForegroundBrushSecondary
            background: Rectangle {
                color: Theme.Container3BackgroundBrush
                radius: 2
            }
            Accessible.name: "User" + bindRow.modelData.No + " ID"
        }

        Item {
            width: 10
            height: 1
        }

        // The online headsets by their entry text. The list is one model for the life of
        // the page and the shown entry is looked up from the row's key, so a poll never
        // moves the choice; only the operator's pick writes the key.
        ComboBox {
            id: headset

            objectName: "headsetPicker" + bindRow.modelData.No
            width: 150
            enabled: bindRow.modelData.HasName
            model: page.viewModel.DeviceStatusList
            textRole: "Text"
            valueRole: "Key"
            currentIndex: page.viewModel.DeviceStatusList.Keys.indexOf(bindRow.modelData.DeviceKey)
            displayText: currentIndex < 0 ? "" : currentText
            onActivated: index => bindRow.modelData.DeviceKey = page.viewModel.DeviceStatusList.Keys[index]
            Accessible.name: "User" + bindRow.modelData.No + " headset " + (displayText || "none")
            Component.onCompleted: contentItem.Accessible.ignored = true
        }

        Item {
            width: 10
            height: 1
        }

        Button {
            objectName: "bindButton" + bindRow.modelData.No
            width: 100
            text: "Bind"
            // The command's own rule for this row: named, with a user id and a headset,
            // and not asked to bind already.
            enabled: bindRow.modelData.IsBindable
            onClicked: page.viewModel.BindDeviceCommand.execute(bindRow.modelData)
            Accessible.name: "Bind User" + bindRow.modelData.No
            // Qt Quick's buttons ignore a screen reader's press.
            Accessible.onPressAction: if (enabled) clicked()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 30
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            StepButton {
                objectName: "stepSelectContent"
                number: 1
                text: "Select Content"
                current: page.viewModel.IsStep1Visible
                command: page.viewModel.NavigateTo1Command
            }

            StepSeparator {}

            StepButton {
                objectName: "stepCreateUser"
                number: 2
                text: "Create User"
                current: page.viewModel.IsStep2Visible
                command: page.viewModel.NavigateTo2Command
            }

            StepSeparator {}

            StepHeader {
                objectName: "stepBindDevice"
                number: 3
                text: "Bind Device"
                current: page.viewModel.IsStep3Visible
            }

            StepSeparator {}

            StepHeader {
                objectName: "stepFinish"
                number: 4
                text: "Finish"
                current: page.viewModel.IsStep4Visible
            }
        }

        Item {
            Layout.preferredHeight: 32
        }

        Rectangle {
            id: stepArea

            objectName: "stepArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.Container1BackgroundBrush
            border.color: Theme.Container1BorderBrush
            border.width: 1
            radius: 2

            Item {
                id: panels

                anchors.fill: parent
                anchors.margins: 16

                // "Select Content": the stored content pictures; a tap picks one, a double
                // tap (or Enter on the focused picture) picks it and goes on. Only the
                // chosen picture is a Tab stop; the arrows move the choice.
                GridView {
                    id: gallery

                    readonly property int columns: Math.max(1, Math.min(count, Math.floor(panels.width / cellWidth)))
                    readonly property int rows: Math.ceil(count / columns)

                    objectName: "imagesList"
                    visible: page.viewModel.IsStep1Visible
                    anchors.centerIn: parent
                    width: columns * cellWidth
                    height: Math.min(rows * cellHeight, panels.height)
                    cellWidth: 176
                    cellHeight: 176
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    keyNavigationEnabled: false
                    // Tiles that scroll away take the next pictures, so a page down makes
                    // no new tiles; and none are made ahead of the view, which would cost
                    // the window's thread more at once than it saves.
                    reuseItems: true
                    cacheBuffer: 0
                    model: page.viewModel.Images
                    currentIndex: page.indexOf(page.viewModel.Images, page.viewModel.SelectedImage)

                    function pick(index) {
                        if (index < 0 || index >= count)
                            return
                        page.viewModel.SelectedImage = page.viewModel.Images[index]
                    }

                    function moveTo(index) {
                        if (index < 0 || index >= count)
                            return
                        pick(index)
                        positionViewAtIndex(index, GridView.Contain)
                        if (currentItem)
                            currentItem.forceActiveFocus(Qt.TabFocusReason)
                    }

                    // Behind the pictures, in the scrolled content: a press on a picture or
                    // between pictures lands here, and the view still scrolls.
                    // The picture under the mouse; one area serves every tile, so a screen of
                    // new tiles is quick to make.
                    readonly property int hoveredIndex: pointer.containsMouse ? indexAt(pointer.mouseX, pointer.mouseY) : -1

                    MouseArea {
                        id: pointer

                        parent: gallery.contentItem
                        z: -1
                        width: Math.max(gallery.width, gallery.contentWidth)
                        height: Math.max(gallery.height, gallery.contentHeight)
                        hoverEnabled: true
                        onClicked: mouse => gallery.pick(gallery.indexAt(mouse.x, mouse.y))
                        onDoubleClicked: page.runNextFromGallery()
                    }

                    // Only there while the pictures overflow: a screen reader would find it
                    // even while it is drawn fully transparent.
                    ScrollBar.vertical: ScrollBar {
                        policy: ScrollBar.AsNeeded
                        visible: size < 1
                        Accessible.name: "Pictures"
                    }

                    delegate: Item {
                        id: tile

                        required property ImageItem modelData
                        required property int index
                        readonly property bool selected: GridView.isCurrentItem

                        // As a button's: a screen reader's press and Space pick the picture.
                        signal clicked()

                        objectName: "galleryTile" + index
                        width: gallery.cellWidth
                        height: gallery.cellHeight
                        // The chosen picture is the gallery's Tab stop; the one that has the
                        // keyboard keeps it until the keyboard moves on.
                        activeFocusOnTab: selected || activeFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.ContentName.length > 0 ? modelData.ContentName : modelData.Path
                        Accessible.focusable: true
                        Accessible.selectable: true
                        Accessible.selected: selected
                        Accessible.onPressAction: clicked()

                        onClicked: gallery.pick(index)
                        Keys.onSpacePressed: clicked()
                        Keys.onReturnPressed: {
                            gallery.pick(index)
                            page.runNextFromGallery()
                        }
                        Keys.onEnterPressed: {
                            gallery.pick(index)
                            page.runNextFromGallery()
                        }
                        Keys.onLeftPressed: gallery.moveTo(index - 1)
                        Keys.onRightPressed: gallery.moveTo(index + 1)
                        Keys.onUpPressed: gallery.moveTo(index - gallery.columns)
                        Keys.onDownPressed: gallery.moveTo(index + gallery.columns)

                        // The chosen picture has an accent frame; the keyboard, which is only
                        // ever on the chosen one, turns it to the text colour.
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: 3
                            radius: 4
                            color: tile.selected ? Theme.ListItemSelectedBackgroundBrush
                                                 : gallery.hoveredIndex === tile.index ? Theme.ListItemHoverBackgroundBrush
                                                                                       : "transparent"
                            border.color: tile.activeFocus ? Theme.DefaultForegroundBrush : Theme.AccentBrush
                            border.width: tile.selected || tile.activeFocus ? 2 : 0
                        }

                        // Blank while the picture loads, and blank when it cannot be read.
                        Image {
                            objectName: "galleryPicture"
                            x: 8
                            y: 8
                            width: 160
                            height: 160
                            sourceSize.width: 160
                            sourceSize.height: 160
                            fillMode: Image.Stretch
                            asynchronous: true
                            cache: false
                            source: tile.modelData.ImageSource
                        }
                    }
                }

                // "Create User".
                ColumnLayout {
                    objectName: "createUserPanel"
                    visible: page.viewModel.IsStep2Visible
                    anchors.centerIn: parent
                    spacing: 0

                    HeaderText {
                        objectName: "contentLine"
                        Layout.bottomMargin: 20
                        text: "Content:" + page.viewModel.ContentName
                    }

                    RowList {
                        objectName: "usersList"
                        Layout.alignment: Qt.AlignHCenter

                        Repeater {
                            model: page.viewModel.Users
                            delegate: UserRow {}
                        }
                    }

                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 10
                        text: "Each group can have up to 8 users. A user becomes active after entering a user name."
                        font.pixelSize: 12
                        color: Qt.rgba(128 / 255, 128 / 255, 128 / 255, 1)
                    }
                }

                // "Bind Device".
                ColumnLayout {
                    objectName: "bindDevicePanel"
                    visible: page.viewModel.IsStep3Visible
                    anchors.centerIn: parent
                    spacing: 0

                    HeaderText {
                        objectName: "teamLine"
                        Layout.bottomMargin: 20
                        text: "TeamID:" + page.viewModel.TeamID
                    }

                    RowList {
                        objectName: "devicesList"
                        Layout.alignment: Qt.AlignHCenter

                        Repeater {
                            model: page.viewModel.Users
                            delegate: BindRow {}
                        }
                    }
                }

                // "Finish".
                ColumnLayout {
                    objectName: "finishPanel"
                    visible: page.viewModel.IsStep4Visible
                    anchors.centerIn: parent
                    spacing: 0

                    DynamicImage {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: 128
                        Layout.preferredHeight: 128
                        lightSource: page.iconFolder + "check-circle.svg"
                    }

                    HeaderText {
                        objectName: "finishLine"
                        Layout.topMargin: 20
                        text: "TeamID:" + page.viewModel.TeamID + " start running."
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 16
            spacing: 0

            Button {
                objectName: "previousButton"
                Layout.minimumWidth: 96
                text: "Previous"
                enabled: page.viewModel.NavigateToPreviousCommand.canExecute
                onClicked: page.viewModel.NavigateToPreviousCommand.execute()
                // Qt Quick's buttons ignore a screen reader's press.
                Accessible.onPressAction: if (enabled) clicked()
            }

            Item {
                Layout.fillWidth: true
            }

            Button {
                objectName: "nextButton"
                Layout.minimumWidth: 96
                text: "Next"
                enabled: page.viewModel.NavigateToNextCommand.canExecute
                onClicked: page.viewModel.NavigateToNextCommand.execute()
                // Qt Quick's buttons ignore a screen reader's press.
                Accessible.onPressAction: if (enabled) clicked()
            }
        }
    }
}
