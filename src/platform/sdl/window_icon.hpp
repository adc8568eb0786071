#pragma once
// The program's own icon on its window: the picture that `make install` installs for the
// desktop's menus, built into the program.

#include <SDL_video.h>

namespace trazolin {

// Sets the icon of `window`; a window keeps the desktop's default when it cannot be read.
void setWindowIcon(SDL_Window* window);

} // namespace trazolin
