import QtQuick
import Ferolin.Kavendrel

// An image that shows its "-dark" twin while the dark variant is active (the light file
// when there is no twin). Name the light file in lightSource.
Image {
    property url lightSource

    source: Theme.IsDark ? Theme.Themed(lightSource) : lightSource
    sourceSize.width: width
    sourceSize.height: height
    fillMode: Image.PreserveAspectFit
}
