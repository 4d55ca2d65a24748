#include "WindowRepaintCounter.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

#include <poll.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace quarmont::bench
{
namespace
{
// One picture reaches the server as one or more requests (an XShmPutImage per rectangle of what
// changed), and one drawn in the plug-in's view damages each watched window around it as well (the
// host's window and the one it embeds the view in), each with a notification of its own: three
// for the plug-in's usual picture. How many one picture makes depends on those details and on how
// quickly this thread subtracts, so notifications per second would say little. Notifications that
// begin within this many milliseconds of the first one of a group (by the server's clock, so a
// late reader does not merge them) are therefore counted as one picture. Windows show at most a
// few tens of pictures a second, far apart next to this.
constexpr std::uint32_t sameRepaintMilliseconds = 5;

// How long the thread waits for the server at a time, and so how soon it notices that it is to stop.
constexpr int pollTimeoutMilliseconds = 100;
} // namespace

struct WindowRepaintCounter::Impl
{
    struct Watched
    {
        Damage damage;
        Window parent;
    };

    explicit Impl (Window topLevelWindow) : topLevel (topLevelWindow)
    {
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        int errorBase = 0;

        if (! XDamageQueryExtension (display, &damageEventBase, &errorBase))
        {
            XCloseDisplay (display);
            display = nullptr;
            return;
        }

        // The connection is this object's alone; until the thread starts, this thread uses it.
        watch (topLevel, None);
        XFlush (display);
        thread = std::thread ([this] { run(); });
    }

    ~Impl()
    {
        if (display == nullptr)
            return;

        stopping = true;
        thread.join();

        // Closing the connection frees its damage objects and event selections in the server.
        XCloseDisplay (display);
    }

    // Selects the window's structure events before listing its children, so that a child made in
    // between is still reported (CreateNotify) and none is missed.
    void watch (Window window, Window parent)
    {
        if (watched.count (window) != 0)
            return;

        XSelectInput (display, window, window == topLevel ? (SubstructureNotifyMask | StructureNotifyMask)
                                                          : SubstructureNotifyMask);
        watched[window] = { XDamageCreate (display, window, XDamageReportNonEmpty), parent };
        numWatched = (int) watched.size();

        Window root = None, queriedParent = None, *children = nullptr;
        unsigned int numChildren = 0;

        if (XQueryTree (display, window, &root, &queriedParent, &children, &numChildren) == 0)
            return;

        const std::vector<Window> childList (children, children + numChildren);

        if (children != nullptr)
            XFree (children);

        for (const auto child : childList)
            watch (child, window);
    }

    // A window still there but moved out from under the watched ones, with what it holds.
    void unwatch (Window window)
    {
        const auto found = watched.find (window);

        if (found == watched.end())
            return;

        XDamageDestroy (display, found->second.damage);
        XSelectInput (display, window, NoEventMask);
        watched.erase (found);

        std::vector<Window> children;

        for (const auto& [candidate, entry] : watched)
            if (entry.parent == window)
                children.push_back (candidate);

        for (const auto child : children)
            unwatch (child);

        numWatched = (int) watched.size();
    }

    void handle (XEvent& event)
    {
        if (event.type == damageEventBase + XDamageNotify)
        {
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&> (event);

            // With XDamageReportNonEmpty the server reports again only once the damage is repaired.
            XDamageSubtract (display, notify.damage, None, None);
            const auto time = (std::uint32_t) notify.timestamp;

            if (! anyRepaint || (std::uint32_t) (time - repaintStart) >= sameRepaintMilliseconds)
            {
                anyRepaint = true;
                repaintStart = time;
                ++repaints;
            }

            return;
        }

        switch (event.type)
        {
            case CreateNotify:
                if (watched.count (event.xcreatewindow.parent) != 0)
                    watch (event.xcreatewindow.window, event.xcreatewindow.parent);
                break;

            case ReparentNotify:
                // A window manager may frame the top-level window; it is watched wherever it is.
                if (event.xreparent.window == topLevel)
                    break;

                if (watched.count (event.xreparent.parent) != 0)
                {
                    if (const auto found = watched.find (event.xreparent.window); found != watched.end())
                        found->second.parent = event.xreparent.parent;
                    else
                        watch (event.xreparent.window, event.xreparent.parent);
                }
                else
                {
                    unwatch (event.xreparent.window);
                }
                break;

            case DestroyNotify:
                // The server has freed the window's damage object along with it.
                watched.erase (event.xdestroywindow.window);
                numWatched = (int) watched.size();
                break;

            default:
                break;
        }
    }

    void run()
    {
        while (! stopping)
        {
            // XPending also sends what handling the events asked of the server.
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                handle (event);
            }

            pollfd connection { ConnectionNumber (display), POLLIN, 0 };
            poll (&connection, 1, pollTimeoutMilliseconds);
        }
    }

    const Window topLevel;
    Display* display = nullptr;
    int damageEventBase = 0;
    std::map<Window, Watched> watched;
    bool anyRepaint = false;
    std::uint32_t repaintStart = 0;

    std::atomic<bool> stopping { false };
    std::atomic<long long> repaints { 0 };
    std::atomic<int> numWatched { 0 };
    std::thread thread;
};

WindowRepaintCounter::WindowRepaintCounter (unsigned long topLevelWindow)
    : impl (std::make_unique<Impl> ((Window) topLevelWindow)) {}

WindowRepaintCounter::~WindowRepaintCounter() = default;

bool WindowRepaintCounter::isCounting() const noexcept
{
    return impl->display != nullptr;
}

long long WindowRepaintCounter::getRepaints() const noexcept
{
    return impl->repaints.load();
}

int WindowRepaintCounter::getNumWindowsWatched() const noexcept
{
    return impl->numWatched.load();
}
} // namespace quarmont::bench
