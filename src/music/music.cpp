#include "music/music.h"

int music_order() { return 0; }
