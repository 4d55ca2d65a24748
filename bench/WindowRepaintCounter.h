#pragma once

#include <memory>

namespace quarmont::bench
{
/** Counts the pictures an X window and everything inside it actually show, from outside the
    programs that draw them, through the X DAMAGE extension on a connection of its own.

    The CPU time of an open window means little without this: JUCE's X11 peer skips a repaint
    while its previous picture is still on its way to the server, so on a busy machine the window
    simply shows fewer frames and looks cheaper. Watched are the given top-level window and every
    window below it, including those made later (the plug-in's own view is made by the plug-in's
    JUCE, a little after the host's window appears, and may be reparented into it).

    A thread owns the connection and counts until the counter is destroyed; destroy it while the
    window still exists. Where no X display or no DAMAGE extension is found it counts nothing and
    isCounting() says so. X errors on its connection (a window that went away in between) go to
    the process's X error handler, like every other X error. */
class WindowRepaintCounter
{
public:
    /** Starts counting the repaints of an X window (its Window id) and of its descendants. */
    explicit WindowRepaintCounter (unsigned long topLevelWindow);
    ~WindowRepaintCounter();

    /** False when there is nothing to count with: no X display, or no DAMAGE extension. */
    bool isCounting() const noexcept;

    /** Distinct repaints seen so far, across all the watched windows. */
    long long getRepaints() const noexcept;

    /** How many X windows are being watched (the top-level one included). */
    int getNumWindowsWatched() const noexcept;

    WindowRepaintCounter (const WindowRepaintCounter&) = delete;
    WindowRepaintCounter& operator= (const WindowRepaintCounter&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace quarmont::bench
