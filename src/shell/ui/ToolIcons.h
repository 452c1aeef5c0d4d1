#pragma once

#include <QIcon>
#include <QPixmap>

// Pictures of the tool-bar buttons and the logo, drawn by the program itself.
namespace ToolIcons {
QIcon ForCommand(int index); // 0 exit, 2 service, 10 help, 11 kit measurement, 18 login, 19 results
QPixmap Logo(int size);
} // namespace ToolIcons
