#include "shell/ui/MainWindow.h"
