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

    // Up and Down move the keyboard from tile to tile through both lists, as one column;
    // they pick nothing. Enter or Space picks, as a click does.
    function moveFocus(order, step) {
        const next = order + step
        if (next < 0 || next >= topPages.length + bottomPages.length)
            return
        const list = next < topPages.length ? itemListBox : bottomListBox
        const index = next < topPages.length ? next : next - topPages.length
        list.positionViewAtIndex(index, ListView.Contain)
        const target = list.itemAtIndex(index)
        if (target)
            target.forceActiveFocus(Qt.TabFocusReason)
    }

    // A button named after its page's short title, so Tab reaches it and a screen reader
    // finds it; the picked tile also tells the screen reader it is the selected one.
    component Tile: AbstractButton {
        id: tile

        required property PageInfo modelData
        required property int index

        readonly property bool selected: selector.selectedPage === modelData
        readonly property int order: index + (ListView.view === bottomListBox ? selector.topPages.length : 0)

        objectName: "tile-" + modelData.ShortTitle
        text: modelData.ShortTitle
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        topPadding: 2 * 5
        bottomPadding: 2 * 5
        leftPadding: Theme.LayoutUnit * 0.5 + 8
        rightPadding: Theme.LayoutUnit * 0.5 + 8
        hoverEnabled: true

        Accessible.selectable: true
        Accessible.selected: selected
        // Qt Quick's buttons ignore a screen reader's press.
        Accessible.onPressAction: if (enabled) clicked()

        onClicked: selector.pick(modelData)
        Keys.onUpPressed: selector.moveFocus(order, -1)
        Keys.onDownPressed: selector.moveFocus(order, 1)

        topInset: 2
        bottomInset: 2
        leftInset: 4
        rightInset: 4

        background: Rectangle {
            radius: 4
            color: tile.selected ? Theme.ListItemSelectedBackgroundBrush
                                 : tile.hovered ? Theme.ListItemHoverBackgroundBrush : "transparent"
            border.color: Theme.AccentBrush
            border.width: tile.visualFocus ? 2 : 0
        }

        contentItem: Column {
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
                text: tile.text
                font.pixelSize: 12
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                color: tile.selected ? Theme.DefaultForegroundBrush : Theme.DefaultForegroundBrushTertiary
            }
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
        // Only there while the tiles overflow: a screen reader would find it even while
        // it is drawn fully transparent.
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
            visible: size < 1
            Accessible.name: "Pages"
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
