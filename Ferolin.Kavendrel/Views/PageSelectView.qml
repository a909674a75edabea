import QtQuick
import QtQuick.Controls
import Ferolin.Kavendrel

// The navigation pane: the ordinary pages from the top, Settings alone at the bottom.
// At most one tile of the two lists is selected: the one picked last. The selection does
// not follow navigation started elsewhere.
Rectangle {
    id: selector

    required property MainViewModel viewModel
    property PageInfo selectedPage: null

    readonly property var topPages: pagesWhere(false)
    readonly property var bottomPages: pagesWhere(true)

    color: Theme.Container2BackgroundBrush

    function pagesWhere(bottom) {
        const result = []
        const pages = viewModel.ProductData.Pages
        for (let i = 0; i < pages.length; ++i) {
            if (pages[i].IsBottomItem === bottom)
                result.push(pages[i])
        }
        return result
    }

    function pick(page) {
        selectedPage = page
        if (page === viewModel.ViewItemInfo)
            return
        viewModel.NavigateViewToItemInfo(page)
    }

    component Tile: Rectangle {
        id: tile

        required property PageInfo modelData

        readonly property bool selected: selector.selectedPage === modelData

        objectName: "tile-" + modelData.ShortTitle
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: column.implicitHeight + 2 * 5 + 2 * 5
        color: "transparent"

        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: 2
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            radius: 4
            color: tile.selected ? Theme.ListItemSelectedBackgroundBrush
                                 : hover.hovered ? Theme.ListItemHoverBackgroundBrush : "transparent"
        }

        Column {
            id: column

            x: Theme.LayoutUnit * 0.5 + 8
            width: tile.width - 2 * x
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Image {
                objectName: "logoImage"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 18
                height: 18
                sourceSize.width: 36
                sourceSize.height: 36
                source: tile.modelData.ImageSource
            }

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: tile.modelData.ShortTitle
                font.pixelSize: 12
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                color: tile.selected ? Theme.DefaultForegroundBrush : Theme.DefaultForegroundBrushTertiary
            }
        }

        HoverHandler {
            id: hover
        }

        TapHandler {
            onTapped: selector.pick(tile.modelData)
        }
    }

    ListView {
        id: itemListBox

        objectName: "itemListBox"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomListBox.top
        anchors.rightMargin: 1
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: selector.topPages
        delegate: Tile {}
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }
    }

    ListView {
        id: bottomListBox

        objectName: "bottomListBox"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: 1
        height: contentHeight
        interactive: false
        model: selector.bottomPages
        delegate: Tile {}
    }

    // The line on the right edge.
    Rectangle {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: 1
        color: Theme.Container2BorderBrush
    }
}
