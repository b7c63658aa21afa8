#pragma once
// A digest of a graphics picture, which a network game's host sends at each round's end and a
// follower compares with its own: FNV-1a of 64 bits over the width and height (each 4 bytes,
// little-endian) and then every pixel's colour number, row by row. Pure.

#include <cstdint>

#include "pc/video/video.h"

uint64_t PictureDigest(const Framebuffer& picture);
