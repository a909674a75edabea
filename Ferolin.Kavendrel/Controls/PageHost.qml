import QtQuick
import Ferolin.Kavendrel

// Shows one page view at a time. A new view slides in from the right while the old one
// slides out to the left; the old view then leaves the scene but lives on (the main
// view model keeps every view for the next visit).
Item {
    id: host

    property Item content: null
    property int duration: Theme.EmphasizedMoveDuration
    property var easingCurve: Theme.EmphasizedMoveEasing
    readonly property bool sliding: slide.running

    property Item current: null
    property Item outgoing: null

    clip: true
    onContentChanged: show(content)
    Component.onCompleted: show(content)

    function show(next) {
        if (next === current)
            return
        // A slide still running ends at once: its old view leaves, its new one settles.
        if (slide.running) {
            slide.stop()
            if (outgoing)
                release(outgoing)
            outgoing = null
            if (current)
                current.x = 0
        }
        const previous = current
        current = next
        if (next) {
            next.parent = host
            next.width = Qt.binding(() => host.width)
            next.height = Qt.binding(() => host.height)
            next.y = 0
            next.x = 0
            next.visible = true
        }
        if (!previous)
            return
        if (!next || duration <= 0 || width <= 0) {
            release(previous)
            return
        }
        outgoing = previous
        slideIn.target = next
        slideOut.target = previous
        slideIn.from = width
        slideOut.to = -width
        slide.start()
    }

    function release(item) {
        if (item === current)
            return
        item.visible = false
        item.parent = null
        item.x = 0
    }

    ParallelAnimation {
        id: slide

        onFinished: {
            if (host.outgoing)
                host.release(host.outgoing)
            host.outgoing = null
        }

        NumberAnimation {
            id: slideIn

            property: "x"
            to: 0
            duration: host.duration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: host.easingCurve
        }

        NumberAnimation {
            id: slideOut

            property: "x"
            from: 0
            duration: host.duration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: host.easingCurve
        }
    }
}
