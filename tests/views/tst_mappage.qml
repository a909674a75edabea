import QtQuick
import QtTest
import Ferolin.Kavendrel
import KavendrelTest

// The Map page's radar: it redraws every frame while shown and rests while hidden.
TestCase {
    id: testCase

    name: "MapPage"
    width: 400
    height: 300
    // Visible, so what it holds can be shown and clicked.
    visible: true
    when: windowShown

    Component {
        id: pageComponent

        MapPage {
            width: testCase.width
            height: testCase.height
        }
    }

    function cleanupTestCase() {
        Fixture.releaseAll()
    }

    // A page view is made with its view model, as the main view model makes it.
    function makePage() {
        const main = Fixture.newMain(0)
        return createTemporaryObject(pageComponent, testCase, { viewModel: main.ProductData.Pages[2] })
    }

    function framesDuring(ms) {
        Fixture.countFrames(testCase.Window.window)
        wait(ms)
        return Fixture.frames()
    }

    function test_redrawsAtTheFrameRateOnlyWhileShown() {
        const page = makePage()
        const radar = findChild(page, "radar")
        compare(radar.activeFocusOnTab, true)
        compare(radar.background, Theme.Container3BackgroundBrush)
        tryCompare(radar, "redrawing", true)

        // Paced by the display: a few dozen frames in half a second, never thousands.
        const shown = framesDuring(500)
        verify(shown >= 5, shown + " frames while shown")
        verify(shown <= 60, shown + " frames while shown")

        page.visible = false
        compare(radar.redrawing, false)
        wait(50)
        const hidden = framesDuring(300)
        verify(hidden <= 1, hidden + " frames while hidden")

        page.visible = true
        compare(radar.redrawing, true)
    }

    function test_withoutABackgroundItStillRedraws() {
        const page = makePage()
        const radar = findChild(page, "radar")
        radar.background = "transparent"
        compare(radar.redrawing, true)
        const shown = framesDuring(300)
        verify(shown >= 3, shown + " frames")
    }
}
