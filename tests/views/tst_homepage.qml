import QtQuick
import QtQuick.Controls
import QtTest
import Ferolin.Kavendrel
import KavendrelTest

// The Home page in the main window: the step bar and panels, the gallery, the user rows
// and the bind rows with their headset pickers.
TestCase {
    id: testCase

    name: "HomePage"
    when: windowShown

    property var vm: null
    property var home: null
    property var window: null
    property var page: null

    function init() {
        Theme.AnimationsEnabled = false
        window = Fixture.newMainWindow(3)
        verify(window)
        vm = window.viewModel
        home = vm.ProductData.Pages[0]
        waitForRendering(window.contentItem)
        compare(vm.ViewItemInfo, home)
        page = vm.ViewElement
        verify(page)
        window.requestActivate()
        tryVerify(() => window.active)
    }

    function cleanupTestCase() {
        Fixture.releaseAll()
    }

    function cleanup() {
        Theme.AnimationsEnabled = true
    }

    function child(name) {
        const found = findChild(page, name)
        verify(found, name)
        return found
    }

    // Team 42 with rows 1 (Test) and 2 (Ann), user ids 11 and 12.
    function toBindDevice() {
        home.NavigateToNextCommand.execute()
        home.Users[1].Name = "Ann"
        Fixture.answerTeam(42, ["11:Test", "12:Ann"])
        home.NavigateToNextCommand.execute()
        tryCompare(home, "StepIndex", 2)
    }

    function poll(entries) {
        Fixture.answerOnline(entries)
        Fixture.tickHome(vm)
        tryVerify(() => home.DeviceStatusList.Keys.length === entries.length)
    }

    function test_stepBarAndPanelsFollowTheStep() {
        const panels = ["imagesList", "createUserPanel", "bindDevicePanel", "finishPanel"]
        for (let step = 0; step < 4; ++step) {
            home.StepIndex = step
            for (let p = 0; p < panels.length; ++p)
                compare(child(panels[p]).visible, p === step, "step " + step + ": " + panels[p])
            compare(child("previousButton").enabled, step > 0)
            compare(child("nextButton").enabled, step < 3)
            compare(child("stepSelectContent").current, step === 0)
            compare(child("stepCreateUser").current, step === 1)
            compare(child("stepBindDevice").current, step === 2)
            compare(child("stepFinish").current, step === 3)
        }
        compare(child("teamLine").text, "TeamID:")
        compare(child("finishLine").text, "TeamID: start running.")

        // Back through the step bar: to "Create User" from "Finish", then to the start.
        mouseClick(child("stepCreateUser"))
        compare(home.StepIndex, 1)
        mouseClick(child("stepSelectContent"))
        compare(home.StepIndex, 0)
    }

    function test_galleryShowsTheStoredPictures() {
        const gallery = child("imagesList")
        compare(gallery.count, 3)
        Fixture.removePicture(3)
        // Shown again, the gallery is read again; the third picture is gone from disk.
        vm.NavigateViewToItemInfo(vm.ProductData.Pages[2])
        vm.NavigateViewToItemInfo(home)
        tryCompare(gallery, "count", 3)
        const pictures = [0, 1, 2].map(i => findChild(child("galleryTile" + i), "galleryPicture"))
        tryVerify(() => pictures[0].status === Image.Ready && pictures[1].status === Image.Ready)
        tryCompare(pictures[2], "status", Image.Error)
        // A picture twice as wide as high fills its square all the same.
        compare(pictures[0].paintedWidth, 160)
        compare(pictures[0].paintedHeight, 160)
        compare(pictures[0].sourceSize, Qt.size(160, 160))
        compare(child("galleryTile0").Accessible.name, "Content")
    }

    function test_tapPicksAndDoubleTapMovesOn() {
        const gallery = child("imagesList")
        compare(home.ContentID, 1)
        mouseClick(gallery, 176 + 88, 88)
        compare(home.ContentID, 2)
        compare(gallery.currentIndex, 1)
        compare(home.StepIndex, 0)

        mouseDoubleClickSequence(gallery, 2 * 176 + 88, 88)
        compare(home.StepIndex, 1)
        compare(home.ContentID, 3)
        compare(child("contentLine").text, "Content:3:Content")
        verify(!gallery.visible)

        // Between the pictures counts too.
        home.StepIndex = 0
        mouseDoubleClickSequence(gallery, 176 + 2, 88)
        compare(home.StepIndex, 1)
    }

    function test_galleryFromTheKeyboard() {
        const gallery = child("imagesList")
        const first = child("galleryTile0")
        first.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Right)
        compare(home.ContentID, 2)
        compare(window.activeFocusItem, child("galleryTile1"))
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        compare(home.ContentID, 3)
        keyClick(Qt.Key_Left)
        keyClick(Qt.Key_Space)
        compare(home.ContentID, 2)
        compare(home.StepIndex, 0)
        // Enter on a picture is the double tap.
        keyClick(Qt.Key_Return)
        compare(home.StepIndex, 1)
        compare(home.ContentID, 2)
        // A screen reader's press picks the picture, as a tap does.
        home.StepIndex = 0
        verify(Accessibility.act(child("galleryTile0"), "Press"))
        compare(home.ContentID, 1)
        compare(home.StepIndex, 0)
    }

    function test_typingTheFirstCharacterEnablesThePickers() {
        home.StepIndex = 1
        const name = child("userName2")
        const language = child("userLanguage2")
        const mobility = child("userMobility2")
        compare(language.enabled, false)
        compare(mobility.enabled, false)
        mouseClick(name)
        keyClick(Qt.Key_A)
        compare(home.Users[1].Name, "a")
        compare(language.enabled, true)
        compare(mobility.enabled, true)
        keyClick(Qt.Key_Backspace)
        compare(home.Users[1].Name, "")
        compare(language.enabled, false)
        // Blanks are no name.
        keyClick(Qt.Key_Space)
        compare(mobility.enabled, false)

        // The pickers write the row's choice; the clear button empties the name.
        const first = home.Users[0]
        child("userMobility1").forceActiveFocus()
        keyClick(Qt.Key_Down)
        compare(first.Mobility, "Wheelchair")
        child("userLanguage1").forceActiveFocus()
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(first.Language, "ja-JP")
        compare(child("userLanguage1").Accessible.name, "User1 language ja-JP")
        const clear = child("userName1").clearButton
        verify(clear.visible)
        mouseClick(clear)
        compare(first.Name, "")
        verify(!clear.visible)
        compare(child("userLanguage1").enabled, false)
    }

    function test_bindRowNameIsReadOnly() {
        toBindDevice()
        const name = child("bindName2")
        compare(name.text, "Ann")
        compare(child("bindId2").text, "12")
        compare(name.readOnly, true)
        name.forceActiveFocus()
        keyClick(Qt.Key_B)
        compare(name.text, "Ann")
        compare(home.Users[1].Name, "Ann")
        compare(child("teamLine").text, "TeamID:42")
    }

    function test_headsetPickerShowsTheRowKey() {
        toBindDevice()
        const picker = child("headsetPicker1")
        poll(["X1,Ready", "X2,Preparing"])
        compare(picker.count, 2)
        compare(picker.currentIndex, -1)
        compare(picker.displayText, "")

        // The operator's pick writes the key.
        picker.forceActiveFocus()
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(home.Users[0].DeviceKey, "X2")
        compare(picker.displayText, "X2,Preparing")

        // Its status changes and another headset comes online: the pick stays.
        poll(["X3,Ready", "X2,Ready", "X1,Ready"])
        compare(picker.currentIndex, 1)
        compare(picker.displayText, "X2,Ready")
        compare(home.Users[0].DeviceKey, "X2")

        // Set by the view model, the picker follows.
        home.Users[0].DeviceKey = "X3"
        compare(picker.currentIndex, 2)

        // The headset goes offline: no selection, and the row has no key.
        poll(["X1,Ready", "X2,Ready"])
        compare(picker.currentIndex, -1)
        compare(picker.displayText, "")
        compare(home.Users[0].DeviceKey, "")
        // A row without a name has no picker to use.
        compare(child("headsetPicker3").enabled, false)
    }

    function test_bindButtonFollowsTheRow() {
        toBindDevice()
        poll(["X7,Ready"])
        const bind = child("bindButton1")
        compare(bind.enabled, false)
        home.Users[0].DeviceKey = "X7"
        compare(bind.enabled, true)
        Fixture.answerBind(true)
        mouseClick(bind)
        compare(Fixture.bindRequests(), [[42, 11, 7]])
        compare(bind.enabled, false)

        // Refused: the row can be bound again, and the operator is told.
        const second = child("bindButton2")
        home.Users[1].DeviceKey = "X7"
        Fixture.answerBind(false)
        mouseClick(second)
        tryCompare(second, "enabled", true)
        compare(Fixture.bindRequests().length, 2)
        const notices = findChild(window.contentItem, "notificationStack")
        tryVerify(() => findChild(notices, "notificationMessage") !== null)
        compare(findChild(notices, "notificationMessage").text, "Bind device X7 failed.")

        // Started, the rows are free again.
        Fixture.answerStart(true)
        mouseClick(child("nextButton"))
        tryCompare(home, "StepIndex", 3)
        compare(Fixture.startRequests(), [[7, 7]])
        compare(child("finishLine").text, "TeamID:42 start running.")
    }

    // Whatever step shows, every control a screen reader finds on the page has a name.
    function test_everyStepIsNamedForAScreenReader() {
        toBindDevice()
        poll(["X7,Ready"])
        vm.AlvieTime = "<None>"
        for (let step = 0; step < 4; ++step) {
            home.StepIndex = step
            waitForRendering(window.contentItem)
            for (const node of Accessibility.tree(window))
                verify(node.name.length > 0, "step " + step + ": unnamed " + node.object + " role " + node.role)
        }
        home.StepIndex = 1
        const seen = Accessibility.of(child("userName2"))
        compare([seen.role, seen.name], [Accessible.EditableText, "User2 name"])
        home.StepIndex = 2
        const picker = Accessibility.of(child("headsetPicker1"))
        compare([picker.role, picker.name], [Accessible.ComboBox, "User1 headset none"])
        compare(Accessibility.of(child("bindButton1")).name, "Bind User1")
    }
}
