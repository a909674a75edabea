import QtQuick
import Ferolin.Kavendrel

// The Map page: the radar surface over the whole page.
Item {
    id: page

    required property MapPageViewModel viewModel

    Item {
        anchors.fill: parent
        anchors.margins: 2

        RadarControl {
            objectName: "radar"
            anchors.fill: parent
            activeFocusOnTab: true
            background: Theme.Container3BackgroundBrush
            // It takes the keyboard, so a screen reader must be able to say what it is.
            Accessible.role: Accessible.Canvas
            Accessible.name: "Radar"
        }
    }
}
