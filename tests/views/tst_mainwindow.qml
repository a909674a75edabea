import QtQuick
import QtQuick.Controls
import QtTest
import Ferolin.Kavendrel
import KavendrelTest

// The main window without a mouse: what Tab reaches, in order, what Enter and the arrows
// do there, and what a screen reader is told of every control.
TestCase {
    id: testCase

    name: "MainWindow"
    when: windowShown

    property var window: null
    property var vm: null
    readonly property var shortTitles: ["Home", "Stop", "Map", "Server", "Deploy", "Settings"]
    readonly property var tiles: shortTitles.map(t => "tile-" + t)
    // The Settings page with the development switch on and "Docker Server" closed.
    readonly property var settingStops: ["devFlagSwitch", "devServerExpander", "devServerBox", "autoButton",
        "clearButton", "resetButton", "startStopButton", "dockerServerExpander", "updateButton"]

    function open(contents) {
        Theme.AnimationsEnabled = false
        window = Fixture.newMainWindow(contents)
        verify(window)
        vm = window.viewModel
        waitForRendering(window.contentItem)
        // The keys go to the window that has the focus; nothing in it has it yet.
        window.requestActivate()
        tryVerify(() => window.active)
        window.contentItem.forceActiveFocus()
    }

    function cleanupTestCase() {
        Fixture.releaseAll()
    }

    function cleanup() {
        Theme.IsDark = false
        Theme.AnimationsEnabled = true
    }

    function focusedName() {
        return window.activeFocusItem ? window.activeFocusItem.objectName : ""
    }

    // One round of Tab stops by their object names, from the window's first one on (the
    // sidebar button) wherever the round started.
    function tabRound() {
        keyClick(Qt.Key_Tab)
        const first = window.activeFocusItem
        const stops = [focusedName()]
        for (let i = 0; i < 60; ++i) {
            keyClick(Qt.Key_Tab)
            if (window.activeFocusItem === first) {
                const start = Math.max(0, stops.indexOf("applicationButton"))
                return stops.slice(start).concat(stops.slice(0, start))
            }
            stops.push(focusedName())
        }
        fail("Tab never came back to " + stops[0] + ": " + stops)
    }

    function tabTo(name) {
        for (let i = 0; i < 60 && focusedName() !== name; ++i)
            keyClick(Qt.Key_Tab)
        compare(focusedName(), name)
    }

    function tile(shortTitle) {
        const found = findChild(window.contentItem, "tile-" + shortTitle)
        verify(found, "tile " + shortTitle)
        return found
    }

    function selectedTiles() {
        return shortTitles.filter(t => tile(t).selected)
    }

    function test_tabAndEnterWalkTheWindow() {
        open(2)
        const pages = vm.ProductData.Pages
        compare(vm.ViewItemInfo, pages[0])
        // The title bar, the tiles, then Home's first step: the two steps one can go back
        // to, the chosen picture and Next (Previous is disabled), in reading order.
        compare(tabRound(), ["applicationButton", "themeButton"].concat(tiles,
            ["stepSelectContent", "stepCreateUser", "galleryTile0", "nextButton"]))

        tabTo("tile-Stop")
        keyClick(Qt.Key_Return)
        compare(vm.ViewItemInfo, pages[1])
        compare(selectedTiles(), ["Stop"])
        // Stop is disabled until a headset is chosen.
        compare(tabRound(), ["applicationButton", "themeButton"].concat(tiles, ["devicePicker", "shutDownCheck"]))
        tabTo("shutDownCheck")
        keyClick(Qt.Key_Return)
        compare(pages[1].ShutFlag, true)
        keyClick(Qt.Key_Return)
        compare(pages[1].ShutFlag, false)

        tabTo("tile-Map")
        keyClick(Qt.Key_Return)
        compare(vm.ViewItemInfo, pages[2])
        compare(tabRound(), ["applicationButton", "themeButton"].concat(tiles, ["radar"]))

        tabTo("tile-Server")
        keyClick(Qt.Key_Return)
        compare(vm.ViewItemInfo, pages[3])
        compare(selectedTiles(), ["Server"])
        tabTo("contactButton")
        const opened = Fixture.openedUrls().length
        keyClick(Qt.Key_Return)
        tryVerify(() => Fixture.openedUrls().length === opened + 1)
        verify(Fixture.openedUrls()[opened].endsWith("/contact"), Fixture.openedUrls()[opened])

        tabTo("tile-Settings")
        keyClick(Qt.Key_Return)
        compare(vm.ViewItemInfo, pages[5])
        compare(selectedTiles(), ["Settings"])
        compare(tabRound(), ["applicationButton", "themeButton"].concat(tiles, settingStops))

        tabTo("themeButton")
        keyClick(Qt.Key_Return)
        compare(Theme.IsDark, true)
        keyClick(Qt.Key_Return)
        compare(Theme.IsDark, false)

        // With the pane closed its tiles are out of the round until it opens again.
        tabTo("applicationButton")
        keyClick(Qt.Key_Return)
        compare(vm.IsDrawerOpen, false)
        compare(tabRound(), ["applicationButton", "themeButton"].concat(settingStops))
        tabTo("applicationButton")
        keyClick(Qt.Key_Return)
        compare(vm.IsDrawerOpen, true)
        compare(tabRound(), ["applicationButton", "themeButton"].concat(tiles, settingStops))
    }

    function test_arrowsMoveWithinThePageListAndSpacePicks() {
        open(2)
        const pages = vm.ProductData.Pages
        tabTo("tile-Home")
        keyClick(Qt.Key_Up)
        compare(focusedName(), "tile-Home")
        // Down goes through both lists; moving picks nothing.
        for (let i = 1; i < shortTitles.length; ++i) {
            keyClick(Qt.Key_Down)
            compare(focusedName(), tiles[i])
        }
        keyClick(Qt.Key_Down)
        compare(focusedName(), "tile-Settings")
        keyClick(Qt.Key_Up)
        compare(focusedName(), "tile-Deploy")
        compare(vm.ViewItemInfo, pages[0])
        compare(selectedTiles(), [])
        compare(Fixture.historyLength(vm), 1)

        keyClick(Qt.Key_Space)
        compare(vm.ViewItemInfo, pages[4])
        compare(selectedTiles(), ["Deploy"])
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        compare(selectedTiles(), ["Settings"])
        compare(vm.ViewItemInfo, pages[5])
        // The page already shown: selected, no navigation.
        keyClick(Qt.Key_Space)
        compare(Fixture.historyLength(vm), 3)
    }

    function test_tilesAreButtonsNamedAfterTheirPage() {
        open(2)
        const pages = vm.ProductData.Pages
        for (let i = 0; i < pages.length; ++i) {
            const t = tile(pages[i].ShortTitle)
            compare(t.Accessible.role, Accessible.Button, pages[i].ShortTitle)
            compare(t.Accessible.name, pages[i].ShortTitle)
            const seen = Accessibility.of(t)
            compare(seen.role, Accessible.Button, pages[i].ShortTitle)
            compare(seen.name, pages[i].ShortTitle)
            verify(seen.actions.indexOf("Press") >= 0, pages[i].ShortTitle + ": " + seen.actions)
        }
        // A screen reader's press picks the tile by the same rules as a click.
        verify(Accessibility.act(tile("Map"), "Press"))
        compare(vm.ViewItemInfo, pages[2])
        compare(selectedTiles(), ["Map"])
        verify(Accessibility.of(tile("Map")).selected)
        verify(Accessibility.act(tile("Settings"), "Press"))
        compare(selectedTiles(), ["Settings"])
        verify(!Accessibility.of(tile("Map")).selected)
        verify(Accessibility.act(tile("Settings"), "Press"))
        compare(Fixture.historyLength(vm), 3)
    }

    // What a screen reader must be told of each Tab stop, by object name.
    readonly property var expected: ({
        "applicationButton": [Accessible.Button, "Toggle Sidebar"],
        "themeButton": [Accessible.Button, "Toggle Theme"],
        "tile-Home": [Accessible.Button, "Home"],
        "tile-Stop": [Accessible.Button, "Stop"],
        "tile-Map": [Accessible.Button, "Map"],
        "tile-Server": [Accessible.Button, "Server"],
        "tile-Deploy": [Accessible.Button, "Deploy"],
        "tile-Settings": [Accessible.Button, "Settings"],
        "stepSelectContent": [Accessible.Button, "Select Content"],
        "stepCreateUser": [Accessible.Button, "Create User"],
        "galleryTile0": [Accessible.Button, "Content"],
        "nextButton": [Accessible.Button, "Next"],
        "devicePicker": [Accessible.ComboBox, "Select one running device"],
        "shutDownCheck": [Accessible.CheckBox, "ShutDown device"],
        "contactButton": [Accessible.Button, "Contact Us"],
        "radar": [Accessible.Canvas, "Radar"],
        "buyButton": [Accessible.Button, "Buy"],
        "deviceConfigHeader": [Accessible.Button, "Device Config"],
        "wifiBox": [Accessible.EditableText, "Wifi Name"],
        "wifiPassBox": [Accessible.EditableText, "Wifi Password"],
        "urlBox": [Accessible.EditableText, "Server host"],
        "quitSwitch": [Accessible.Button, "Quit Flag"],
        "saveButton": [Accessible.Button, "Save"],
        "folderBox": [Accessible.EditableText, "Publish Version Path"],
        "folderButton": [Accessible.Button, "Select Publish Save Path"],
        "deviceList": [Accessible.List, "Connected Devices"],
        "registerButton": [Accessible.Button, "Register"],
        "deployButton": [Accessible.Button, "Deploy"],
        "testButton": [Accessible.Button, "Test"],
        "logList": [Accessible.List, "Log"],
        "devFlagSwitch": [Accessible.CheckBox, "Use dev server config."],
        "devServerExpander": [Accessible.Button, "Dev Server"],
        "devServerBox": [Accessible.EditableText, "Server Host"],
        "autoButton": [Accessible.Button, "Auto"],
        "clearButton": [Accessible.Button, "Clear"],
        "resetButton": [Accessible.Button, "Reset"],
        "startStopButton": [Accessible.Button, "Start"],
        "dockerServerExpander": [Accessible.Button, "Docker Server"],
        "zelServerBox": [Accessible.EditableText, "ZEL Server Host"],
        "userServerBox": [Accessible.EditableText, "User Server Host"],
        "scanServerBox": [Accessible.EditableText, "Scan Server Host"],
        "updateButton": [Accessible.Button, "Update Content"],
    })

    function test_everyControlHasARoleAndAName() {
        open(2)
        const pages = vm.ProductData.Pages
        for (let p = 0; p < pages.length; ++p) {
            vm.NavigateViewToItemInfo(pages[p])
            waitForRendering(window.contentItem)
            // Each Tab stop is on the accessibility bus with the role and name it should have.
            for (const stop of tabRound()) {
                verify(expected[stop] !== undefined, pages[p].ShortTitle + ": unexpected Tab stop " + stop)
                const seen = Accessibility.of(findChild(window.contentItem, stop))
                compare([seen.role, seen.name], expected[stop], pages[p].ShortTitle + ": " + stop)
            }
            // The texts that say where the operator is and how the server is are read too.
            vm.StatusMessage = "Can't contact server."
            vm.AlvieTime = "<None>"
            const tree = Accessibility.tree(window)
            const texts = tree.filter(node => node.role === Accessible.StaticText).map(node => node.name)
            for (const text of [vm.ViewTitle, vm.ViewSubTitle, "Can't contact server.", "<None>"])
                verify(texts.indexOf(text) >= 0, pages[p].ShortTitle + ": no text " + text + " in " + texts)
            // Nothing on the bus goes unnamed, Tab stop or not; a hidden scroll bar is not there.
            for (const node of tree) {
                verify(node.name.length > 0, pages[p].ShortTitle + ": unnamed " + node.object + " role " + node.role)
                verify(node.role !== Accessible.ScrollBar, pages[p].ShortTitle + ": " + node.name)
            }
        }
    }

    SignalSpy {
        id: clicks

        signalName: "clicked"
    }

    // A screen reader's press on any button does what a click does.
    function test_screenReaderPressClicksEveryButton() {
        open(2)
        const pages = vm.ProductData.Pages
        for (let p = 0; p < pages.length; ++p) {
            vm.NavigateViewToItemInfo(pages[p])
            waitForRendering(window.contentItem)
            const buttons = Accessibility.tree(window).filter(node => node.role === Accessible.Button
                && node.actions.indexOf("Press") >= 0 && node.object.enabled)
            verify(buttons.length >= 8, pages[p].ShortTitle + ": " + buttons.length + " buttons")
            for (const node of buttons) {
                clicks.clear()
                clicks.target = node.object
                verify(Accessibility.act(node.object, "Press"))
                compare(clicks.count, 1, pages[p].ShortTitle + ": " + node.name)
            }
            // The sidebar button closed the pane and a tile may have opened another page.
            if (!vm.IsDrawerOpen)
                vm.ToggleDrawerOpenCommand.execute()
        }
        clicks.target = null
    }
}
