#include "UntoldFrame.h"

// Windows draws the frame itself and Qt knows its margins from the start.
QRect untoldFrame(const QWindow *)
{
    return {};
}
