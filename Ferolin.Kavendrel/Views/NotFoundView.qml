import QtQuick
import Ferolin.Kavendrel

// The stand-in of a page that has no view yet.
Item {
    id: view

    required property PageInfo viewModel

    Text {
        objectName: "notFoundText"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        anchors.centerIn: parent
        text: "Not Found: " + view.viewModel.Title
        color: Theme.DefaultForegroundBrush
        font.pixelSize: 16
    }
}
