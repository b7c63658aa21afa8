#pragma once
// Digests of what the PC shows, which a network game's host sends (a round's picture at its
// end, the screen its program ended on) and a follower compares with its own: FNV-1a of 64
// bits. Pure.
//   - A graphics picture: its width and height (each 4 bytes, little-endian), then every
//     pixel's colour number, row by row.
//   - The text screen: its columns and rows (80 and 25, each 4 bytes, little-endian), then
//     each cell's character and attribute, row by row, then the cursor's row and column (a
//     byte each).

#include <cstdint>

#include "pc/video/text_screen.h"
#include "pc/video/video.h"

uint64_t PictureDigest(const Framebuffer& picture);
uint64_t TextDigest(const TextScreen& text);
// The digest of the screen `video` shows: the graphics picture while a graphics mode is open,
// else the text screen. Under the video's lock.
uint64_t ShownScreenDigest(const Video& video);
