import QtQuick
import QtQuick.Controls
import QtTest

// Enter presses what Space presses, and only there: in a text field and with a modifier
// it keeps its own meaning.
TestCase {
    id: testCase

    name: "EnterKey"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Column {
        Button {
            id: button

            text: "Press"
        }

        TextField {
            id: field
        }
    }

    SignalSpy {
        id: clicks

        target: button
        signalName: "clicked"
    }

    SignalSpy {
        id: accepted

        target: field
        signalName: "accepted"
    }

    function init() {
        clicks.clear()
        accepted.clear()
    }

    function test_enterOnAButton_data() {
        return [
            { tag: "Return", key: Qt.Key_Return, modifiers: Qt.NoModifier, clicked: 1 },
            { tag: "keypad Enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, clicked: 1 },
            { tag: "Ctrl+Return", key: Qt.Key_Return, modifiers: Qt.ControlModifier, clicked: 0 },
            { tag: "Shift+Return", key: Qt.Key_Return, modifiers: Qt.ShiftModifier, clicked: 0 },
        ]
    }

    function test_enterOnAButton(data) {
        button.forceActiveFocus()
        keyClick(data.key, data.modifiers)
        compare(clicks.count, data.clicked)
        compare(button.pressed, false)
    }

    function test_enterInATextFieldKeepsItsMeaning() {
        field.forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return)
        compare(accepted.count, 1)
        compare(field.text, "a")
    }
}
