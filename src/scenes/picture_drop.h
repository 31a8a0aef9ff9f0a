// Full-screen pictures that unroll down the screen from the top edge: the
// picture dropped in before the title, and the three closing pictures. The
// lowest lines shown form a roll on which the coming part of the picture is
// seen upside down.
#pragma once

#include <cstdint>

// The roll is 60 lines high, a half turn of radius 30 lines.
constexpr int roll_height = 60;
// The picture line, counted from the lowest line shown, that the roll shows
// at each height above its bottom; rises from 0 to 43.
extern int32_t roll_table[roll_height];
void make_roll_table();

// One picture of 640×480 display pixels, top row first, unrolling over
// whatever the back buffer holds. The picture belongs to the caller.
class PictureDrop {
public:
    explicit PictureDrop(const uint16_t* pixels) : pixels(pixels), lines(0) {}

    // Draws and shows the frame `elapsed_ms` after the picture started. True
    // when the picture is complete or the back buffer could not be locked.
    // While the display is away nothing is drawn, and the picture unrolls
    // unseen on its clock; after a restore the screen below it is black.
    bool step(int32_t elapsed_ms);
    // For a wait over the whole picture: shows it again when the display is
    // back after a switch away.
    void keep_shown();

    const uint16_t* pixels;
    int32_t lines;  // picture lines shown, 0..479
};

// What ends the scenes' loops: Escape or the window closed.
bool scene_interrupted();

// Unrolls picture 147, then waits for the song's fifth order. True when the
// show must stop: Escape, the window closed, the picture failed.
bool drop_in_scene();
