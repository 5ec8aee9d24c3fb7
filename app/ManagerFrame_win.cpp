#include "ManagerFrame.h"

// Windows draws the frame itself, where the window asks for it.
QRect managerFrame(const QWindow *)
{
    return {};
}
