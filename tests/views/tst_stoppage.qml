import QtQuick
import QtQuick.Controls
import QtTest
import Ferolin.Kavendrel
import KavendrelTest

// The Stop page in the main window: the headset picker, the shut-down box and Stop with
// its question.
TestCase {
    id: testCase

    name: "StopPage"
    when: windowShown

    property var vm: null
    property var window: null
    property var page: null

    function init() {
        Theme.AnimationsEnabled = false
        window = Fixture.newMainWindow(0)
        verify(window)
        vm = window.viewModel
        waitForRendering(window.contentItem)
        vm.NavigateViewToItemInfo(vm.ProductData.Pages[1])
        page = vm.ViewElement
        verify(page)
    }

    function cleanupTestCase() {
        Fixture.releaseAll()
    }

    function cleanup() {
        Theme.AnimationsEnabled = true
    }

    function poll(entries) {
        Fixture.answerOnline(entries)
        Fixture.tickStop(vm)
        tryCompare(vm.ProductData.Pages[1], "DeviceStatusList", entries)
    }

    // Chooses the entry the way an operator does: focus the picker, move to the row.
    function choose(picker, index) {
        picker.forceActiveFocus()
        while (picker.currentIndex < index)
            keyClick(Qt.Key_Down)
        while (picker.currentIndex > index)
            keyClick(Qt.Key_Up)
    }

    function test_noHeadsetOnline() {
        const picker = findChild(page, "devicePicker")
        const stop = findChild(page, "stopButton")
        poll([])
        compare(picker.count, 0)
        compare(picker.displayText, "Select one running device")
        compare(stop.enabled, false)
    }

    function test_pickerFollowsTheChoiceAndTheList() {
        const stopPage = vm.ProductData.Pages[1]
        const picker = findChild(page, "devicePicker")
        const stop = findChild(page, "stopButton")
        poll(["X12,Ready", "X13,Initializing"])
        compare(picker.count, 2)
        compare(picker.displayText, "Select one running device")

        choose(picker, 0)
        compare(stopPage.DeviceID, "X12,Ready")
        compare(picker.displayText, "X12,Ready")
        compare(stop.enabled, true)

        choose(picker, 1)
        compare(stopPage.DeviceID, "X13,Initializing")
        compare(stop.enabled, false)

        choose(picker, 0)
        // The chosen headset moves down the list: the picker follows it.
        poll(["X14,Ready", "X12,Ready"])
        compare(picker.currentIndex, 1)
        compare(picker.displayText, "X12,Ready")
        compare(stop.enabled, true)

        // A list of the same length without it: nothing is shown as chosen.
        poll(["X14,Ready", "X15,Ready"])
        compare(stopPage.DeviceID, "")
        compare(picker.currentIndex, -1)
        compare(picker.displayText, "Select one running device")
        compare(stop.enabled, false)
    }

    function test_stopAsksAndSendsTheChoice() {
        const picker = findChild(page, "devicePicker")
        const shut = findChild(page, "shutDownCheck")
        const stop = findChild(page, "stopButton")
        poll(["X12,Ready"])
        choose(picker, 0)
        mouseClick(shut)
        compare(vm.ProductData.Pages[1].ShutFlag, true)
        Fixture.answerStop(true)

        mouseClick(stop)
        const box = findChild(window.contentItem, "messageBox")
        verify(box)
        tryCompare(box, "opened", true)
        compare(box.title, "Quest")
        compare(Fixture.stopRequests(), [])

        mouseClick(findChild(box.footer, "messageBoxButton-Yes"))
        tryVerify(() => Fixture.stopRequests().length === 1)
        compare(Fixture.stopRequests(), [[12, true]])
        const notices = findChild(window.contentItem, "notificationStack")
        tryVerify(() => findChild(notices, "notificationMessage") !== null)
        compare(findChild(notices, "notificationMessage").text, "Stop:True")
        compare(findChild(notices, "notificationTitle").text, "Device")
    }

    function test_answeringNoSendsNothing() {
        poll(["X12,Ready"])
        choose(findChild(page, "devicePicker"), 0)
        mouseClick(findChild(page, "stopButton"))
        const box = findChild(window.contentItem, "messageBox")
        tryCompare(box, "opened", true)
        mouseClick(findChild(box.footer, "messageBoxButton-No"))
        tryVerify(() => findChild(window.contentItem, "messageBox") === null)
        compare(Fixture.stopRequests(), [])
    }

    // However the box is ticked, the view model has the same word, and the stop order
    // carries it.
    function test_shutDownBoxWritesTheFlagHoweverItIsOperated_data() {
        return [
            { tag: "mouse", operate: box => mouseClick(box) },
            { tag: "Space", operate: box => { box.forceActiveFocus(); keyClick(Qt.Key_Space) } },
            { tag: "Enter", operate: box => { box.forceActiveFocus(); keyClick(Qt.Key_Return) } },
            { tag: "screen reader's toggle", operate: box => verify(Accessibility.act(box, "Toggle")) },
            { tag: "screen reader's press", operate: box => verify(Accessibility.act(box, "Press")) },
            { tag: "toggle()", operate: box => box.toggle() },
        ]
    }

    function test_shutDownBoxWritesTheFlagHoweverItIsOperated(data) {
        const stopPage = vm.ProductData.Pages[1]
        const shut = findChild(page, "shutDownCheck")
        poll(["X12,Ready"])
        choose(findChild(page, "devicePicker"), 0)

        data.operate(shut)
        compare(shut.checked, true)
        compare(stopPage.ShutFlag, true)
        compare(Accessibility.of(shut).checked, true)
        data.operate(shut)
        compare(shut.checked, false)
        compare(stopPage.ShutFlag, false)
        // The view model's word still shows in the box.
        stopPage.ShutFlag = true
        compare(shut.checked, true)
        stopPage.ShutFlag = false
        data.operate(shut)
        compare(stopPage.ShutFlag, true)

        Fixture.answerStop(true)
        mouseClick(findChild(page, "stopButton"))
        const box = findChild(window.contentItem, "messageBox")
        tryCompare(box, "opened", true)
        mouseClick(findChild(box.footer, "messageBoxButton-Yes"))
        tryVerify(() => Fixture.stopRequests().length === 1)
        compare(Fixture.stopRequests(), [[12, true]])
    }

    // The question takes the keyboard while it is open, its first button first, and
    // gives it back to Stop when it closes.
    function test_questionAnsweredWithoutAMouse_data() {
        const keys = list => () => list.forEach(key => keyClick(key))
        return [
            { tag: "Enter on Yes", answer: keys([Qt.Key_Return]), requests: [[12, false]] },
            { tag: "Space on Yes", answer: keys([Qt.Key_Space]), requests: [[12, false]] },
            { tag: "Tab to No", answer: keys([Qt.Key_Tab, Qt.Key_Return]), requests: [] },
            { tag: "Tab round within the box", answer: keys([Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Return]),
                requests: [[12, false]] },
            { tag: "Escape", answer: keys([Qt.Key_Escape]), requests: [] },
            { tag: "screen reader's press on Yes", requests: [[12, false]],
                answer: box => verify(Accessibility.act(findChild(box.footer, "messageBoxButton-Yes"), "Press")) },
            { tag: "screen reader's press on No", requests: [],
                answer: box => verify(Accessibility.act(findChild(box.footer, "messageBoxButton-No"), "Press")) },
        ]
    }

    function test_questionAnsweredWithoutAMouse(data) {
        poll(["X12,Ready"])
        choose(findChild(page, "devicePicker"), 0)
        Fixture.answerStop(true)
        const stop = findChild(page, "stopButton")
        stop.forceActiveFocus()
        keyClick(Qt.Key_Return)
        const box = findChild(window.contentItem, "messageBox")
        verify(box)
        tryCompare(box, "opened", true)
        compare(window.activeFocusItem, findChild(box.footer, "messageBoxButton-Yes"))

        data.answer(box)
        tryVerify(() => findChild(window.contentItem, "messageBox") === null)
        if (data.requests.length > 0)
            tryVerify(() => Fixture.stopRequests().length > 0)
        compare(Fixture.stopRequests(), data.requests)
        compare(window.activeFocusItem, stop)
    }

    function test_questionAsAScreenReaderSeesIt() {
        poll(["X12,Ready"])
        choose(findChild(page, "devicePicker"), 0)
        mouseClick(findChild(page, "stopButton"))
        const box = findChild(window.contentItem, "messageBox")
        tryCompare(box, "opened", true)
        const seen = Accessibility.tree(window).map(node => [node.role, node.name])
        const has = (role, name) => seen.some(n => n[0] === role && n[1] === name)
        verify(has(Accessible.Dialog, "Quest"), JSON.stringify(seen))
        verify(has(Accessible.StaticText, "Stop Device X12,Ready"), JSON.stringify(seen))
        verify(has(Accessible.Button, "Yes"), JSON.stringify(seen))
        verify(has(Accessible.Button, "No"), JSON.stringify(seen))
    }

    // The picker from the keyboard: Enter opens its list, the arrows move in it, Enter
    // takes the entry; closed, the arrows choose at once.
    function test_pickerFromTheKeyboard() {
        const stopPage = vm.ProductData.Pages[1]
        const picker = findChild(page, "devicePicker")
        poll(["X12,Ready", "X13,Initializing"])
        picker.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(picker.popup, "opened", true)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(picker.popup, "visible", false)
        compare(stopPage.DeviceID, "X13,Initializing")
        keyClick(Qt.Key_Up)
        compare(stopPage.DeviceID, "X12,Ready")
        compare(findChild(page, "stopButton").enabled, true)
    }
}
