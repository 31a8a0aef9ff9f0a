// The zoomer's fixed 2 ms step and its loop.
#pragma once

// One step of the view; true once the music has passed the zoomer's end.
bool navigation_step();
// The zoomer scene: navigation every 2 ms, a frame per pass, until the music
// ends it, Escape, abort_flag or a failed frame.
void zoomer_loop();
