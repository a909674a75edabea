// fakeadb: a stand-in for the Android Debug Bridge, emulating the headsets of a scenario.
// Every call is a new process; it may be started through a symlink or a copy.
//
// Environment
//   FAKEADB_SCENARIO  the scenario file (JSON, below). Unset or missing: no headset attached.
//   FAKEADB_LOG       the call log. Each call appends one line, a JSON object:
//                       {"args": [...], "device": "SER1", "shell": [["pm","install","-r","/x.apk"], ...]}
//                     "device" is the headset the call went to (empty when none); "shell" is
//                     present for "shell" calls and holds each command the headset's shell
//                     would run, as its words (ShellWords).
//   ANDROID_SERIAL    as with the real bridge: the headset of a call that gives no "-s".
//
// Headset state (installed packages, folders, pushed files, grants, home application) lives
// in "<scenario>.state.json" beside the scenario, made from the scenario on first use and
// guarded by "<scenario>.lock". Removing the state file resets the headsets.
//
// Scenario (every member optional)
// {
//   "devicesOutput": "...",        exact standard output of "devices" (replaces the generated listing)
//   "daemonStartup": "stdout",     the daemon's start-up lines before the heading, on "stdout" or "stderr"
//   "crlf": false,                 generated listing with CR LF line ends
//   "finalNewline": true,          generated listing ends with a line end (and the bridge's blank line)
//   "shellExitCodes": true,        false: "shell" always ends with 0, as bridges without the shell protocol
//   "failures": [                  failures on demand, tried before anything else; the first match wins
//     {"serial": "SER1",           only calls that go to this headset
//      "contains": "push",        a piece of the arguments joined by single spaces
//      "stdout": "", "stderr": "adb: error: ...", "exitCode": 1,
//      "hang": false}              true: write stdout and stderr, then never end (until the
//                                  process that started the call is gone)
//   ],
//   "devices": [
//     {"serial": "SER1",
//      "state": "device",          device | unauthorized | offline | no permissions | ...
//      "fields": "usb:1-1 product:alpha model:Alpha_One device:alpha transport_id:1",
//      "wlan0": "2c:26:17:aa:bb:cc",   absent: the headset has no wlan0
//      "packages": [{"name": "com.a", "path": "/data/app/~~x==/com.a-y==/base.apk", "system": false,
//                    "versionName": "2.1.0", "versionCode": "42", "dumpsys": "raw dump instead"}],
//      "pmList3": "...", "pmListAll": "...",   raw output of "pm list packages -3 -f" / "-f"
//      "apkPackages": {"game.apk": "com.example.game"},   what an installed file is (default: its name less ".apk")
//      "installFailures": {"game.apk": "INSTALL_FAILED_VERSION_DOWNGRADE"}}
//   ]
// }
//
// Emulated: devices [-l], version, start-server, kill-server, get-serialno, reboot, push,
// uninstall, logcat (never ends), and in "shell": ip addr show, pm list packages,
// dumpsys package, mkdir -p, pm install, pm grant, appops set, am startservice, ls, echo,
// logcat. Anything else in "shell" is "inaccessible or not found" (exit code 127).

#include "tests/support/fakeadb/ShellWords.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

using KavendrelTest::ShellWords;

// Runs one bridge call per process: main reads the scenario, takes the lock, picks a headset, logs
// the call, builds a Reply and hands it to finish, which prints it and ends the process. Bridge
// answers from two sources, the fixed scenario and a changeable copy of one headset's state, which
// its methods read and edit in memory through State. Nothing reaches the disk until main calls
// Save, so the state has to be read, changed and saved under one hold of the lock. Replies carry
// failures and hangs as plain data, which lets the state be saved and the lock released before a
// call starts to hang.
struct Reply {
    QByteArray out;
    QByteArray err;
    int code = 0;
    bool hang = false;

    // Appends rather than replaces, and returns the object so that a reply can be built in one
    // expression. In "return Reply().o(...)" the reference points to a temporary, which is copied
    // into the return value before it dies; don't keep that reference in a variable.
    Reply& o(const QString& text)
    {
        out += text.toUtf8();
        return *this;
    }
    Reply& e(const QString& text)
    {
        err += text.toUtf8();
        return *this;
    }
};

// Puts the message on stderr and adds the line end itself, so callers pass text without one.
// Failures that belong on stdout, such as "Failure [...]" from an install, are built by hand
// instead.
Reply fail(const QString& message, int code = 1)
{
    Reply r;
    r.e(message + QLatin1Char('\n'));
    r.code = code;
    return r;
}

