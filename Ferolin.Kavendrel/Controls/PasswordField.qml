import QtQuick
import QtQuick.Controls

// A text box that masks what is typed. A screen reader hears `accessibleName` and never the
// typed text: the program gives this type an accessible interface of its own
// (PasswordFieldAccessible), chosen by the type, since the interface is made before the
// echo mode of a plain TextField is set. Qt Quick blanks `Accessible.name` of a masked
// field, hence the property of its own.
TextField {
    property string accessibleName

    echoMode: TextInput.Password
}
