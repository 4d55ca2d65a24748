/*
 * Installs a process-wide Xlib error handler that ignores every error by returning zero.
 */
#include "XErrorTolerance.h"

#include <X11/Xlib.h>

namespace quarmont::testing
{
namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

void tolerateXErrors()
{
    XSetErrorHandler (ignoreXError);
}
} // namespace quarmont::testing
