#pragma once

#include "core/Command.h"

#include <QIcon>
#include <QPixmap>

// Pictures of the tool-bar buttons and the logo, drawn by the program itself.
namespace ToolIcons {
QIcon ForCommand(Command command); // the tool-bar commands; other commands get an empty picture
QPixmap Logo(int size);
} // namespace ToolIcons
