#pragma once
// Cutting a part out of a picture and fitting it into a square, for pictures that are not shown
// pixel for pixel: the program's icon, drawn from its logo.

#include "host/picture/text_renderer.h"

namespace host::picture {

// The `width` x `height` pixels from (x, y). Throws std::invalid_argument when that is not wholly
// inside the image or is empty.
Image Crop(const Image& image, int x, int y, int width, int height);

// The image shrunk or enlarged to fit a `size` x `size` square as a display shows it, each pixel
// `pixelAspect` times as tall as it is wide (1.35 for 720x400 shown at 4:3), centred on black.
// Every output pixel is the average of the image's area it covers, so one-pixel dither patterns
// become their mean colour instead of stripes. Throws std::invalid_argument for an empty image, a
// size below 1 or an aspect that is not positive.
Image FitSquare(const Image& image, int size, double pixelAspect);

}  // namespace host::picture
