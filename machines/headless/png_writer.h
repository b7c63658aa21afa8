#pragma once
// An indexed framebuffer as an 8-bit palette PNG: each pixel value is the colour number and
// the palette is the mode's, so tests can read colour numbers straight back.

#include <string>

#include "pc/video.h"

// 0 once the file is written whole; else the errno of the failure (EIO where the system gave
// none).
int WriteIndexedPng(const std::string& path, const Framebuffer& picture);