// A file that can't be opened counts as an empty object, which is how the first call of a scenario
// finds no state yet. Malformed JSON ends the process with 99 instead, so a broken scenario isn't
// mistaken for one without headsets. A valid document whose top level is an array also gives an
// empty object.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        std::fprintf(stderr, "fakeadb: %s: %s\n", qPrintable(path), qPrintable(error.errorString()));
        std::exit(99);
    }
    return document.object();
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a process that dies
// midway leaves the previous state file whole. A failure at any of the three steps ends the call
// with 99 before it has printed its reply.
void writeJson(const QString& path, const QJsonObject& object)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit()) {
        std::fprintf(stderr, "fakeadb: cannot write %s\n", qPrintable(path));
        std::exit(99);
    }
}

// Works on headset paths, which use "/" only. "/sdcard/Android" gives "/sdcard"; "/sdcard", "/"
// and a name without a slash all give "/", so repeated calls end at the root, which AddDir relies
// on.
QString parent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Also used for local paths, which may hold backslashes on Windows, hence the replacement first:
// "C:\a\game.apk" gives "game.apk". Without any separator lastIndexOf gives -1 and the whole text
// is returned.
QString baseName(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// Folders are stored and compared as exact strings, so "/sdcard/" and "/sdcard" have to become the
// same text. The size check keeps "/" itself from being chopped to nothing.
QString normalised(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

class Bridge {
public:
    Bridge(QJsonObject scenario, QString statePath)
        : m_scenario(std::move(scenario))
        , m_statePath(std::move(statePath))
    {
        // Reads the state of all headsets at once, so the caller must already hold the lock. An
        // empty path means there is no scenario, and then nothing is read here or written by Save.
        m_state = m_statePath.isEmpty() ? QJsonObject() : readJson(m_statePath);
    }

    QJsonArray Devices() const { return m_scenario.value(QStringLiteral("devices")).toArray(); }

    // Gives the scenario's fixed description of the headset, which installs and pushes don't
    // alter; what they change is found through State. With duplicate serials the first entry wins.
    std::optional<QJsonObject> Device(const QString& serial) const
    {
        for (const QJsonValue& d : Devices()) {
            if (d.toObject().value(QStringLiteral("serial")).toString() == serial)
                return d.toObject();
        }
        return std::nullopt;
    }

    // The headset's mutable part, made from the scenario the first time it is needed.
    QJsonObject& State(const QString& serial)
    {
        // Later calls for the same serial must get the object already being edited, since loading
        // again from m_state would drop changes not yet saved. Only one headset is held at a time:
        // asking for another serial replaces m_current, and references returned earlier then show
        // the new headset.
        if (!m_device.isEmpty() && m_device == serial && m_loaded)
            return m_current;
        QJsonObject state = m_state.value(serial).toObject();
        // A stored state has its keys even when the headset has no packages left, so an empty
        // object can only mean that no state was made yet. Uninstalling the last package therefore
        // doesn't bring the scenario's packages back.
        if (state.isEmpty()) {
            const QJsonObject device = Device(serial).value_or(QJsonObject());
            state.insert(QStringLiteral("packages"), device.value(QStringLiteral("packages")).toArray());
            // Each folder is listed along with all its ancestors. AddDir stops climbing at the
            // first folder it knows, so a new entry here needs its parents in the list too.
            state.insert(QStringLiteral("dirs"),
                QJsonArray {QStringLiteral("/"), QStringLiteral("/sdcard"), QStringLiteral("/sdcard/Android"),
                    QStringLiteral("/sdcard/Android/obb"), QStringLiteral("/data"), QStringLiteral("/data/local"),
                    QStringLiteral("/data/local/tmp")});
            state.insert(QStringLiteral("files"), QJsonObject());
            state.insert(QStringLiteral("grants"), QJsonObject());
            state.insert(QStringLiteral("appops"), QJsonObject());
        }
        m_device = serial;
        m_current = state;
        m_loaded = true;
        return m_current;
    }

    // Puts the edited headset back among the others, so their states survive the rewrite of the
    // whole file. A call that never asked for State leaves the file untouched.
    void Save()
    {
        if (!m_loaded || m_statePath.isEmpty())
            return;
        m_state.insert(m_device, m_current);
        writeJson(m_statePath, m_state);
    }

    // Builds the text in the order the bridge prints it: daemon lines, heading, one line for each
    // headset. The daemon lines are added on their own and keep plain LF ends even when "crlf" is
    // set.
    Reply Listing(bool longForm) const
    {
        Reply r;
        const QString daemon = m_scenario.value(QStringLiteral("daemonStartup")).toString();
        const QString daemonLines
            = QStringLiteral("* daemon not running; starting now at tcp:5037\n* daemon started successfully\n");
        if (daemon == QLatin1String("stderr"))
            r.e(daemonLines);
        else if (daemon == QLatin1String("stdout"))
            r.o(daemonLines);

        // Comes after the daemon lines, so a scenario can combine both. The text is passed on as
        // it stands: "crlf" and "finalNewline" have no effect on it.
        if (m_scenario.contains(QStringLiteral("devicesOutput")))
            return r.o(m_scenario.value(QStringLiteral("devicesOutput")).toString());

        QStringList lines {QStringLiteral("List of devices attached")};
        for (const QJsonValue& value : Devices()) {
            const QJsonObject d = value.toObject();
            const QString serial = d.value(QStringLiteral("serial")).toString();
            QString state = d.value(QStringLiteral("state")).toString(QStringLiteral("device"));
            if (state == QLatin1String("no permissions"))
                state += QStringLiteral(" (missing udev rules? user is in the plugdev group); see "
                                        "[http://developer.android.com/tools/device.html]");
            if (!longForm) {
                lines.append(serial + QLatin1Char('\t') + state);
                continue;
            }
            // Pads the serial to 22 characters and adds a space, so for "SER1" 18 blanks of
            // padding and one more follow, and the state starts at the 24th character. A longer
            // serial isn't cut, it just moves the state to the right.
            QString line = serial.leftJustified(22) + QLatin1Char(' ') + state;
            const QString fields = d.value(QStringLiteral("fields")).toString();
            if (!fields.isEmpty())
                line += QLatin1Char(' ') + fields;
            lines.append(line);
        }
        const QString end = m_scenario.value(QStringLiteral("crlf")).toBool() ? QStringLiteral("\r\n") : QStringLiteral("\n");
        QString text = lines.join(end);
        // The lines are joined without an end after the last one, so the first end closes that
        // line and the second makes the blank line. With "finalNewline" false the output stops
        // right after the last headset's text.
        if (m_scenario.value(QStringLiteral("finalNewline")).toBool(true))
            text += end + end;
        return r.o(text);
    }

    // Picks the headset of a call as the real bridge does; an error reply when it cannot.
    std::optional<Reply> Select(const QString& requested, QString& serial) const
    {
        QJsonObject device;
        if (!requested.isEmpty()) {
            const auto found = Device(requested);
            if (!found)
                return fail(QStringLiteral("adb: device '%1' not found").arg(requested));
            device = *found;
        } else {
            const QJsonArray devices = Devices();
            if (devices.isEmpty())
                return fail(QStringLiteral("adb: no devices/emulators found"));
            // Counts the scenario's headsets whatever their state, so one ready headset beside an
            // offline one is still ambiguous without a serial.
            if (devices.size() > 1)
                return fail(QStringLiteral("adb: more than one device/emulator"));
            device = devices.first().toObject();
        }
        // A headset without a "state" counts as ready. Only the three states below refuse the
        // call; a headset in another state is selected like a ready one.
        const QString state = device.value(QStringLiteral("state")).toString(QStringLiteral("device"));
        if (state == QLatin1String("unauthorized"))
            return fail(QStringLiteral("adb: device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\n"
                                       "Try 'adb kill-server' if that seems wrong.\n"
                                       "Otherwise check for a confirmation dialog on your device."));
        if (state == QLatin1String("offline"))
            return fail(QStringLiteral("adb: device offline"));
        if (state == QLatin1String("no permissions"))
            return fail(QStringLiteral("adb: insufficient permissions for device: missing udev rules? user is in the "
                                       "plugdev group"));
        serial = device.value(QStringLiteral("serial")).toString();
        return std::nullopt;
    }

    // The text searched is the full argument list, options included, for example "-s SER1 push
    // a.apk /sdcard". An entry without "contains" matches every call that passes its serial test,
    // so it belongs after the more specific ones.
    std::optional<Reply> OnDemandFailure(const QStringList& args, const QString& serial) const
    {
        const QString joined = args.join(QLatin1Char(' '));
        for (const QJsonValue& value : m_scenario.value(QStringLiteral("failures")).toArray()) {
            const QJsonObject f = value.toObject();
            if (f.contains(QStringLiteral("serial")) && f.value(QStringLiteral("serial")).toString() != serial)
                continue;
            if (!joined.contains(f.value(QStringLiteral("contains")).toString()))
                continue;
            Reply r;
            r.o(f.value(QStringLiteral("stdout")).toString());
            r.e(f.value(QStringLiteral("stderr")).toString());
            // An entry that gives no exit code fails with 1; a scenario that wants chosen output
            // with success has to set 0 itself.
            r.code = f.value(QStringLiteral("exitCode")).toInt(1);
            r.hang = f.value(QStringLiteral("hang")).toBool();
            return r;
        }
        return std::nullopt;
    }

    bool HasDir(const QString& serial, const QString& path)
    {
        return State(serial).value(QStringLiteral("dirs")).toArray().contains(normalised(path));
    }

    // Records the folder and then climbs until it meets one already known: "/sdcard/a/b" adds
    // "/sdcard/a/b" and "/sdcard/a" and stops at "/sdcard". This keeps the rule that a known
    // folder's parents are known as well.
    void AddDir(const QString& serial, const QString& path)
    {
        QString p = normalised(path);
        QJsonObject& s = State(serial);
        QJsonArray dirs = s.value(QStringLiteral("dirs")).toArray();
        while (!dirs.contains(p)) {
            dirs.append(p);
            if (p == QLatin1String("/"))
                break;
            p = parent(p);
        }
        // The array taken from the object is a copy, so without this insert the new folders would
        // be lost. The other methods that edit lists or maps in the state write back for the same
        // reason.
        s.insert(QStringLiteral("dirs"), dirs);
    }

    QJsonArray Packages(const QString& serial) { return State(serial).value(QStringLiteral("packages")).toArray(); }

    // The index fits the array that Packages gives until the list is changed; look it up again
    // after an insert or removal. Gives -1 when the package isn't installed.
    qsizetype PackageIndex(const QString& serial, const QString& name)
    {
        const QJsonArray packages = Packages(serial);
        for (qsizetype i = 0; i < packages.size(); ++i) {
            if (packages[i].toObject().value(QStringLiteral("name")).toString() == name)
                return i;
        }
        return -1;
    }

    // Takes the last operand as the target and the rest as local files, handled one after another.
    // If a later file fails, the reply holds only the error, but files already recorded stay in
    // the state, since main saves after failures too.
    Reply Push(const QString& serial, const QStringList& operands)
    {
        QStringList files;
        for (const QString& a : operands) {
            if (!a.startsWith(QLatin1Char('-')))
                files.append(a);
        }
        if (files.size() < 2)
            return fail(QStringLiteral("adb: error: push requires an argument"));
        const QString remote = files.takeLast();
        Reply r;
        for (const QString& local : files) {
            const QFileInfo info(local);
            if (!info.exists())
                return fail(QStringLiteral("adb: error: cannot stat '%1': No such file or directory").arg(local));
            if (info.isDir())
                return fail(QStringLiteral("fakeadb: pushing a folder is not emulated"));
            QString target = normalised(remote);
            // Tests remote for the trailing slash because target has already lost it. Pushing
            // game.apk to "/data/local/tmp", a known folder, gives "/data/local/tmp/game.apk",
            // while "/data/local/tmp/x.apk" is taken as the file's new name. The root is turned
            // into an empty prefix so that the path doesn't begin with "//".
            if (remote.endsWith(QLatin1Char('/')) || HasDir(serial, target) || files.size() > 1)
                target = (target == QLatin1String("/") ? QString() : target) + QLatin1Char('/') + baseName(local);
            AddDir(serial, parent(target));
            QJsonObject& s = State(serial);
            QJsonObject entries = s.value(QStringLiteral("files")).toObject();
            // Only the path and size are kept, not the content. A second push to the same target
            // replaces the entry.
            entries.insert(target,
                QJsonObject {{QStringLiteral("source"), info.absoluteFilePath()}, {QStringLiteral("size"), info.size()}});
            s.insert(QStringLiteral("files"), entries);
            r.o(QStringLiteral("%1: 1 file pushed, 0 skipped. 12.3 MB/s (%2 bytes in 0.001s)\n").arg(local).arg(info.size()));
        }
        return r;
    }

    // Takes the last operand as the package, so options before it are accepted and ignored. Only
    // the package entry is removed: pushed files, grants and appops of that name stay in the
    // state.
    Reply Uninstall(const QString& serial, const QStringList& operands)
    {
        const QString name = operands.isEmpty() ? QString() : operands.last();
        const qsizetype index = PackageIndex(serial, name);
        if (index < 0) {
            Reply r;
            r.o(QStringLiteral("Failure [DELETE_FAILED_INTERNAL_ERROR]\n"));
            r.code = 1;
            return r;
        }
        QJsonArray packages = Packages(serial);
        packages.removeAt(index);
        State(serial).insert(QStringLiteral("packages"), packages);
        return Reply().o(QStringLiteral("Success\n"));
    }

    // Runs a single command that is already split into words; main loops over the commands of a
    // call. Each branch checks the word count before it reads by index, so a command with too few
    // words falls through to the 127 reply at the end. Fixed facts such as wlan0 come from the
    // scenario entry, changeable ones from State.
    Reply Shell(const QString& serial, const QStringList& words)
    {
        if (words.isEmpty())
            return {};
        const QString name = words.first();
        const QJsonObject device = Device(serial).value_or(QJsonObject());
        if (name == QLatin1String("echo"))
            return Reply().o(words.mid(1).join(QLatin1Char(' ')) + QLatin1Char('\n'));
        if (name == QLatin1String("logcat")) {
            Reply r;
            r.o(QStringLiteral("--------- beginning of main\n"));
            // Only marks the reply. The waiting is done in finish, after the state is saved and
            // the lock is free.
            r.hang = true;
            return r;
        }
        if (name == QLatin1String("ip") && words.size() >= 4 && words[1] == QLatin1String("addr")
            && words[2] == QLatin1String("show")) {
            // Other interfaces and a headset without "wlan0" in the scenario give the same error,
            // with exit code 1 and nothing on stdout.
            if (words[3] != QLatin1String("wlan0") || !device.contains(QStringLiteral("wlan0")))
                return fail(QStringLiteral("Device \"%1\" does not exist.").arg(words[3]));
            return Reply().o(QStringLiteral(
                "31: wlan0: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500 qdisc mq state UP group default qlen 3000\n"
                "    link/ether %1 brd ff:ff:ff:ff:ff:ff\n"
                "    inet 192.168.1.23/24 brd 192.168.1.255 scope global wlan0\n"
                "       valid_lft forever preferred_lft forever\n")
                    .arg(device.value(QStringLiteral("wlan0")).toString()));
        }
        if (name == QLatin1String("mkdir")) {
            // Parents are created with or without "-p", and an existing folder is no error, so
            // this command succeeds for any path.
            for (const QString& w : words.mid(1)) {
                if (!w.startsWith(QLatin1Char('-')))
                    AddDir(serial, w);
            }
            return {};
        }
        if (name == QLatin1String("ls")) {
            const QString dir = normalised(words.size() > 1 ? words.last() : QStringLiteral("/"));
            QStringList names;
            for (const QJsonValue& d : State(serial).value(QStringLiteral("dirs")).toArray()) {
                // The root is its own parent, so without the first test "ls /" would list the root
                // inside itself as an empty name.
                if (d.toString() != dir && parent(d.toString()) == dir)
                    names.append(baseName(d.toString()));
            }
            for (const QString& f : State(serial).value(QStringLiteral("files")).toObject().keys()) {
                if (parent(f) == dir)
                    names.append(baseName(f));
            }
            // Folders and files were gathered separately; sorting merges them into one stable
            // order. An unknown folder gives empty output and exit code 0, just as an empty one
            // does.
            names.sort();
            return Reply().o(names.isEmpty() ? QString() : names.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        }
        if (name == QLatin1String("pm") && words.size() >= 3 && words[1] == QLatin1String("list")
            && words[2] == QLatin1String("packages"))
            return ListPackages(serial, device, words.mid(3));
        if (name == QLatin1String("dumpsys") && words.size() >= 3 && words[1] == QLatin1String("package"))
            return Dump(serial, words[2]);
        if (name == QLatin1String("pm") && words.size() >= 3 && words[1] == QLatin1String("install"))
            return Install(serial, device, words.mid(2));
        if (name == QLatin1String("pm") && words.size() >= 4 && words[1] == QLatin1String("grant"))
            return Grant(serial, QStringLiteral("grants"), words[2], words[3], QStringLiteral("grant"));
        // The operation and its mode are stored as one text: "appops set --uid com.a OP allow"
        // adds "OP=allow" to the list of com.a.
        if (name == QLatin1String("appops") && words.size() >= 6 && words[1] == QLatin1String("set")
            && words[2] == QLatin1String("--uid"))
            return Grant(serial, QStringLiteral("appops"), words[3], words[4] + QLatin1Char('=') + words[5],
                QStringLiteral("appops"));
        if (name == QLatin1String("am") && words.size() >= 2 && words[1] == QLatin1String("startservice")) {
            const qsizetype home = words.indexOf(QStringLiteral("home"));
            // The package is the word right after "home", and the size test covers a command that
            // ends there. The home application changes only when "set_home" is among the words
            // too; the reply reports a started service in either case.
            if (words.contains(QStringLiteral("set_home")) && home > 0 && home + 1 < words.size())
                State(serial).insert(QStringLiteral("home"), words[home + 1]);
            return Reply().o(QStringLiteral("Starting service: Intent { act=%1 (has extras) }\n")
                                 .arg(words.value(words.indexOf(QStringLiteral("-a")) + 1)));
        }
        return fail(QStringLiteral("/system/bin/sh: %1: inaccessible or not found").arg(name), 127);
    }

    Reply ListPackages(const QString& serial, const QJsonObject& device, const QStringList& options)
    {
        const bool thirdParty = options.contains(QStringLiteral("-3"));
        const bool withPath = options.contains(QStringLiteral("-f"));
        const QString raw = thirdParty ? QStringLiteral("pmList3") : QStringLiteral("pmListAll");
        // Raw output replaces the whole listing, whether or not "-f" was given, and doesn't follow
        // later installs or uninstalls. Leave it out in scenarios that check the package list
        // after a change.
        if (device.contains(raw))
            return Reply().o(device.value(raw).toString());
        QString text;
        for (const QJsonValue& value : Packages(serial)) {
            const QJsonObject p = value.toObject();
            if (thirdParty && p.value(QStringLiteral("system")).toBool())
                continue;
            const QString path = p.value(QStringLiteral("path")).toString();
            // With "-f" a line reads "package:/data/app/~~x==/com.a-y==/base.apk=com.a". The path
            // may hold "=" itself, so the name is what follows the last one. A package without a
            // path is listed by name alone.
            text += QStringLiteral("package:") + (withPath && !path.isEmpty() ? path + QLatin1Char('=') : QString())
                + p.value(QStringLiteral("name")).toString() + QLatin1Char('\n');
        }
        return Reply().o(text);
    }

    Reply Dump(const QString& serial, const QString& name)
    {
        const qsizetype index = PackageIndex(serial, name);
        // An unknown package gives no output and exit code 0, so a caller has to judge by the
        // text, not by the code.
        if (index < 0)
            return {};
        const QJsonObject p = Packages(serial)[index].toObject();
        if (p.contains(QStringLiteral("dumpsys")))
            return Reply().o(p.value(QStringLiteral("dumpsys")).toString());
        // Passing both values in one arg call keeps a "%2" inside the name from being taken for a
        // place marker. The code path is the folder of the package file, so
        // ".../com.a-y==/base.apk" is shown as ".../com.a-y==".
        QString text = QStringLiteral("Packages:\n  Package [%1] (5b3c1a2):\n    userId=10123\n    pkg=Package{5b3c1a2 %1}\n"
                                      "    codePath=%2\n")
                           .arg(name, parent(p.value(QStringLiteral("path")).toString()));
        // The version has to be a JSON string such as "42"; a number would turn into empty text
        // here. Without the key the whole line is left out.
        if (p.contains(QStringLiteral("versionCode")))
            text += QStringLiteral("    versionCode=%1 minSdk=29 targetSdk=32\n").arg(p.value(QStringLiteral("versionCode")).toString());
        if (p.contains(QStringLiteral("versionName")))
            text += QStringLiteral("    versionName=%1\n").arg(p.value(QStringLiteral("versionName")).toString());
        text += QStringLiteral("    flags=[ HAS_CODE ALLOW_CLEAR_USER_DATA ]\n");
        return Reply().o(text);
    }

    Reply Install(const QString& serial, const QJsonObject& device, const QStringList& operands)
    {
        if (operands.isEmpty())
            return fail(QStringLiteral("Error: no package specified"));
        const QString path = operands.last();
        const bool replace = operands.contains(QStringLiteral("-r"));
        // The file must have been pushed by an earlier call, and its path must match the recorded
        // one exactly. This ties the install to the target that Push worked out.
        if (!State(serial).value(QStringLiteral("files")).toObject().contains(path))
            return fail(QStringLiteral("Error: Unable to open file: %1\nConsider using a file under /data/local/tmp/").arg(path));
        const QString file = baseName(path);
        Reply r;
        const QJsonObject failures = device.value(QStringLiteral("installFailures")).toObject();
        // Looked up by file name, not by package, and before anything changes, so a failed install
        // leaves an older copy of the package in place. The message goes to stdout with exit code
        // 1.
        if (failures.contains(file)) {
            r.o(QStringLiteral("Failure [%1]\n").arg(failures.value(file).toString()));
            r.code = 1;
            return r;
        }
        QString name = device.value(QStringLiteral("apkPackages")).toObject().value(file).toString();
        // "game.apk" installs as package "game" unless the scenario maps it to another name;
        // chopped(4) removes the four characters of ".apk".
        if (name.isEmpty())
            name = file.endsWith(QLatin1String(".apk")) ? file.chopped(4) : file;
        QJsonArray packages = Packages(serial);
        const qsizetype index = PackageIndex(serial, name);
        if (index >= 0 && !replace) {
            r.o(QStringLiteral("Failure [INSTALL_FAILED_ALREADY_EXISTS: Attempt to re-install %1 without first uninstalling.]\n").arg(name));
            r.code = 1;
            return r;
        }
        // With "-r" the old entry is dropped and a new one goes to the end of the list, so a name
        // never appears twice through an install. The new entry has version 1.0 and no "system"
        // mark, so "pm list packages -3" shows it even if it replaced a system package.
        if (index >= 0)
            packages.removeAt(index);
        packages.append(QJsonObject {{QStringLiteral("name"), name},
            {QStringLiteral("path"), QStringLiteral("/data/app/~~Zm9vYmFy==/%1-YmF6cXV4==/base.apk").arg(name)},
            {QStringLiteral("versionName"), QStringLiteral("1.0")}, {QStringLiteral("versionCode"), QStringLiteral("1")}});
        State(serial).insert(QStringLiteral("packages"), packages);
        return r.o(QStringLiteral("Success\n"));
    }

    // Serves both "pm grant" and "appops set": key names the map in the state, tool only selects
    // the error text. The package must be installed, otherwise the reply is 255 and the state
    // stays as it was. Repeating a grant succeeds without a second entry.
    Reply Grant(const QString& serial, const QString& key, const QString& package, const QString& what, const QString& tool)
    {
        if (PackageIndex(serial, package) < 0) {
            if (tool == QLatin1String("appops"))
                return fail(QStringLiteral("Error: No UID for %1 in user 0").arg(package), 255);
            return fail(QStringLiteral("Exception occurred while executing 'grant':\n"
                                       "java.lang.IllegalArgumentException: Unknown package: %1")
                            .arg(package),
                255);
        }
        QJsonObject& s = State(serial);
        QJsonObject all = s.value(key).toObject();
        QJsonArray list = all.value(package).toArray();
        if (!list.contains(what))
            list.append(what);
        all.insert(package, list);
        s.insert(key, all);
        return {};
    }

private:
    QJsonObject m_scenario;
    QString m_statePath;
    // The states of all headsets by serial, as last read from or written to the file.
    QJsonObject m_state;
    QString m_device;
    // The working copy for the serial in m_device. It is newer than that headset's entry in
    // m_state until Save merges it.
    QJsonObject m_current;
    bool m_loaded = false;
};

// Compact JSON escapes line ends inside arguments, so an entry is one line whatever the call
// contained. An empty path turns logging off, and a log that can't be opened ends the call with
// 99.
void appendLog(const QString& path, const QJsonObject& entry)
{
    if (path.isEmpty())
        return;
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "fakeadb: cannot write the log %s\n", qPrintable(path));
        std::exit(99);
    }
    log.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}

// Writes by size, so the output may hold any bytes. It never returns, and std::exit doesn't
// destroy main's local objects, so everything that must be saved or released has to be done before
// the call.
[[noreturn]] void finish(const Reply& reply)
{
    std::fwrite(reply.out.constData(), 1, static_cast<size_t>(reply.out.size()), stdout);
    std::fwrite(reply.err.constData(), 1, static_cast<size_t>(reply.err.size()), stderr);
    // Flushed before the wait, or a caller reading from a hanging call would not see output still
    // held in the buffers.
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef Q_OS_UNIX
    // A hanging call ends once whoever started it is gone, so a test that kills the
    // program under test leaves no fake behind.
    const pid_t caller = getppid();
    // When the starting process ends, the system gives this one a new parent, so a changed getppid
    // means the caller is gone. It is checked every 200 ms, and after that the call exits with its
    // normal code.
    while (reply.hang && getppid() == caller)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
#else
    while (reply.hang)
        std::this_thread::sleep_for(std::chrono::seconds(1));
#endif
    std::exit(reply.code);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    const QString scenarioPath = qEnvironmentVariable("FAKEADB_SCENARIO");
    const QString logPath = qEnvironmentVariable("FAKEADB_LOG");
    const bool haveScenario = !scenarioPath.isEmpty() && QFileInfo::exists(scenarioPath);
    const QJsonObject scenario = haveScenario ? readJson(scenarioPath) : QJsonObject();

    // One call at a time touches the headsets' state and the log.
    std::optional<QLockFile> lock;
    if (haveScenario) {
        lock.emplace(scenarioPath + QStringLiteral(".lock"));
        // Zero turns off the age limit, so a slow call that is still running doesn't lose its lock
        // to one that waits. The lock comes before Bridge is made because its constructor reads
        // the state file.
        lock->setStaleLockTime(0);
        lock->lock();
    }
    Bridge bridge(scenario, haveScenario ? scenarioPath + QStringLiteral(".state.json") : QString());

    QString requested = qEnvironmentVariable("ANDROID_SERIAL");
    qsizetype at = 0;
    std::optional<Reply> early;
    // Handles only options ahead of the command; later ones such as "-l" belong to the command. A
    // "-s" overrides ANDROID_SERIAL, and the last of several wins. A "-s" with nothing after it
    // ends in the same error as an unknown option.
    while (at < args.size() && args[at].startsWith(QLatin1Char('-'))) {
        if (args[at] == QLatin1String("-s") && at + 1 < args.size()) {
            requested = args[at + 1];
            at += 2;
        } else {
            early = fail(QStringLiteral("fakeadb: option %1 is not emulated").arg(args[at]));
            break;
        }
    }
    const QString command = args.value(at);
    const QStringList operands = args.mid(at + 1);

    QJsonObject entry {{QStringLiteral("args"), QJsonArray::fromStringList(args)}, {QStringLiteral("device"), QString()}};
    QString serial;
    // These commands need no headset, so they work with none attached or with several, and are
    // logged with an empty device.
    static const QStringList hostCommands {QStringLiteral("devices"), QStringLiteral("version"),
        QStringLiteral("start-server"), QStringLiteral("kill-server")};
    if (!early && command.isEmpty())
        early = fail(QStringLiteral("adb: usage: no command"));
    // The selection error is kept rather than returned, because the call still has to be logged
    // and a failure from the scenario goes before it.
    std::optional<Reply> unselected;
    if (!early && !hostCommands.contains(command))
        unselected = bridge.Select(requested, serial);
    entry.insert(QStringLiteral("device"), serial);

    QList<QStringList> shellCommands;
    if (command == QLatin1String("shell")) {
        // The operands are joined and split again, as the real bridge hands the headset's shell
        // one line of text. Quotes the caller's own shell removed are gone by now, so a word with
        // blanks needs quoting that survives until here.
        shellCommands = ShellWords::Parse(operands.join(QLatin1Char(' ')));
        QJsonArray parsed;
        for (const QStringList& words : shellCommands)
            parsed.append(QJsonArray::fromStringList(words));
        entry.insert(QStringLiteral("shell"), parsed);
    }
    // Logged before anything is carried out, so calls that fail, hang or find no headset are in
    // the log as well.
    appendLog(logPath, entry);

    Reply reply;
    if (early) {
        reply = *early;
    } else if (auto failure = bridge.OnDemandFailure(args, serial.isEmpty() ? requested : serial)) {
        reply = *failure;
    } else if (unselected) {
        reply = *unselected;
    } else if (command == QLatin1String("devices")) {
        reply = bridge.Listing(operands.contains(QStringLiteral("-l")));
    } else if (command == QLatin1String("version")) {
        reply.o(QStringLiteral("Android Debug Bridge version 1.0.41\nVersion 35.0.2-fake\n"));
    } else if (command == QLatin1String("start-server") || command == QLatin1String("kill-server")
        || command == QLatin1String("reboot")) {
    } else if (command == QLatin1String("get-serialno")) {
        reply.o(serial + QLatin1Char('\n'));
    } else if (command == QLatin1String("push")) {
        reply = bridge.Push(serial, operands);
    } else if (command == QLatin1String("uninstall")) {
        reply = bridge.Uninstall(serial, operands);
    } else if (command == QLatin1String("logcat")) {
        reply = bridge.Shell(serial, {QStringLiteral("logcat")});
    } else if (command == QLatin1String("shell")) {
        // Every command runs even if one before it failed; outputs are added up and the last exit
        // code counts, so codes 127 and then 0 end as 0. A hanging command ends the loop, and
        // those after it have no effect on the state.
        for (const QStringList& words : shellCommands) {
            const Reply part = bridge.Shell(serial, words);
            reply.out += part.out;
            reply.err += part.err;
            reply.code = part.code;
            reply.hang = part.hang;
            if (part.hang)
                break;
        }
        // Error text stays in the reply, so a caller can still tell from the output. A failure on
        // demand keeps its own exit code, since it is answered in an earlier branch.
        if (!scenario.value(QStringLiteral("shellExitCodes")).toBool(true))
            reply.code = 0;
    } else {
        reply = fail(QStringLiteral("adb: unknown command %1").arg(command));
    }

    // Saving comes before unlocking, or another call could read the old state and overwrite this
    // one's changes. Unlocking comes before finish, because a hanging call would otherwise block
    // all others that use the scenario.
    bridge.Save();
    if (lock)
        lock->unlock();
    finish(reply);
}
