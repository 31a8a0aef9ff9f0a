// The soundtrack's position, on which the scenes pace themselves.
#pragma once

// The order of the song now being heard; 0 while there is no song.
int music_order();
