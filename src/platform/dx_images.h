// Images, soft images and the draws of images and shapes. All operations
// obey the drawing state (blend mode and parameter, brightness, sampling,
// target) and clip to the draw target.
#pragma once

// ---- Images ---------------------------------------------------------------
// PNG (with alpha), JPEG, TIFF and BMP, sniffed from the bytes.
int DxLoadImageFile(const char* path, int reserved = 0) noexcept;
int DxCreateImageFromMemory(const void* p, int size, int a = 0, int b = 0, int c = 1, int d = 0) noexcept;
// New pixels under the same handle; its sub-images follow.
int DxReloadImageFile(const char* path, int img, int reserved = 0) noexcept;
int DxReloadImageFromMemory(const void* p, int size, int img, int a = 0, int b = 0, int c = 1, int d = 0) noexcept;
// Drawable images: blank ones are opaque black, screen images transparent
// when alpha is set.
int DxCreateBlankImage(int w, int h) noexcept;
int DxCreateScreenImage(int w, int h, int alpha) noexcept;
// A view sharing src's pixels, clipped to it.
int DxCreateSubImage(int x, int y, int w, int h, int src) noexcept;
// Copies [x1, x2) x [y1, y2) of the current target into img at (0, 0).
int DxCaptureScreenToImage(int x1, int y1, int x2, int y2, int img, int reserved = 0) noexcept;
int DxSaveImageToPng(const char* path, int img, int level) noexcept;
// The same PNG, written whole or not at all: encoded in memory, then put in
// place through SvcWriteFileAtomic (so only inside the game folder, and an
// old file of that name survives a failed write). 0 written, -1 not.
int DxSaveImageToPngAtomic(const char* path, int img, int level) noexcept;

// Writes [x1, x2) x [y1, y2) of the current target (clipped to it) as a
// baseline JPEG of the quality (1 to 100); sample2x1 halves the colour
// across (4:2:2), otherwise every pixel keeps its colour (4:4:4). The file
// is replaced whole or not at all. 0, or -1 when nothing was written.
int DxSaveScreenToFile(int x1, int y1, int x2, int y2, const char* path, int quality, int sample2x1) noexcept;

// In place, on straight colour: 1 Gaussian blur (a kernel width 8, 16 or 32,
// b strength in 1/100 px, at most 3360); 5 hue, saturation, brightness (a 0
// shifts the hue by b degrees, 1 sets it; c and d signed percentages, 0
// unchanged); 6 invert (alpha kept); 7 levels (a in-low, b in-high, c gamma
// x 100, d out-low, e out-high).
int DxFilterImage(int img, int filter, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0) noexcept;

// ---- Soft images (CPU copies) --------------------------------------------
int DxCreateSoftImage(int w, int h) noexcept;
// Copies [x1, x2) x [y1, y2) of the current target into the soft image at (dx, dy).
int DxCaptureScreenToSoftImage(int x1, int y1, int x2, int y2, int soft, int dx = 0, int dy = 0) noexcept;
int DxCreateImageFromSoftImage(int soft) noexcept;
// 1 when the current target is the back buffer and every pixel of it is
// black, as a clear leaves it (nothing drawn since, or only black), with the
// buffer's size in *w and *h; 0 otherwise. Reads only what was drawn since
// the last clear.
int DxDrawScreenIsClear(int* w, int* h) noexcept;
// Gives the soft image what DxCaptureScreenToSoftImage(0, 0, w, h, soft)
// gives from a cleared back buffer of w x h pixels, without one.
int DxCaptureClearedScreenToSoftImage(int w, int h, int soft) noexcept;

// ---- Drawing --------------------------------------------------------------
// A rule image of a transition: the file's grey levels; -1 on failure.
int DxLoadBlendImageFile(const char* path) noexcept;
// Draws img wiped through a rule image (stretched over img): border 0 shows
// all of img, 255 none of it; pixels whose rule level is near the border
// fade over `range` levels. The coverage multiplies the opacity.
int DxDrawBlendImage(int x, int y, int img, int trans, int rule, int border, int range) noexcept;
// trans 1 uses the image's alpha; 0 draws it opaque.
int DxDrawImage(int x, int y, int img, int trans) noexcept;
int DxDrawImagePart(int x, int y, int sx, int sy, int w, int h, int img, int trans, int flipX = 0,
                    int flipY = 0) noexcept;
// The image fills the box with corners (x1, y1) and (x2, y2).
int DxDrawImageStretched(int x1, int y1, int x2, int y2, int img, int trans) noexcept;
int DxDrawImageStretchedF(float x1, float y1, float x2, float y2, int img, int trans) noexcept;
// Scaled by (sx, sy), then turned by angle (radians, clockwise on screen)
// about image point (cx, cy), which lands on (x, y); a flip mirrors the
// image in place before that. Edges are hard: a pixel is drawn when its
// centre lies inside the turned image.
int DxDrawImageRotatedScaledXY(int x, int y, int cx, int cy, double sx, double sy, double angle, int img, int trans,
                               int flipX = 0, int flipY = 0) noexcept;
int DxDrawImageRotatedScaledXYF(float x, float y, float cx, float cy, double sx, double sy, double angle, int img,
                                int trans, int flipX = 0, int flipY = 0) noexcept;
// The image's centre lands on (cx, cy), one scale for both axes.
int DxDrawImageRotated(int cx, int cy, double scale, double angle, int img, int trans, int flipX = 0) noexcept;
// The end point itself is not drawn, so joined lines meet without overlap.
int DxDrawLine(int x1, int y1, int x2, int y2, unsigned col, int thickness = 1) noexcept;
int DxDrawOval(int cx, int cy, int rx, int ry, unsigned col, int fill, int thickness = 1) noexcept;
int DxDrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, unsigned col, int fill) noexcept;
// The image mapped onto the four corners top-left, top-right, bottom-right,
// bottom-left: two triangles split along the top-right to bottom-left
// diagonal, each mapped affinely.
int DxDrawImageQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int img,
                     int trans) noexcept;
// Fills the box [x1, x2) x [y1, y2) with copies of the image scaled by
// `scale`, one of them starting at (x1 + ox x scale, y1 + oy x scale), the
// whole box turned by angle (radians, clockwise) about its centre.
int DxDrawImageTiled(int x1, int y1, int x2, int y2, int ox, int oy, double scale, double angle, int img,
                     int trans) noexcept;
