import QtQuick
import QtQuick.Controls
import QtTest
import Ferolin.Kavendrel
import KavendrelTest

// The Deploy page in the main window: the buttons and their commands, the headset list
// and its selection, the settings boxes, the folder box and the log.
TestCase {
    id: testCase

    name: "DeployPage"
    when: windowShown

    property var vm: null
    property var deploy: null
    property var window: null
    property var page: null

    function init() {
        Theme.AnimationsEnabled = false
        Fixture.answerDevices([])
        Fixture.setOwnInitJson(null)
        window = Fixture.newMainWindow(0)
        verify(window)
        vm = window.viewModel
        waitForRendering(window.contentItem)
        deploy = vm.ProductData.Pages[4]
        vm.NavigateViewToItemInfo(deploy)
        page = vm.ViewElement
        verify(page)
        waitForRendering(page)
        window.requestActivate()
        tryVerify(() => window.active)
    }

    function cleanup() {
        Fixture.setOwnInitJson(null)
        Theme.AnimationsEnabled = true
    }

    function cleanupTestCase() {
        Fixture.releaseAll()
    }

    // A list's rows are made when the list is next laid out.
    function child(name) {
        tryVerify(() => findChild(page, name) !== null, 5000, name)
        return findChild(page, name)
    }

    function poll(devices) {
        Fixture.answerDevices(devices)
        Fixture.tickDeploy(vm)
        tryVerify(() => !Fixture.deployListing(vm))
        compare(deploy.Devices.Count, devices.length)
    }

    // The text of the log line at the bottom of the log's view.
    function lastShown(log) {
        const item = log.itemAt(10, log.contentY + log.height - 5)
        return item ? item.text : ""
    }

    function enabledButtons() {
        return ["buyButton", "saveButton", "folderButton", "registerButton", "deployButton", "testButton"]
            .filter(name => child(name).enabled)
    }

    function test_buttonsFollowTheirCommands() {
        compare(enabledButtons(), ["buyButton", "saveButton", "folderButton"])
        poll([["SERA", "Quest 3", "2c:26:17:aa:00:01"], ["SERB", "Pico 4", "2c:26:17:aa:00:02"]])
        compare(enabledButtons(), ["buyButton", "saveButton", "folderButton"])

        mouseClick(child("deviceRow-SERB"))
        compare(deploy.SelectedDevice, deploy.Devices.At(1))
        verify(child("deviceRow-SERB").selected)
        // No start-up file of the program's own yet: Deploy waits for one.
        compare(enabledButtons(), ["buyButton", "saveButton", "folderButton", "registerButton", "testButton"])
        Fixture.setOwnInitJson("{}")
        poll([["SERA", "Quest 3", "2c:26:17:aa:00:01"], ["SERB", "Pico 4", "2c:26:17:aa:00:02"]])
        compare(enabledButtons(), ["buyButton", "saveButton", "folderButton", "registerButton", "deployButton",
                                   "testButton"])

        // The buttons do what their commands do.
        mouseClick(child("deployButton"))
        tryVerify(() => deploy.LogLines.Count >= 2)
        compare(deploy.LogLines.At(0).split("]:")[1], "Deploy started for 2c:26:17:aa:00:02 from: " + deploy.InitFolder)

        // Unplugged: the row goes with the selection; its neighbour is not selected.
        poll([["SERA", "Quest 3", "2c:26:17:aa:00:01"]])
        compare(deploy.SelectedDevice, null)
        verify(!child("deviceRow-SERA").selected)
        compare(enabledButtons(), ["buyButton", "saveButton", "folderButton"])
    }

    function test_headsetListFromTheKeyboard() {
        poll([["SERA", "Quest 3", "2c:26:17:aa:00:01"], ["SERB", "Pico 4", ""]])
        const list = child("deviceList")
        list.forceActiveFocus()
        keyClick(Qt.Key_Down)
        compare(deploy.SelectedDevice, deploy.Devices.At(0))
        keyClick(Qt.Key_Down)
        compare(deploy.SelectedDevice, deploy.Devices.At(1))
        keyClick(Qt.Key_Down)
        compare(deploy.SelectedDevice, deploy.Devices.At(1))
        keyClick(Qt.Key_Home)
        compare(deploy.SelectedDevice, deploy.Devices.At(0))
        // A screen reader sees each row as an item, named by what it shows.
        const seen = Accessibility.of(child("deviceRow-SERB"))
        compare(seen.role, Accessible.ListItem)
        compare(seen.name, "SERB - Pico 4 -  - <None>")
        verify(Accessibility.act(child("deviceRow-SERB"), "Press"))
        compare(deploy.SelectedDevice, deploy.Devices.At(1))
    }

    function test_settingsBoxes() {
        const config = child("deviceConfig")
        compare(config.expanded, false)
        compare(child("wifiBox").visible, false)
        mouseClick(child("deviceConfigHeader"))
        compare(config.expanded, true)
        waitForRendering(page)

        // The server box shows the address and takes no typing.
        const url = child("urlBox")
        compare(url.readOnly, true)
        compare(url.text, deploy.Url)
        verify(deploy.Url.length > 0)
        mouseClick(url)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_X)
        keyClick(Qt.Key_Backspace)
        compare(url.text, deploy.Url)
        verify(!deploy.Url.endsWith("x"))

        const wifi = child("wifiBox")
        compare(wifi.text, "Parlo-Wifi")
        mouseClick(wifi)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_5)
        compare(deploy.Wifi, "Parlo-Wifi5")
        const pass = child("wifiPassBox")
        compare(pass.echoMode, TextInput.Password)
        mouseClick(pass)
        keyClick(Qt.Key_A)
        compare(deploy.WifiPass, "a")
        // A screen reader hears the box's name and nothing of the pass phrase.
        const heard = Accessibility.of(pass)
        compare(heard.role, Accessible.EditableText)
        compare(heard.name, "Wifi Password")
        verify(heard.password)
        verify(heard.focused)
        compare(heard.value, "")
        compare(heard.text, "")
        // Found from the window down, and up again.
        verify(heard.indexInParent >= 0)
        verify(Accessibility.tree(window).some(entry => entry.object === pass && entry.name === "Wifi Password"))

        const quit = child("quitSwitch")
        verify(Accessibility.act(quit, "Toggle"))
        compare(deploy.QuitFlag, true)
        deploy.QuitFlag = false
        compare(quit.checked, false)

        // Collapsed again, it stays so across visits.
        keyClick(Qt.Key_Tab)
        child("deviceConfigHeader").forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(config.expanded, false)
        vm.NavigateViewToItemInfo(vm.ProductData.Pages[1])
        vm.NavigateViewToItemInfo(deploy)
        compare(config.expanded, false)
    }

    function typeInto(box, text) {
        box.forceActiveFocus()
        box.selectAll()
        keyClick(Qt.Key_Backspace)
        for (const c of text)
            keyClick(c)
    }

    function test_folderBoxCommitsWhenEditingEnds() {
        const box = child("folderBox")
        const inst = Fixture.folder("op/inst")
        const before = deploy.InitFolder
        typeInto(box, inst)
        compare(box.text, inst)
        // Not while typing: "/", "/tmp" and the rest on the way were never taken.
        compare(deploy.InitFolder, before)
        compare(deploy.LogLines.Count, 0)
        keyClick(Qt.Key_Return)
        compare(deploy.InitFolder, inst)
        tryVerify(() => deploy.LogLines.Count === 1)
        compare(deploy.LogLines.At(0).split("]:")[1], "[InitFolder] Watching: " + inst)

        // A folder that is not there is refused, and the box shows the folder kept.
        typeInto(box, inst + "/missing")
        keyClick(Qt.Key_Tab)
        compare(deploy.InitFolder, inst)
        compare(box.text, inst)
        compare(deploy.LogLines.At(1).split("]:")[1], "Folder not found: " + inst + "/missing")

        // The keyboard leaving the box commits too.
        const other = Fixture.folder("op/other")
        typeInto(box, other)
        keyClick(Qt.Key_Tab)
        compare(deploy.InitFolder, other)
        // The view model's value shows in the box whoever set it.
        deploy.InitFolder = inst
        compare(box.text, inst)
    }

    function test_logScrollsInsideItsArea() {
        const log = child("logList")
        const register = child("registerButton")
        const scroller = child("deployScroller")
        const buttonY = register.mapToItem(page, 0, 0).y
        Fixture.fillDeployLog(vm, 300)
        tryVerify(() => log.contentHeight > log.height)
        // It follows the end; the rest of the page keeps its place.
        tryVerify(() => log.atYEnd)
        compare(register.mapToItem(page, 0, 0).y, buttonY)
        compare(scroller.contentY, 0)
        verify(log.height <= child("logArea").height)

        Fixture.fillDeployLog(vm, 5)
        tryVerify(() => lastShown(log).endsWith("]:Line 304"), 5000, lastShown(log))
        verify(log.atYEnd)

        // Scrolled up to read, it stays there while lines arrive; back at the end it
        // follows again.
        mouseDrag(log, log.width / 2, 20, 0, log.height * 3)
        tryVerify(() => !log.moving)
        verify(!log.atYEnd)
        const reading = log.contentY
        Fixture.fillDeployLog(vm, 5)
        wait(50)
        compare(log.contentY, reading)
        log.positionViewAtEnd()
        log.movementEnded()
        Fixture.fillDeployLog(vm, 5)
        tryVerify(() => lastShown(log).endsWith("]:Line 314"), 5000, lastShown(log))
    }

    // Only what is in view is built: a long log costs what a short one does.
    function test_aLongLogBuildsOnlyWhatIsShown() {
        const log = child("logList")
        Fixture.fillDeployLog(vm, 100000)
        compare(deploy.LogLines.Count, 100000)
        tryVerify(() => lastShown(log).endsWith("]:Line 99999"), 5000, lastShown(log))
        verify(log.atYEnd)
        verify(log.contentItem.children.length < 100, log.contentItem.children.length)
    }
}
