import QtQuick
import QtQuick.Controls
import QtTest
import Ferolin.Kavendrel
import KavendrelTest

// The Settings page in a main view: the switch deciding which group is editable, the
// start/stop caption, saving at every keystroke and the page scrolling as a whole.
TestCase {
    id: testCase

    name: "SettingPage"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    property var view: null
    property var vm: null
    property var settings: null
    property var page: null

    function init() {
        Theme.AnimationsEnabled = false
        view = Fixture.newMainView(testCase, 0)
        verify(view)
        view.width = testCase.width
        view.height = testCase.height
        vm = view.viewModel
        settings = vm.ProductData.Pages[5]
        // Without content the window opens on Settings.
        compare(vm.ViewItemInfo, settings)
        page = vm.ViewElement
        verify(page)
        waitForRendering(view)
    }

    function cleanup() {
        Theme.AnimationsEnabled = true
    }

    function cleanupTestCase() {
        Fixture.releaseAll()
    }

    function control(name) {
        const found = findChild(page, name)
        verify(found, name)
        return found
    }

    function open(expanderName) {
        const header = control(expanderName)
        header.forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(header.Accessible.description, "Expanded")
    }

    readonly property var devControls: ["devServerBox", "autoButton", "clearButton", "resetButton", "startStopButton"]
    readonly property var serviceBoxes: ["zelServerBox", "userServerBox", "scanServerBox"]

    function enabledOf(names) {
        return names.map(name => control(name).enabled)
    }

    function test_expandersAtStart() {
        compare(control("devServerExpander").Accessible.description, "Expanded")
        compare(control("dockerServerExpander").Accessible.description, "Collapsed")
        verify(control("devServerBox").visible)
        verify(!control("zelServerBox").visible)
        compare(control("productName").text, "Braxund.Kavendrel")
        compare(control("productVersion").text, "1.0.4")
        verify(control("devServerCard").visible)
        open("dockerServerExpander")
        verify(control("zelServerBox").visible)
        mouseClick(control("devServerExpander"))
        verify(!control("devServerBox").visible)
        // A screen reader's press opens and closes it as a click does.
        verify(Accessibility.act(control("devServerExpander"), "Press"))
        verify(control("devServerBox").visible)
        verify(Accessibility.act(control("devServerExpander"), "Press"))
        verify(!control("devServerBox").visible)
    }

    // One switch turns every development control off and the three service boxes on at
    // once, by mouse or by keyboard, and back.
    function test_switchDecidesWhichGroupIsEditable_data() {
        return [
            { tag: "mouse", operate: s => mouseClick(s) },
            { tag: "Space", operate: s => { s.forceActiveFocus(); keyClick(Qt.Key_Space) } },
            { tag: "screen reader's toggle", operate: s => verify(Accessibility.act(s, "Toggle")) },
        ]
    }

    function test_switchDecidesWhichGroupIsEditable(data) {
        open("dockerServerExpander")
        const devSwitch = control("devFlagSwitch")
        compare(settings.DevFlag, true)
        compare(enabledOf(devControls), devControls.map(() => true))
        compare(enabledOf(serviceBoxes), serviceBoxes.map(() => false))

        data.operate(devSwitch)
        compare(settings.DevFlag, false)
        compare(Fixture.savedSettings().DevFlag, false)
        compare(enabledOf(devControls), devControls.map(() => false))
        compare(enabledOf(serviceBoxes), serviceBoxes.map(() => true))

        data.operate(devSwitch)
        compare(settings.DevFlag, true)
        compare(Fixture.savedSettings().DevFlag, true)
        compare(enabledOf(devControls), devControls.map(() => true))
        compare(enabledOf(serviceBoxes), serviceBoxes.map(() => false))

        // The view model's word shows in the switch too.
        settings.DevFlag = false
        compare(devSwitch.checked, false)
        compare(control("zelServerBox").enabled, true)
    }

    function test_startStopCaptionFollowsDevContent() {
        const button = control("startStopButton")
        compare(button.text, "Start")
        settings.DevContent = "Stop"
        compare(button.text, "Stop")
        compare(Accessibility.of(button).name, "Stop")
        settings.DevContent = "Start"
        compare(button.text, "Start")
    }

    // Each keystroke leaves the file holding the text typed so far.
    function test_typingIntoAServiceBoxSavesAfterEachCharacter_data() {
        return [
            { tag: "ZEL", box: "zelServerBox", key: "ZelServer" },
            { tag: "User", box: "userServerBox", key: "UserServer" },
            { tag: "Scan", box: "scanServerBox", key: "ScanServer" },
        ]
    }

    function test_typingIntoAServiceBoxSavesAfterEachCharacter(data) {
        mouseClick(control("devFlagSwitch"))
        open("dockerServerExpander")
        const box = control(data.box)
        box.forceActiveFocus()
        box.selectAll()
        keyClick(Qt.Key_Delete)
        compare(settings[data.key], "")
        compare(Fixture.savedSettings()[data.key], "")
        const typed = "http://h:1"
        for (let i = 0; i < typed.length; ++i) {
            keyClick(typed[i])
            compare(Fixture.savedSettings()[data.key], typed.substring(0, i + 1))
        }
        compare(settings[data.key], typed)
        keyClick(Qt.Key_Backspace)
        compare(Fixture.savedSettings()[data.key], "http://h:")
    }

    function test_typingTheDevAddressSaves() {
        const box = control("devServerBox")
        box.forceActiveFocus()
        box.selectAll()
        keyClick(Qt.Key_Delete)
        compare(settings.UpdateCommand.canExecute, false)
        keyClick("x")
        compare(Fixture.savedSettings().DevServer, "x")
        compare(settings.UpdateCommand.canExecute, true)
        compare(control("updateButton").enabled, true)
    }

    // In a low window the page scrolls as a whole, and a control reached with Tab is
    // brought into view: "Update Content" stays reachable at the bottom.
    function test_pageScrollsWhenTheWindowIsLow() {
        view.height = 360
        open("dockerServerExpander")
        waitForRendering(view)
        const scroller = control("settingScroller")
        verify(scroller.contentHeight > scroller.height, scroller.contentHeight + " in " + scroller.height)
        scroller.contentY = 0
        const update = control("updateButton")
        update.forceActiveFocus()
        verify(scroller.contentY > 0)
        const top = update.mapToItem(scroller, 0, 0).y
        verify(top >= 0 && top + update.height <= scroller.height, "at " + top + " of " + scroller.height)
        const devSwitch = control("devFlagSwitch")
        devSwitch.forceActiveFocus()
        const switchTop = devSwitch.mapToItem(scroller, 0, 0).y
        verify(switchTop >= 0 && switchTop + devSwitch.height <= scroller.height, "at " + switchTop)
    }
}
