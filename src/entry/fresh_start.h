// The program's state as a fresh process has it, for whatever plays the show
// more than once in one process: the web page's "play again", the tests and
// the benchmarks. The program itself has no use for it, so neither the
// desktop program nor morvane.exe links it.
#pragma once

// Everything the program keeps between its runs back to its first value, on
// the backend's clock as it stands: call it after the display is released
// (ReleaseDirectDraw, which the show's end and its failures call) and after
// the backend is made fresh. The tables that every run computes again before
// it reads them (the ring image, the depth and angle tables, the palettes,
// the roll) keep their content.
void start_afresh();
