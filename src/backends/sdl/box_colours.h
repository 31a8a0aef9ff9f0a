// SDL draws its boxes on X with each colour's red, green and blue packed
// into a pixel value, which is that colour only on a screen of eight bits
// each for red, green and blue. On a screen with a colour map (8 bits deep,
// say) those values pick arbitrary entries: the button's label came out
// black on black. There the box is drawn in the screen's own black and
// white, which every screen has. Part of the SDL backend; no SDL in here.
#pragma once

namespace sdl {

struct ScreenPixels {
    unsigned long black = 0, white = 0;
};

// False where colours show as they are (or no X display is to be had);
// true, with the screen's black and white, where they do not.
bool box_needs_screen_pixels(ScreenPixels& pixels);

}  // namespace sdl
