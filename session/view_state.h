// What the user sees and how: the render toggles and the view navigation.
// Plain values so that the command keys can change them without a GL context;
// the frame reads them.
#pragma once

extern bool texturesOn;  // texture the components
extern bool lightsOn;    // light the scene
extern bool linesOn;     // red outlines over every component
extern bool glowOn;      // draw through the glow target

extern float viewRotX;   // degrees about x
extern float viewRotY;   // degrees about y
extern float viewZoom;   // the scene is scaled by viewZoom + 1
extern bool zoomMode;    // vertical motion zooms while 'z' is held
extern int lastMouseX, lastMouseY;  // pointer position of the previous motion event

// Mouse motion over the canvas, in canvas pixels (origin top left, y down).
void dragView(int x, int y);  // left button held
void moveView(int x, int y);  // left button up

void resetView();  // key 'r'

// Where the view is centred, how much it scales and how far it tilts the
// scene towards the eye, within the navigation: the origin at scale 1 and no
// tilt, except for a gallery, which is framed to fill the view and seen more
// from above, so that a tall building hides no part of the one behind it.
extern float frameCentre[3];
extern float frameScale;
extern float frameTilt;  // degrees about x
void frameView(const float bounds[6]);  // min x, y, z, then max x, y, z
void unframeView();
