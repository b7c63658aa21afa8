#pragma once
// An indexed framebuffer as an 8-bit palette PNG: each pixel value is the colour number and
// the palette is the mode's, so tests can read colour numbers straight back.

#include <string>

#include "host/expected.h"
#include "pc/video/video.h"

// Done once the file is written whole; else the system's reason (an input/output error where
// it gave none).
Expected<void> WriteIndexedPng(const std::string& path, const Framebuffer& picture);
