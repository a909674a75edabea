#pragma once

#include <QString>

namespace KavendrelTest {

// The fake development server built with the tests. Copied into an archive under the
// servers' names, it runs as either of them:
//
// - Each start appends to "<folder>/<its file name>.log", the folder being the variable
//   KAVENDREL_FAKE_SERVER_LOG, the lines "pid N", "cwd PATH" and one "arg A" per argument.
// - Given "--urls http://HOST:PORT" it listens there (the line "listening", or "bind failed"
//   and exit code 3) and answers GET "/ZEL/deploy" with a catalogue of one title, "Ocean
//   Trip" (id 7, icon "icon.png"), whose images it serves under "/Res/" too; each request
//   adds the line "request METHOD PATH".
// - Otherwise it waits until it is stopped.
inline QString FakeDevServerExecutable() { return QStringLiteral(KAVENDREL_FAKEDEVSERVER_PATH); }

} // namespace KavendrelTest
