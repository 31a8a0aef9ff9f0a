/*
 * The zoomer's shared view state, at rest until something changes it.
 */
#include "zoomer/view.h"

double view_depth = 0;
double view_angle = 0;
double depth_speed = 0;
double angle_speed = 0;
int16_t depth_offset = 0;
int16_t angle_offset = 0;
int64_t magnification = 0;
