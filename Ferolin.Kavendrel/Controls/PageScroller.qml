import QtQuick
import QtQuick.Controls

// A page's content that scrolls as a whole when the window is too low for it. The scroll
// bar is there only while the content overflows (a screen reader would find it even
// drawn fully transparent), named `scrollBarName`. A control reached with Tab scrolls
// into view; one taller than the view shows its top.
Flickable {
    id: scroller

    property string scrollBarName
    // Room kept around a control brought into view.
    property real revealMargin: 8
    readonly property real scrollBarWidth: bar.visible ? bar.width : 0

    contentWidth: width
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ScrollBar.vertical: ScrollBar {
        id: bar

        policy: ScrollBar.AsNeeded
        // An empty page has the size 0.
        visible: size > 0 && size < 1
        Accessible.name: scroller.scrollBarName
    }

    function reveal(item) {
        if (!item || !scroller.visible)
            return
        for (let up = item.parent; up; up = up.parent) {
            if (up !== scroller.contentItem)
                continue
            const top = item.mapToItem(scroller.contentItem, 0, 0).y
            const bottom = top + item.height
            const last = Math.max(0, scroller.contentHeight - scroller.height)
            if (top < scroller.contentY || item.height + 2 * revealMargin >= scroller.height)
                scroller.contentY = Math.max(0, Math.min(top - revealMargin, last))
            else if (bottom > scroller.contentY + scroller.height)
                scroller.contentY = Math.min(last, bottom - scroller.height + revealMargin)
            return
        }
    }

    Connections {
        target: scroller.Window.window
        function onActiveFocusItemChanged() { scroller.reveal(scroller.Window.activeFocusItem) }
    }
}
