import QtQuick
import QtQuick.Controls
import Ferolin.Kavendrel

// The Server page: one picture button that opens the maker's web page.
Item {
    id: page

    required property ServerPageViewModel viewModel

    Item {
        anchors.fill: parent
        anchors.margins: 30

        Button {
            id: contactButton

            objectName: "contactButton"
            anchors.centerIn: parent
            flat: true
            // The button's own text, drawn under the picture, is its name for a screen reader.
            text: "Contact Us"
            enabled: page.viewModel.BuyCommand.canExecute
            onClicked: page.viewModel.BuyCommand.execute()
            // Qt Quick's buttons ignore a screen reader's press.
            Accessible.onPressAction: if (enabled) clicked()

            contentItem: Column {
                spacing: 8

                DynamicImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 128
                    height: 128
                    lightSource: "qrc:/Ferolin/Kavendrel/Assets/Images/Icons/customer-behavior.svg"
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: contactButton.text
                    color: Theme.DefaultForegroundBrush
                    font: contactButton.font
                }
            }
        }
    }
}
