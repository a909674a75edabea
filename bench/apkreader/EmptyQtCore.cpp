// An empty program linked to Qt Core alone: what starting a process built on Qt Core costs
// before it does anything (loading Qt Core with ICU, GLib and the rest, then ending).
// apkreader-bench runs it beside aapt; no package reader can start faster than this.

#include <QtGlobal>

int main(int argc, char**)
{
    // Uses Qt Core, so that no linker drops it.
    return argc > 1 && !qVersion() ? 1 : 0;
}
