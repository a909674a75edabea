import QtQuick
import QtTest
import Ferolin.Kavendrel
import KavendrelTest

// The main view: the page selector, the sidebar button, the theme button and the
// notifications.
TestCase {
    id: testCase

    name: "MainView"
    width: 1200
    height: 800
    // Visible, so what it holds can be shown and clicked.
    visible: true
    when: windowShown

    function makeView(contents) {
        const view = Fixture.newMainView(testCase, contents)
        verify(view)
        view.width = testCase.width
        view.height = testCase.height
        // The lists make their tiles when they are laid out for the first frame.
        waitForRendering(view)
        return view
    }

    function tile(view, shortTitle) {
        const found = findChild(view, "tile-" + shortTitle)
        verify(found, "tile " + shortTitle)
        return found
    }

    function selectedTiles(view) {
        return ["Home", "Stop", "Map", "Server", "Deploy", "Settings"].filter(t => tile(view, t).selected)
    }

    function cleanupTestCase() {
        Fixture.releaseAll()
    }

    function cleanup() {
        Theme.IsDark = false
        Theme.AnimationsEnabled = true
    }

    function test_selectorKeepsOneTileSelectedAcrossBothLists() {
        const view = makeView(0)
        const vm = view.viewModel
        const pages = vm.ProductData.Pages
        // The start page is open, but no tile is selected yet.
        compare(vm.ViewItemInfo, pages[5])
        compare(selectedTiles(view), [])
        compare(findChild(view, "itemListBox").count, 5)
        compare(findChild(view, "bottomListBox").count, 1)

        mouseClick(tile(view, "Stop"))
        compare(selectedTiles(view), ["Stop"])
        compare(vm.ViewItemInfo, pages[1])
        compare(findChild(view, "viewSubTitle").text, "Stop")

        mouseClick(tile(view, "Settings"))
        compare(selectedTiles(view), ["Settings"])
        compare(vm.ViewItemInfo, pages[5])

        mouseClick(tile(view, "Stop"))
        compare(selectedTiles(view), ["Stop"])
        compare(vm.ViewItemInfo, pages[1])
    }

    function test_pickingTheCurrentPageNavigatesNowhere() {
        const view = makeView(2)
        const vm = view.viewModel
        compare(vm.ViewItemInfo, vm.ProductData.Pages[0])
        compare(Fixture.historyLength(vm), 1)
        mouseClick(tile(view, "Home"))
        compare(selectedTiles(view), ["Home"])
        compare(Fixture.historyLength(vm), 1)
        mouseClick(tile(view, "Map"))
        compare(Fixture.historyLength(vm), 2)
    }

    function test_pageHostShowsThePageViewOrItsStandIn() {
        Theme.AnimationsEnabled = false
        const view = makeView(2)
        const vm = view.viewModel
        const host = findChild(view, "transitionControl")
        compare(host.current, vm.ViewElement)
        compare(host.current.viewModel, vm.ProductData.Pages[0])
        verify(findChild(host.current, "imagesList"))
        // A page without a view of its own shows the stand-in with its title.
        const pages = vm.ProductData.Pages
        for (let p = 0; p < pages.length; ++p) {
            const page = pages[p]
            vm.NavigateViewToItemInfo(page)
            const notFound = findChild(vm.ViewElement, "notFoundText")
            if (notFound)
                compare(notFound.text, "Not Found: " + page.Title)
        }

        mouseClick(tile(view, "Stop"))
        compare(host.current, vm.ViewElement)
        compare(host.current.viewModel, vm.ProductData.Pages[1])
        verify(findChild(host.current, "devicePicker"))

        // A page keeps its one view between visits.
        const stopView = host.current
        mouseClick(tile(view, "Map"))
        mouseClick(tile(view, "Stop"))
        compare(host.current, stopView)
    }

    function test_pageSlidesInFromTheRight() {
        const view = makeView(0)
        const host = findChild(view, "transitionControl")
        const before = host.current
        mouseClick(tile(view, "Server"))
        verify(host.sliding)
        verify(host.current.x > 0)
        compare(before.visible, true)
        tryCompare(host, "sliding", false, 1500)
        compare(host.current.x, 0)
        compare(before.visible, false)
        compare(before.parent, null)
    }

    function test_sidebarButtonTogglesThePane() {
        const view = makeView(0)
        const vm = view.viewModel
        const pane = findChild(view, "pageSelector")
        const host = findChild(view, "transitionControl")
        const button = findChild(view, "applicationButton")
        compare(pane.visible, true)
        compare(pane.width, 70)
        compare(host.x, 70)

        mouseClick(button)
        compare(vm.IsDrawerOpen, false)
        compare(pane.visible, false)
        compare(host.x, 0)
        compare(host.width, view.width)

        mouseClick(button)
        compare(vm.IsDrawerOpen, true)
        compare(pane.visible, true)
        compare(host.x, 70)
    }

    function test_themeButtonSwitchesBrushesAndIcons() {
        const view = makeView(0)
        const pages = view.viewModel.ProductData.Pages
        const statusBar = findChild(view, "statusBar")
        const logo = findChild(tile(view, "Stop"), "logoImage")
        const lightBrush = statusBar.color.toString()
        compare(Theme.IsDark, false)
        verify(String(logo.source).endsWith("/stop.svg"))

        mouseClick(findChild(view, "themeButton"))
        compare(Theme.IsDark, true)
        verify(statusBar.color.toString() !== lightBrush)
        compare(statusBar.color, Theme.StatusBarBackgroundBrush)
        verify(String(logo.source).endsWith("/stop-dark.svg"))
        for (let i = 0; i < pages.length; ++i)
            verify(String(pages[i].ImageSource).endsWith("-dark.svg"), pages[i].ShortTitle)
        compare(logo.status, Image.Ready)

        mouseClick(findChild(view, "themeButton"))
        compare(Theme.IsDark, false)
        compare(statusBar.color.toString(), lightBrush)
        verify(String(logo.source).endsWith("/stop.svg"))
    }

    function test_scaleFactorScalesTheWholeView() {
        const view = makeView(0)
        const titleBar = findChild(view, "titleBar")
        const pane = findChild(view, "pageSelector")
        const statusBar = findChild(view, "statusBar")
        view.viewModel.ScaleFactor = 2
        compare(titleBar.mapToItem(view, 0, titleBar.height).y, 2 * titleBar.height)
        compare(pane.mapToItem(view, pane.width, 0).x, 140)
        // The view still fills the window: the bars end at its edges.
        compare(statusBar.mapToItem(view, statusBar.width, statusBar.height), Qt.point(view.width, view.height))
    }

    function test_statusBarShowsTheTexts() {
        const view = makeView(0)
        const vm = view.viewModel
        vm.StatusMessage = "Can't contact server."
        vm.AlvieTime = "<None>"
        compare(findChild(view, "statusText").text, "Can't contact server.")
        compare(findChild(view, "aliveText").text, "<None>")
        vm.ViewHasCustomStatusBar = true
        compare(findChild(view, "statusBarContent").visible, false)
        compare(findChild(view, "statusBar").visible, true)
    }

    function cards(view) {
        const stack = findChild(view, "notificationStack")
        const shown = []
        for (let i = 0; i < stack.children.length; ++i) {
            if (stack.children[i].objectName === "notificationCard")
                shown.push(stack.children[i])
        }
        return shown
    }

    function test_atMostFiveNotificationsAtTheTopRight() {
        const view = makeView(0)
        for (let i = 1; i <= 7; ++i)
            Fixture.notify("Message " + i, "Device", 0)
        const shown = cards(view)
        compare(shown.length, 5)
        compare(view.notifications.Count, 5)
        // The oldest two have left; the newest is last.
        compare(findChild(shown[0], "notificationMessage").text, "Message 3")
        compare(findChild(shown[4], "notificationMessage").text, "Message 7")
        const corner = shown[0].mapToItem(view, shown[0].width, 0)
        verify(view.width - corner.x <= 16)
        verify(corner.y <= 16)

        mouseClick(shown[0])
        compare(view.notifications.Count, 4)
    }

    function test_notificationTitleAndType() {
        const view = makeView(0)
        Fixture.notify("Boom", "", 3)
        Fixture.notify("Plain", "", -1)
        const shown = cards(view)
        compare(findChild(shown[0], "notificationTitle").text, "Error")
        compare(findChild(shown[0], "notificationTitle").visible, true)
        compare(findChild(shown[1], "notificationTitle").visible, false)
        compare(findChild(shown[1], "notificationMessage").text, "Plain")
    }

    function test_notificationExpiresAfterFiveSeconds() {
        const view = makeView(0)
        const started = Date.now()
        Fixture.notify("Reset", "DevServer", 1)
        compare(cards(view).length, 1)
        tryCompare(view.notifications, "Count", 0, 8000)
        const lasted = Date.now() - started
        verify(lasted >= 4900, "expired after " + lasted + " ms")
        compare(cards(view).length, 0)
    }

    // Each notice is on the accessibility bus with its title and text, Tab reaches it
    // after every other control, and Enter (or a screen reader's press) closes it.
    function test_notificationsFromTheKeyboardAndAScreenReader() {
        const view = makeView(0)
        Fixture.notify("Boom", "", 3)
        Fixture.notify("Plain", "", -1)
        Fixture.notify("Stop:True", "Device", 1)
        const shown = cards(view)
        compare(shown.length, 3)
        const told = shown.map(card => {
            const seen = Accessibility.of(card)
            return [seen.role, seen.name, seen.description]
        })
        compare(told, [[Accessible.Notification, "Error", "Boom"], [Accessible.Notification, "Plain", ""],
            [Accessible.Notification, "Device", "Stop:True"]])

        const window = view.Window.window
        findChild(view, "applicationButton").forceActiveFocus()
        for (let i = 0; i < 20 && window.activeFocusItem !== shown[1]; ++i)
            keyClick(Qt.Key_Tab)
        compare(window.activeFocusItem, shown[1])
        keyClick(Qt.Key_Tab)
        compare(window.activeFocusItem, shown[2])
        keyClick(Qt.Key_Return)
        compare(view.notifications.Count, 2)
        compare(cards(view).map(card => findChild(card, "notificationMessage").text), ["Boom", "Plain"])
        verify(Accessibility.act(cards(view)[0], "Press"))
        compare(cards(view).map(card => findChild(card, "notificationMessage").text), ["Plain"])
        // A click does not take the keyboard from where the operator works.
        const button = findChild(view, "applicationButton")
        button.forceActiveFocus()
        mouseClick(cards(view)[0])
        compare(view.notifications.Count, 0)
        compare(window.activeFocusItem, button)
    }
}
